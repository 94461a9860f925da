// The raster backend's fast paths (small solid fills and their span kernels) against QPainter, and
// every instruction-set level against the portable kernel.

#include "TestApp.h"
#include "render/Turntable.h"
#include "render/qpainter/PainterSurface.h"
#include "render/qpainter/SmallFill.h"
#include "render/qpainter/SmallImage.h"
#include "render/qpainter/SpanBlend.h"
#include "scenes/Blasts.h"
#include "scenes/PlaybackView.h"
#include "support/DrawAtLevel.h"

#include <QImage>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace jubrix;
using raster::Level;

namespace {

using jubrix::testing::LevelGuard;

// A background that is neither clear nor opaque and changes every pixel, so blending shows.
QImage background(QSize size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int a = (x * 7 + y * 3) % 256;
            img.setPixel(x, y, qPremultiply(qRgba((x * 5) % 256, (y * 11) % 256, 90, a)));
        }
    return img;
}

using jubrix::testing::drawAt;

struct Difference {
    int worst = 0;   // largest channel difference
    qint64 sum = 0;  // of all channel differences
    int changed = 0; // pixels of `b` that differ from `start`
    int over4 = 0;   // pixels with a channel more than 4 levels off
    qint64 alphaA = 0, alphaB = 0;
};

Difference compare(const QImage& a, const QImage& b, const QImage& start) {
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            int pixelWorst = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const int c = std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff));
                pixelWorst = std::max(pixelWorst, c);
                d.sum += c;
            }
            d.worst = std::max(d.worst, pixelWorst);
            d.over4 += pixelWorst > 4 ? 1 : 0;
            d.alphaA += qAlpha(p);
            d.alphaB += qAlpha(q);
            d.changed += q != start.pixel(x, y) ? 1 : 0;
        }
    return d;
}

using jubrix::testing::fastLevels;

Path polygon(std::initializer_list<QPointF> points) {
    Path p;
    bool first = true;
    for (QPointF q : points) {
        first ? p.moveTo(q) : p.addLine(q);
        first = false;
    }
    p.closeSubpath();
    return p;
}

Path curl() { // two cubic sides, as the paper curls are made
    Path p;
    p.moveTo(-0.65, -0.28);
    p.addCurve({0.65, 0.12}, {-0.32, 0.64}, {0.35, -0.6});
    p.addLine(0.65, 0.32);
    p.addCurve({-0.65, -0.08}, {0.35, -0.4}, {-0.32, 0.84});
    p.closeSubpath();
    return p;
}

struct Shape {
    const char* name;
    Path path;       // about the origin, drawn scaled by `size`
    double size = 1; // points
    QPointF at;      // centre on the canvas
    double opacity = 1;
};

std::vector<Shape> shapes() {
    const Path unitRect = Path::rect(QRectF(-0.5, -0.23, 1, 0.46));
    const Path triangle = polygon({{0, -0.48}, {0.5, 0.38}, {-0.5, 0.38}});
    return {
        {"rect", unitRect, 30, {40.3, 50.6}},
        {"triangle", triangle, 41, {60.7, 40.2}},
        {"curl", curl(), 36, {50, 50}},
        {"ellipse", Path::ellipse(QRectF(-0.5, -0.5, 1, 1)), 23, {33.4, 61.9}},
        {"thin sliver", Path::rect(QRectF(-0.5, -0.004, 1, 0.008)), 60, {50, 50}},
        {"sub-pixel", unitRect, 0.7, {20.45, 30.8}},
        {"huge (beyond the fast path)", unitRect, 900, {50, 50}},
        {"off the left and top", triangle, 40, {-3.5, 2.2}},
        {"off the right and bottom", Path::ellipse(QRectF(-0.5, -0.5, 1, 1)), 30, {98.2, 101.5}},
        {"wholly off the canvas", unitRect, 20, {-40, 50}},
        {"translucent", triangle, 35, {50, 50}, 0.37},
        {"tiny opacity", unitRect, 35, {50, 50}, 0.004},
        {"opacity 0", unitRect, 35, {50, 50}, 0},
    };
}

