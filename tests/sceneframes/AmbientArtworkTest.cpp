// Ambient and weather scenes against the shipped art: firework shells, the storm's flash, Holi's
// fade and its fresh puffs each loop, the sloth and bats kept below the headroom, and every scene
// over a table of times (seeking, motion, reduce motion).

#include "scenes/AmbientArtwork.h"
#include "render/RecordingSurface.h"
#include "scenes/PlaybackView.h"
#include "scenes/SceneRegistry.h"
#include "support/Pixels.h"

#include <QImage>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace jubrix;

namespace {

using jubrix::testing::inkedPixels;

using Kind = RecordingSurface::Kind;

// Records one frame of `scene` at canvas time `t` on a 960 x 550 canvas (design space 1:1).
RecordingSurface record(SceneID scene, double t, double topFraction = 0.045, int seed = 0) {
    RecordingSurface recorder;
    SurfaceEnvironment env;
    env.characterTopFraction = topFraction;
    Artwork artwork;
    artwork.scene = scene;
    artwork.elapsed = t;
    artwork.pileSeed = seed;
    artwork.characterTopFraction = topFraction;
    SceneRegistry::paint(recorder.surface(&env), QSizeF(960, 550), artwork);
    return recorder;
}

bool sameRgb(const Color& a, Color b) {
    return std::abs(a.r - b.r) < 1e-6 && std::abs(a.g - b.g) < 1e-6 && std::abs(a.b - b.b) < 1e-6;
}

// The glows (radial fills) drawn in `color`.
std::vector<RecordingSurface::Op> halos(const RecordingSurface& r, Color color) {
    std::vector<RecordingSurface::Op> found;
    for (const auto& op : r.ops)
        if (op.kind == Kind::fill && op.shading.kind == Shading::Kind::radial &&
            sameRgb(op.shading.stops[0].color, color))
            found.push_back(op);
    return found;
}

// The glows of the firework heads and bursts, in drawing order (shell by shell): centre and
// radius.
std::vector<std::pair<QPointF, double>> glows(const RecordingSurface& r) {
    std::vector<std::pair<QPointF, double>> found;
    for (const auto& op : r.ops)
        if (op.kind == Kind::image)
            found.emplace_back(op.deviceBounds.center(), op.deviceBounds.width() / 2);
    return found;
}

TEST(Fireworks, AShellRisesFromTheBottomToItsBurstAndIsGoneAfterItsLife) {
    // Age 0: the head of shell 0 sits on the bottom edge.
    const auto launch = glows(record(SceneID::newYear, 0));
    ASSERT_EQ(launch.size(), 1u);
    EXPECT_NEAR(launch[0].first.y(), 550, 1e-9);
    EXPECT_NEAR(launch[0].second, 9, 1e-9);
    // Just before and at age 0.72 the head and the burst meet, in the upper part of the sky
    // (shell 1, launched at 0.56, is rising behind it).
    const auto rising = glows(record(SceneID::newYear, 0.7199));
    const auto burst = glows(record(SceneID::newYear, 0.72));
    ASSERT_EQ(rising.size(), 2u);
    ASSERT_EQ(burst.size(), 2u);
    EXPECT_NEAR(rising[0].first.x(), burst[0].first.x(), 1e-9);
    EXPECT_NEAR(rising[0].first.y(), burst[0].first.y(), 0.1);
    EXPECT_GE(burst[0].first.y(), 0.19 * 550);
    EXPECT_LE(burst[0].first.y(), 0.62 * 550);
    EXPECT_NEAR(burst[0].second, 20, 1e-9);
    // Ten shells 0.56 s apart, each living 3.65 s: the last is gone at 5.04 + 3.65.
    EXPECT_FALSE(record(SceneID::newYear, 8.68).ops.empty());
    EXPECT_TRUE(record(SceneID::newYear, 8.7).ops.empty());
}

TEST(Weather, TheStormFlashesEveryNineteenSecondsAndRainNever) {
    const Color flash = Color::rgb255(174, 202, 250);
    const Color cloud = Color::rgb255(136, 150, 189);
    struct Case {
        double t;
        bool flashes;
    };
    // The flash peaks at 9.12 + 19 k and lasts 19 / 21 s (about 0.9 s).
    for (const Case& c : {Case{9.12, true}, Case{9.12 + 0.44, true}, Case{9.12 - 0.44, true},
                          Case{9.12 + 0.46, false}, Case{5, false}, Case{28.12, true},
                          Case{28.12 + 0.46, false}, Case{66.12, true}}) {
        const RecordingSurface storm = record(SceneID::storm, c.t);
        EXPECT_EQ(halos(storm, flash).size(), c.flashes ? 1u : 0u) << c.t;
        EXPECT_EQ(halos(storm, cloud).size(), 6u) << c.t;
        const RecordingSurface rain = record(SceneID::rain, c.t);
        EXPECT_TRUE(halos(rain, flash).empty()) << c.t;
        EXPECT_TRUE(halos(rain, cloud).empty()) << c.t;
        EXPECT_GT(rain.count(Kind::stroke), 62) << "streaks and ripples fall in the rain";
    }
}

TEST(Holi, PuffsFadeAwayAndEachSeedThrowsNewOnes) {
    // Each puff fades over its six seconds; the last wave starts at 0.64 s.
    EXPECT_FALSE(record(SceneID::holi, 6.5).ops.empty());
    EXPECT_TRUE(record(SceneID::holi, 6.7).ops.empty());
    EXPECT_TRUE(record(SceneID::holi, 9).ops.empty());
    EXPECT_TRUE(record(SceneID::holi, 14).ops.empty());

    // Each live puff draws its specks as one fill.
    auto centres = [](const RecordingSurface& r) {
        std::vector<QPointF> points;
        for (const auto& op : r.ops)
            if (op.kind == Kind::fill)
                points.push_back(op.deviceBounds.center());
        return points;
    };
    const auto base = centres(record(SceneID::holi, 2, 0.045, 0));
    ASSERT_EQ(base.size(), 134u);
    EXPECT_EQ(centres(record(SceneID::holi, 2, 0.045, 0)), base);
    const auto other = centres(record(SceneID::holi, 2, 0.045, 77));
    ASSERT_EQ(other.size(), 134u);
    int moved = 0;
    for (std::size_t i = 0; i < base.size(); ++i)
        moved += QLineF(base[i], other[i]).length() > 1;
    EXPECT_GT(moved, 120);
}

TEST(Holi, APreviewLoopsEveryNineSecondsWithANewSeed) {
    Playback preview;
    preview.scene = SceneID::holi;
    preview.start = QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);
    preview.runLength = 9;
    preview.preview = true;
    const PlaybackFrame first = preview.frameAt(2);
    const PlaybackFrame second = preview.frameAt(11);
    EXPECT_NEAR(second.artwork.elapsed, first.artwork.elapsed, 1e-9);
    EXPECT_NE(second.artwork.pileSeed, first.artwork.pileSeed);

