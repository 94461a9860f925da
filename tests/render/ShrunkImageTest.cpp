// Draws that shrink an image sample a smaller copy of it: they should look like the image averaged
// down to the drawn size, not like a bilinear filter skipping texels.

#include "render/qpainter/ShrunkImage.h"
#include "TestApp.h"
#include "render/qpainter/SmallImage.h"
#include "support/DrawAtLevel.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace jubrix;

namespace {

using jubrix::testing::LevelGuard;

// Soft shapes over a colour ramp, fading out towards a clear margin: detail a few pixels wide
// that averaging keeps, translucent parts and an odd size.
QImage art() {
    QImage img(331, 287, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const double dx = x - 165.0, dy = y - 143.0;
            const double edge = std::clamp((130 - std::hypot(dx, dy * 1.1)) / 25, 0.0, 1.0);
            const double stripes = 0.5 + 0.5 * std::sin(x / 9.0 + y / 13.0);
            const int a = int(std::lround(255 * edge * (0.55 + 0.45 * stripes)));
            img.setPixel(x, y,
                         qPremultiply(qRgba(40 + x * 200 / img.width(), int(220 * stripes),
                                            255 - y * 200 / img.height(), a)));
        }
    return img;
}

// `image` averaged over squares `factor` pixels wide (fractional overlaps weighted by area),
// counting what lies past it as clear.
QImage averagedDown(const QImage& image, double factor) {
    const int w = int(std::ceil(image.width() / factor - 1e-9));
    const int h = int(std::ceil(image.height() / factor - 1e-9));
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum[4] = {0, 0, 0, 0};
            const double x0 = x * factor, x1 = (x + 1) * factor;
            const double y0 = y * factor, y1 = (y + 1) * factor;
            for (int j = int(y0); j < std::min(int(std::ceil(y1)), image.height()); ++j)
                for (int i = int(x0); i < std::min(int(std::ceil(x1)), image.width()); ++i) {
                    const double wx = std::min(x1, i + 1.0) - std::max(x0, double(i));
                    const double wy = std::min(y1, j + 1.0) - std::max(y0, double(j));
                    const QRgb p = image.pixel(i, j);
                    const int c[4] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
                    for (int k = 0; k < 4; ++k)
                        sum[k] += wx * wy * c[k];
                }
            const double area = factor * factor;
            out.setPixel(x, y,
                         qRgba(int(std::lround(sum[0] / area)), int(std::lround(sum[1] / area)),
                               int(std::lround(sum[2] / area)), int(std::lround(sum[3] / area))));
        }
    return out;
}

QImage backdrop(QSize size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgba(30 + x % 50, 60, 90 + y % 70, 255));
    return img;
}

struct Difference {
    double mean = 0; // per channel
    int worst = 0;
    int changed = 0; // pixels
};

Difference compare(const QImage& a, const QImage& b) {
    Difference d;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            d.changed += p != q ? 1 : 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const int c = std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff));
                d.worst = std::max(d.worst, c);
                sum += c;
            }
        }
    d.mean = double(sum) / (4.0 * a.width() * a.height());
    return d;
}

} // namespace