const Color paper = Color::rgb255(251, 57, 72);
const Color glass{0.2, 0.7, 0.4, 0.55};

void drawShape(Surface& s, const Shape& shape, double angle, Color color) {
    s.translateBy(shape.at.x(), shape.at.y());
    s.rotate(angle);
    s.scaleBy(shape.size);
    s.setOpacity(shape.opacity);
    s.fill(shape.path, color);
}

TEST(Raster, EveryLevelWritesTheSamePixelsAsThePortableKernel) {
    rendertest::ensureGuiApp();
    LevelGuard guard;
    const QImage start = background(QSize(100, 100));
    for (const Shape& shape : shapes())
        for (Color color : {paper, glass})
            for (int step = 0; step < 12; ++step) {
                const double angle = step * 0.29;
                auto draw = [&](Surface& s) { drawShape(s, shape, angle, color); };
                const QImage portable = drawAt(Level::portable, start, draw);
                for (Level l : fastLevels()) {
                    const Difference d = compare(drawAt(l, start, draw), portable, start);
                    EXPECT_EQ(d.worst, 0)
                        << shape.name << " at " << angle << " on " << raster::levelName(l);
                }
            }
}

// Sprites drawn with bilinear filtering: clear side margins, a translucent band and a hole, scaled,
// squashed, rotated and cut by the canvas edges.
TEST(Raster, EveryLevelSamplesImagesLikeThePortableKernel) {
    rendertest::ensureGuiApp();
    LevelGuard guard;
    QImage art(37, 23, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x) {
            const bool margin = x < 3 || x > 33; // rows reach the top and bottom
            art.setPixel(
                x, y,
                margin ? 0u : qPremultiply(qRgba(7 * x, 11 * y, 250 - 6 * x, y == 9 ? 70 : 255)));
        }
    art.setPixel(12, 12, 0);
    const Image image(art);
    const QImage start = background(QSize(100, 100));
    // The inked columns and a clear one either side, as toy frames are drawn.
    const QRectF inked(2, 0, 33, 23);
    struct Placement {
        const char* name;
        QPointF at;
        double scale, squash, opacity;
        QRectF source;
    } placements[] = {
        {"shrunk", {50.3, 40.6}, 0.45, 1, 1, art.rect()},
        {"enlarged", {48, 52}, 2.3, 1, 1, art.rect()},
        {"squashed and faint", {30, 60}, 1.2, 0.2, 0.03, art.rect()},
        {"translucent", {55, 45}, 1, 0.8, 0.6, art.rect()},
        {"over the top left corner", {4, 3}, 1.5, 1, 1, art.rect()},
        {"over the bottom right corner", {97, 99}, 1.1, 0.7, 1, art.rect()},
        {"inked part only", {50.3, 48.2}, 2.1, 0.9, 1, inked},
        {"inked part only, translucent", {47.5, 51.1}, 2.4, 1, 0.45, inked},
    };
    for (const Placement& p : placements)
        for (int step = 0; step < 10; ++step) {
            const double angle = step * 0.63;
            // Where the source rectangle goes so that its texels land where the whole image's do.
            const QRectF rect(-18.5 + p.source.x(), -11.5 + p.source.y(), p.source.width(),
                              p.source.height());
            auto draw = [&](Surface& s) {
                s.translateBy(p.at.x(), p.at.y());
                s.rotate(angle);
                s.scaleBy(p.scale * p.squash, p.scale);
                s.setOpacity(p.opacity);
                s.draw(image, p.source, rect);
            };
            const QImage portable = drawAt(Level::portable, start, draw);
            EXPECT_GT(compare(portable, portable, start).changed, 0) << p.name;
            if (p.source != QRectF(art.rect())) {
                // Leaving out clear texels changes nothing but the rounding of where sampling
                // starts.
                const QImage whole = drawAt(Level::portable, start, [&](Surface& s) {
                    s.translateBy(p.at.x(), p.at.y());
                    s.rotate(angle);
                    s.scaleBy(p.scale * p.squash, p.scale);
                    s.setOpacity(p.opacity);
                    s.draw(image, QRectF(-18.5, -11.5, 37, 23));
                });
                EXPECT_LE(compare(portable, whole, start).worst, 1) << p.name << " at " << angle;
            }
            for (Level l : fastLevels())
                EXPECT_EQ(compare(drawAt(l, start, draw), portable, start).worst, 0)
                    << p.name << " at " << angle << " on " << raster::levelName(l);
        }
}

