// Placement rules of the Día de Muertos scenes that the pictures alone would not show.

#include "scenes/DiaDeMuertos.h"
#include "render/RecordingSurface.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace jubrix;

namespace {

// Each case pairs a canvas with the expected width of the base layer. On tall canvases the figure
// is 0.29 of the width: 0.29 × 500 = 145 and 0.29 × 960 = 278.4. At height 550, both 960 and 2400
// cap at 225.5, so height bounds it there.
TEST(TrumpetDuet, FigureIsAtMost29PercentOfTheWidthAndFitsShortCanvases) {
    struct Case {
        double w, h, width;
    } cases[] = {{960, 550, 225.5}, {2400, 550, 225.5}, {500, 1000, 145}, {960, 1000, 278.4}};
    for (const Case& c : cases) {
        RecordingSurface rec(QSize(int(c.w), int(c.h)));
        DiaDeMuertos art;
        art.w = c.w;
        art.h = c.h;
        art.t = 0.36; // the maracas are mid-shake; the unturned base layer comes first
        art.trumpetDuet(rec.surface());
        // Seven images are expected, and the first recorded op is taken to be the base layer.
        ASSERT_EQ(rec.count(RecordingSurface::Kind::image), 7) << c.w << " x " << c.h;
        const QRectF base = rec.ops.front().deviceBounds;
        EXPECT_NEAR(base.width(), c.width, 0.5) << c.w << " x " << c.h;
        EXPECT_NEAR(base.center().x(), c.w / 2, 0.5);
    }
}

// The skull's centre is at max(headroom, 32) + 81. Headrooms 0 and 20 therefore both give 113, and
// 60 gives 141. Its x stays 99 points left of 960.
TEST(CandleSkull, KeepsItsGroupAtLeast32PointsBelowTheTop) {
    for (double headroom : {0.0, 20.0, 60.0}) {
        RecordingSurface rec;
        DiaDeMuertos art;
        art.headroom = headroom;
        art.t = 0;
        art.candleSkull(rec.surface());
        ASSERT_FALSE(rec.ops.empty());
        const auto& skull = *std::find_if(rec.ops.begin(), rec.ops.end(), [](const auto& op) {
            return op.kind == RecordingSurface::Kind::image;
        });
        EXPECT_NEAR(skull.deviceBounds.center().y(), std::max(headroom, 32.0) + 81, 0.5);
        EXPECT_NEAR(skull.deviceBounds.center().x(), 960 - 99, 0.5);
    }
}

} // namespace
