/*
 * Tests the Desktop controller against the fixture's doubles: a manual clock, fake displays,
 * recording overlays, fake audio, presentation options and a settings store. Each test builds a
 * Controller, drives play, schedule, stop and the settings setters, moves virtual time forward,
 * and then checks the active and scheduled runs, panels, players, pending tasks, dock options and
 * stored keys. expectIdle gathers everything that must be empty once nothing plays.
 * Scene-dependent rules are checked through case tables, with a fresh controller for each case.
 */
#include "support/Doubles.h"

#include <gtest/gtest.h>

#include <limits>

using namespace jubrix;
using namespace jubrix::testing;

namespace {

// Every play and schedule in these tests passes this one amount, so the revenue content never
// differs between cases.
const RevenueAmount& sample() {
    return RevenueAmount::sample();
}

// The Desktop member is initialised from services() after the fixture base is built, so every
// double it is handed already exists.
struct Controller : DesktopFixture {
    Desktop desktop{services()};

    // An empty duration or number leaves the choice to the scene's own rules, which the RunLength
    // and default-number tables check.
    void play(SceneID scene, std::optional<double> duration = {}, std::optional<int> number = {}) {
        desktop.play(scene, duration, number, sample(), MilestoneCaption{});
    }
    // Turns a relative offset into an absolute date on the virtual clock. For example, 10 gives
    // now plus 10000 ms, and -30 gives a date in the past. No number is passed.
    void schedule(SceneID scene, double inSeconds, double duration = 8) {
        desktop.schedule(scene, time.now().addMSecs(qint64(inSeconds * 1000)), duration, {},
                         sample(), MilestoneCaption{});
    }
};

// Covers every piece a run can hold: the run slots, panels on both the controller and overlay
// side, display layouts, pending timer tasks and each of the five sound slots.
void expectIdle(const Controller& c) {
    EXPECT_EQ(c.desktop.active(), std::nullopt);
    EXPECT_EQ(c.desktop.scheduled(), std::nullopt);
    EXPECT_EQ(c.desktop.panelCount(), 0u);
    EXPECT_EQ(c.overlays.openCount(), 0);
    EXPECT_TRUE(c.desktop.displayLayouts().empty());
    EXPECT_FALSE(c.desktop.hasPendingTasks());
    EXPECT_EQ(c.desktop.sound().soundtrack(), nullptr);
    EXPECT_EQ(c.desktop.sound().audience(), nullptr);
    EXPECT_EQ(c.desktop.sound().blastAccent(), nullptr);
    EXPECT_EQ(c.desktop.sound().fillBubbles(), nullptr);
    EXPECT_TRUE(c.desktop.sound().drumHits().empty());
}

} // namespace

TEST(RunLength, FollowsTheGroupRules) {
    struct Case {
        SceneID scene;
        std::optional<double> requested;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {SceneID::revenue, 3, 3},            // above its minimum of 1
        {SceneID::revenue, {}, 8},           // the scene's own length
        {SceneID::moneyMachine, 5, 14},      // raised to its minimum
        {SceneID::likeButtons, 1, 3},        // toy minimum
        {SceneID::numberedBirthday, 2, 6},   // six-second floor
        {SceneID::foilCountdown, 30, 30},    // adjustable: the request wins
        {SceneID::foilCountdown, 4, 10},     //   ... but not below the minimum
        {SceneID::newYear, {}, 9},           // New Year group without a request
        {SceneID::diwali, 30, std::nullopt}, // festival: plays until stopped
        {SceneID::holi, 30, 9},              // its own nine seconds; the request is ignored
        {SceneID::sloth, 5, std::nullopt},   // ambient
    };
    for (const Case& c : cases) {
        // A fresh controller per case keeps one run's state from leaking into the next.
        Controller ctl;
        ctl.play(c.scene, c.requested);
        // The scene's raw value is streamed so that a failing case names its scene.
        EXPECT_EQ(ctl.desktop.runLength(), c.expected) << rawValue(c.scene).toStdString();
        EXPECT_EQ(ctl.desktop.active(), c.scene);
    }
}