// Our sampler against QPainter's filter, for sprites of any size: QPainter weighs texels in
// sixteenths, so smooth art differs by a few levels at most; a misplaced texel or a wrong
// blend shows as a large difference over many pixels.
TEST(Raster, SampledSpritesMatchQPainter) {
    rendertest::ensureGuiApp();
    LevelGuard guard;
    QImage art(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x) {
            const double r = std::hypot(x - 31.5, y - 31.5);
            const int a = int(std::clamp((29 - r) * 60, 0.0, 255.0)); // a disc, soft at its rim
            art.setPixel(x, y, qPremultiply(qRgba(120 + x, 200 - 2 * y, 90 + y, a)));
        }
    const Image image(art);
    const QImage start = background(QSize(400, 300));
    struct Case {
        const char* name;
        double scale, angle, opacity;
    } cases[] = {
        {"small, turned", 1.7, 0.4, 1},
        {"larger than 256 x 256, turned", 5.3, 0.9, 1},
        {"larger than 256 x 256, halved", 4.6, 2.2, 0.5},
        {"larger than 256 x 256, upright", 5.1, 0, 1},
    };
    for (const Case& c : cases) {
        auto draw = [&](Surface& s) {
            s.translateBy(201.3, 150.6);
            s.rotate(c.angle);
            s.scaleBy(c.scale);
            s.setOpacity(c.opacity);
            s.draw(image, QRectF(-32, -32, 64, 64));
        };
        const QImage reference = drawAt(Level::reference, start, draw);
        const Difference painted = compare(reference, reference, start);
        ASSERT_GT(painted.changed, 1000) << c.name;
        for (Level l : fastLevels()) {
            const Difference d = compare(drawAt(l, start, draw), reference, start);
            const std::string where = std::string(c.name) + " on " + raster::levelName(l);
            EXPECT_LE(d.worst, 12) << where;
            EXPECT_LT(d.over4, painted.changed / 50) << where;
            EXPECT_NEAR(double(d.alphaA), double(d.alphaB), 0.002 * double(d.alphaB)) << where;
        }
    }
}

