// The glow sprite: the halo's fade (full, 36 % halfway, clear at the rim) in one pure colour, so
// a glow never darkens towards its edge.

#include "scenes/Glow.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace jubrix;

namespace {

TEST(GlowSprite, FadesLikeTheHaloAndKeepsItsColourToTheRim) {
    EXPECT_DOUBLE_EQ(GlowSprite::falloff(0), 1);
    EXPECT_NEAR(GlowSprite::falloff(0.5), 0.36, 1e-12);
    EXPECT_DOUBLE_EQ(GlowSprite::falloff(1), 0);
    EXPECT_DOUBLE_EQ(GlowSprite::falloff(1.7), 0);
    EXPECT_DOUBLE_EQ(GlowSprite::falloff(std::nan("")), 0);

    const GlowSprite glow(Color::rgb255(255, 148, 25));
    const QImage& bits = glow.image().bitmap();
    ASSERT_EQ(bits.width(), bits.height());
    const int half = bits.width() / 2;
    EXPECT_EQ(glow.image().size(), QSizeF(2, 2)) << "one point of sprite per point of radius";
    for (int x = half; x < bits.width(); x += 3) {
        const QRgb px = bits.pixel(x, half);
        const double d = std::hypot(x + 0.5 - half, 0.5) / half;
        EXPECT_NEAR(qAlpha(px), 255 * GlowSprite::falloff(d), 1) << "x = " << x;
        if (qAlpha(px) < 16)
            continue;
        // Unpremultiplied, every lit pixel is the glow's own colour.
        const QColor c = QColor::fromRgba(qUnpremultiply(px));
        EXPECT_NEAR(c.red(), 255, 8) << "x = " << x;
        EXPECT_NEAR(c.green(), 148, 8) << "x = " << x;
        EXPECT_NEAR(c.blue(), 25, 8) << "x = " << x;
    }
}

} // namespace