// Shrunk draws come out as the image averaged down to the drawn size and drawn at that size:
// a tenth of a level apart on average, and a few levels at the worst pixel (the level is up to
// twice the drawn size, so it keeps a little more detail than the average).
TEST(ShrunkImage, ShrunkDrawsMatchTheImageAveragedDownToTheirSize) {
    LevelGuard guard;
    const QImage image = art();
    const QRectF whole(image.rect());
    const QImage start = backdrop(QSize(260, 220));
    struct Case {
        const char* name;
        double factor;
        double angle;
        double opacity;
        QRect clip;
    } cases[] = {
        {"halved", 2, 0, 1, {}},
        {"a third", 3, 0, 1, {}},
        {"by 4.5", 4.5, 0, 1, {}},
        {"a third, turned", 3, 0.7, 1, {}},
        {"halved, turned upside down", 2, 3.0, 1, {}},
        {"by 2.6, translucent", 2.6, 0.2, 0.45, {}},
        {"a third, clipped to a band", 3, -0.4, 1, QRect(40, 70, 150, 45)},
    };
    for (raster::Level l : jubrix::testing::fastLevels()) {
        raster::forceLevel(l);
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + " on " + raster::levelName(l);
            const QImage reference = averagedDown(image, c.factor);
            const QRectF referenceSource(0, 0, image.width() / c.factor, image.height() / c.factor);
            const Affine m = Affine::translation(130.3, 110.6) * Affine::rotation(c.angle) *
                             Affine::scale(1 / c.factor, 1 / c.factor);
            const QRectF rect(-image.width() / 2.0, -image.height() / 2.0, image.width(),
                              image.height());
            const QRect clip = c.clip.isNull() ? start.rect() : c.clip;
            ASSERT_TRUE(ShrunkImage::pick(image, whole, rect, m)) << name;
            ASSERT_FALSE(ShrunkImage::pick(reference, referenceSource, rect, m)) << name;

            QImage drawn = start.copy(), expected = start.copy();
            ASSERT_TRUE(SmallImage::draw(drawn, image, whole, rect, m, clip, c.opacity)) << name;
            ASSERT_TRUE(
                SmallImage::draw(expected, reference, referenceSource, rect, m, clip, c.opacity))
                << name;
            ASSERT_GT(compare(expected, start).changed, 1500) << name; // the draw shows
            const Difference d = compare(drawn, expected);
            EXPECT_LE(d.mean, 0.25) << name;
            EXPECT_LE(d.worst, 8) << name;
            if (!c.clip.isNull()) {
                QImage outside = drawn;
                QPainter(&outside).drawImage(clip.topLeft(), start.copy(clip));
                EXPECT_TRUE(outside == start) << name;
            }
        }
    }
}

// A fine pattern shrunk by whole powers of two averages to its mean colour; a bilinear filter on
// the image itself picks texels here and there and shows a pattern that crawls as the draw moves.
TEST(ShrunkImage, FinePatternsAverageOutInsteadOfAliasing) {
    rendertest::ensureGuiApp();
    QImage checks(256, 256, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < checks.height(); ++y)
        for (int x = 0; x < checks.width(); ++x)
            checks.setPixel(x, y, (x + y) % 2 ? qRgba(240, 200, 40, 255) : qRgba(20, 40, 160, 255));
    const QRectF whole(checks.rect());
    const Affine m = Affine::translation(3.1, 5.1) * Affine::scale(0.25, 0.25);
    QImage ours(80, 80, QImage::Format_ARGB32_Premultiplied), bilinear = ours;
    ours.fill(0);
    bilinear.fill(0);
    ASSERT_TRUE(SmallImage::draw(ours, checks, whole, whole, m, ours.rect(), 1));
    {
        QPainter p(&bilinear);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setTransform(QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty));
        p.drawImage(whole, checks, whole);
    }
    // Away from the draw's edges every pixel is the mean, (130, 120, 100).
    auto spread = [](const QImage& img) {
        int worst = 0;
        for (int y = 10; y < 60; ++y)
            for (int x = 10; x < 60; ++x) {
                const QRgb p = img.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(p) - 130), std::abs(qGreen(p) - 120),
                                  std::abs(qBlue(p) - 100)});
            }
        return worst;
    };
    EXPECT_LE(spread(ours), 1);
    EXPECT_GE(spread(bilinear), 30);
}