// Which draws the sampler takes: any up to its area; past it, with the AVX2 kernel, turned or
// scaled ones that do not shrink much, while large copies go to QPainter's blit and strongly
// shrunk ones to its filter.
TEST(Raster, TheSamplerTakesLargeDrawsThatDoNotShrinkMuch) {
    LevelGuard guard;
    QImage art(600, 600, QImage::Format_ARGB32_Premultiplied);
    art.fill(qRgba(10, 20, 30, 255));
    QImage target(900, 900, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    const QRectF whole(art.rect());
    struct Case {
        const char* name;
        Affine m;
        bool small, sampledLarge;
    } cases[] = {
        {"small, quartered", Affine::translation(10, 10) * Affine::scale(0.25, 0.25), true, true},
        {"large copy", Affine::translation(10, 10), false, false},
        {"large copy at a fraction of a pixel", Affine::translation(10.5, 10.25), false, false},
        {"large, turned", Affine::translation(450, 450) * Affine::rotation(0.3), false, true},
        {"large, enlarged", Affine::translation(10, 10) * Affine::scale(1.4, 1.4), false, true},
        {"large, shrunk a little and turned",
         Affine::translation(450, 450) * Affine::rotation(2) * Affine::scale(0.8, 0.8), false,
         true},
        {"large, shrunk short of its smaller copy",
         Affine::translation(10, 10) * Affine::scale(1 / 1.38, 1 / 1.38), false, false},
        {"large, halved", Affine::translation(10, 10) * Affine::scale(0.5, 0.5), false, false},
        {"large, shrunk 2.2 times and turned",
         Affine::translation(450, 450) * Affine::rotation(0.3) * Affine::scale(0.45, 0.45), false,
         false},
    };
    for (Level l : fastLevels()) {
        raster::forceLevel(l);
        for (const Case& c : cases)
            EXPECT_EQ(
                SmallImage::draw(target, art, whole, whole, c.m, target.rect(), 1).has_value(),
                c.small || (c.sampledLarge && l == Level::avx2))
                << c.name << " on " << raster::levelName(l);
    }
}

// Upright draws (moved and scaled, not turned) filter each texel row across once and then mix
// rows: the same arithmetic in the same order as the sampler's per-pixel walk, so the same pixels
// as the portable kernel, over art with clear margins, hard edges and translucent parts.
TEST(Raster, UprightDrawsFilteredRowByRowMatchThePortableKernel) {
    LevelGuard guard;
    QImage art(120, 70, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x) {
            const bool clear = x < 4 || x > 112 || (x > 60 && x < 64 && y > 20);
            const int a = y < 30 ? 255 : 60 + (x * 3 + y) % 196;
            art.setPixel(
                x, y,
                clear ? 0u : qPremultiply(qRgba((x * 13) % 256, (y * 7) % 256, (x * y) % 256, a)));
        }
    // Under the sampler's area limit, so that the portable kernel takes every draw too.
    const QImage start = background(QSize(250, 200));
    struct Case {
        const char* name;
        Affine m;
        QRectF source;
        double opacity;
        QRect clip;
    } cases[] = {
        {"enlarged at a fraction of a pixel",
         Affine::translation(10.37, 11.81) * Affine::scale(1.9, 2.1),
         art.rect(),
         1,
         {}},
        {"barely scaled, as a swaying backdrop",
         Affine::translation(-3.62, -4.4) * Affine::scale(1.02, 1.02),
         art.rect(),
         1,
         {}},
        {"shrunk to under half, so eight pixels reach past sixteen texels",
         Affine::translation(150.3, 120.7) * Affine::scale(0.4, 0.45),
         art.rect(),
         1,
         {}},
        {"shrunk",
         Affine::translation(100.5, 60.25) * Affine::scale(0.61, 0.83),
         art.rect(),
         1,
         {}},
        {"mirrored, as the left cloud",
         Affine::translation(230.8, 30.3) * Affine::scale(-1.7, 1.7),
         art.rect(),
         1,
         {}},
        {"flipped upside down",
         Affine::translation(40.2, 190.7) * Affine::scale(1.3, -1.4),
         art.rect(),
         1,
         {}},
        {"translucent",
         Affine::translation(20.9, 20.1) * Affine::scale(1.9, 1.6),
         art.rect(),
         0.43,
         {}},
        {"part of the source",
         Affine::translation(10.3, 30.6) * Affine::scale(2.2, 2.2),
         QRectF(20.5, 10, 100, 60),
         1,
         {}},
        {"whole rows on texel rows",
         Affine::translation(50.4, 20) * Affine::scale(1.37, 1),
         art.rect(),
         1,
         {}},
        {"over every edge of the canvas",
         Affine::translation(-40.3, -30.2) * Affine::scale(2.5, 3.4),
         art.rect(),
         0.8,
         {}},
        {"clipped to a band", Affine::translation(30.7, 15.2) * Affine::scale(1.8, 2.3), art.rect(),
         1, QRect(57, 41, 143, 77)},
    };
    for (const Case& c : cases) {
        const QRectF rect(0, 0, c.source.width(), c.source.height());
        const QRect clip = c.clip.isNull() ? start.rect() : c.clip;
        QImage portable = start.copy();
        raster::forceLevel(Level::portable);
        const auto box = SmallImage::draw(portable, art, c.source, rect, c.m, clip, c.opacity);
        ASSERT_TRUE(box) << c.name;
        ASSERT_GT(compare(portable, portable, start).changed, 1000) << c.name;
        for (Level l : fastLevels()) {
            raster::forceLevel(l);
            QImage fast = start.copy();
            ASSERT_TRUE(SmallImage::draw(fast, art, c.source, rect, c.m, clip, c.opacity));
            EXPECT_EQ(compare(fast, portable, start).worst, 0)
                << c.name << " on " << raster::levelName(l);
        }
    }
}

// A draw clipped to bands, as a pile draws what later pieces do not hide, gives the bands the
// same pixels as the whole draw: rows start where the canvas would start them, not at the clip.
TEST(Raster, SamplerDrawsCutIntoBandsMatchTheWholeDraw) {
    LevelGuard guard;
    QImage art(90, 70, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x)
            art.setPixel(x, y,
                         qPremultiply(qRgba(x * 2, y * 3, (x * y) % 256, 40 + (x + y) % 216)));
    const QRectF source(3, 2, 80, 64);
    const QRectF rect(-60, -45, 120, 90);
    QImage start(260, 200, QImage::Format_ARGB32_Premultiplied);
    start.fill(qRgba(20, 30, 40, 255));
    struct Case {
        const char* name;
        Affine m;
    } cases[] = {
        {"turned", Affine::translation(130.3, 100.6) * Affine::rotation(0.37)},
        {"mirrored and squashed",
         Affine::translation(128.7, 99.2) * Affine::rotation(-1.1) * Affine::scale(-1.02, 0.98)},
        {"shrunk, over the left edge", Affine::translation(20.4, 90.1) * Affine::scale(0.7, 0.7)},
    };
    // Bands of odd sizes tiling the canvas, cutting rows of the draw at several places.
    const QRect bands[] = {QRect(0, 0, 260, 37),  QRect(0, 37, 101, 50),  QRect(101, 37, 159, 50),
                           QRect(0, 87, 45, 113), QRect(45, 87, 33, 113), QRect(78, 87, 182, 113)};
    for (Level l : fastLevels()) {
        raster::forceLevel(l);
        for (const Case& c : cases) {
            QImage whole = start.copy(), cut = start.copy();
            ASSERT_TRUE(SmallImage::draw(whole, art, source, rect, c.m, whole.rect(), 1));
            for (const QRect& band : bands)
                ASSERT_TRUE(SmallImage::draw(cut, art, source, rect, c.m, band, 1));
            EXPECT_TRUE(cut == whole) << c.name << " on " << raster::levelName(l);
        }
    }
}

// A draw told where its image's ink lies walks fewer pixels and writes the same ones, byte for
// byte, whatever the transform, clip and opacity; what it says it wrote holds every change.
TEST(Raster, SamplerDrawsWithinTheInkOutlineMatchTheWholeDraw) {
    LevelGuard guard;
    // A round toy in a cell: an opaque disc in a soft rim, a clear cell around it, one
    // barely-there pixel out in a corner and a colour that is not grey, so a texel missed shows.
    QImage art(80, 72, QImage::Format_ARGB32_Premultiplied);
    art.fill(0);
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x) {
            const double r = std::hypot(x + 0.5 - 39.4, y + 0.5 - 37.1);
            if (r < 24)
                art.setPixel(x, y, qRgba(200, (x * 9) % 256, (y * 5) % 256, 255));
            else if (r < 28)
                art.setPixel(x, y, qPremultiply(qRgba(240, 120, 60, int(255 * (28 - r) / 4))));
        }
    art.setPixel(8, 64, qRgba(1, 0, 0, 1));
    auto ink = inkOutline(art);
    ASSERT_TRUE(ink);
    const QRectF source = paddedOpaqueRect(art); // the inked cell, as piles draw it
    const QRectF rect(-source.width() / 2, -source.height() / 2, source.width(), source.height());
    const QImage start = background(QSize(260, 210));
    struct Case {
        const char* name;
        Affine m;
        double opacity;
        QRect clip;
    } cases[] = {
        {"turned", Affine::translation(130.3, 100.6) * Affine::rotation(0.37), 1, {}},
        {"turned half over", Affine::translation(120.1, 99.4) * Affine::rotation(3.01), 1, {}},
        {"at an eighth turn",
         Affine::translation(100.5, 80.5) * Affine::rotation(0.7853981633974483),
         1,
         {}},
        {"enlarged and turned",
         Affine::translation(125.2, 101.9) * Affine::rotation(-1.1) * Affine::scale(2.2, 2.3),
         1,
         {}},
        {"shrunk and turned",
         Affine::translation(60.7, 50.2) * Affine::rotation(2.2) * Affine::scale(0.45, 0.4),
         1,
         {}},
        // Past two halvings: the outline follows the sampler onto the image's quarter copy.
        {"shrunk four times and turned",
         Affine::translation(40.3, 150.6) * Affine::rotation(-0.8) * Affine::scale(0.24, 0.22),
         1,
         {}},
        {"mirrored",
         Affine::translation(128.7, 99.2) * Affine::rotation(-0.6) * Affine::scale(-1.02, 0.98),
         1,
         {}},
        {"squashed as it lands",
         Affine::translation(140.1, 120.3) * Affine::rotation(0.2) * Affine::scale(1.12, 0.88),
         1,
         {}},
        {"translucent", Affine::translation(110.4, 90.8) * Affine::rotation(1.3), 0.43, {}},
        {"clipped to a band", Affine::translation(129.6, 104.1) * Affine::rotation(0.9), 1,
         QRect(57, 81, 143, 37)},
        {"over the canvas corner",
         Affine::translation(8.3, 200.2) * Affine::rotation(-0.4) * Affine::scale(1.5, 1.5),
         0.8,
         {}},
        {"upright", Affine::translation(70.25, 60.75) * Affine::scale(1.3, 1.3), 1, {}},
    };
    for (Level l : fastLevels()) {
        raster::forceLevel(l);
        for (const Case& c : cases) {
            const QRect clip = c.clip.isNull() ? start.rect() : c.clip;
            QImage whole = start.copy(), outlined = start.copy();
            const std::int64_t before = SmallImage::walkedPixels();
            ASSERT_TRUE(SmallImage::draw(whole, art, source, rect, c.m, clip, c.opacity));
            const std::int64_t walkedWhole = SmallImage::walkedPixels() - before;
            const auto box =
                SmallImage::draw(outlined, art, source, rect, c.m, clip, c.opacity, &*ink);
            ASSERT_TRUE(box);
            const std::int64_t walkedOutlined = SmallImage::walkedPixels() - before - walkedWhole;
            const Difference d = compare(outlined, whole, start);
            EXPECT_EQ(d.worst, 0) << c.name << " on " << raster::levelName(l);
            ASSERT_GT(d.changed, 100) << c.name;
            if (std::string(c.name) != "upright") {
                EXPECT_LT(double(walkedOutlined), 0.92 * double(walkedWhole))
                    << c.name << " on " << raster::levelName(l);
            }
            for (int y = 0; y < start.height(); ++y)
                for (int x = 0; x < start.width(); ++x) {
                    if (outlined.pixel(x, y) != start.pixel(x, y)) {
                        ASSERT_TRUE(box->contains(x, y)) << c.name << ": " << x << "," << y;
                    }
                }
        }
    }
}