    PlaybackView view;
    QImage a(320, 184, QImage::Format_ARGB32_Premultiplied), b = a;
    view.render(first, a);
    view.render(second, b);
    EXPECT_NE(a, b) << "the second loop throws different puffs";
    view.render(first, b);
    EXPECT_EQ(a, b);
}

TEST(CharacterVibes, StayInTheTopQuarterBelowTheHeadroom) {
    struct Case {
        SceneID scene;
        double topFraction;
        int images;
    };
    // The sloth and up to three sleep marks; three bats.
    for (const Case& c : {Case{SceneID::sloth, 0.045, 4}, Case{SceneID::sloth, 0.15, 4},
                          Case{SceneID::batRoost, 0.045, 3}, Case{SceneID::batRoost, 0.15, 3}}) {
        for (double t : {0.3, 2.0, 7.7}) {
            const RecordingSurface r = record(c.scene, t, c.topFraction);
            const double headroom = 550 * c.topFraction;
            int images = 0;
            for (const auto& op : r.ops) {
                EXPECT_TRUE(op.clipped);
                EXPECT_LE(op.clipRect.bottom(), 0.25 * 550 + 1e-6);
                if (op.kind != Kind::image)
                    continue;
                ++images;
                EXPECT_GE(op.deviceBounds.top(), headroom - 1) << t;
            }
            EXPECT_LE(images, c.images) << t;
            EXPECT_GE(images, c.images - 1) << t << " (a sleep mark may be between cycles)";
        }
    }
}