TEST(Desktop, DefaultNumbersOnlyForTheNumberScenes) {
    struct Case {
        SceneID scene;
        std::optional<int> given;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {SceneID::numberedBirthday, {}, 100}, {SceneID::anniversary, {}, 50},
        {SceneID::numberedBirthday, 7, 7},    {SceneID::revenue, {}, std::nullopt},
        {SceneID::revenue, 12, 12},
    };
    for (const Case& c : cases) {
        Controller ctl;
        ctl.play(c.scene, {}, c.given);
        EXPECT_EQ(ctl.desktop.activeNumber(), c.expected) << rawValue(c.scene).toStdString();
    }
}

TEST(Desktop, StopIsCompleteAndIdempotent) {
    Controller c;
    // Clips are added so the run below has players for stop to release, as the asserts after play
    // show.
    c.addAllClips();
    c.desktop.stop(); // idle: nothing to do
    expectIdle(c);

    c.play(SceneID::revenue, 8);
    ASSERT_EQ(c.desktop.active(), SceneID::revenue);
    ASSERT_NE(c.desktop.sound().soundtrack(), nullptr);
    ASSERT_EQ(c.desktop.sound().drumHits().size(), 1u);
    ASSERT_TRUE(c.desktop.hasPendingTasks());
    // The run turned dock auto-hide on from the fixture's default of off, so stop is expected to
    // turn it back off.
    ASSERT_TRUE(c.presentation.options().autoHideDock);

    c.desktop.stop();
    expectIdle(c);
    EXPECT_FALSE(c.presentation.options().autoHideDock);
    // Every player must either have been stopped or never started; a started player that was left
    // playing fails here.
    for (const auto& player : c.audio.players)
        EXPECT_TRUE(player->stopped || !player->startedAt) << player->name.toStdString();
    // A second stop on an idle controller must leave the same idle state.
    c.desktop.stop();
    expectIdle(c);

    // Nothing left behind fires later.
    c.time.advance(60);
    expectIdle(c);
}

TEST(Desktop, CompletionEndsTheRunOnTime) {
    Controller c;
    c.play(SceneID::revenue, 8);
    // 7.99 and then 0.02 bracket the 8-second end: the run is still active just before it and
    // fully idle just after.
    c.time.advance(7.99);
    EXPECT_EQ(c.desktop.active(), SceneID::revenue);
    c.time.advance(0.02);
    expectIdle(c);
}

TEST(Desktop, RunWithoutLengthPlaysUntilStopped) {
    Controller c;
    // The requested 5 seconds is ignored for this scene, so no completion task is left pending
    // even after an hour.
    c.play(SceneID::diwali, 5);
    c.time.advance(3600);
    EXPECT_EQ(c.desktop.active(), SceneID::diwali);
    EXPECT_FALSE(c.desktop.hasPendingTasks());
}