TEST(Raster, FastFillsMatchQPainterOverShapesAnglesAndEdges) {
    rendertest::ensureGuiApp();
    LevelGuard guard;
    const QImage start = background(QSize(100, 100));
    for (const Shape& shape : shapes())
        for (Color color : {paper, glass})
            for (int step = 0; step < 16; ++step) {
                const double angle = step * M_PI / 16;
                auto draw = [&](Surface& s) { drawShape(s, shape, angle, color); };
                const QImage reference = drawAt(Level::reference, start, draw);
                const Difference painted = compare(reference, reference, start);
                for (Level l : fastLevels()) {
                    const QImage fast = drawAt(l, start, draw);
                    const Difference d = compare(fast, reference, start);
                    const std::string where = std::string(shape.name) + " at " +
                                              std::to_string(angle) + " on " + raster::levelName(l);
                    // Edge pixels may round differently; a shape a pixel too far or a wrong
                    // blend shows as a large difference on many pixels.
                    EXPECT_LE(d.worst, 12) << where;
                    EXPECT_LE(d.sum, 3 * painted.changed + 16) << where;
                    if (shape.opacity == 0 || std::string(shape.name) == "wholly off the canvas") {
                        EXPECT_EQ(compare(fast, start, start).worst, 0) << where;
                    }
                }
            }
}

