// The Diwali pendants and Janmashtami, recorded from the shipped art.

#include "scenes/IndiaGarlands.h"
#include "render/RecordingSurface.h"
#include "scenes/Flame.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace jubrix;

namespace {

// Flames are picked out as images sized like the first strip frame. The row is 960 split into five
// slots: the centres expected are 96, 288, 672 and 864, with the middle slot, 480, left unlit, and
// the match allows 12 points either way.
TEST(DiwaliHangings, TheFourOuterPendantsCarryFlamesAndTheKandilNone) {
    ASSERT_FALSE(Flame::flameFrames().empty());
    const QSize flameSize = Flame::flameFrames().front().bitmap().size();
    RecordingSurface rec;
    IndiaGarlands art;
    art.t = 3.3;
    art.diwaliHangings(rec.surface());
    std::vector<double> flameX;
    for (const auto& op : rec.ops)
        if (op.kind == RecordingSurface::Kind::image && op.imageSize == flameSize)
            flameX.push_back(op.deviceBounds.center().x());
    ASSERT_EQ(flameX.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const int j = k < 2 ? k : k + 1; // position 2, the kandil, is skipped
        EXPECT_NEAR(flameX[k], (j + 0.5) * 960 / 5, 12) << "flame " << k;
    }
}

// The pyramid's centre is expected at y 124 + 204.98 ≈ 329 and x 0.56 × 960 = 537.6. Its rectangle
// must be identical at 0.4 and 2.1, while the pot's centre must move more than a point between
// them.
TEST(Janmashtami, OnATallCanvasOnlyThePotSwingsAndThePyramidStands329PointsDown) {
    auto images = [](double t) {
        RecordingSurface rec(QSize(960, 700));
        IndiaGarlands art;
        art.h = 700; // y0 = min(0.22 h, 124) = 124
        art.t = t;
        art.janmashtami(rec.surface());
        std::vector<QRectF> out;
        for (const auto& op : rec.ops)
            if (op.kind == RecordingSurface::Kind::image)
                out.push_back(op.deviceBounds);
        return out;
    };
    const auto a = images(0.4), b = images(2.1);
    ASSERT_EQ(a.size(), 2u); // the pot, then the pyramid
    ASSERT_EQ(b.size(), 2u);
    EXPECT_NEAR(a[1].center().y(), 124 + 204.98, 0.5);
    EXPECT_NEAR(a[1].center().x(), 0.56 * 960, 0.5);
    EXPECT_EQ(a[1], b[1]);
    EXPECT_GT(std::abs(a[0].center().x() - b[0].center().x()), 1) << "the pot swings";
}

} // namespace