TEST(Desktop, ToyRunsBurstThenEnd) {
    struct Case {
        SceneID scene;
        double requested;
        double burst;
        double end;
    };
    // In every case the end comes 2.25 s after the burst, for example 14.0 - 11.75 for
    // moneyMachine.
    const Case cases[] = {
        {SceneID::moneyMachine, 5, 11.75, 14.0},
        {SceneID::likeButtons, 1, 5.0, 7.25},
        {SceneID::coins, 12, 14.0, 16.25},
    };
    for (const Case& k : cases) {
        Controller c;
        c.addAllClips();
        // Read before play so the accent's start is measured on the audio device clock. The accent
        // already has a start time right after play, so it is scheduled on the device in advance.
        const double deviceStart = c.audio.deviceNow();
        c.play(k.scene, k.requested);
        const auto accent = c.audio.made("pile-burst");
        ASSERT_EQ(accent.size(), 1u);
        ASSERT_TRUE(accent[0]->startedAt);
        EXPECT_NEAR(*accent[0]->startedAt - deviceStart, k.burst, 1e-9);

        const auto music = c.audio.made(rawValue(k.scene));
        ASSERT_EQ(music.size(), 1u);
        // Stop 0.01 s short of the burst and count volume calls, so exactly one new call can be
        // attributed to the burst.
        c.time.advance(k.burst - 0.01);
        const std::size_t callsBeforeBurst = music[0]->volumeCalls.size();
        c.time.advance(0.02); // the burst: music fades, filling loop stops
        ASSERT_EQ(music[0]->volumeCalls.size(), callsBeforeBurst + 1);
        EXPECT_EQ(music[0]->volumeCalls.back(), std::make_pair(0.0, 0.45));
        EXPECT_TRUE(c.audio.made("pile-bubbles").at(0)->stopped);
        EXPECT_EQ(c.desktop.active(), k.scene);

        // The clock is at burst + 0.01 here, so this lands at end - 0.01, and the next 0.02 passes
        // the end.
        c.time.advance(k.end - k.burst - 0.02);
        EXPECT_EQ(c.desktop.active(), k.scene);
        c.time.advance(0.02);
        expectIdle(c);
    }
}

TEST(Desktop, ScheduleOnlyForAdjustableGroups) {
    Controller c;
    c.play(SceneID::sloth);
    // Scheduling this scene while another runs is refused outright: the running scene keeps
    // playing and nothing is queued.
    c.schedule(SceneID::diwali, 10);
    EXPECT_EQ(c.desktop.active(), SceneID::sloth); // not even stopped
    EXPECT_EQ(c.desktop.scheduled(), std::nullopt);
    c.time.advance(20);
    EXPECT_EQ(c.desktop.active(), SceneID::sloth);
}

TEST(Desktop, SecondScheduleReplacesTheFirst) {
    Controller c;
    // The second schedule replaces the first. Nothing starts at 15 s (the first one's 10 s has
    // passed), and promotion starts at 20 s with its own 5-second length.
    c.schedule(SceneID::revenue, 10, 8);
    c.schedule(SceneID::promotion, 20, 5);
    ASSERT_TRUE(c.desktop.scheduled());
    EXPECT_EQ(c.desktop.scheduled()->scene, SceneID::promotion);
    c.time.advance(15);
    EXPECT_EQ(c.desktop.active(), std::nullopt);
    c.time.advance(5);
    EXPECT_EQ(c.desktop.active(), SceneID::promotion);
    EXPECT_EQ(c.desktop.scheduled(), std::nullopt);
    EXPECT_EQ(c.desktop.runLength(), 5.0);
}

TEST(Desktop, ScheduleStopsTheRunningScene) {
    Controller c;
    c.play(SceneID::diwali);
    // Scheduling ends the current run at once and closes its panel; the following stop then
    // cancels the pending start.
    c.schedule(SceneID::revenue, 10);
    EXPECT_EQ(c.desktop.active(), std::nullopt);
    EXPECT_EQ(c.overlays.openCount(), 0);
    c.desktop.stop();
    c.time.advance(20);
    EXPECT_EQ(c.desktop.active(), std::nullopt); // a cancelled alarm never fires
}

TEST(Desktop, PastDatePlaysAtOnce) {
    Controller c;
    c.schedule(SceneID::revenue, -30);
    // A past date becomes a task that is due immediately; runDue fires it.
    c.time.runDue();
    EXPECT_EQ(c.desktop.active(), SceneID::revenue);
    EXPECT_EQ(c.desktop.scheduled(), std::nullopt);
}

TEST(Desktop, NoDisplayLeavesItIdleButStopsThePreviousRun) {
    Controller c;
    c.play(SceneID::diwali);
    ASSERT_EQ(c.overlays.openCount(), 1);
    // With no display listed and no main display, the new run has nowhere to show; the old run
    // must still be fully stopped.
    c.displays.all.clear();
    c.displays.main.reset();
    c.play(SceneID::revenue);
    expectIdle(c);
    EXPECT_FALSE(c.presentation.options().autoHideDock);
}