TEST(Raster, ShapesFarPastTheCanvasGetABoxWithinTheClip) {
    // Coordinates past what an int holds must neither wrap the box nor lose the canvas under it.
    const QRect clip(0, 0, 100, 80);
    QPainterPath square;
    square.addRect(QRectF(-1, -1, 2, 2));
    struct Case {
        const char* name;
        Affine m;
        QRect expected;
    };
    const Case cases[] = {
        {"covering the canvas from far around it", Affine::scale(1e12, 1e12), clip},
        {"wholly far to the right", Affine::translation(1e12, 40), QRect()},
        {"wholly far above", Affine::translation(50, -1e15), QRect()},
    };
    for (const Case& c : cases) {
        SmallFill fill;
        const QRect box = fill.prepare(square, c.m, clip);
        if (c.expected.isEmpty())
            EXPECT_TRUE(box.isEmpty()) << c.name;
        else
            EXPECT_EQ(box, c.expected) << c.name;
    }
}

// A shape the clip cuts takes the path that splits edges at the box's sides; one wholly inside
// sends its edges straight to the cells. Inside the clip both must paint the same pixels (up to a
// level of rounding, their boxes start at different pixels), and nothing outside it.
TEST(Raster, ClippedAndWholeShapesPaintTheSamePixelsInsideTheClip) {
    rendertest::ensureGuiApp();
    LevelGuard guard;
    const QImage start = background(QSize(100, 100));
    const QRect clips[] = {{50, 0, 50, 100}, {0, 0, 51, 100}, {0, 47, 100, 53}, {44, 41, 13, 17}};
    for (const Shape& shape : shapes()) {
        if (shape.size > 100 || shape.at.x() < 20 || shape.at.x() > 80 || shape.opacity == 0)
            continue; // only shapes wholly on the canvas
        for (int step = 0; step < 8; ++step) {
            const double angle = step * 0.41;
            for (Level l : fastLevels())
                for (const QRect& clip : clips) {
                    const QImage whole =
                        drawAt(l, start, [&](Surface& s) { drawShape(s, shape, angle, glass); });
                    const QImage cut = drawAt(l, start, [&](Surface& s) {
                        s.clipToRect(clip);
                        drawShape(s, shape, angle, glass);
                    });
                    QImage expected = start.copy();
                    for (int y = clip.top(); y <= clip.bottom(); ++y)
                        for (int x = clip.left(); x <= clip.right(); ++x)
                            expected.setPixel(x, y, whole.pixel(x, y));
                    const std::string where = std::string(shape.name) + " at " +
                                              std::to_string(angle) + " on " + raster::levelName(l);
                    EXPECT_GT(compare(whole, whole, start).changed, 0) << where;
                    EXPECT_LE(compare(cut, expected, start).worst, 1) << where;
                }
        }
    }
}

