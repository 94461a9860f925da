// The seventeen scenes of light, lamps, garlands and Día de Muertos over a table of times, drawn
// from the shipped resources: the same time always gives the same pixels (whatever the view drew
// before), frames move, and under reduce motion the picture holds still at 1.5 s.

#include "render/FrameCanvas.h"
#include "scenes/ChristmasSnow.h"
#include "scenes/PlaybackView.h"
#include "scenes/SceneRegistry.h"
#include "scenes/StillPicture.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

using namespace jubrix;

namespace {

using jubrix::testing::inkedPixels;

const SceneID warmScenes[] = {
    SceneID::christmasLights, SceneID::diwali,         SceneID::diwaliVibe,
    SceneID::fanush,          SceneID::springFestival, SceneID::fairyStrands,
    SceneID::kandilDiyas,     SceneID::hanukkah,       SceneID::mangoMarigoldGarland,
    SceneID::marigoldToran,   SceneID::mangoLeaves,    SceneID::janmashtami,
    SceneID::mariachiFlowers, SceneID::trumpet,        SceneID::candleSkull,
    SceneID::muertos,         SceneID::skulls,
};

Playback runOf(SceneID scene, bool reduceMotion = false) {
    Playback p;
    p.scene = scene;
    p.start = QDateTime(QDate(2026, 12, 10), QTime(19, 0), Qt::UTC);
    p.reduceMotion = reduceMotion;
    return p;
}

QImage render(PlaybackView& view, const Playback& run, double t) {
    QImage img(QSize(384, 220), QImage::Format_ARGB32_Premultiplied);
    view.render(run.frameAt(t), img);
    return img;
}

// The program's environment (EverySceneTest.cpp) starts the application and points the
// resources at the shipped tree.
class WarmLightScene : public ::testing::TestWithParam<SceneID> {};

TEST_P(WarmLightScene, SameTimeSamePixelsAndTheSceneMoves) {
    const Playback run = runOf(GetParam());
    PlaybackView fresh, reused;
    for (double t : {0.3, 4.2, 31.7}) {
        const QImage first = render(fresh, run, t);
        render(reused, run, t + 7.9); // leaves the reused view's buffers holding another frame
        EXPECT_EQ(render(reused, run, t), first) << "t = " << t;
        EXPECT_GT(inkedPixels(first), 200) << "t = " << t;
        EXPECT_NE(render(fresh, run, t + 0.4), first) << "nothing moves after t = " << t;
    }
}

TEST_P(WarmLightScene, ReduceMotionHoldsTheFrameAtOneAndAHalfSeconds) {
    PlaybackView view;
    const Playback still = runOf(GetParam(), true);
    const QImage early = render(view, still, 2);
    EXPECT_EQ(render(view, still, 47), early);
    // The snow layer freezes at its own still time, so only a scene without one shows exactly
    // its 1.5-second frame.
    if (SceneRegistry::traits(GetParam()).snow == SnowLayer::none) {
        EXPECT_EQ(render(view, runOf(GetParam()), 1.5), early);
    }
}

// The string lights hang in front of the snow: the frame is the snow layer with the lights drawn
// over it, never the other way round, and the lights draw alone without any snow.
TEST(StringLights, DrawnOverTheSnowLayerAndWithoutIt) {
    const PlaybackFrame frame = runOf(SceneID::christmasLights).frameAt(40); // drifts have grown
    const QSize size(480, 275);
    SurfaceEnvironment env;
    env.characterTopFraction = frame.artwork.characterTopFraction;
    env.snowLedges = frame.artwork.snowLedges;
    env.snowLedgeCount = frame.artwork.snowLedgeCount;
    FrameCanvas canvas;
    auto compose = [&](bool snow, bool lights, bool snowFirst) {
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        Surface s = canvas.begin(img, &env);
        if (snow && snowFirst)
            ChristmasSnow::snowLayer(s, QSizeF(size), frame.artwork);
        if (lights)
            SceneRegistry::paint(s, QSizeF(size), frame.artwork);
        if (snow && !snowFirst)
            ChristmasSnow::snowLayer(s, QSizeF(size), frame.artwork);
        canvas.end();
        return img;
    };
    PlaybackView view;
    QImage played(size, QImage::Format_ARGB32_Premultiplied);
    view.render(frame, played);
    const QImage behind = compose(true, true, true);
    // Flakes and drifts cross the strands in this frame, so the order shows.
    ASSERT_NE(behind, compose(true, true, false));
    EXPECT_EQ(played, behind);

    const QImage alone = compose(false, true, true);
    const QImage snowOnly = compose(true, false, true);
    int bulbs = 0, flakesLeftOut = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const bool lit = qAlpha(alone.pixel(x, y)) != 0;
            bulbs += lit;
            // Away from the three strands the lights alone leave the canvas clear.
            flakesLeftOut += !lit && qAlpha(snowOnly.pixel(x, y)) != 0;
        }
    EXPECT_GT(bulbs, 2000);
    EXPECT_GT(flakesLeftOut, 200) << "the snow layer draws where the lights alone leave clear";
}

// The strands' wires are copied from pictures made once; they must match the wires drawn each
// frame, whole to their round caps, along all three edges and at any canvas size.
TEST(StringLights, WiresFromStillPicturesMatchTheWiresDrawn) {
    const PlaybackFrame frame = runOf(SceneID::christmasLights).frameAt(2.5);
    for (QSize size : {QSize(960, 550), QSize(1333, 700)}) {
        auto lights = [&](bool pictures) {
            setStillPicturesEnabled(pictures);
            QImage img(size, QImage::Format_ARGB32_Premultiplied);
            const SurfaceEnvironment env;
            FrameCanvas canvas;
            Surface s = canvas.begin(img, &env);
            SceneRegistry::paint(s, QSizeF(size), frame.artwork);
            canvas.end();
            setStillPicturesEnabled(true);
            return img;
        };
        const QImage drawn = lights(false), copied = lights(true);
        int largest = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = copied.pixel(x, y);
                largest =
                    std::max({largest, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                              std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(largest, 2) << size.width() << "x" << size.height();
    }
}

std::string nameOf(const ::testing::TestParamInfo<SceneID>& info) {
    std::string out;
    for (QChar c : rawValue(info.param))
        if (c.isLetterOrNumber() && c.unicode() < 128)
            out += char(c.unicode());
    return out;
}

INSTANTIATE_TEST_SUITE_P(Scenes, WarmLightScene, ::testing::ValuesIn(warmScenes), nameOf);

} // namespace
