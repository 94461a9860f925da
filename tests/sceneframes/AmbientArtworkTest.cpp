// Ambient and weather scenes against the shipped art: firework shells, the storm's flash, Holi's
// fade and its fresh puffs each loop, and the sloth and bats kept below the headroom.

#include "scenes/AmbientArtwork.h"
#include "render/RecordingSurface.h"
#include "scenes/PlaybackView.h"
#include "scenes/SceneRegistry.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

using namespace jubrix;

namespace {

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
