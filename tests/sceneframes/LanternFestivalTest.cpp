// Hanging lanterns: the gust kicks each lantern as it passes, left to right, and every style
// hangs six glowing lanterns on cords from the top edge.

#include "scenes/LanternFestival.h"
#include "render/RecordingSurface.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace jubrix;

namespace {

// Six lanterns sit at x = (i + 0.53) · w / 6 on cords of 22 + 14 sin(1.4 i). For each one, a 9.5 s
// period is scanned in 5 ms steps for the most negative swing angle. For w 960 and lantern 0, that
// means x 84.8 and cord 22.
TEST(LanternFestival, GustKicksEachLanternAsItPassesLeftToRight) {
    for (double w : {960.0, 1600.0}) {
        LanternFestival art;
        art.w = w;
        double previousKick = -1;
        for (int i = 0; i < 6; ++i) {
            const double x = (i + 0.53) * w / 6;
            const double cord = 22 + 14 * std::sin(1.4 * i);
            // When in the gust's crossing the lantern swings furthest.
            double kickTime = 0, kickAngle = 1;
            for (double t = 0; t < 9.5; t += 0.005) {
                art.t = t;
                const double a = art.swingAngle(x, cord);
                if (a < kickAngle) {
                    kickAngle = a;
                    kickTime = t;
                }
            }
            // The gust is taken to cross linearly from x −105 at t 0 to w + 115 at 9.5 s. The kick
            // must fall within 45 points of the lantern and be deeper than −0.15.
            const double gustX = (w + 220) * (kickTime / 9.5) - 105;
            EXPECT_NEAR(gustX, x, 45) << "lantern " << i << " on " << w;
            EXPECT_LT(kickAngle, -0.15);
            EXPECT_GT(kickTime, previousKick) << "the gust travels left to right";
            previousKick = kickTime;
            // Between gusts it hangs nearly still.
            art.t = kickTime + 4.75;
            EXPECT_LT(std::abs(art.swingAngle(x, cord)), 0.03);
        }
    }
}

// Each of four styles is drawn at three times. Strokes 0.8 wide are the cords, and their tops must
// touch the top edge. Every image must lie between y 5 and 200, and the fills must be exactly two
// per lantern.
TEST(LanternFestival, EveryStyleHangsSixGlowingLanternsFromTheTopEdge) {
    for (auto style : {HangingLantern::silkGlobe, HangingLantern::palace, HangingLantern::pleated,
                       HangingLantern::ivoryPaper}) {
        for (double t : {0.0, 3.3, 11.8}) {
            RecordingSurface rec;
            LanternFestival art;
            art.t = t;
            art.festivalLanterns(rec.surface(), style);
            int cords = 0, lanternImages = 0, glows = 0;
            for (const auto& op : rec.ops) {
                if (op.kind == RecordingSurface::Kind::stroke && op.lineWidth == 0.8) {
                    ++cords;
                    EXPECT_LT(op.deviceBounds.top(), 1) << "cords hang from the top edge";
                } else if (op.kind == RecordingSurface::Kind::image) {
                    ++lanternImages;
                    EXPECT_GT(op.deviceBounds.top(), 5) << "below its cord";
                    EXPECT_LT(op.deviceBounds.bottom(), 200);
                } else if (op.kind == RecordingSurface::Kind::fill) {
                    ++glows;
                }
            }
            EXPECT_EQ(cords, 6);
            EXPECT_EQ(lanternImages, 6);
            EXPECT_EQ(glows, 12) << "a wide glow behind and a warm core over each lantern";
        }
    }
}

// `lanterns` must list 3, 2, 2 and 6 entries for the four styles. Each entry's `lightCenter` must
// lie strictly between 0.2 and 0.6. STRNE compares asset names by content, so no two entries of a
// style may share one.
TEST(LanternFestival, StylesRepeatTheirLanternsAlongTheLine) {
    struct Case {
        HangingLantern style;
        int distinct;
    } cases[] = {{HangingLantern::silkGlobe, 3},
                 {HangingLantern::palace, 2},
                 {HangingLantern::pleated, 2},
                 {HangingLantern::ivoryPaper, 6}};
    for (const Case& c : cases) {
        const auto list = lanterns(c.style);
        ASSERT_EQ(int(list.size()), c.distinct);
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_GT(list[i].lightCenter, 0.2);
            EXPECT_LT(list[i].lightCenter, 0.6);
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_STRNE(list[i].asset, list[j].asset);
        }
    }
}

} // namespace
