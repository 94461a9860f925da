// The New Year countdown clock, midnight's effects and greeting, and Midnight 2027's fades.

#include "scenes/NewYearCountdown.h"
#include "catalog/Scenes.h"
#include "render/Assets.h"
#include "render/FrameCanvas.h"
#include "render/RecordingSurface.h"
#include "scenes/MaxxingCover.h"
#include "scenes/PlaybackView.h"
#include "scenes/RestingPicture.h"
#include "scenes/RunWarmup.h"
#include "scenes/StillPicture.h"
#include "support/Pixels.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace jubrix;

namespace {

using Kind = RecordingSurface::Kind;

TEST(NewYearCountdown, ClockCountsFiveToZeroAndMidnightMatchesTheCrowd) {
    struct Case {
        double t;
        std::optional<int> value;
    } cases[] = {
        {0, std::nullopt}, {1.99, std::nullopt}, {2, 5}, {2.99, 5}, {3, 4}, {7.5, 0}, {7.999, 0},
        {8, std::nullopt}, {20, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(NewYearCountdown::countdownValue(c.t), c.value) << c.t;
    // The crowd cheers the moment the greeting drops.
    for (SceneID scene : {SceneID::foilCountdown, SceneID::fluffyCountdown})
        EXPECT_EQ(audienceReaction(scene, 12, 0)->delay, NewYearCountdown::midnight);
}

std::vector<RecordingSurface::Op> frame(double t, bool fluffy, bool reduce) {
    RecordingSurface rec;
    NewYearCountdown c;
    c.t = t;
    c.newYearCountdown(rec.surface(), fluffy, reduce);
    return rec.ops;
}

int strokes(const std::vector<RecordingSurface::Op>& ops) {
    return int(std::count_if(ops.begin(), ops.end(),
                             [](const auto& op) { return op.kind == Kind::stroke; }));
}

TEST(NewYearCountdown, MidnightEffectsOnlyWithMotion) {
    for (bool fluffy : {false, true}) {
        SCOPED_TRACE(fluffy ? "fluffy" : "foil");
        EXPECT_GT(frame(8.5, fluffy, false).size(), frame(8.5, fluffy, true).size());
        EXPECT_EQ(strokes(frame(7.9, fluffy, false)), 0) << "no fountains before midnight";
        EXPECT_EQ(strokes(frame(8.5, fluffy, true)), 0);
    }
    EXPECT_GT(strokes(frame(8.5, false, false)), 0) << "fireworks and fountains";
}

TEST(NewYearCountdown, GreetingDropsInWithItsBounceOrStandsStill) {
    // The fluffy greeting is one image: its width shows the bounce, its opacity the fade. Shadows
    // are the filter here (their pictures are compared with it in the milestone tests).
    setStillPicturesEnabled(false);
    auto greeting = [](double t, bool reduce) {
        const auto ops = frame(t, true, reduce);
        return ops.back();
    };
    const double full = std::min(1.16 * 550, 0.89 * 960);
    EXPECT_EQ(frame(8, true, false).size(), frame(7.9, true, false).size() - 1)
        << "the number is gone and the greeting starts invisible";
    const double e = 0.01;
    const auto first = greeting(8 + e, false);
    EXPECT_NEAR(first.opacity, 9 * e, 1e-9);
    EXPECT_NEAR(first.deviceBounds.width(),
                (1 - 0.44 * std::exp(-5.8 * e) * std::cos(9 * e)) * full, 1);
    const auto still = greeting(8, true);
    EXPECT_EQ(still.opacity, 1);
    EXPECT_NEAR(still.deviceBounds.width(), full, 0.5);
    EXPECT_NEAR(greeting(12, false).deviceBounds.width(), full, 1);
    setStillPicturesEnabled(true);
}

// Once the foil greeting stands still, its header and year are copied from pictures: they must
// look as drawn (the shadows' pictures differ from the filter by a few levels at most), at one
// size and then another, so that a picture of the first is never shown at the second.
TEST(NewYearCountdown, SettledGreetingFromPicturesLooksAsDrawn) {
    auto greeting = [](QSize size, bool pictures) {
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        FrameCanvas canvas;
        SurfaceEnvironment environment;
        Surface root = canvas.begin(img, &environment);
        NewYearCountdown c;
        c.w = size.width();
        c.h = size.height();
        c.t = 9; // reduce motion: the stage without its gifts and the greeting at rest
        setStillPicturesEnabled(pictures);
        c.newYearCountdown(root, false, true);
        setStillPicturesEnabled(true);
        canvas.end();
        return img;
    };
    for (QSize size : {QSize(480, 275), QSize(640, 360), QSize(480, 275)}) {
        SCOPED_TRACE(::testing::Message() << size.width() << 'x' << size.height());
        const QImage drawn = greeting(size, false);
        // The header's gold and the year's over the dark stage.
        int gold = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                gold += qRed(drawn.pixel(x, y)) > 180 && qGreen(drawn.pixel(x, y)) > 120;
        ASSERT_GT(gold, drawn.width() * drawn.height() / 50);
        for (int round = 0; round < 2; ++round) { // making the pictures, then copying them
            const auto d = jubrix::testing::difference(greeting(size, true), drawn);
            EXPECT_LE(d.most, 16) << round;
            EXPECT_LT(d.mean, 0.3) << round;
        }
    }
}

TEST(NewYearCountdown, SparksFadeByTwoPointTwoAndGiftsFlyOffByOnePointFive) {
    auto ops = [](auto draw) {
        RecordingSurface rec;
        NewYearCountdown c;
        draw(c, rec.surface());
        return int(rec.ops.size());
    };
    EXPECT_GT(ops([](auto& c, Surface s) { c.countdownSparkles(s, 2.19, false); }), 0);
    EXPECT_EQ(ops([](auto& c, Surface s) { c.countdownSparkles(s, 2.2, true); }), 0);
    // By 1.49 s the gifts have flown off the canvas, where the pile's cover leaves them out: it
    // is off here, so that the gifts still drawn show.
    setPileCoverEnabled(false);
    const int gifts = ops([](auto& c, Surface s) { c.giftCountdownStage(s, 1.49, 6); });
    EXPECT_GT(gifts, 20);
    EXPECT_EQ(ops([](auto& c, Surface s) { c.giftCountdownStage(s, 1.5, 6); }), 1)
        << "only the background";
    setPileCoverEnabled(true);
    EXPECT_EQ(ops([](auto& c, Surface s) { c.giftCountdownStage(s, 0, 0); }), 0)
        << "the stage fades in from nothing";
}

TEST(Midnight2027, TransparentAtItsEnds) {
    for (double t : {0.0, 9.0, 9.5}) {
        RecordingSurface rec;
        NewYearCountdown c;
        c.t = t;
        c.midnight2027(rec.surface());
        for (const auto& op : rec.ops)
            EXPECT_EQ(op.opacity, 0) << t;
    }
    RecordingSurface rec;
    NewYearCountdown c;
    c.t = 4;
    c.midnight2027(rec.surface());
    EXPECT_GE(rec.count(Kind::image), 4) << "the year's four digits";
}

// The landed gifts come from a picture that grows as they land, and each gift is drawn only where
// the gifts drawn after it do not hide it: that must show what drawing every gift whole would,
// while they fall, all landed, seeking back, and as the burst throws them off. The cover alone
// leaves out only pixels drawn over at full alpha, so it changes nothing at all.
TEST(GiftCountdownStage, PicturesAndCoverShowWhatTheGiftsWould) {
    auto stage = [](double time, double burst, bool pictures, bool covering) {
        QImage img(480, 275, QImage::Format_ARGB32_Premultiplied);
        FrameCanvas canvas;
        SurfaceEnvironment environment;
        Surface root = canvas.begin(img, &environment);
        root.scaleBy(0.5, 0.5);
        NewYearCountdown c;
        setRestingPicturesEnabled(pictures);
        setPileCoverEnabled(covering);
        c.giftCountdownStage(root, burst, time);
        setRestingPicturesEnabled(true);
        setPileCoverEnabled(true);
        canvas.end();
        return img;
    };
    struct Case {
        const char* what;
        double time, burst;
    } cases[] = {
        {"falling", 1.0, 0},           {"more landed", 1.6, 0},    {"all landed", 6.0, 0},
        {"seeking back", 1.2, 0},      {"just burst", 8.05, 0.05}, {"bursting", 8.3, 0.3},
        {"burst further", 8.45, 0.45},
    };
    for (const Case& c : cases) {
        const QImage direct = stage(c.time, c.burst, false, false);
        const QImage covered = stage(c.time, c.burst, false, true);
        const QImage both = stage(c.time, c.burst, true, true);
        int most = 0, red = 0;
        for (int y = 0; y < both.height(); ++y)
            for (int x = 0; x < both.width(); ++x) {
                const QRgb p = both.pixel(x, y), q = direct.pixel(x, y);
                red += qRed(q) > 150 && qGreen(q) < 80; // the gifts' red ribbons
                most = std::max(most, jubrix::testing::channelDifference(p, q));
            }
        EXPECT_GT(red, 200) << c.what;
        EXPECT_LE(most, 2) << c.what;
        EXPECT_TRUE(covered == direct) << c.what;
    }
}

// At 3840x2160 the fluffy landscape, its clouds and mascot stay rasterised from frame to frame:
// once they did not fit their cache together and were rasterised again every frame.
TEST(FluffyCountdown, ItsArtworkAt4KIsRasterisedOnce) {
    SampleCache& cache = FestivalAssets::vectorSamples();
    cache.clear();
    auto frame = [](double t) {
        RecordingSurface rec;
        NewYearCountdown c;
        c.w = 3840;
        c.h = 2160;
        c.t = t;
        c.newYearCountdown(rec.surface(), true, false);
        return rec.count(Kind::image);
    };
    EXPECT_GE(frame(1.0), 4) << "landscape, two clouds and the mascot";
    const int rasterised = cache.insertions();
    EXPECT_GE(cache.count(), 3);
    frame(1.4);
    frame(1.8);
    EXPECT_EQ(cache.insertions(), rasterised);
    EXPECT_LE(cache.totalCost(), cache.maxCost());
}

// The greeting bounces in at midnight through several sizes of its artwork; a run drawn ahead
// has them all, so no frame of the bounce rasterises one (a 4K one took over 100 ms).
TEST(FluffyCountdown, TheWarmedRunRasterisesNothingAsTheGreetingBouncesIn) {
    SampleCache& cache = FestivalAssets::vectorSamples();
    cache.clear();
    Playback run;
    run.scene = SceneID::fluffyCountdown;
    run.start = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 52), Qt::UTC);
    const QSize size(640, 360);
    RunWarmup::warm(run, size, 1);
    const int warmed = cache.insertions();
    PlaybackView view;
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    for (double t = NewYearCountdown::midnight; t < NewYearCountdown::midnight + 0.6; t += 1.0 / 70)
        view.render(run.frameAt(t), target);
    EXPECT_EQ(cache.insertions(), warmed);
}

} // namespace