TEST(Desktop, DockAutoHideAddedOnlyWhenTheUserHadNeither) {
    struct Case {
        PresentationOptions before;
        SceneID scene;
        bool addedDuringRun;
    };
    const Case cases[] = {
        {{false, false}, SceneID::revenue, true},
        {{true, false}, SceneID::revenue, false},
        {{false, true}, SceneID::revenue, false},
        {{false, false}, SceneID::snow, false},           // Christmas: snow on the dock
        {{false, false}, SceneID::christmasGifts, false}, // and its toy piles
        {{false, false}, SceneID::likeButtons, true},
    };
    for (const Case& k : cases) {
        Controller c;
        c.presentation.setOptions(k.before);
        c.play(k.scene, 8);
        // During the run, auto-hide is the user's value or'd with whether the run adds it. After
        // stop, the options must equal the user's original ones exactly.
        PresentationOptions expected = k.before;
        expected.autoHideDock = k.before.autoHideDock || k.addedDuringRun;
        EXPECT_EQ(c.presentation.options(), expected) << rawValue(k.scene).toStdString();
        c.desktop.stop();
        EXPECT_EQ(c.presentation.options(), k.before) << rawValue(k.scene).toStdString();
    }
}

TEST(Desktop, PanelsFollowDisplaysAndTheAllDisplaysSetting) {
    Controller c;
    const DisplayInfo left = FakeDisplays::make(1, QRectF(0, 0, 1920, 1080));
    const DisplayInfo right = FakeDisplays::make(2, QRectF(1920, 0, 2560, 1440));
    c.displays.all = {left, right};
    c.displays.main = left;

    c.play(SceneID::diwali);
    // created counts every panel ever opened, while openCount counts only the panels still open.
    ASSERT_EQ(c.overlays.created.size(), 1u);
    c.desktop.showOnDisplays(SceneID::diwali); // same displays: panels stay
    EXPECT_EQ(c.overlays.created.size(), 1u);

    c.desktop.setAllDisplays(true);
    EXPECT_EQ(c.settings.boolValue("animationsOnAllDisplays"), true);
    EXPECT_EQ(c.overlays.openCount(), 2);
    // Turning on all displays rebuilds the existing panel rather than keeping it, which gives 1 +
    // 2 = 3 panels created.
    ASSERT_EQ(c.overlays.created.size(), 3u); // rebuilt the first, added the second
    EXPECT_EQ(c.overlays.created[2]->display, right);

    // A burst of display notifications rebuilds once, on the next turn.
    c.displays.all = {right};
    c.displays.main = right;
    c.displays.notifyChanged();
    c.displays.notifyChanged();
    EXPECT_EQ(c.overlays.openCount(), 2);
    // Two notifications left the panels unchanged; only the next turn rebuilds, once, giving one
    // new panel (4 created).
    c.time.runDue();
    EXPECT_EQ(c.overlays.openCount(), 1);
    EXPECT_EQ(c.overlays.created.size(), 4u);
    ASSERT_EQ(c.desktop.displayLayouts().size(), 1u);
    EXPECT_EQ(c.desktop.displayLayouts()[0].topClearance, 40.0);

    c.desktop.stop();
    c.displays.notifyChanged(); // idle: ignored
    c.time.runDue();
    EXPECT_EQ(c.overlays.openCount(), 0);
}

TEST(Desktop, StopsWatchingDisplaysWhenDestroyed) {
    DesktopFixture f;
    {
        Desktop desktop(f.services());
        // The controller registers one display watcher while it lives and removes it when it is
        // destroyed.
        EXPECT_EQ(f.displays.watcherCount(), 1);
    }
    EXPECT_EQ(f.displays.watcherCount(), 0);
    f.displays.notifyChanged(); // must not reach the destroyed controller
}

