/*
 * Checks the scene catalogue against a hand-written table that has one row per case, in allCases
 * order. Each row fixes a scene's index, display name, group name, optional duration, minimum
 * seconds and frame rate. Where a scene has an audience clip, the row also gives the reaction
 * delay expected at two pairs of duration and reveal time. Further tests check that scene and
 * group names look up exactly their own value. The last two trace the clamping rules of the
 * reactions whose delay depends on the reveal time or on a minimum run.
 */
#include "catalog/Scenes.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace jubrix;
using S = SceneID;

namespace {

// Short alias, so table rows and lookup cases can write none for an absent optional value.
constexpr std::nullopt_t none = std::nullopt;

// One expected catalogue entry. The first eight fields are compared one to one with the scene
// accessors, and the last two with the delays that audienceReaction returns.
struct SceneRow {
    // Position the scene must have in Scenes::allCases(), and also the value index(scene) must
    // return.
    int index;
    SceneID scene;
    // Display name, which is also the raw value that fromRawValue looks up. Some names hold a
    // typographic apostrophe, so rows use UTF-16 literals.
    const char16_t* name;
    // Raw value of the scene's group, compared through rawValue(group(scene)).
    const char16_t* group;
    // none where duration(scene) yields no value, otherwise the exact number it must yield.
    std::optional<double> duration;
    // Compared as given with minimumSeconds(scene); for example, the two countdown scenes need 10
    // and the money machine 14.
    int minimumSeconds;
    int frameRate;
    const char16_t* clip; // empty: no audience reaction
    // Expected reaction delays for (d = 8, w = 3) and (d = 12, w = 20), worked out by hand from
    // each scene's formula.
    double delayAt8;
    double delayAt12;
};

// The catalogue as published: index, case, display name, group, duration, minimum, frame rate,
// audience clip.
const SceneRow catalogue[] = {
    {0, S::likeButtons, u"Like buttons", u"Rire ZIZXing", 12, 3, 60, u"", 0, 0},
    {1, S::jellyHearts, u"Jelly hearts", u"Rire ZIZXing", 12, 3, 60, u"", 0, 0},
    {2, S::foilBalloons, u"Gold foil balloons", u"Rire ZIZXing", 12, 3, 60, u"", 0, 0},
    {3, S::ribbonGifts, u"Ribbon gifts", u"Rire ZIZXing", 12, 3, 60, u"", 0, 0},
    {4, S::pastelPlushies, u"Pastel plushies", u"Rire ZIZXing", 12, 3, 60, u"", 0, 0},
    {5, S::treePile, u"Merry Christmas trees", u"Rire ZIZXing", 12, 3, 60, u"", 0, 0},
    {6, S::christmasGifts, u"Merry Christmas gifts", u"Rire ZIZXing", 12, 3, 60, u"", 0, 0},
    {7, S::blueFluff, u"Blue Fluff", u"Rire ZIZXing", 12, 3, 60, u"", 0, 0},
    {8, S::coins, u"Penny coins", u"Rire ZIZXing", 12, 3, 60, u"", 0, 0},
    {9, S::skullPile, u"Ivory skulls", u"Rire ZIZXing", 12, 3, 60, u"", 0, 0},
    {10, S::icePile, u"Ice cubes", u"Rire ZIZXing", 12, 3, 60, u"", 0, 0},
    {11, S::capsules, u"Red pill, blue pill", u"Rire ZIZXing", 12, 3, 60, u"", 0, 0},
    {12, S::sunglassesSmiley, u"Sunglasses Smiley", u"Rire ZIZXing", 12, 3, 60, u"", 0, 0},
    {13, S::popcornPremiere, u"Popcorn Premiere", u"Rire ZIZXing", 12, 3, 60, u"", 0, 0},
    {14, S::clawMachine, u"Claw Machine", u"Rire ZIZXing", 12, 3, 60, u"", 0, 0},
    {15, S::moneyMachine, u"Money making machine", u"Rire ZIZXing", 14, 14, 60, u"", 0, 0},
    {16, S::confettiThrow, u"Golden confetti throw", u"Celebration blasts", 12, 1, 60, u"", 0, 0},
    {17, S::colorfulThrow, u"Colorful confetti throw", u"Celebration blasts", 12, 1, 60, u"", 0, 0},
    {18, S::mangoMarigoldGarland, u"Marigold and mango garland", u"India", none, 1, 30, u"", 0, 0},
    {19, S::revenue, u"Revenue milestone", u"Celebration blasts", 8, 1, 60, u"milestone-applause",
     4.8, 7.025},
    {20, S::newYear, u"Happy New Year", u"New Year", 9, 1, 30, u"crowd-new-year", 0.64, 0.96},
    {21, S::golden2027, u"Midnight 2027", u"New Year", 9, 1, 30, u"crowd-new-year", 0.64, 0.96},
    {22, S::foilCountdown, u"New Year countdown", u"New Year", 12, 10, 30, u"crowd-new-year", 8, 8},
    {23, S::fluffyCountdown, u"Fluffy New Year countdown", u"New Year", 12, 10, 30,
     u"crowd-new-year", 8, 8},
    {24, S::stockings, u"Hanging stockings", u"Christmas", none, 1, 30, u"", 0, 0},
    {25, S::santaHats, u"Hanging Santas", u"Christmas", none, 1, 30, u"", 0, 0},
    {26, S::snow, u"Snowfall", u"Christmas", none, 1, 30, u"", 0, 0},
    {27, S::christmasLights, u"Twinkling string lights", u"Christmas", none, 1, 30, u"", 0, 0},
    {28, S::sleigh, u"Santa\u2019s sleigh", u"Christmas", none, 1, 30, u"", 0, 0},
    {29, S::jingleBells, u"Christmas jingle bells", u"Christmas", none, 1, 30, u"", 0, 0},
    {30, S::marigoldToran, u"Hanging marigolds", u"India", none, 1, 30, u"", 0, 0},
    {31, S::eidLanterns, u"Eid lanterns", u"Eid", none, 1, 30, u"", 0, 0},
    {32, S::eidMoon, u"Eid moon and clouds", u"Eid", none, 1, 30, u"", 0, 0},
    {33, S::eidStars, u"Floating stars", u"Eid", none, 1, 30, u"", 0, 0},
    {34, S::holi, u"Holi", u"India", 9, 1, 30, u"", 0, 0},
    {35, S::diwali, u"Diwali", u"India", none, 1, 30, u"", 0, 0},
    {36, S::fanush, u"Fanush lanterns", u"India", none, 1, 30, u"", 0, 0},
    {37, S::janmashtami, u"Janmashtami", u"India", none, 1, 30, u"", 0, 0},
    {38, S::hanami, u"Hanami", u"Japan", none, 1, 30, u"", 0, 0},
    {39, S::springFestival, u"Chinese New Year", u"China", none, 1, 30, u"", 0, 0},
    {40, S::dragon, u"Dragon dance", u"China", none, 1, 30, u"", 0, 0},
    {41, S::silkGlobes, u"Silk globe lanterns", u"China", none, 1, 30, u"", 0, 0},
    {42, S::palaceLanterns, u"Palace lanterns", u"China", none, 1, 30, u"", 0, 0},
    {43, S::pleatedLanterns, u"Pleated lanterns", u"China", none, 1, 30, u"", 0, 0},
    {44, S::ivoryLanterns, u"Ivory paper lanterns", u"China", none, 1, 30, u"", 0, 0},
    {45, S::bubbleHearts, u"Bubbling hearts", u"Vibe All Day", none, 1, 15, u"", 0, 0},
    {46, S::fallingHearts, u"Falling hearts", u"Vibe All Day", none, 1, 15, u"", 0, 0},
    {47, S::cupidArrow, u"Cupid\u2019s arrow", u"Vibe All Day", none, 1, 30, u"", 0, 0},
    {48, S::fairyStrands, u"Golden fairy lights", u"Vibe All Day", none, 1, 15, u"", 0, 0},
    {49, S::kandilDiyas, u"Kandil and hanging diyas", u"India", none, 1, 30, u"", 0, 0},
    {50, S::mariachiFlowers, u"Mariachi flower shower", u"Mexico", none, 1, 30, u"", 0, 0},
    {51, S::trumpet, u"Trumpet and maracas", u"Mexico", none, 1, 30, u"", 0, 0},
    {52, S::candleSkull, u"Candlelit calavera", u"Mexico", none, 1, 30, u"", 0, 0},
    {53, S::muertos, u"Marigolds and candles", u"Mexico", none, 1, 30, u"", 0, 0},
    {54, S::skulls, u"Dancing calaveras", u"Mexico", none, 1, 30, u"", 0, 0},
    {55, S::promotion, u"Promotion celebration", u"Celebration blasts", 7, 1, 60,
     u"promotion-congratulations", 1.6, 2.4},
    {56, S::followers, u"Follower goal", u"Celebration blasts", 14, 1, 60, u"family-yay", 4.48,
     6.72},
    {57, S::winner, u"Winner announcement", u"Celebration blasts", 7, 1, 60, u"milestone-applause",
     3, 11},
    {58, S::birthdayBlast, u"Birthday confetti", u"Celebration blasts", 7, 1, 60,
     u"family-birthday", 0.96, 1.44},
    {59, S::numberedBirthday, u"Birthday Blast", u"Celebration blasts", 8, 6, 60,
     u"family-birthday", 5.4, 9.4},
    {60, S::anniversary, u"Anniversary celebration", u"Celebration blasts", 8, 1, 60, u"family-yay",
     4.48, 6.72},
    {61, S::mangoLeaves, u"Hanging mango leaves", u"India", none, 1, 30, u"", 0, 0},
    {62, S::birthdayVibe, u"Birthday glow", u"Vibe All Day", none, 1, 15, u"", 0, 0},
    {63, S::diwaliVibe, u"Diwali glow", u"Vibe All Day", none, 1, 15, u"", 0, 0},
    {64, S::hanukkah, u"Hanukkah lights", u"Vibe All Day", none, 1, 15, u"", 0, 0},
    {65, S::orangeCat, u"Orange balloon cat", u"Vibe All Day", none, 1, 24, u"", 0, 0},
    {66, S::tuxedoCat, u"Tuxedo cat", u"Vibe All Day", none, 1, 25, u"", 0, 0},
    {67, S::amazon, u"Amazon heliconias", u"Vibe All Day", none, 1, 15, u"", 0, 0},
    {68, S::congo, u"Congo Basin lianas", u"Vibe All Day", none, 1, 15, u"", 0, 0},
    {69, S::westernGhats, u"Western Ghats monsoon", u"Vibe All Day", none, 1, 15, u"", 0, 0},
    {70, S::borneo, u"Borneo pitcher plants", u"Vibe All Day", none, 1, 15, u"", 0, 0},
    {71, S::sloth, u"Sleeping sloth", u"Vibe All Day", none, 1, 15, u"", 0, 0},
    {72, S::discoSanta, u"Disco ball Santa", u"Christmas", none, 1, 30, u"", 0, 0},
    {73, S::batRoost, u"Hanging bats", u"Vibe All Day", none, 1, 15, u"", 0, 0},
    {74, S::petals, u"Flower breeze", u"Vibe All Day", none, 1, 15, u"", 0, 0},
    {75, S::rain, u"Light rain", u"Vibe All Day", none, 1, 15, u"", 0, 0},
    {76, S::storm, u"Distant storm", u"Vibe All Day", none, 1, 15, u"", 0, 0},
    {77, S::leaves, u"Swaying leaves", u"Vibe All Day", none, 1, 15, u"", 0, 0},
    {78, S::forest, u"Forest canopy", u"Vibe All Day", none, 1, 15, u"", 0, 0},
};

} // namespace

