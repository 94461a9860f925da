// The gallery's rules, driven through its model with virtual time and in-memory settings.

#include "ui/GalleryModel.h"
#include "support/Doubles.h"
#include "ui/MenuControls.h"

#include <gtest/gtest.h>

using namespace jubrix;
using namespace jubrix::testing;

namespace {

// The desktop and the model are declared after f. Members are built in declaration order, so both
// are built from doubles that already exist.
struct GalleryFixture : ::testing::Test {
    DesktopFixture f;
    Desktop desktop{f.services()};
    GalleryModel model{desktop, f.settings, f.time, &f.displays};

    // Separators become an em dash so that a whole menu compares as one list of strings.
    QStringList menuTitles() const {
        QStringList titles;
        for (const MenuItem& item : menuItems(desktop))
            titles << (item.kind == MenuItem::Kind::separator ? QStringLiteral("—") : item.title);
        return titles;
    }
};

// With empty settings, the chosen date defaults to five minutes (300 s) after the virtual now. The
// preview starts at now because no time has passed.
TEST_F(GalleryFixture, FirstStartState) {
    EXPECT_EQ(model.scene(), SceneID::hanami);
    EXPECT_TRUE(model.anytimeExpanded);
    EXPECT_TRUE(model.festivalsExpanded);
    EXPECT_TRUE(model.expandedCollections.isEmpty());
    EXPECT_EQ(model.timing(), Timing::now);
    EXPECT_EQ(model.seconds(), 10);
    EXPECT_EQ(model.duration(), 7);
    EXPECT_EQ(model.selectedDate(), f.time.now().addSecs(300));
    EXPECT_EQ(model.start(), f.time.now());
    EXPECT_FALSE(model.festivals().isEmpty());
}

TEST_F(GalleryFixture, SelectingSetsLengthAndTexts) {
    struct Case {
        SceneID scene;
        int duration;
        const char* text;
    };
    // Each case first switches to Timing::at, so the last check shows that every selection puts
    // timing back to now. Continuous scenes show "Continuous" instead of a length.
    for (const Case& c :
         {Case{SceneID::diwali, 7, "Continuous"}, Case{SceneID::holi, 9, "9 seconds"},
          Case{SceneID::moneyMachine, 14, "14-second fill"},
          Case{SceneID::confettiThrow, 12, "12 seconds"},
          Case{SceneID::numberedBirthday, 8, "8 seconds"}}) {
        model.setTiming(Timing::at);
        model.select(c.scene);
        EXPECT_EQ(model.duration(), c.duration) << rawValue(c.scene).toStdString();
        EXPECT_EQ(model.lengthText(), QString::fromUtf8(c.text));
        EXPECT_EQ(model.timing(), Timing::now);
    }
    // The user's length counts only for the adjustable groups.
    model.select(SceneID::moneyMachine);
    model.setDuration(20);
    EXPECT_EQ(model.lengthText(), QStringLiteral("20-second fill"));
    model.select(SceneID::holi);
    model.setDuration(30);
    EXPECT_EQ(model.lengthText(), QStringLiteral("9 seconds"));
}

// The clock moves 5 s before selecting. The delay and the chosen date survive the selection, while
// the preview start follows the new now.
TEST_F(GalleryFixture, SelectingKeepsDelayAndStartTime) {
    model.setSeconds(42);
    const QDateTime later = f.time.now().addSecs(3600);
    model.setSelectedDate(later);
    f.time.advance(5);
    model.select(SceneID::winner);
    EXPECT_EQ(model.seconds(), 42);
    EXPECT_EQ(model.selectedDate(), later);
    EXPECT_EQ(model.start(), f.time.now()); // the preview restarts
}

TEST_F(GalleryFixture, NumberFieldRules) {
    model.select(SceneID::numberedBirthday);
    EXPECT_EQ(model.numberField(), QStringLiteral("100"));
    struct Case {
        const char* text;
        std::optional<int> number;
    };
    // Accepted numbers run from 1 to 9999, and leading zeros are allowed ("0007" is 7). Zero,
    // 10000, a sign, a leading space and empty text are rejected. Play is enabled, and the hint is
    // empty, exactly when a number parses.
    for (const Case& c :
         {Case{"9999", 9999}, Case{"0007", 7}, Case{"10000", std::nullopt}, Case{"0", std::nullopt},
          Case{"-5", std::nullopt}, Case{" 50", std::nullopt}, Case{"", std::nullopt}}) {
        model.setNumberField(QString::fromLatin1(c.text));
        EXPECT_EQ(model.enteredNumber(), c.number) << c.text;
        EXPECT_EQ(model.primaryEnabled(), c.number.has_value()) << c.text;
        EXPECT_EQ(model.numberHint().isEmpty(), c.number.has_value()) << c.text;
    }
    // Ending on an empty entry leaves the stored birthday number reading as an empty string.
    EXPECT_EQ(f.settings.values.value(QStringLiteral("birthdayBlastNumber")).toString(), QString());
    // Anniversary keeps its own field with its own default of 50, untouched by the birthday edits.
    model.select(SceneID::anniversary);
    EXPECT_EQ(model.numberField(), QStringLiteral("50"));
    EXPECT_EQ(model.enteredNumber(), 50);
}

TEST_F(GalleryFixture, AmountDefaultsAndInvalidAmount) {
    model.select(SceneID::revenue);
    const GallerySettings s = model.stored();
    EXPECT_EQ(s.revenueText, QStringLiteral("100000"));
    EXPECT_EQ(s.currency, RevenueCurrency::usd);
    EXPECT_EQ(model.formatSelection(), RevenueFormat::full);
    ASSERT_TRUE(model.enteredRevenue());
    // The defaults 100000, US dollars and the full format display as "$100,000".
    EXPECT_EQ(model.enteredRevenue()->displayText(), QStringLiteral("$100,000"));
    EXPECT_TRUE(model.amountHint().isEmpty());

    // The hint depends on the currency. Yen asks for a whole amount, so "1.5" fails, while euro
    // allows two decimal places.
    model.setCurrency(RevenueCurrency::jpy);
    model.setRevenueText(QStringLiteral("1.5"));
    EXPECT_EQ(model.amountHint(),
              QStringLiteral("Enter a positive whole amount, up to 12 digits."));
    EXPECT_FALSE(model.primaryEnabled());
    // The preview falls back to the sample amount.
    EXPECT_EQ(model.preview().revenue, RevenueAmount::sample());

    model.setCurrency(RevenueCurrency::eur);
    model.setRevenueText(QStringLiteral("-3"));
    EXPECT_EQ(model.amountHint(),
              QStringLiteral("Enter a positive amount, up to 12 digits and 2 decimal places."));
}

// Rupees offer three formats, one of them Indian. Switching to dollars shows international and two
// options, yet the stored format stays "Lakh / Crore", so going back to rupees restores Indian.
TEST_F(GalleryFixture, IndianFormatOnlyForRupees) {
    model.select(SceneID::revenue);
    model.setCurrency(RevenueCurrency::inr);
    EXPECT_EQ(model.formatOptions().size(), 3);
    model.setRevenueFormat(RevenueFormat::indian);
    model.setCurrency(RevenueCurrency::usd);
    EXPECT_EQ(model.formatSelection(), RevenueFormat::international);
    EXPECT_EQ(model.formatOptions(),
              (QList<RevenueFormat>{RevenueFormat::full, RevenueFormat::international}));
    EXPECT_EQ(f.settings.values.value(QStringLiteral("milestoneRevenueFormat")).toString(),
              QStringLiteral("Lakh / Crore"));
    model.setCurrency(RevenueCurrency::inr);
    EXPECT_EQ(model.formatSelection(), RevenueFormat::indian);
}

// A stored delay of 5 with a 4-second length clamps to 3, and the caption carries the clamped
// value. Setting a delay stores it and restarts the preview at the advanced clock.
TEST_F(GalleryFixture, WinnerRevealDelayIsClampedToTheLength) {
    model.select(SceneID::winner);
    f.settings.setValue(QStringLiteral("winnerRevealSeconds"), 5);
    model.setDuration(4);
    EXPECT_EQ(model.winnerDelay(), 3);
    EXPECT_EQ(model.enteredCaption().winnerRevealSeconds, 3);
    f.time.advance(2);
    model.setWinnerDelay(1);
    EXPECT_EQ(f.settings.values.value(QStringLiteral("winnerRevealSeconds")).toLongLong(), 1);
    EXPECT_EQ(model.start(), f.time.now());
}

// While its own setting is absent, the winner-name scale follows the first-line scale. The first
// change to the first-line scale copies 1.4 into it, and later changes leave it alone. 1.81 rounds
// to 1.8.
TEST_F(GalleryFixture, WinnerNameSizeStaysWhenFirstLineSizeChangesFirst) {
    model.select(SceneID::winner);
    f.settings.setValue(QStringLiteral("winnerFontScale"), 1.4);
    EXPECT_DOUBLE_EQ(model.winnerNameScale(), 1.4); // follows the first line while absent
    model.setFontScale(1.81);
    EXPECT_DOUBLE_EQ(model.fontScale(), 1.8);
    EXPECT_DOUBLE_EQ(model.winnerNameScale(), 1.4);
    model.setFontScale(0.9);
    EXPECT_DOUBLE_EQ(model.winnerNameScale(), 1.4); // copied once only
}

TEST(GalleryScales, SliderValuesRoundToTwentieths) {
    // Rounds to the nearest 0.05: 1.024 becomes 1.0, 1.025 becomes 1.05, 1.074 becomes 1.05, and
    // 4.99 becomes 5.0.
    for (auto [in, out] : std::initializer_list<std::pair<double, double>>{
             {1.0, 1.0}, {1.024, 1.0}, {1.025, 1.05}, {0.6, 0.6}, {4.99, 5.0}, {1.074, 1.05}})
        EXPECT_DOUBLE_EQ(GalleryModel::roundedScale(in), out) << in;
    EXPECT_DOUBLE_EQ(GalleryModel::scaleMaximum(0.2), 0.6);
}

// 32 characters are allowed; a 33rd marks the caption too long and disables Play, while the
// preview shows the first 32.
TEST_F(GalleryFixture, LongCaptionDisablesPlayButPreviewCuts) {
    model.select(SceneID::followers);
    const QString line33 = QString(33, u'a');
    model.setFirstLine(line33.left(32));
    EXPECT_FALSE(model.captionTooLong());
    EXPECT_TRUE(model.primaryEnabled());
    model.setFirstLine(line33);
    EXPECT_TRUE(model.captionTooLong());
    EXPECT_FALSE(model.primaryEnabled());
    EXPECT_EQ(model.preview().caption.lines().value(0), QString(32, u'a'));
    // Other scenes carry no caption, so the stored long line does not block them.
    model.select(SceneID::confettiThrow);
    EXPECT_TRUE(model.primaryEnabled());
}

// In at-mode the button reads Schedule. A date 60 s in the past disables it, and pressing it then
// schedules nothing.
TEST_F(GalleryFixture, StartTimeInThePastDisablesSchedule) {
    model.select(SceneID::confettiThrow);
    model.setTiming(Timing::at);
    EXPECT_EQ(model.primaryTitle(), QStringLiteral("Schedule"));
    model.setSelectedDate(f.time.now().addSecs(-60));
    EXPECT_FALSE(model.primaryEnabled());
    model.pressPrimary();
    EXPECT_FALSE(desktop.scheduled());
    model.setSelectedDate(f.time.now().addSecs(60));
    EXPECT_TRUE(model.primaryEnabled());
}

// Continuous scenes hide the timing section and play at once. While one runs, the menu gains its
// Stop entry, which goes away after stop().
TEST_F(GalleryFixture, ContinuousScenesPlayAtOnceWhateverTheMode) {
    model.select(SceneID::diwali);
    model.setTiming(Timing::after); // left over from an adjustable scene
    EXPECT_FALSE(model.sections().timing);
    EXPECT_EQ(model.primaryTitle(), QStringLiteral("Play"));
    model.pressPrimary();
    EXPECT_EQ(desktop.active(), SceneID::diwali);
    EXPECT_FALSE(desktop.scheduled());
    EXPECT_EQ(menuTitles(), (QStringList{"Open Jubrix", "Account Settings\u2026", "Stop Diwali",
                                         "—", "Art credits", "Quit Jubrix"}));
    desktop.stop();
    EXPECT_EQ(menuTitles(), (QStringList{"Open Jubrix", "Account Settings\u2026", "—",
                                         "Art credits", "Quit Jubrix"}));
}

// The run needs the clips the fixture adds. Before the scheduled time, the menu offers Cancel, and
// the status carries a suffix after " · ". Once the run starts, the menu offers Stop, and the
// status is the scene name alone.
TEST_F(GalleryFixture, ScheduledRunShowsCancelThenStop) {
    f.addAllClips();
    model.select(SceneID::winner);
    model.setTiming(Timing::after);
    model.setSeconds(10);
    model.pressPrimary();
    ASSERT_TRUE(desktop.scheduled());
    EXPECT_EQ(desktop.scheduled()->date, f.time.now().addSecs(10));
    EXPECT_TRUE(model.showsStop());
    EXPECT_TRUE(model.statusText().startsWith(QStringLiteral("Winner announcement · ")));
    EXPECT_TRUE(menuTitles().contains(QStringLiteral("Cancel Winner announcement")));
    EXPECT_FALSE(menuTitles().contains(QStringLiteral("Stop Winner announcement")));

    f.time.advance(10);
    EXPECT_EQ(desktop.active(), SceneID::winner);
    EXPECT_EQ(model.statusText(), QStringLiteral("Winner announcement"));
    EXPECT_TRUE(menuTitles().contains(QStringLiteral("Stop Winner announcement")));
    EXPECT_FALSE(menuTitles().contains(QStringLiteral("Cancel Winner announcement")));

    // Forty seconds after pressing, the run has ended by itself, so the button and the status
    // clear.
    f.time.advance(30); // the run ends by itself
    EXPECT_FALSE(model.showsStop());
    EXPECT_TRUE(model.statusText().isEmpty());
}

// The preview is live only while the selected scene is the one running. Another scene previews
// from now with its own 12-second length. Back on revenue, the preview takes the desktop's start,
// length and the amount captured at Play ("2M", shown as $2,000,000), not the later "5K".
TEST_F(GalleryFixture, PreviewFollowsTheDesktopOnlyForTheRunningScene) {
    f.addAllClips();
    model.select(SceneID::revenue);
    model.setRevenueText(QStringLiteral("2M"));
    model.setDuration(20);
    model.pressPrimary();
    const QDateTime started = desktop.started();
    f.time.advance(3);
    model.setRevenueText(QStringLiteral("5K")); // edits after Play do not reach the desktop

    model.select(SceneID::confettiThrow);
    Playback other = model.preview();
    EXPECT_EQ(other.start, f.time.now());
    EXPECT_EQ(other.runLength, 12.0);

    model.select(SceneID::revenue);
    EXPECT_TRUE(model.live());
    const Playback live = model.preview();
    EXPECT_EQ(live.start, started);
    EXPECT_EQ(live.runLength, desktop.runLength());
    EXPECT_EQ(live.revenue.displayText(), QStringLiteral("$2,000,000"));
    // The same moment as the desktop: three seconds into the run.
    EXPECT_DOUBLE_EQ(live.frame(f.time.now()).artwork.elapsed, live.frameAt(3.0).artwork.elapsed);
}

TEST_F(GalleryFixture, MenuBarFractionComesFromTheMainDisplay) {
    // A 30-point panel on a 1080-point display: 40 points kept clear.
    EXPECT_NEAR(model.characterTopFraction(), 40.0 / 1080.0, 1e-9);
    // With no main display, the fraction falls back to a fixed 0.04.
    f.displays.main.reset();
    EXPECT_DOUBLE_EQ(model.characterTopFraction(), 0.04);
}

TEST_F(GalleryFixture, FestivalsAreRecomputedWhenTheDayChanges) {
    int refreshed = 0;
    QObject::connect(&model, &GalleryModel::festivalsChanged, [&] { ++refreshed; });
    const QTimeZone utc = QTimeZone::utc();
    // A refresh on the same day emits nothing; a refresh on a new day emits festivalsChanged once
    // and rebuilds the list for that day.
    model.refreshFestivals(f.time.now(), utc); // same day: nothing to redraw
    EXPECT_EQ(refreshed, 0);
    // After Christmas it moves from the head of the list to next year's place.
    const QDateTime boxingDay(QDate(2026, 12, 26), QTime(0, 0, 1), utc);
    model.refreshFestivals(boxingDay, utc);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(model.festivals(), SceneCollection::festivals(boxingDay, utc));
    EXPECT_NE(model.festivals().front().title, QStringLiteral("Christmas"));
    EXPECT_EQ(model.scene(), SceneID::hanami); // the selection stays
}

// A default PanelSections, as for hanami, has no optional section. Each designated initializer
// sets only the flags it names, so every other flag must stay false.
TEST_F(GalleryFixture, SectionsPerScene) {
    struct Case {
        SceneID scene;
        PanelSections sections;
    };
    const Case cases[] = {
        {SceneID::hanami, {}},
        {SceneID::snow, {.dockPermission = true}},
        {SceneID::treePile, {.dockPermission = true, .toyNote = true, .timing = true}},
        {SceneID::hanukkah, {.menorahNote = true}},
        {SceneID::revenue, {.amount = true, .timing = true}},
        {SceneID::anniversary, {.number = true, .fontScale = true, .timing = true}},
        {SceneID::winner,
         {.captions = true,
          .fontScale = true,
          .winnerNameScale = true,
          .timing = true,
          .winnerDelay = true}},
        {SceneID::promotion, {.captions = true, .fontScale = true, .timing = true}},
        {SceneID::newYear, {.timing = true}},
    };
    for (const Case& c : cases) {
        model.select(c.scene);
        EXPECT_EQ(model.sections(), c.sections) << rawValue(c.scene).toStdString();
    }
}

} // namespace
