// The shared flames: the strip is cut into 160-pixel frames played at 24 a second, and the vector
// flame stands about 25 points high on its origin.

#include "scenes/Flame.h"
#include "render/RecordingSurface.h"
#include "services/Resources.h"

#include <QImageReader>
#include <gtest/gtest.h>

using namespace jubrix;

namespace {

// The index is floor(seconds × 24) wrapped by the frame count. 1 × 24 = 24 stays 24 of 30 but
// wraps to 4 of 20, and 0.999 × 24 = 23.976 gives 23. Negative time and a count of 0 both give 0.
// 1e9 s gives 2.4e10 frames, which is 4 mod 7.
TEST(Flame, FrameIndexPlaysAt24AndClampsNegativeTime) {
    struct Case {
        double seconds;
        int count, index;
    } cases[] = {{1, 30, 24}, {1, 20, 4}, {-3, 30, 0}, {0.999, 24, 23}, {2, 0, 0}, {1e9, 7, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(Flame::frameIndex(c.seconds, c.count), c.index) << c.seconds << ' ' << c.count;
}

// The strip is read from the shipped resources. It must yield width ÷ 160 frames, each 160 wide
// and as tall as the strip, and repeated calls must return the same vector.
TEST(Flame, StripIsCutIntoFramesOf160Pixels) {
    const QString path = Resources::path(QStringLiteral("flame-frames"), QStringLiteral("png"));
    ASSERT_FALSE(path.isEmpty());
    const QSize strip = QImageReader(path).size();
    const auto& frames = Flame::flameFrames();
    ASSERT_EQ(int(frames.size()), strip.width() / 160);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().bitmap().size(), QSize(160, strip.height()));
    EXPECT_EQ(&frames, &Flame::flameFrames()) << "cut once";
}

// The origin is moved to (200, 300). A flame of height 50 must be placed as one image 50 × 40
// whose bottom rests on y 300. Then `fire` with 3 is drawn at three times, and every fill must
// stay between y 237 and 350.
TEST(Flame, LottieFlameSitsOnItsOriginAndFireStaysNearIt) {
    RecordingSurface rec(QSize(400, 400));
    Surface s = rec.surface();
    s.translateBy(200, 300);
    Flame flame;
    flame.t = 1.3;
    flame.lottieFlame(s, 50, 0.2);
    ASSERT_EQ(rec.count(RecordingSurface::Kind::image), 1);
    const QRectF placed = rec.ops.back().deviceBounds;
    EXPECT_NEAR(placed.bottom(), 300, 0.5);
    EXPECT_NEAR(placed.height(), 50, 0.5);
    EXPECT_NEAR(placed.width(), 40, 0.5);

    RecordingSurface fireRec(QSize(400, 400));
    Surface f = fireRec.surface();
    f.translateBy(200, 300);
    for (double t : {0.0, 0.7, 2.9}) {
        flame.t = t;
        flame.fire(f, 3);
    }
    for (const auto& op : fireRec.ops) {
        if (op.kind != RecordingSurface::Kind::fill)
            continue;
        EXPECT_GT(op.deviceBounds.top(), 300 - 63); // the halo reaches highest: 13 + 49 pt
        EXPECT_LT(op.deviceBounds.bottom(), 300 + 50);
    }
    EXPECT_GE(fireRec.count(RecordingSurface::Kind::fill), 6);
}

} // namespace
