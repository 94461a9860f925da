// The menorah drawn in pixels: which candles burn on which night, seen at the flames' cores.

#include "scenes/Lights.h"
#include "render/RecordingSurface.h"
#include "render/qpainter/PainterSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace jubrix;

namespace {

constexpr double zoom = 4;
const QPointF anchor(120, 100);

QImage menorah(int night, double t) {
    QImage img(QSize(240 * zoom, 160 * zoom), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    PainterSurface backend;
    SurfaceEnvironment env;
    Surface s = backend.begin(img, &env);
    s.scaleBy(zoom);
    Lights lamp;
    lamp.t = t;
    lamp.hanukkah(s, night, anchor);
    backend.end();
    return img;
}

// The pale core of the flame on position i's wick: 2 points above the wick's base, which stands
// 16 points over the cup (the shamash's cup is 21 points higher).
QRgb flameCore(const QImage& img, int i) {
    const double yTop = i == 0 ? -53 : -32;
    const QPointF p = anchor + QPointF(22 * i, yTop - 16 - 2);
    return img.pixel(int(p.x() * zoom), int(p.y() * zoom));
}

TEST(Menorah, CandlesBurnFromTheRightNightByNightBesideTheShamash) {
    struct Case {
        int night;
        std::set<int> lit; // positions, -4 (left) … 4 (right)
    } cases[] = {
        {0, {0}},
        {1, {0, 4}},
        {4, {0, 1, 2, 3, 4}},
        {8, {-4, -3, -2, -1, 0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        for (double t : {0.0, 2.6}) {
            const QImage img = menorah(c.night, t);
            for (int i = -4; i <= 4; ++i) {
                const QRgb px = flameCore(img, i);
                if (c.lit.count(i)) {
                    EXPECT_GT(qAlpha(px), 240) << "night " << c.night << " position " << i;
                    EXPECT_GT(qRed(px), 230) << "night " << c.night << " position " << i;
                } else {
                    // Only the neighbours' faint glow reaches an unlit wick.
                    EXPECT_LT(qAlpha(px), 160) << "night " << c.night << " position " << i;
                }
            }
        }
    }
}

TEST(Menorah, StandsOnItsAnchorOrAtTheCanvasDefault) {
    auto footRow = [](const QImage& img) { // lowest row with ink
        for (int y = img.height() - 1; y >= 0; --y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 128)
                    return y;
        return -1;
    };
    // The foot curves down to 44.5 points below the anchor, past the plinth.
    EXPECT_NEAR(footRow(menorah(8, 1)) / zoom, anchor.y() + 44.5, 1);

    QImage img(QSize(960, 550), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    PainterSurface backend;
    SurfaceEnvironment env;
    Lights lamp; // 960 × 550: the default origin is (480, 335.5)
    lamp.hanukkah(backend.begin(img, &env), 8, std::nullopt);
    backend.end();
    EXPECT_NEAR(footRow(img), 335.5 + 44.5, 1.5);
}

} // namespace

namespace {

TEST(FairyLights, NeighbouringBulbsTwinkleInOpposition) {
    const Color pale = Color::rgb255(255, 251, 242);
    auto sameHue = [](Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    // The highlights of the first garland's bulbs, left to right, at full and at lowest twinkle.
    auto highlights = [&](double t) {
        RecordingSurface rec;
        Lights art;
        art.t = t;
        art.fairyStrands(rec.surface());
        std::vector<double> opacity;
        for (const auto& op : rec.ops)
            if (op.kind == RecordingSurface::Kind::fill &&
                op.shading.kind == Shading::Kind::color && sameHue(op.shading.flat, pale) &&
                std::abs(op.deviceBounds.width() - 3.9) < 0.01 && op.deviceBounds.top() < 60)
                opacity.push_back(op.shading.flat.a);
        return opacity;
    };
    for (double t : {0.0, 1.4, 2.8}) { // the twinkle is at its extremes every 1.4 s
        const auto op = highlights(t);
        ASSERT_GE(op.size(), 11u);
        const bool evenBright = std::lround(t / 1.4) % 2 == 0;
        for (std::size_t n = 0; n < 11; ++n) {
            const bool bright = (n % 2 == 0) == evenBright;
            EXPECT_NEAR(op[n], bright ? 1 : 0.35, 1e-6) << "t = " << t << " bulb " << n;
        }
    }
}

} // namespace