// Levels made by hand: 2x2 averages rounded to nearest, an odd row or column averaged with clear
// pixels past the edge.
TEST(ShrunkImage, LevelsAverageTheirTexelsAndCountThePastTheEdgeAsClear) {
    QImage odd(3, 3, QImage::Format_ARGB32_Premultiplied);
    const QRgb rows[3][3] = {
        {qRgba(200, 100, 0, 255), qRgba(100, 100, 100, 255), qRgba(8, 8, 8, 8)},
        {qRgba(0, 0, 0, 255), qRgba(1, 2, 3, 255), qRgba(8, 8, 8, 8)},
        {qRgba(40, 40, 40, 40), qRgba(0, 0, 0, 0), qRgba(255, 0, 0, 255)}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            odd.setPixel(x, y, rows[y][x]);
    const QImage half = ShrunkImage::halved(odd);
    ASSERT_EQ(half.size(), QSize(2, 2));
    EXPECT_EQ(half.pixel(0, 0), qRgba(75, 51, 26, 255));
    EXPECT_EQ(half.pixel(1, 0), qRgba(4, 4, 4, 4));
    EXPECT_EQ(half.pixel(0, 1), qRgba(10, 10, 10, 10));
    EXPECT_EQ(half.pixel(1, 1), qRgba(64, 0, 0, 64));

    // Levels past the first halve the one before.
    const QImage image = art();
    ShrunkImage::Cache cache(64 << 20);
    const auto quarter = cache.level(image, 2);
    ASSERT_TRUE(quarter);
    EXPECT_TRUE(*quarter == ShrunkImage::halved(ShrunkImage::halved(image)));
    EXPECT_EQ(quarter->size(), QSize(83, 72));
}

// Which level a draw takes: the smallest it still shrinks, made of the source's texels, and none
// when its budget cannot hold the level; a full cache drops the least recently used.
TEST(ShrunkImage, DrawsTakeTheSmallestLevelTheyStillShrinkWithinTheBudget) {
    const QImage image = art();
    const QRectF whole(image.rect());
    struct Case {
        const char* name;
        Affine m;
        QRectF source;
        int level;
    } cases[] = {
        {"drawn at its size", Affine::rotation(0.3), whole, 0},
        {"shrunk a little", Affine::scale(0.8, 0.8), whole, 0},
        {"shrunk by 1.9", Affine::scale(1 / 1.9, 1 / 1.9), whole, 0},
        {"halved", Affine::scale(0.5, 0.5), whole, 1},
        {"halved, turned", Affine::rotation(2.1) * Affine::scale(0.5, 0.5), whole, 1},
        {"shrunk by 4.5", Affine::scale(1 / 4.5, 1 / 4.5), whole, 2},
        {"shrunk by 8", Affine::scale(0.125, 0.125), whole, 3},
        {"squashed: the less shrunk axis decides", Affine::scale(0.2, 0.4), whole, 1},
        {"squashed and turned, not shrunk across", Affine::rotation(-1.9) * Affine::scale(0.3, 1),
         whole, 0},
        {"part of the image", Affine::scale(0.25, 0.25), QRectF(10.5, 10, 100, 90.5), 2},
    };
    ShrunkImage::Cache cache(64 << 20);
    for (const Case& c : cases) {
        const auto level = ShrunkImage::pick(image, c.source, c.source, c.m, cache);
        if (c.level <= 0) {
            EXPECT_FALSE(level) << c.name;
            continue;
        }
        ASSERT_TRUE(level) << c.name;
        // Made of the source's whole texels alone: nothing around them bleeds in.
        QImage expected = image.copy(c.source.toAlignedRect());
        for (int k = 0; k < c.level; ++k)
            expected = ShrunkImage::halved(expected);
        EXPECT_TRUE(level->image == expected) << c.name;
        const double s = ShrunkImage::levelScale(c.level);
        const QPointF corner = c.source.topLeft() - c.source.toAlignedRect().topLeft();
        EXPECT_EQ(level->source, QRectF(corner * s, c.source.size() * s)) << c.name;
    }

    // Room for the first level alone: the second level is made and kept after dropping it,
    // and a level larger than the whole budget is not kept at all.
    const std::int64_t first = std::int64_t(ShrunkImage::levelScale(1) * image.width() + 1) * 4 *
                               std::int64_t(ShrunkImage::levelScale(1) * image.height() + 1);
    ShrunkImage::Cache small(first);
    ASSERT_TRUE(small.level(image, 1));
    EXPECT_GT(small.bytes(), 0);
    ASSERT_TRUE(small.level(image, 2));
    EXPECT_LE(small.bytes(), first);
    ShrunkImage::Cache tiny(1000);
    EXPECT_FALSE(tiny.level(image, 1));
    EXPECT_FALSE(ShrunkImage::pick(image, whole, whole, Affine::scale(0.5, 0.5), tiny));
    EXPECT_EQ(tiny.bytes(), 0);
    // A level made again after being dropped is the same.
    const QImage again = *small.level(image, 1);
    EXPECT_TRUE(again == ShrunkImage::halved(image));
}