// A whole frame of the paper throw and of the stress field: every piece blended over the ones
// before, as the overlays draw them.
TEST(Raster, ThrowAndStressFramesMatchTheReference) {
    rendertest::ensureGuiApp();
    LevelGuard guard;
    const QSize size(480, 275);
    QImage clear(size, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    struct Frame {
        const char* name;
        std::function<void(Surface&)> draw;
    } frames[] = {
        {"colourful throw",
         [&](Surface& s) {
             Blasts art;
             art.w = size.width();
             art.h = size.height();
             art.t = 2.3;
             art.confettiThrow(s, true);
         }},
        {"stress",
         [&](Surface& s) {
             Blasts art;
             art.w = size.width();
             art.h = size.height();
             art.t = 4.1;
             art.paperStress(s, 1500);
         }},
    };
    for (const Frame& f : frames) {
        const QImage reference = drawAt(Level::reference, clear, f.draw);
        const Difference painted = compare(reference, reference, clear);
        ASSERT_GT(painted.changed, size.width() * size.height() / 20) << f.name;
        for (Level l : fastLevels()) {
            const Difference d = compare(drawAt(l, clear, f.draw), reference, clear);
            const double meanPerChannel = double(d.sum) / (4.0 * size.width() * size.height());
            const std::string where = std::string(f.name) + " on " + raster::levelName(l);
            // Only edge pixels round differently (QPainter flattens curves more coarsely): a few
            // in a hundred by more than four levels, none by much, and the same paint overall.
            EXPECT_LE(d.worst, 16) << where;
            EXPECT_LT(meanPerChannel, 0.5) << where;
            EXPECT_LT(d.over4, painted.changed / 10) << where;
            EXPECT_NEAR(double(d.alphaA), double(d.alphaB), 0.005 * double(d.alphaB)) << where;
        }
    }
}

// The fill keeps its buffers from shape to shape: whatever a shape leaves in them would show in
// the next one, so a shape drawn after the whole table must come out as it does on its own.
TEST(Raster, AFillLeavesNothingBehindForTheNext) {
    rendertest::ensureGuiApp();
    LevelGuard guard;
    const QImage start = background(QSize(100, 100));
    const Shape probe{"probe", Path::ellipse(QRectF(-0.5, -0.5, 1, 1)), 70, {50, 50}};
    for (Level l : fastLevels()) {
        auto drawProbe = [&](Surface& s) { drawShape(s, probe, 0.3, glass); };
        const QImage alone = drawAt(l, start, drawProbe);
        PainterSurface backend;
        SurfaceEnvironment env;
        QImage scratch = start.copy();
        Surface s = backend.begin(scratch, &env);
        for (const Shape& shape : shapes())
            for (int step = 0; step < 9; ++step) {
                Surface piece = s;
                drawShape(piece, shape, step * 0.37, paper);
            }
        backend.end();
        QImage after = start.copy();
        Surface t = backend.begin(after, &env);
        drawProbe(t);
        backend.end();
        EXPECT_EQ(compare(after, alone, start).worst, 0) << raster::levelName(l);
    }
}

TEST(Raster, UnsupportedLevelsAreLoweredToWhatTheCpuRuns) {
    LevelGuard guard;
    EXPECT_EQ(raster::forceLevel(Level::avx2), raster::bestLevel());
    EXPECT_EQ(raster::forceLevel(Level::portable), Level::portable);
    EXPECT_EQ(raster::level(), Level::portable);
}

} // namespace
