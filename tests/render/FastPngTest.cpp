#include "render/FastPng.h"
#include "TestApp.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace jubrix;

namespace {

// Frames written by the fast writer read back as the same pixels QImage::save writes, translucent
// edges included, and an unwritable name fails.
TEST(FastPng, ReadsBackLikeQtsOwnPng) {
    rendertest::ensureGuiApp();
    QTemporaryDir dir;
    QImage frame(37, 23, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(
                x, y, qPremultiply(qRgba(7 * x, 11 * y, 255 - 5 * x, (x * 29 + y * 13) % 256)));
    FastPng png;
    const QString fast = dir.filePath(QStringLiteral("fast.png"));
    const QString qt = dir.filePath(QStringLiteral("qt.png"));
    ASSERT_TRUE(png.save(frame, fast));
    ASSERT_TRUE(frame.save(qt, "PNG"));
    const QImage a(fast), b(qt);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.convertToFormat(QImage::Format_ARGB32), b.convertToFormat(QImage::Format_ARGB32));
    // A smaller frame through the same writer (its buffers sized for the last one).
    ASSERT_TRUE(png.save(frame.copy(3, 4, 10, 5), fast));
    EXPECT_EQ(QImage(fast).convertToFormat(QImage::Format_ARGB32),
              QImage(qt).convertToFormat(QImage::Format_ARGB32).copy(3, 4, 10, 5));
    EXPECT_FALSE(png.save(frame, dir.filePath(QStringLiteral("missing/x.png"))));
}

} // namespace
