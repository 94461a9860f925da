// Valentine's hearts: drawn only in the top third, minimum counts on narrow canvases, and
// Cupid's arrow meeting, driving through and leaving with its heart.

#include "scenes/Hearts.h"
#include "FestivalScenesSupport.h"
#include "render/RecordingSurface.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace jubrix;
using namespace jubrix::festivaltest;

namespace {

TEST(Hearts, DrawOnlyInTheTopThird) {
    const QSize size(480, 276); // the top third ends at row 92
    for (SceneID scene : {SceneID::bubbleHearts, SceneID::fallingHearts, SceneID::cupidArrow}) {
        const Playback run = runOf(scene);
        PlaybackView view;
        for (double t : {0.9, 3.0, 5.5, 13.7, 45.5}) {
            const QImage img = render(view, run, t, size);
            EXPECT_TRUE(inkInRows(img, 0, 92)) << rawValue(scene).toStdString() << " at " << t;
            EXPECT_FALSE(inkInRows(img, 93, size.height()))
                << rawValue(scene).toStdString() << " at " << t;
        }
    }
}

TEST(Hearts, FallingHeartsKeepTheirMinimumCountOnNarrowCanvases) {
    struct Case {
        double width;
        int hearts;
    } cases[] = {{120, 15}, {690, 15}, {960, 20}, {1920, 41}};
    for (const Case& c : cases) {
        for (double t : {0.0, 4.4, 19.1}) {
            RecordingSurface rec(QSize(int(c.width), 550));
            Hearts art;
            art.w = c.width;
            art.t = t;
            art.fallingHearts(rec.surface());
            // A heart is skipped only at the very end of its fall, which these times miss.
            EXPECT_EQ(rec.count(RecordingSurface::Kind::fill), c.hearts)
                << c.width << " wide at " << t;
        }
    }
}

TEST(CupidArrow, MeetsDrivesThroughAndLeavesWithTheHeart) {
    const double w = 960;
    auto poseAt = [&](double t) {
        Hearts art;
        art.w = w;
        art.t = t;
        return art.cupidPose();
    };
    for (double cycle : {0.0, 8.0, 64.0}) {
        // Waiting with its tip 12 points left of the canvas.
        for (double tau : {0.0, 0.6, 1.05})
            EXPECT_NEAR(poseAt(cycle + tau).arrowX, -12, 1e-9) << cycle + tau;
        // Flying straight at the heart's centre line, reached at the strike.
        const auto flying = poseAt(cycle + 1.875);
        EXPECT_NEAR(flying.arrowX, (0.49 * w + 12) / 2 - 12, 1e-9);
        EXPECT_NEAR(poseAt(cycle + 2.7).arrowX, 0.49 * w, 1e-9);
        EXPECT_NEAR(poseAt(cycle + 2.7).heartX, 0.49 * w, 1e-9);
        // From 0.18 s after the strike the tip rides 52 points right of the shaking heart.
        for (double tau : {2.88, 3.1, 3.9, 5.2, 6.0}) {
            const auto p = poseAt(cycle + tau);
            EXPECT_NEAR(p.arrowX - p.heartX, 52, 1e-9) << tau;
        }
        EXPECT_GT(std::abs(poseAt(cycle + 2.85).squash), 0.05) << "the strike squashes";
        // Gone past the right edge by 6.25 s, and back invisible at the start of the next cycle.
        EXPECT_GT(poseAt(cycle + 6.25).heartX - 30, w + 100);
        const auto next = poseAt(cycle + 8);
        EXPECT_EQ(next.heartOpacity, 0);
        EXPECT_NEAR(next.heartX, 0.49 * w, 1e-9);
        EXPECT_NEAR(next.arrowX, -12, 1e-9);
    }
}

TEST(CupidArrow, HeartIsInvisibleAtTheStartOfEachCycle) {
    RecordingSurface rec;
    Hearts art;
    art.t = 16;
    art.cupidArrow(rec.surface());
    for (const auto& op : rec.ops)
        EXPECT_LT(op.deviceBounds.right(), 0) << "only the waiting arrow, off the left edge";
    EXPECT_GT(rec.ops.size(), 0u);
}

} // namespace
