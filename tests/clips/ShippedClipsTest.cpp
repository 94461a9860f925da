// The clips the build writes into the resources tree must parse with rlottie and draw something
// below the headroom. Skipped when the tree has no clips (a build without the generators).
#include "render/LottiePlayer.h"
#include "services/Resources.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace jubrix;

namespace {

QString shippedRoot() {
    return qEnvironmentVariable("JUBRIX_RESOURCES", QStringLiteral(JUBRIX_TEST_RESOURCES));
}

TEST(ShippedClips, EveryClipRendersBelowTheHeadroom) {
    if (QDir(shippedRoot() + "/Lottie").entryList({"*.json"}).isEmpty())
        GTEST_SKIP() << "no clips in " << shippedRoot().toStdString();
    Resources::setRoot(shippedRoot());
    for (LottieClip clip : {LottieClip::sleigh, LottieClip::orangeCat, LottieClip::tuxedoCat,
                            LottieClip::hangingSanta}) {
        const auto animation = ClipAnimation::load(clip);
        ASSERT_TRUE(animation) << rawValue(clip).toStdString();
        EXPECT_GT(animation->totalFrames(), 1);
        const ClipFrame frame = animation->render({1.25, 0.2, {480, 360}}, discoLook(clip));
        ASSERT_FALSE(frame.image.isNull());
        EXPECT_GE(frame.rect.top(), 72);
        int painted = 0;
        for (int y = 0; y < frame.image.height(); y += 2)
            for (int x = 0; x < frame.image.width(); x += 2)
                painted += qAlpha(frame.image.pixel(x, y)) > 0;
        EXPECT_GT(painted, 200) << rawValue(clip).toStdString() << " draws a character";
    }
    Resources::setRoot({});
}

} // namespace