// Walks every row and checks each accessor against it. audienceReaction is asked at (d = 8, w = 3)
// and at (d = 12, w = 20), and a row with an empty clip must get no reaction at either.
TEST(Scenes, CatalogueMatchesThePublishedTable) {
    // Both counts are asserted first, so indexing allCases() by a row index cannot run past its
    // end, and a missing or extra scene stops the test at once.
    ASSERT_EQ(std::size(catalogue), std::size_t(sceneCount));
    ASSERT_EQ(Scenes::allCases().size(), std::size_t(79));
    for (const SceneRow& row : catalogue) {
        // Puts the row's display name on every failure raised inside this iteration.
        SCOPED_TRACE(QString::fromUtf16(row.name).toStdString());
        // Looks the scene up by position rather than taking row.scene, so a scene listed out of
        // order fails here.
        const SceneID scene = Scenes::allCases()[row.index];
        EXPECT_EQ(scene, row.scene);
        EXPECT_EQ(index(scene), row.index);
        EXPECT_EQ(rawValue(scene), QString::fromUtf16(row.name));
        EXPECT_EQ(rawValue(group(scene)), QString::fromUtf16(row.group));
        // Comparing optionals: none matches only an empty result, and a number matches only an
        // equal value.
        EXPECT_EQ(duration(scene), row.duration);
        EXPECT_EQ(minimumSeconds(scene), row.minimumSeconds);
        EXPECT_EQ(frameRate(scene), row.frameRate);

        const QString clip = QString::fromUtf16(row.clip);
        const auto at8 = audienceReaction(scene, 8, 3);
        // The reveal time 20 is longer than the 12-second run, which exercises the winner row's
        // clamp: 20 is cut to 12 − 1 = 11, while at d = 8 the reveal 3 fits and is kept.
        const auto at12 = audienceReaction(scene, 12, 20);
        if (clip.isEmpty()) {
            EXPECT_FALSE(at8.has_value());
            EXPECT_FALSE(at12.has_value());
            continue;
        }
        // ASSERT returns from the whole test, not just this row, so a scene that lost its reaction
        // ends the check before the optional is dereferenced below.
        ASSERT_TRUE(at8.has_value());
        ASSERT_TRUE(at12.has_value());
        EXPECT_EQ(at8->clip, clip);
        EXPECT_EQ(at12->clip, clip);
        // A tolerance instead of exact equality, since delays such as 7.025 come from
        // floating-point arithmetic. The numbered birthday row follows the rule traced in the last
        // test: 8 − 2.6 = 5.4 and 12 − 2.6 = 9.4.
        EXPECT_NEAR(at8->delay, row.delayAt8, 1e-9);
        EXPECT_NEAR(at12->delay, row.delayAt12, 1e-9);
    }
}