TEST(Desktop, ToyPanelOnTheMainDisplayTakesTheKeyboard) {
    Controller c;
    const DisplayInfo left = FakeDisplays::make(1, QRectF(0, 0, 1920, 1080));
    const DisplayInfo right = FakeDisplays::make(2, QRectF(1920, 0, 1920, 1080));
    c.displays.all = {left, right};
    c.displays.main = right;
    c.desktop.setAllDisplays(true);
    c.play(SceneID::likeButtons, 5);
    // Panels follow the order of displays.all, so the second panel is the one on the main (right)
    // display.
    ASSERT_EQ(c.overlays.created.size(), 2u);
    EXPECT_FALSE(c.overlays.created[0]->key);
    EXPECT_TRUE(c.overlays.created[1]->key);
    // Replacing the toy with a non-toy scene leaves none of the new panels holding the keyboard.
    c.play(SceneID::revenue);
    for (const auto& r : c.overlays.created) {
        if (r->scene == SceneID::revenue) {
            EXPECT_FALSE(r->key);
        }
    }
}

TEST(Desktop, HanukkahFrameKeepsClearOfTheTopPanel) {
    DisplayInfo d = FakeDisplays::make(1, QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(desktopArtworkFrame(d, SceneID::diwali), d.frame);
    // Hanukkah's frame drops its top edge by 40 and loses 40 of height, while other scenes get the
    // whole display frame.
    EXPECT_EQ(desktopArtworkFrame(d, SceneID::hanukkah), QRectF(0, 40, 1920, 1040));
    d.topSafeAreaInset = 44.5;
    // A top safe-area inset of 44.5 raises the clearance from 40 to 55.
    EXPECT_EQ(topClearance(d), 55.0);
}

TEST(Desktop, ResetLocalDataReturnsToFirstLaunch) {
    Controller c;
    c.settings.setValue("milestoneRevenue", "5K");
    c.desktop.setAllDisplays(true);
    c.desktop.setSoundMuted(true);
    c.desktop.setLampPosition({0.1, 0.2});
    c.desktop.setShowingAccount(true);
    c.play(SceneID::revenue);

    // Reset is called while a run is active, so it must also end the run.
    c.desktop.resetLocalData();
    expectIdle(c);
    EXPECT_FALSE(c.desktop.allDisplays());
    EXPECT_FALSE(c.desktop.soundMuted());
    EXPECT_FALSE(c.desktop.showingAccount());
    // The lamp returns to its default place of (0.5, 0.61).
    EXPECT_EQ(c.desktop.lampPosition(), QPointF(0.5, 0.61));
    EXPECT_FALSE(c.settings.contains("milestoneRevenue"));
    EXPECT_FALSE(c.settings.contains("hanukkahLampPosition"));
    // The two observed settings write their defaults back.
    EXPECT_EQ(c.settings.boolValue("animationsOnAllDisplays"), false);
    EXPECT_EQ(c.settings.boolValue("animationSoundMuted"), false);
}

TEST(Desktop, DestroyedControllerLeavesNoTaskBehind) {
    DesktopFixture f;
    {
        Desktop desktop(f.services());
        desktop.schedule(SceneID::revenue, f.time.now().addSecs(5), 8, {}, sample(), {});
    }
    // Destroying the controller cancels its scheduled start, so the clock holds no task for it.
    EXPECT_EQ(f.time.pendingCount(), 0);
    f.time.advance(10); // nothing runs against the destroyed controller
    EXPECT_TRUE(f.overlays.created.empty());
}

TEST(Desktop, LampIgnoresPositionsThatAreNotNumbers) {
    Controller c;
    // A valid position set first, so each rejected value can be checked against it both in memory
    // and in the stored list.
    c.desktop.setLampPosition({0.2, 0.3});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (QPointF p :
         {QPointF(nan, 0.5), QPointF(0.5, nan), QPointF(inf, 0.5), QPointF(0.5, -inf)}) {
        c.desktop.setLampPosition(p);
        EXPECT_EQ(c.desktop.lampPosition(), QPointF(0.2, 0.3));
        EXPECT_EQ(c.settings.doubleList("hanukkahLampPosition"), (std::vector<double>{0.2, 0.3}));
    }
}