// The canvas scenes over a table of times, played from the shipped resources as a run plays them:
// the same time gives the same pixels whatever the view drew before, the frame has ink and moves,
// and under reduce motion the picture holds at its 1.5-second frame.
struct AmbientCase {
    SceneID scene;
    std::array<double, 3> times; // Holi and the New Year's shells are over by 9 s
};

const AmbientCase ambientCases[] = {
    {SceneID::newYear, {0.9, 2.5, 5.6}},       {SceneID::holi, {0.9, 2.5, 5.6}},
    {SceneID::amazon, {0.3, 4.2, 31.7}},       {SceneID::congo, {0.3, 4.2, 31.7}},
    {SceneID::westernGhats, {0.3, 4.2, 31.7}}, {SceneID::borneo, {0.3, 4.2, 31.7}},
    {SceneID::sloth, {0.3, 4.2, 31.7}},        {SceneID::batRoost, {0.3, 4.2, 31.7}},
    {SceneID::rain, {0.3, 9.12, 31.7}},        {SceneID::storm, {0.3, 9.12, 31.7}},
    {SceneID::leaves, {0.3, 4.2, 31.7}},       {SceneID::forest, {0.3, 4.2, 31.7}},
};

Playback runOf(SceneID scene, bool reduceMotion = false) {
    Playback p;
    p.scene = scene;
    p.start = QDateTime(QDate(2026, 3, 14), QTime(21, 0), Qt::UTC);
    p.reduceMotion = reduceMotion;
    return p;
}

QImage render(PlaybackView& view, const Playback& run, double t) {
    QImage img(QSize(384, 220), QImage::Format_ARGB32_Premultiplied);
    view.render(run.frameAt(t), img);
    return img;
}

class AmbientScene : public ::testing::TestWithParam<AmbientCase> {};

TEST_P(AmbientScene, SameTimeSamePixelsAndTheSceneMoves) {
    const auto& [scene, times] = GetParam();
    const Playback run = runOf(scene);
    PlaybackView fresh, reused;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double t = times[i];
        const QImage first = render(fresh, run, t);
        render(reused, run, times[(i + 1) % times.size()]); // the reused view held another frame
        EXPECT_EQ(render(reused, run, t), first) << "t = " << t;
        EXPECT_GT(inkedPixels(first), 200) << "t = " << t;
        EXPECT_NE(render(fresh, run, t + 0.4), first) << "nothing moves after t = " << t;
    }
}

TEST_P(AmbientScene, ReduceMotionHoldsTheFrameAtOneAndAHalfSeconds) {
    const SceneID scene = GetParam().scene;
    PlaybackView view;
    const Playback still = runOf(scene, true);
    EXPECT_TRUE(still.paused());
    const QImage early = render(view, still, 2);
    EXPECT_GT(inkedPixels(early), 200);
    EXPECT_EQ(render(view, still, 47), early);
    EXPECT_EQ(render(view, runOf(scene), 1.5), early);
}

std::string nameOf(const ::testing::TestParamInfo<AmbientCase>& info) {
    std::string out;
    for (QChar c : rawValue(info.param.scene))
        if (c.isLetterOrNumber() && c.unicode() < 128)
            out += char(c.unicode());
    return out;
}

INSTANTIATE_TEST_SUITE_P(Scenes, AmbientScene, ::testing::ValuesIn(ambientCases), nameOf);

TEST(CharacterVibes, TheMiddleBatIsMirrored) {
    const RecordingSurface r = record(SceneID::batRoost, 3);
    std::vector<double> determinants;
    for (const auto& op : r.ops)
        if (op.kind == Kind::image)
            determinants.push_back(op.ctm.a * op.ctm.d - op.ctm.b * op.ctm.c);
    ASSERT_EQ(determinants.size(), 3u);
    EXPECT_GT(determinants[0], 0);
    EXPECT_LT(determinants[1], 0);
    EXPECT_GT(determinants[2], 0);
}

} // namespace