// Every display name must map back to its own scene, and the set of names must be as large as the
// catalogue.
TEST(Scenes, EveryDisplayNameLooksUpItsOwnScene) {
    QSet<QString> names;
    for (const SceneRow& row : catalogue) {
        const QString name = QString::fromUtf16(row.name);
        names.insert(name);
        EXPECT_EQ(Scenes::fromRawValue(name), row.scene) << name.toStdString();
    }
    // A duplicate name would collapse in the set and leave it smaller than sceneCount.
    EXPECT_EQ(names.size(), sceneCount);
}

// Lookup by raw value compares the whole string as it is: no case folding, no trimming, no
// apostrophe normalisation and no prefix match.
TEST(Scenes, LookupByRawValueIsExact) {
    struct Case {
        const char16_t* raw;
        std::optional<SceneID> expected;
    };
    // Each rejected case differs from a real name in one way: an ASCII apostrophe for U+2019,
    // lower case, a leading or trailing space, a doubled inner space, a bare prefix of Winner
    // announcement, or the empty string.
    const Case cases[] = {
        {u"Santa\u2019s sleigh", S::sleigh},
        {u"Cupid\u2019s arrow", S::cupidArrow},
        {u"Santa's sleigh", none},
        {u"Cupid's arrow", none},
        {u"", none},
        {u"snowfall", none},
        {u"Snowfall ", none},
        {u" Snowfall", none},
        {u"Like  buttons", none},
        {u"Winner", none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scenes::fromRawValue(c.raw), c.expected)
            << QString::fromUtf16(c.raw).toStdString();
}

// Groups follow the enum's integer order from 0 to sceneGroupCount − 1, and each display name must
// convert both ways.
TEST(Scenes, GroupsInOrderWithDisplayNames) {
    const char16_t* expected[] = {u"New Year",     u"Christmas",   u"India",  u"Japan",
                                  u"Eid",          u"China",       u"Mexico", u"Celebration blasts",
                                  u"Vibe All Day", u"Rire ZIZXing"};
    // Fails before the loop if the enum gains or loses a group, so expected[i] is never read past
    // its end.
    ASSERT_EQ(std::size(expected), std::size_t(sceneGroupCount));
    for (int i = 0; i < sceneGroupCount; ++i) {
        // Relies on SceneGroup values running from zero without gaps, in the order listed above.
        const auto group = static_cast<SceneGroup>(i);
        EXPECT_EQ(rawValue(group), QString::fromUtf16(expected[i]));
        EXPECT_EQ(sceneGroupFromRawValue(QString::fromUtf16(expected[i])), group);
    }
    // Group lookup is case-sensitive and gives nothing for an empty name.
    EXPECT_EQ(sceneGroupFromRawValue(u"new year"), std::nullopt);
    EXPECT_EQ(sceneGroupFromRawValue(u""), std::nullopt);
}

// The winner's delay is the reveal time w, held between 0 and one second before the end of a
// d-second run. For d = 2 and w = 5 the limit is 2 − 1 = 1. For d = 0.5 the limit would be
// negative, so the clip starts at once.
TEST(Scenes, WinnerReactionIsClampedToTheRun) {
    struct Case {
        double d, w, delay;
    };
    const Case cases[] = {
        {7, 2, 2},   // the reveal time when it fits
        {2, 5, 1},   // never later than a second before the end
        {7, -3, 0},  // a negative reveal starts at once
        {0.5, 4, 0}, // a run shorter than a second starts at once
        {7, 6, 6},   // exactly one second before the end
        {7, 6.5, 6},
    };
    for (const Case& c : cases) {
        const auto reaction = audienceReaction(S::winner, c.d, c.w);
        ASSERT_TRUE(reaction.has_value());
        EXPECT_EQ(reaction->clip, u"milestone-applause");
        EXPECT_DOUBLE_EQ(reaction->delay, c.delay) << "d=" << c.d << " w=" << c.w;
    }
}

// The numbered birthday reaction starts 2.6 seconds before the end of a run taken as max(d, 6). d
// = 4 and d = 1 both give 6 − 2.6 = 3.4, while d = 10 gives 7.4. The table's rows, asked with w of
// 3 and 20, show that w does not change it.
TEST(Scenes, BirthdayBlastReactionTreatsTheRunAsAtLeastSixSeconds) {
    struct Case {
        double d, delay;
    };
    const Case cases[] = {{4, 3.4}, {1, 3.4}, {6, 3.4}, {10, 7.4}};
    for (const Case& c : cases) {
        const auto reaction = audienceReaction(S::numberedBirthday, c.d, 0);
        ASSERT_TRUE(reaction.has_value());
        EXPECT_EQ(reaction->clip, u"family-birthday");
        // A tolerance, because 3.4 and 7.4 come from subtracting a fraction and need not be exact
        // in binary.
        EXPECT_NEAR(reaction->delay, c.delay, 1e-9) << "d=" << c.d;
    }
}
