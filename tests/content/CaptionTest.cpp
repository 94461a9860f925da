/*
 * Checks how a milestone caption is built from stored settings and how its text lines are cut.
 * MilestoneCaption::lines, characterCount, firstCharacters and captionLine are tested on plain,
 * blank and multi-code-unit text, with a limit of 32 user-visible characters per line. captionFor
 * is then tested on a MemorySettingsStore: which keys each scene reads, the defaults when keys are
 * missing or hold unusable values, and scales stored as text. revealDelay and the caption's
 * winnerRevealSeconds are both checked against a table of stored delays and scene lengths.
 */
#include "content/Captions.h"
#include "content/ContentValues.h"
#include "support/Doubles.h"

#include <gtest/gtest.h>
#include <limits>

using namespace jubrix;
using jubrix::testing::MemorySettingsStore;

namespace {

// Builds a run of the piece; a count of zero or less leaves the loop unentered and returns an
// empty string.
QString repeat(QStringView piece, int times) {
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

// Each line is cut to 32 characters before it is trimmed, and lines left empty are dropped. The
// name field never becomes a line, whatever it holds. Inner runs of spaces survive, as in "Top
// seller", because trimming only touches the ends.
TEST(MilestoneCaption, LinesAreCutThenTrimmedAndEmptyOnesDropped) {
    const QString forty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD");
    struct Case {
        QString first, second;
        QStringList lines;
    };
    const Case cases[] = {
        {QString(), QString(), {}},
        {QStringLiteral("   "), QStringLiteral("\n\t "), {}},
        {forty, QString(), {forty.left(32)}},
        // The cut comes before the trim, so the text after 32 spaces is gone.
        {repeat(u" ", 32) + QStringLiteral("hidden"),
         QStringLiteral("Ana"),
         {QStringLiteral("Ana")}},
        {QStringLiteral("  Top  seller \n"),
         QStringLiteral("\nJo  Lee  "),
         {QStringLiteral("Top  seller"), QStringLiteral("Jo  Lee")}},
        {QString(), QStringLiteral("Second only"), {QStringLiteral("Second only")}},
        {QStringLiteral("First only"), QStringLiteral("  "), {QStringLiteral("First only")}},
        // 31 letters then a space and more: the cut keeps the space, the trim removes it.
        {repeat(u"x", 31) + QStringLiteral(" tail"), QString(), {repeat(u"x", 31)}},
    };
    for (const Case& c : cases) {
        MilestoneCaption caption;
        caption.first = c.first;
        caption.second = c.second;
        // A non-empty name that must not appear among the expected lines.
        caption.name = QStringLiteral("not a line");
        EXPECT_EQ(caption.lines(), c.lines)
            << c.first.toStdString() << "|" << c.second.toStdString();
    }
}

// Each piece is one user-visible character made of several UTF-16 units, so a cut by code units
// would split it or keep the wrong number of characters.
TEST(MilestoneCaption, LinesCountUserVisibleCharacters) {
    struct Case {
        QString piece; // one user-visible character
        int utf16Length;
    };
    const Case cases[] = {
        {QStringLiteral("a"), 1},
        {QStringLiteral("e\u0301"), 2},                       // e + combining acute
        {QString::fromUtf8("\U0001F44D\U0001F3FD"), 4},       // thumbs up, skin tone
        {QString::fromUtf8("\U0001F469\u200D\U0001F467"), 5}, // woman + ZWJ + girl
        {QString::fromUtf8("\U0001F1EE\U0001F1F3"), 4},       // flag pair
        {QStringLiteral("\u0915\u094D\u0937"), 3},            // Devanagari conjunct
    };
    for (const Case& c : cases) {
        // Guards the literal itself, so each case really exercises the code-unit length it claims.
        ASSERT_EQ(c.piece.size(), c.utf16Length);
        EXPECT_EQ(characterCount(c.piece), 1) << c.piece.toStdString();
        // Forty copies count as forty characters, and the first 32 characters are exactly 32 whole
        // copies.
        const QString forty = repeat(c.piece, 40);
        EXPECT_EQ(characterCount(forty), 40);
        EXPECT_EQ(firstCharacters(forty, 32), repeat(c.piece, 32));
        MilestoneCaption caption;
        caption.first = forty;
        EXPECT_EQ(caption.lines(), QStringList{repeat(c.piece, 32)}) << c.piece.toStdString();
    }
    // Long texts: the cut must not depend on how far the text goes on.
    for (const Case& c : cases) {
        // Two thousand copies still cut to 32 whole copies.
        const QString longText = repeat(c.piece, 2000);
        EXPECT_EQ(firstCharacters(longText, 32), repeat(c.piece, 32)) << c.piece.toStdString();
    }
    // A skin tone (a surrogate pair) extends the character before it, wherever it falls.
    for (int marks = 0; marks < 40; ++marks) {
        // The skin tone joins the cluster started by "a" after any number of marks. With marks = 0
        // the first character is "a" plus a two-unit pair, 3 units; each mark adds one unit, hence
        // marks + 3.
        const QString text = QStringLiteral("a") + repeat(u"\u0301", marks) +
                             QString::fromUtf8("\U0001F3FD") + repeat(u"b", 50);
        EXPECT_EQ(firstCharacters(text, 1).size(), marks + 3) << marks;
    }
    // One character far longer than any window: a letter with a thousand combining marks.
    const QString heavy = QStringLiteral("e") + repeat(u"\u0301", 1000) + QStringLiteral("xyz");
    // The "e" with its thousand marks is one character of 1001 units, so the second character ends
    // at unit 1002 with "x". The whole text counts as four: that cluster, x, y and z.
    EXPECT_EQ(firstCharacters(heavy, 1), heavy.left(1001));
    EXPECT_EQ(firstCharacters(heavy, 2), heavy.left(1002));
    EXPECT_EQ(characterCount(heavy), 4);

    // captionLine cuts then trims: "  abc" cut to 3 gives "  a" and then "a", while a cut to 2
    // leaves only spaces and so an empty line. firstCharacters never trims, and a limit above the
    // length returns the text whole.
    EXPECT_EQ(captionLine(u"  abc", 3), u"a");
    EXPECT_EQ(captionLine(u"  abc", 2), u"");
    EXPECT_EQ(captionLine(u"abc", 0), u"");
    EXPECT_EQ(firstCharacters(u" ab ", 10), u" ab ");
}

// Defaults are a scale of 1.0, a reveal of 2 seconds and no name scale; changing any single field
// must break equality.
TEST(MilestoneCaption, EqualityCoversEveryField) {
    const MilestoneCaption base;
    EXPECT_EQ(base, MilestoneCaption{});
    EXPECT_EQ(base.scale, 1.0);
    EXPECT_EQ(base.winnerRevealSeconds, 2);
    EXPECT_FALSE(base.winnerNameScale.has_value());

    MilestoneCaption other = base;
    other.winnerNameScale = 1.0;
    EXPECT_NE(base, other); // absent is not the same as 1.0
    other = base;
    other.name = QStringLiteral("Ana");
    EXPECT_NE(base, other);
    other = base;
    other.winnerRevealSeconds = 3;
    EXPECT_NE(base, other);
    other = base;
    other.scale = 1.05;
    EXPECT_NE(base, other);
}

// The follower, promotion and winner scenes read their two caption keys and their own font scale,
// and all three carry winnerNameFontScale and winnerRevealSeconds. The two name scenes read only a
// recipient and its name scale, keeping the default reveal and no name scale. Every other scene
// gets the defaults.
TEST(Captions, KeysPerScene) {
    MemorySettingsStore settings;
    const char* keys[] = {"followerCaptionFirst",  "followerCaptionSecond",
                          "promotionCaptionFirst", "promotionCaptionSecond",
                          "winnerCaptionFirst",    "winnerCaptionSecond",
                          "birthdayRecipient",     "anniversaryRecipient"};
    for (const char* key : keys)
        settings.setValue(QString::fromLatin1(key),
                          QString::fromLatin1(key) + QStringLiteral(" text"));
    settings.setValue(QStringLiteral("followerFontScale"), 1.1);
    settings.setValue(QStringLiteral("promotionFontScale"), 1.2);
    settings.setValue(QStringLiteral("winnerFontScale"), 1.3);
    settings.setValue(QStringLiteral("birthdayNameScale"), 1.4);
    settings.setValue(QStringLiteral("anniversaryNameScale"), 1.5);
    settings.setValue(QStringLiteral("winnerNameFontScale"), 1.6);
    settings.setValue(QStringLiteral("winnerRevealSeconds"), 4);

    struct Case {
        SceneID scene;
        QString first, second, name;
        double scale;
        std::int64_t reveal;
        std::optional<double> nameScale;
    };
    const Case cases[] = {
        {SceneID::followers, "followerCaptionFirst text", "followerCaptionSecond text", "", 1.1, 4,
         1.6},
        {SceneID::promotion, "promotionCaptionFirst text", "promotionCaptionSecond text", "", 1.2,
         4, 1.6},
        {SceneID::winner, "winnerCaptionFirst text", "winnerCaptionSecond text", "", 1.3, 4, 1.6},
        {SceneID::numberedBirthday, "", "", "birthdayRecipient text", 1.4, 2, std::nullopt},
        {SceneID::anniversary, "", "", "anniversaryRecipient text", 1.5, 2, std::nullopt},
        // "Birthday confetti" shows no name: its case name must not pull in the birthday keys.
        {SceneID::birthdayBlast, "", "", "", 1.0, 2, std::nullopt},
        {SceneID::birthdayVibe, "", "", "", 1.0, 2, std::nullopt},
        {SceneID::revenue, "", "", "", 1.0, 2, std::nullopt},
        {SceneID::likeButtons, "", "", "", 1.0, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.scene).toStdString());
        // Aggregate order is first, second, name, scale, reveal, name scale. The stored reveal of
        // 4 is below the scene length of 10, so no clamp applies.
        const MilestoneCaption expected{c.first, c.second, c.name, c.scale, c.reveal, c.nameScale};
        EXPECT_EQ(captionFor(c.scene, settings, 10), expected);
    }
}

TEST(Captions, DefaultsWhenKeysAreAbsent) {
    const MemorySettingsStore empty;
    for (SceneID scene : Scenes::allCases()) {
        SCOPED_TRACE(rawValue(scene).toStdString());
        // Every scene must come back equal to the default caption when the store is empty; a
        // length of 7 leaves the default reveal of 2 unclamped.
        EXPECT_EQ(captionFor(scene, empty, 7), MilestoneCaption{});
    }
}

// Each value is stored under all three scale keys: text, NaN, infinity, a list, a bool, and the
// numbers -1, 0 and 50. Every one must fall back to the default, so the winner's name scale stays
// absent. Non-text captions read as empty, and a non-numeric reveal reads as 2.
TEST(Captions, GarbageReadsAsDefaults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QVariant garbage[] = {
        QVariant(QStringLiteral("large")),
        QVariant(nan),
        QVariant(inf),
        QVariant(QStringLiteral("nan")),
        QVariant(-1.0),
        QVariant(0.0),
        QVariant(50.0),
        QVariant(QStringList{QStringLiteral("1.5")}),
        QVariant(true),
    };
    for (const QVariant& junk : garbage) {
        SCOPED_TRACE(junk.toString().toStdString());
        MemorySettingsStore settings;
        for (const char* key : {"winnerFontScale", "winnerNameFontScale", "birthdayNameScale"})
            settings.setValue(QString::fromLatin1(key), junk);
        // Captions and names must be text.
        for (const char* key : {"winnerCaptionFirst", "winnerCaptionSecond", "birthdayRecipient"})
            settings.setValue(QString::fromLatin1(key), QVariant(QStringList{QStringLiteral("x")}));
        settings.setValue(QStringLiteral("winnerRevealSeconds"), QStringLiteral("soon"));

        EXPECT_EQ(captionFor(SceneID::winner, settings, 7), MilestoneCaption{});
        EXPECT_EQ(captionFor(SceneID::numberedBirthday, settings, 7), MilestoneCaption{});
    }
}

// A name scale of 5 is accepted here while 50 is rejected in the test above.
TEST(Captions, ScalesStoredAsTextAreRead) {
    // The INI-backed store hands every scalar back as text.
    MemorySettingsStore settings;
    settings.setValue(QStringLiteral("promotionFontScale"), QStringLiteral("1.75"));
    settings.setValue(QStringLiteral("winnerNameFontScale"), QStringLiteral("5"));
    settings.setValue(QStringLiteral("winnerRevealSeconds"), QStringLiteral("3"));
    const MilestoneCaption caption = captionFor(SceneID::promotion, settings, 7);
    EXPECT_EQ(caption.scale, 1.75);
    EXPECT_EQ(caption.winnerNameScale, 5.0);
    EXPECT_EQ(caption.winnerRevealSeconds, 3);
}

// The result stays between 0 and length - 1; with no stored value the default of 2 is clamped the
// same way. The qint64 extremes must clamp to 59 and 0 without overflow.
TEST(Captions, RevealDelayIsClampedToTheScene) {
    struct Case {
        std::optional<qint64> stored;
        int length;
        std::int64_t expected;
    };
    const Case cases[] = {
        {10, 7, 6},
        {-3, 7, 0},
        {5, 1, 0},
        {std::nullopt, 7, 2},
        {std::nullopt, 2, 1},
        {std::nullopt, 1, 0},
        {3, 0, 0},
        {3, -4, 0},
        {0, 30, 0},
        {6, 7, 6},
        {std::numeric_limits<qint64>::max(), 60, 59},
        {std::numeric_limits<qint64>::min(), 60, 0},
    };
    for (const Case& c : cases) {
        // -999 only labels the trace when nothing is stored.
        SCOPED_TRACE(::testing::Message() << c.stored.value_or(-999) << " in " << c.length);
        MemorySettingsStore settings;
        if (c.stored)
            settings.setValue(QStringLiteral("winnerRevealSeconds"), *c.stored);
        EXPECT_EQ(revealDelay(settings, c.length), c.expected);
        EXPECT_EQ(captionFor(SceneID::winner, settings, c.length).winnerRevealSeconds, c.expected);
        EXPECT_EQ(captionFor(SceneID::followers, settings, c.length).winnerRevealSeconds,
                  c.expected);
        // The name scenes always carry the default.
        EXPECT_EQ(captionFor(SceneID::numberedBirthday, settings, c.length).winnerRevealSeconds, 2);
    }
}
