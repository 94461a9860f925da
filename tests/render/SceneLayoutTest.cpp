/*
 * Pins Playback's timing rules: frame and frameAt map wall time since a fixed start to a
 * PlaybackFrame with opacity, loop index and the artwork's scene time, seed and burst state. The
 * helper run builds a Playback for one scene with the options that change timing (run length,
 * preview, reduce motion). Tests read frames at chosen seconds, sometimes cross-checked against
 * SceneLayout::fillSeconds, canvasTime and pileLength.
 */
#include "render/SceneLayout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace jubrix;

namespace {

// One instant shared by all tests; seeds follow the start, so moving it changes pile seeds.
const QDateTime start(QDate(2026, 12, 10), QTime(20, 0), Qt::UTC);

Playback run(SceneID scene, std::optional<double> runLength, bool preview = false,
             bool reduceMotion = false) {
    Playback p;
    p.scene = scene;
    p.start = start;
    p.runLength = runLength;
    p.preview = preview;
    p.reduceMotion = reduceMotion;
    return p;
}

// A wall time 30 s before the start clamps to scene time 0 with no burst, across five kinds of
// scene.
TEST(Timeline, AStartInTheFutureDrawsSceneTimeZero) {
    for (SceneID scene : {SceneID::holi, SceneID::colorfulThrow, SceneID::foilCountdown,
                          SceneID::likeButtons, SceneID::diwali}) {
        const PlaybackFrame f = run(scene, 9).frame(start.addSecs(-30));
        EXPECT_EQ(f.artwork.elapsed, 0) << rawValue(scene).toStdString();
        EXPECT_FALSE(f.artwork.burstAge.has_value());
    }
}

// In a preview Holi loops on its nine-second run: 9.5 s and 18.5 s wrap to 0.5 in loops 1 and 2,
// each with a new seed, while 17.9 s is still loop 1.
TEST(Timeline, HoliRunsOnTheWallClockAndItsPreviewLoopsWithNewSeeds) {
    EXPECT_DOUBLE_EQ(run(SceneID::holi, 9).frameAt(4.5).artwork.elapsed, 4.5);

    const Playback preview = run(SceneID::holi, 9, true);
    const PlaybackFrame first = preview.frameAt(0.5);
    const PlaybackFrame second = preview.frameAt(9.5);
    const PlaybackFrame third = preview.frameAt(18.5);
    EXPECT_NEAR(second.artwork.elapsed, 0.5, 1e-9);
    EXPECT_NEAR(third.artwork.elapsed, 0.5, 1e-9);
    EXPECT_EQ(first.loopIndex, 0);
    EXPECT_EQ(second.loopIndex, 1);
    EXPECT_EQ(third.loopIndex, 2);
    EXPECT_NE(first.artwork.pileSeed, second.artwork.pileSeed);
    EXPECT_NE(second.artwork.pileSeed, third.artwork.pileSeed);
    // Within one loop the seed holds still.
    EXPECT_EQ(second.artwork.pileSeed, preview.frameAt(17.9).artwork.pileSeed);
}

// A 1 ms shift of the start changes the seed, and 200 starts spaced 7919 s apart all give seeds
// from 0 to 0xFFFFFF.
TEST(Timeline, SeedsAre24BitsAndFollowTheStartInstant) {
    Playback a = run(SceneID::holi, 9);
    Playback b = a;
    b.start = start.addMSecs(1);
    EXPECT_NE(a.frameAt(1).artwork.pileSeed, b.frameAt(1).artwork.pileSeed);
    for (int i = 0; i < 200; ++i) {
        a.start = start.addSecs(i * 7919);
        const int seed = a.frameAt(1).artwork.pileSeed;
        EXPECT_GE(seed, 0);
        EXPECT_LE(seed, 0xFFFFFF);
    }
}

// The milestone plays its nominal eight seconds in a four-second run, so scene time runs at twice
// wall time: 2 s maps to 4 and 4 s to 8.
TEST(Timeline, MilestoneSqueezesItsNominalLengthIntoTheRun) {
    const Playback p = run(SceneID::revenue, 4);
    EXPECT_DOUBLE_EQ(p.frameAt(4).artwork.elapsed, 8);
    EXPECT_DOUBLE_EQ(p.frameAt(2).artwork.elapsed, 4);
    EXPECT_EQ(p.frameAt(2).artwork.playbackDuration, 4.0);
    EXPECT_EQ(p.frameAt(2).opacity, 1);
    // A run length of zero must not divide by zero: the nominal length stands in.
    EXPECT_DOUBLE_EQ(run(SceneID::revenue, 0).frameAt(2).artwork.elapsed, 2);
}

// A seven-second blast fades in over 0.25 s (half at 0.125) and out over the last 0.25 s (half at
// 6.75, zero from 7), with scene time never scaled.
TEST(Timeline, BlastsFadeInAndOut) {
    struct Case {
        double at, opacity;
    } cases[] = {{0, 0}, {0.125, 0.5}, {0.25, 1}, {3, 1}, {6.5, 1}, {6.75, 0.5}, {7, 0}, {8, 0}};
    const Playback p = run(SceneID::birthdayBlast, 7);
    for (const Case& c : cases) {
        const PlaybackFrame f = p.frameAt(c.at);
        EXPECT_NEAR(f.opacity, c.opacity, 1e-9) << "at " << c.at;
        EXPECT_DOUBLE_EQ(f.artwork.elapsed, c.at); // never scaled
        EXPECT_EQ(f.artwork.pileSeed, 0);
        EXPECT_FALSE(f.artwork.playbackDuration);
    }
    // Previews and reduce motion show the blast at full opacity; reduce motion holds still.
    EXPECT_EQ(run(SceneID::birthdayBlast, 7, true).frameAt(6.9).opacity, 1);
    const PlaybackFrame still = run(SceneID::colorfulThrow, 7, false, true).frameAt(6.9);
    EXPECT_EQ(still.opacity, 1);
    EXPECT_DOUBLE_EQ(still.artwork.elapsed, 1.5);
}

// With a three-second pile, pile time runs fast (2.86 at 1.5 s, 5.72 at 3 s), holds at 5.72 until
// the burst at fillSeconds = 5, then advances one to one from 5.75, half faded at 7.075 and gone
// at 7.25.
TEST(Timeline, LikeButtonsPileClock) {
    const Playback p = run(SceneID::likeButtons, 3);
    ASSERT_DOUBLE_EQ(p.pileLength(), 3);
    struct Case {
        double at, pileTime, opacity;
        bool burst;
    } cases[] = {
        {0, 0, 1, false},       {1.5, 2.86, 1, false},     {3, 5.72, 1, false},
        {4.99, 5.72, 1, false}, {5, 5.75, 1, true},        {6, 6.75, 1, true},
        {6.9, 7.65, 1, true},   {7.075, 7.825, 0.5, true}, {7.25, 8.0, 0, true},
    };
    for (const Case& c : cases) {
        const PlaybackFrame f = p.frameAt(c.at);
        EXPECT_NEAR(SceneLayout::canvasTime(f.artwork), c.pileTime, 1e-9) << "at " << c.at;
        EXPECT_NEAR(f.opacity, c.opacity, 1e-9) << "at " << c.at;
        EXPECT_EQ(f.artwork.burstAge.has_value(), c.burst) << "at " << c.at;
        EXPECT_EQ(f.artwork.revenue, RevenueAmount::sample());
        EXPECT_EQ(f.artwork.caption, MilestoneCaption{});
    }
    // The pile bursts when the controller's end delay says it does.
    EXPECT_DOUBLE_EQ(SceneLayout::fillSeconds(SceneID::likeButtons, 3), 5);
    // A one-second request is raised to the scene's minimum, then to three seconds.
    EXPECT_GE(run(SceneID::likeButtons, 1).pileLength(), 1);
    EXPECT_DOUBLE_EQ(SceneLayout::fillSeconds(SceneID::likeButtons, 1), 5);
}

// The burst comes 2.25 s before the end; scene time reads 6.35 two seconds before it and 7.35 one
// second after, and opacity is half at 0.225 s before the end.
TEST(Timeline, MoneyMachineEndsWithItsRun) {
    const Playback p = run(SceneID::moneyMachine, 5); // raised to its minimum
    const double length = p.pileLength();
    ASSERT_DOUBLE_EQ(length, minimumSeconds(SceneID::moneyMachine));
    const double fill = SceneLayout::fillSeconds(SceneID::moneyMachine, length);
    EXPECT_DOUBLE_EQ(fill, length - 2.25);
    EXPECT_NEAR(p.frameAt(fill - 2).artwork.elapsed, 6.35, 1e-9);
    EXPECT_NEAR(p.frameAt(fill + 1).artwork.elapsed, 1 + 6.35, 1e-9);
    EXPECT_NEAR(p.frameAt(length - 0.225).opacity, 0.5, 1e-9);
    EXPECT_EQ(p.frameAt(length).opacity, 0);
    // The money machine's canvas time is its own scene time.
    EXPECT_DOUBLE_EQ(SceneLayout::canvasTime(p.frameAt(3).artwork), p.frameAt(3).artwork.elapsed);
}

// A preview countdown loops on its ten-second run, so 23 s is 3 s into loop 2.
TEST(Timeline, CountdownPreviewLoopsOnTheRunLength) {
    const Playback p = run(SceneID::foilCountdown, 10, true);
    const PlaybackFrame f = p.frameAt(23);
    EXPECT_NEAR(f.artwork.elapsed, 3, 1e-9);
    EXPECT_EQ(f.loopIndex, 2);
    // Outside a preview the countdown runs on the wall clock, unscaled.
    EXPECT_DOUBLE_EQ(run(SceneID::foilCountdown, 10).frameAt(23).artwork.elapsed, 23);
}

// Under reduce motion the first four rows freeze at a fixed scene time (revenue at 8 × 0.67 =
// 5.36) and report paused, while the last three keep running; all tick every 0.1 s. A negative
// expected value means only that time must have passed zero.
TEST(Timeline, ReduceMotionFreezesAllButThreeScenes) {
    struct Case {
        SceneID scene;
        double expected; // negative: keeps running (scene time = elapsed)
        bool paused;
    } cases[] = {
        {SceneID::revenue, 8 * 0.67, true},    {SceneID::eidStars, 12, true},
        {SceneID::cupidArrow, 3.1, true},      {SceneID::diwali, 1.5, true},
        {SceneID::winner, -1, false},          {SceneID::foilCountdown, -1, false},
        {SceneID::fluffyCountdown, -1, false},
    };
    for (const Case& c : cases) {
        const Playback p = run(c.scene, std::nullopt, false, true);
        EXPECT_EQ(p.paused(), c.paused) << rawValue(c.scene).toStdString();
        EXPECT_DOUBLE_EQ(p.tickInterval(), 0.1);
        const double t = p.frameAt(3).artwork.elapsed;
        if (c.expected < 0)
            EXPECT_GT(t, 0) << rawValue(c.scene).toStdString();
        else
            EXPECT_NEAR(t, c.expected, 1e-9) << rawValue(c.scene).toStdString();
    }
    // Toy scenes never pause; they show the full pile and no burst.
    const Playback toys = run(SceneID::likeButtons, 3, false, true);
    // Like buttons under reduce motion is not paused but shows its full three-second pile later
    // on, with no burst.
    EXPECT_FALSE(toys.paused());
    EXPECT_DOUBLE_EQ(toys.frameAt(6).artwork.elapsed, 3);
    EXPECT_FALSE(toys.frameAt(6).artwork.burstAge);
    // Without reduce motion a toy scene ticks at 60 and others at their own rate.
    EXPECT_DOUBLE_EQ(run(SceneID::likeButtons, 3).tickInterval(), 1.0 / 60);
    // Without reduce motion the toy scene ticks every 1/60 s and Diwali at the reciprocal of its
    // own frameRate.
    EXPECT_DOUBLE_EQ(run(SceneID::diwali, std::nullopt).tickInterval(),
                     1.0 / frameRate(SceneID::diwali));
}

} // namespace
