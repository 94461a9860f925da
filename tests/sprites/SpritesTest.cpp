/*
 * Tests how turntable sprite sheets are cut into frames and analysed, how toys load and cache from
 * those sheets, how colour matrices recolour images, and how toy piles are laid out from a seeded
 * generator. Pixel tests build images in memory; codedSheet colours each cell by its index, so
 * frame order and cell size can be read back. SheetsTest writes lossless WebP sheets into a
 * temporary Turntables folder and points Resources at it. It clears the Turntable cache before and
 * after each test, so every load reads the files written there. The outline and rectangle checks
 * compare each result with a brute-force walk over the same pixels.
 */
#include "render/ColorMatrix.h"
#include "render/MaxxingToy.h"
#include "render/ToyPile.h"
#include "render/Turntable.h"
#include "services/Resources.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <webp/encode.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace jubrix;

namespace {

// A sheet whose cell i is filled with a colour that encodes i, for checking reading order.
QImage codedSheet(int columns, int cell, int width = -1, int height = -1) {
    // By default the sheet is columns cells wide and half as many rows: 8 columns of 128 pixels
    // give 1024 by 512 and 32 cells. An explicit width or height makes a malformed sheet whose
    // pixels are still coloured by the same grid.
    QImage img(width < 0 ? columns * cell : width, height < 0 ? cell * columns / 2 : height,
               QImage::Format_ARGB32);
    img.fill(0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // i is the cell's index in reading order. Red is i·7 mod 256, which is distinct for
            // the first 256 cells because 7 and 256 share no factor; green and blue are fixed.
            const int i = (y / cell) * columns + (x / cell);
            img.setPixel(x, y, qRgba(i * 7 % 256, 40, 200, 255));
        }
    return img;
}

// ARGB32 pixels lie in memory as B, G, R, A on little-endian machines, the order the BGRA encoder
// reads. The row stride is passed, so padded rows are handled. WebPFree releases the encoder's
// buffer once it has been written.
bool writeWebp(const QImage& image, const QString& path) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessBGRA(argb.constBits(), argb.width(), argb.height(),
                                               int(argb.bytesPerLine()), &out);
    // A size of zero means the encoder failed.
    if (size == 0)
        return false;
    QFile f(path);
    const bool ok = f.open(QIODevice::WriteOnly) &&
                    f.write(reinterpret_cast<const char*>(out), qint64(size)) == qint64(size);
    WebPFree(out);
    return ok;
}

// Each test gets a fresh temporary root with an empty Turntables folder. The Turntable cache is
// cleared on both sides so no test sees toys loaded by another, and the root is reset before the
// directory is deleted.
class SheetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Turntables")));
        Resources::setRoot(dir.path());
        Turntable::clearCache();
    }
    void TearDown() override {
        Resources::setRoot({});
        Turntable::clearCache();
    }
    // Writes the sheet as Turntables/<name>.webp under the temporary root, where toys look for
    // their sheets by raw name.
    void put(const QString& name, const QImage& image) {
        ASSERT_TRUE(writeWebp(image, dir.path() + "/Turntables/" + name + ".webp"));
    }
    QTemporaryDir dir;
};

// An 8-column sheet of 128-pixel cells has 4 rows and gives 32 frames of 128 by 128 in
// premultiplied ARGB32. The red of a sampled pixel shows that frame i came from cell i in reading
// order. A 4-column sheet has 2 rows and gives 8 frames.
TEST(SheetCutting, ValidSheetsCutInReadingOrder) {
    const auto cells = frames(codedSheet(8, 128), 8);
    ASSERT_EQ(cells.size(), 32u);
    for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(cells[i].size(), QSize(128, 128));
        EXPECT_EQ(qRed(cells[i].pixel(5, 120)), i * 7 % 256) << i;
        EXPECT_EQ(cells[i].format(), QImage::Format_ARGB32_Premultiplied);
    }
    EXPECT_EQ(frames(codedSheet(4, 16), 4).size(), 8u);
}

// Rejected sheets: widths not a multiple of the columns (1000 and 8, 64 and 3), a height that is
// not whole cells (500), the wrong row count (a square 8-column sheet would hold 8 rows, not 4),
// fewer pixels than columns, zero columns, and a null image.
TEST(SheetCutting, MalformedSheetsGiveNoFrames) {
    struct Case {
        int width, height, columns;
    };
    const Case cases[] = {{1000, 512, 8}, {1024, 500, 8}, {1024, 1024, 8},
                          {7, 2, 8},      {64, 32, 3},    {64, 32, 0}};
    for (const Case& c : cases)
        EXPECT_TRUE(frames(codedSheet(8, 1, c.width, c.height), c.columns).empty())
            << c.width << "x" << c.height << " / " << c.columns;
    EXPECT_TRUE(frames(QImage(), 4).empty());
}

// What a frame's draw samples: nothing clear may be cut off but the pad of one clear pixel, which
// keeps the filter's edge the same as the whole frame's.
TEST(SheetCutting, OpaqueRectHoldsEveryInkedPixelWithAClearPad) {
    struct Case {
        const char* name;
        std::vector<QPoint> inked;
        QRect expected;
    };
    // The bounding box of every pixel with nonzero alpha, grown by one pixel each way and clipped
    // to the image. A pixel at (7, 5) gives 3 by 3 from (6, 4), one at (0, 0) gives 2 by 2, and a
    // clear image gives a null rect.
    const Case cases[] = {
        {"clear", {}, QRect()},
        {"one pixel inside", {{7, 5}}, QRect(6, 4, 3, 3)},
        {"top left corner", {{0, 0}}, QRect(0, 0, 2, 2)},
        {"bottom right corner", {{15, 11}}, QRect(14, 10, 2, 2)},
        {"a diagonal", {{3, 9}, {9, 3}}, QRect(2, 2, 9, 9)},
        {"whole width", {{0, 6}, {15, 6}}, QRect(0, 5, 16, 3)},
    };
    for (const Case& c : cases) {
        QImage img(16, 12, QImage::Format_ARGB32_Premultiplied);
        img.fill(0);
        for (QPoint p : c.inked)
            img.setPixel(p, qRgba(0, 0, 0, 1)); // barely there still counts
        EXPECT_EQ(paddedOpaqueRect(img), c.expected) << c.name;
    }
}

// solidRects gives three rectangles of fully opaque pixels: [0] the largest, [1] the widest, [2]
// the tallest. An entry that would repeat the largest is null. Here the wide bar's 340 pixels beat
// the tall bar's 312.
TEST(SheetCutting, SolidRectsHoldOnlyFullAlpha) {
    // A plus of two opaque bars with a soft rim: the largest rectangle is the longer bar, the
    // wide and tall ones each bar; a pixel one level short of opaque breaks a rectangle.
    QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    auto fill = [&](const QRect& r, int alpha) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                img.setPixel(x, y, qRgba(alpha / 2, alpha / 3, 0, alpha));
    };
    fill(QRect(2, 9, 36, 12), 120); // the rim
    fill(QRect(13, 1, 14, 28), 120);
    fill(QRect(3, 10, 34, 10), 255); // wide bar, 340 pixels
    fill(QRect(14, 2, 12, 26), 255); // tall bar, 312 pixels
    SolidRects found = solidRects(img, img.rect());
    EXPECT_EQ(found[0], QRect(3, 10, 34, 10));
    EXPECT_EQ(found[1], QRect()) << "the largest is already wide";
    EXPECT_EQ(found[2], QRect(14, 2, 12, 26));

    // Alpha 254 at the crossing splits both bars. The largest rectangle left is still at least 14
    // by 10, for example the 17 by 10 part of the wide bar to the left of the crossing.
    img.setPixel(20, 15, qRgba(127, 85, 0, 254)); // in both bars
    found = solidRects(img, img.rect());
    for (const QRect& r : found)
        EXPECT_FALSE(r.contains(20, 15))
            << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    EXPECT_GE(found[0].width() * found[0].height(), 14 * 10);

    // Only inside `within`, and nothing at all in another format.
    EXPECT_TRUE(QRect(0, 0, 12, 30).contains(solidRects(img, QRect(0, 0, 12, 30))[0]));
    // An image without alpha gives a null rectangle.
    EXPECT_EQ(solidRects(img.convertToFormat(QImage::Format_RGB32), img.rect())[0], QRect());
}

TEST(SheetCutting, SolidShapeSamplesOnlyFullAlpha) {
    // Round toys: an opaque disc in a soft rim, one with a clear bite out of its side, and one
    // with a single pixel one level short of opaque inside. Every sample point in the outline
    // (and a sixteenth of a pixel beyond it, where the sampler's steps may stray) reads four
    // pixels of full alpha; on the plain disc it holds far more than the largest rectangle.
    struct Case {
        const char* name;
        QPoint bite;     // centre of a clear disc of radius 6 cut out, or (-1, -1)
        QPoint short_;   // a pixel at alpha 254, or (-1, -1)
        double minShare; // of the disc's fully opaque sample area
    };
    const Case cases[] = {
        {"disc", {-1, -1}, {-1, -1}, 0.85},
        {"bitten disc", {42, 32}, {-1, -1}, 0.5},
        {"disc with a soft pixel", {-1, -1}, {36, 40}, 0.5},
    };
    const QPointF centre(32.3, 31.7);
    for (const Case& c : cases) {
        QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
        img.fill(0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const double r = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
                const bool bitten =
                    c.bite.x() >= 0 && std::hypot(x - c.bite.x(), y - c.bite.y()) < 6;
                if (bitten)
                    continue;
                if (r < 24)
                    img.setPixel(x, y, qRgba(200, 150, 40, 255));
                else if (r < 27)
                    img.setPixel(x, y, qRgba(80, 60, 16, 100));
            }
        if (c.short_.x() >= 0)
            img.setPixel(c.short_, qRgba(199, 149, 39, 254));
        const SolidRects rects = solidRects(img, img.rect());
        // The shape is grown from the largest solid rectangle as its seed, inside the padded ink
        // rectangle.
        const SolidShape shape = solidShape(img, paddedOpaqueRect(img), rects[0]);
        const auto outline = shape.outline();
        ASSERT_GE(outline.size(), 3u) << c.name;
        // A point is inside the convex outline when it lies on the same side of every edge. A
        // cross product of zero, meaning a point on an edge's line, does not count against it.
        auto inside = [&](QPointF p) { // convex, either winding
            int sign = 0;
            for (std::size_t i = 0; i < outline.size(); ++i) {
                const QPointF a = outline[i], b = outline[(i + 1) % outline.size()];
                const double cross =
                    (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
                const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
                if (s != 0 && sign != 0 && s != sign)
                    return false;
                if (s != 0)
                    sign = s;
            }
            return true;
        };
        // Bilinear sampling at p reads the four pixels whose centres surround it, and floor(p -
        // 0.5) is the top-left one. So p = (10.3, 7.6) reads columns 9 and 10, rows 7 and 8. All
        // four must lie in the image and be at alpha 255.
        auto opaqueSample = [&](QPointF p) {
            const int x = int(std::floor(p.x() - 0.5)), y = int(std::floor(p.y() - 0.5));
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    if (!img.rect().contains(x + dx, y + dy) ||
                        qAlpha(img.pixel(x + dx, y + dy)) != 255)
                        return false;
            return true;
        };
        // Samples a 1/8-pixel grid of 512 by 512 points. opaqueArea counts points whose four
        // neighbours are all opaque. held counts points inside the outline, and each of those must
        // stay opaque when moved 1/16 of a pixel along either diagonal.
        constexpr double step = 1.0 / 8, stray = 1.0 / 16;
        int held = 0, opaqueArea = 0;
        for (double v = 0; v < 64; v += step)
            for (double u = 0; u < 64; u += step) {
                const QPointF p(u, v);
                opaqueArea += opaqueSample(p);
                if (!inside(p))
                    continue;
                ++held;
                for (QPointF d : {QPointF(-stray, -stray), QPointF(stray, -stray),
                                  QPointF(-stray, stray), QPointF(stray, stray)})
                    ASSERT_TRUE(opaqueSample(p + d))
                        << c.name << ": " << p.x() + d.x() << "," << p.y() + d.y();
            }
        // held must reach minShare of opaqueArea. On the plain disc, held's area (held / 64 square
        // pixels) must also beat 1.25 times the largest rectangle's sampleable area, which loses
        // one pixel on each axis.
        EXPECT_GE(double(held), c.minShare * opaqueArea) << c.name;
        if (std::string(c.name) == "disc")
            EXPECT_GT(double(held) * step * step,
                      1.25 * (rects[0].width() - 1) * (rects[0].height() - 1));
    }

    // Too small a seed, or another format: none.
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(qRgba(10, 10, 10, 255));
    // A seed 2 pixels wide is too small to grow from, so the outline is empty even in a fully
    // opaque image. Without alpha, count is 0.
    EXPECT_EQ(solidShape(img, img.rect(), QRect(4, 4, 2, 8)).outline().size(), 0u);
    EXPECT_EQ(
        solidShape(img.convertToFormat(QImage::Format_RGB32), img.rect(), QRect(4, 4, 8, 8)).count,
        0);
}

TEST(SheetCutting, InkOutlineHoldsEveryInkedPixelGrownByOne) {
    // A soft disc, alone or with one barely-there pixel far out in a corner: every point within a
    // pixel of a pixel that is not clear lies inside the outline, and on the plain disc the
    // outline leaves out most of the corners the padded rectangle keeps.
    const auto& normals = InkOutline::normals();
    // The outline is an intersection of half-planes. A point is inside when its projection on each
    // fixed side normal is within that side's reach.
    auto inside = [&](const InkOutline& o, QPointF p) {
        for (int k = 0; k < InkOutline::sides; ++k)
            if (normals[std::size_t(k)].x() * p.x() + normals[std::size_t(k)].y() * p.y() >
                o.reach[std::size_t(k)])
                return false;
        return true;
    };
    struct Case {
        const char* name;
        QPoint stray;    // or (-1, -1)
        double maxShare; // of the padded rectangle's area
    };
    const Case cases[] = {
        {"disc", {-1, -1}, 0.88},
        {"disc and a stray pixel", {2, 45}, 1.0},
        {"disc and a stray pixel at the edge", {47, 0}, 1.0},
    };
    for (const Case& c : cases) {
        QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
        img.fill(0);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                const double r = std::hypot(x + 0.5 - 22.6, y + 0.5 - 24.2);
                if (r < 14)
                    img.setPixel(x, y, qRgba(200, 150, 40, 255));
                else if (r < 17)
                    img.setPixel(x, y, qRgba(20, 15, 4, 30));
            }
        if (c.stray.x() >= 0)
            img.setPixel(c.stray, qRgba(0, 0, 0, 1));
        const auto outline = inkOutline(img);
        ASSERT_TRUE(outline) << c.name;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                // Skips fully clear pixels. Every other pixel's square, grown by one pixel each
                // way, has corners from (x - 1, y - 1) to (x + 2, y + 2), and all four must be
                // inside.
                if (img.pixel(x, y) == 0)
                    continue;
                for (QPointF corner : {QPointF(x - 1, y - 1), QPointF(x + 2, y - 1),
                                       QPointF(x - 1, y + 2), QPointF(x + 2, y + 2)})
                    ASSERT_TRUE(inside(*outline, corner))
                        << c.name << ": " << corner.x() << "," << corner.y();
            }
        // Counts the padded rectangle's pixel centres that fall inside the outline. On the plain
        // disc at most 88 % may, so corners are trimmed. A stray pixel may stretch the outline
        // across the whole rectangle.
        const QRect padded = paddedOpaqueRect(img);
        int held = 0;
        for (int y = padded.top(); y <= padded.bottom(); ++y)
            for (int x = padded.left(); x <= padded.right(); ++x)
                held += inside(*outline, QPointF(x + 0.5, y + 0.5));
        EXPECT_LE(held, c.maxShare * padded.width() * padded.height()) << c.name;
    }

    // Wholly clear: nothing lies within. Another format: none.
    QImage clear(16, 16, QImage::Format_ARGB32_Premultiplied);
    clear.fill(0);
    // A clear image still gives an outline, but one that contains no point.
    EXPECT_FALSE(inside(*inkOutline(clear), QPointF(8, 8)));
    // An image without alpha gives no outline at all.
    EXPECT_FALSE(inkOutline(clear.convertToFormat(QImage::Format_RGB32)));
}

// frost-cube is 4 columns of 64 pixels, 256 by 128. framePixels 0 decodes at full size, while 32
// and 16 scale the sheet so each cell has that many pixels (128 by 64, 64 by 32). 128 is larger
// than the cells, so the full size is kept rather than enlarged.
TEST_F(SheetsTest, ReadSheetDecodesScaledOrFull) {
    put(QStringLiteral("frost-cube"), codedSheet(4, 64));
    struct Case {
        int framePixels;
        QSize expected;
    };
    const Case cases[] = {{0, {256, 128}}, {32, {128, 64}}, {16, {64, 32}}, {128, {256, 128}}};
    for (const Case& c : cases) {
        const QImage sheet = readSheet(QStringLiteral("frost-cube"), 4, c.framePixels);
        ASSERT_FALSE(sheet.isNull()) << c.framePixels;
        EXPECT_EQ(sheet.size(), c.expected) << c.framePixels;
        EXPECT_EQ(sheet.format(), QImage::Format_ARGB32_Premultiplied);
    }
    // Full decode keeps colours exactly (lossless fixture, opaque).
    const QImage full = readSheet(QStringLiteral("frost-cube"), 4, 0);
    // Pixel (70, 70) lies in row 1, column 1 of four, which is cell 5, so its red is 5·7.
    EXPECT_EQ(full.pixel(70, 70), qRgba(5 * 7, 40, 200, 255));
    // A sheet never written reads as a null image, and so do bytes that only begin like a WebP
    // file.
    EXPECT_TRUE(readSheet(QStringLiteral("ivory-skull"), 4, 0).isNull());
    EXPECT_TRUE(decodeWebp(QByteArray("RIFF....WEBPnonsense")).isNull());
}

// Diameters up to 128 use 128-pixel frames, up to 256 use 256, and larger ones full size (0). The
// cache key joins the toy's raw name, the frame size and the countdown flag, so the three
// diameters give three keys.
TEST(TurntableKeys, DiameterSelectsResolutionClassAndKey) {
    struct Case {
        double diameter;
        int framePixels;
    };
    const Case cases[] = {{100, 128}, {128, 128}, {129, 256}, {200, 256}, {256, 256}, {300, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Turntable::framePixelsFor(c.diameter), c.framePixels) << c.diameter;
    EXPECT_EQ(Turntable::cacheKey(MaxxingToy::button, 128, false),
              QStringLiteral("like-button/128/false"));
    EXPECT_EQ(Turntable::cacheKey(MaxxingToy::gift, 0, true), QStringLiteral("ribbon-gift/0/true"));
    QStringList keys;
    for (double d : {100.0, 200.0, 300.0})
        keys << Turntable::cacheKey(MaxxingToy::button, Turntable::framePixelsFor(d), false);
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 3);
}

// Gifts load four colour variants, or one for the countdown; coins three, pills two, buttons one.
// Each frame is an 8 by 8 cell coloured to its edges, so its opaque rect is the whole cell.
TEST_F(SheetsTest, VariantsPerToy) {
    put(QStringLiteral("ribbon-gift"), codedSheet(8, 8));
    put(QStringLiteral("lincoln-penny"), codedSheet(4, 8));
    put(QStringLiteral("red-capsule"), codedSheet(4, 8));
    put(QStringLiteral("like-button"), codedSheet(8, 8));
    struct Case {
        MaxxingToy toy;
        bool countdown;
        std::size_t variants;
        std::size_t frames;
    };
    const Case cases[] = {{MaxxingToy::gift, false, 4, 32},
                          {MaxxingToy::gift, true, 1, 32},
                          {MaxxingToy::coin, false, 3, 8},
                          {MaxxingToy::pill, false, 2, 8},
                          {MaxxingToy::button, false, 1, 32}};
    for (const Case& c : cases) {
        const auto t = Turntable::load(c.toy, 100, c.countdown);
        ASSERT_TRUE(t) << rawValue(c.toy).toStdString();
        EXPECT_EQ(t->variants.size(), c.variants) << rawValue(c.toy).toStdString();
        ASSERT_EQ(t->opaque.size(), t->variants.size());
        for (std::size_t i = 0; i < t->variants.size(); ++i) {
            const auto& v = t->variants[i];
            ASSERT_EQ(v.size(), c.frames);
            ASSERT_EQ(t->opaque[i].size(), c.frames);
            EXPECT_EQ(v[0].bitmap().size(), QSize(8, 8));
            EXPECT_EQ(t->opaque[i].back(), QRect(0, 0, 8, 8)); // inked to the edges
            // Each frame tells the sampler where its ink lies.
            for (const Image& frame : v)
                EXPECT_NE(frame.inkOutline(), nullptr);
        }
    }
    // Served from the cache: the same object.
    EXPECT_EQ(Turntable::load(MaxxingToy::button, 90), Turntable::load(MaxxingToy::button, 100));
    // The cache is expected to hold no more than three entries after these loads.
    EXPECT_LE(Turntable::cachedCount(), 3);
}

// A toy built from several sheets loads only when all of them are there. A failed load caches
// nothing, so once the missing sheet is added the next load succeeds.
TEST_F(SheetsTest, MissingOrMalformedSheetsFailAndAreNotCached) {
    // Two of the three plush sheets: the toy fails.
    put(QStringLiteral("plush-rose-bunny"), codedSheet(4, 8));
    put(QStringLiteral("plush-lilac-bear"), codedSheet(4, 8));
    EXPECT_EQ(Turntable::load(MaxxingToy::plush, 100), nullptr);
    EXPECT_EQ(Turntable::cachedCount(), 0);
    put(QStringLiteral("plush-mint-dino"), codedSheet(4, 8));
    const auto plush = Turntable::load(MaxxingToy::plush, 100);
    ASSERT_TRUE(plush);
    EXPECT_EQ(plush->variants.size(), 3u);

    // A sheet whose width is not a whole number of cells.
    put(QStringLiteral("ivory-skull"), codedSheet(4, 8, 30, 16));
    EXPECT_EQ(Turntable::load(MaxxingToy::skull, 500), nullptr);
    // A square sheet for an 8-column toy has too many rows.
    put(QStringLiteral("jelly-heart"), codedSheet(8, 4, 32, 32));
    EXPECT_EQ(Turntable::load(MaxxingToy::heart, 500), nullptr);
    // Only the completed plush is cached, and the two malformed sheets add nothing.
    EXPECT_EQ(Turntable::cachedCount(), 1);
}

// The sheet is cut to half its bytes, so it fails to decode. Three loads in a row build it only
// once, as failedBuilds shows, so the failure is remembered. Once the full bytes are written back,
// the next load succeeds.
TEST_F(SheetsTest, ABrokenSheetIsReadOnceUntilItChanges) {
    const QString path = dir.path() + "/Turntables/ivory-skull.webp";
    put(QStringLiteral("ivory-skull"), codedSheet(4, 8));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray whole = f.readAll();
    ASSERT_TRUE(f.resize(whole.size() / 2));
    f.close();
    const int before = Turntable::failedBuilds();
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(Turntable::load(MaxxingToy::skull, 100), nullptr);
    EXPECT_EQ(Turntable::failedBuilds(), before + 1) << "read again on a later frame";
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(whole);
    f.close();
    EXPECT_TRUE(Turntable::load(MaxxingToy::skull, 100));
}

// Samples cell 5 of the countdown variant at (1, 1) in its box half and at (6, 1) in its ribbon
// half. Each half must take the countdown colour, not keep the sheet's own.
TEST_F(SheetsTest, GiftVariantsRecolourBoxAndRibbon) {
    // Left half of every cell in the box colour, right half in the ribbon colour.
    const QRgb box = qRgba(23, 61, 90, 255);      // red 0.09, green 0.24
    const QRgb ribbon = qRgba(219, 163, 20, 255); // red 0.86, green 0.64
    QImage sheet(64, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            sheet.setPixel(x, y, (x % 8) < 4 ? box : ribbon);
    put(QStringLiteral("ribbon-gift"), sheet);
    const auto countdown = Turntable::load(MaxxingToy::gift, 100, true);
    ASSERT_TRUE(countdown);
    const QImage cell = countdown->variants[0][5].bitmap();
    const QColor boxOut = QColor::fromRgba(cell.pixel(1, 1));
    const QColor ribbonOut = QColor::fromRgba(cell.pixel(6, 1));
    // Dark box (0.13, 0.14, 0.17), red ribbon (0.91, 0.09, 0.16); 8-bit input carries ~0.02 error.
    EXPECT_NEAR(boxOut.redF(), 0.13, 0.03);
    EXPECT_NEAR(boxOut.greenF(), 0.14, 0.03);
    EXPECT_NEAR(boxOut.blueF(), 0.17, 0.03);
    EXPECT_NEAR(ribbonOut.redF(), 0.91, 0.03);
    EXPECT_NEAR(ribbonOut.greenF(), 0.09, 0.03);
    EXPECT_NEAR(ribbonOut.blueF(), 0.16, 0.03);
}

// luminanceTint multiplies a pixel's luminance by the given colour and clamps at 1. Grey 128 gives
// the tint times 128/255, and half-transparent red, luminance about 0.3, gives 0.3 times the tint
// at alpha 0.5. redToBlue leaves grey alone and turns red into (0, 0.12, 1).
TEST(ColorMatrices, TintsSwapsAndRecolours) {
    QImage img(3, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(128, 128, 128, 255));
    img.setPixel(1, 0, qRgba(255, 0, 0, 128)); // half-transparent red
    img.setPixel(2, 0, qRgba(0, 0, 0, 0));
    struct Expect {
        int x;
        double r, g, b, a;
    };
    struct Case {
        const char* name;
        ColorMatrix matrix;
        std::vector<Expect> pixels;
    };
    const double grey = 128 / 255.0;
    const Case cases[] = {
        {"copper",
         ColorMatrix::luminanceTint(0.66, 0.39, 0.19),
         {{0, 0.66 * grey, 0.39 * grey, 0.19 * grey, 1},
          {1, 0.66 * 0.3, 0.39 * 0.3, 0.19 * 0.3, 0.5}}},
        {"gold",
         ColorMatrix::luminanceTint(1.35, 0.99, 0.37),
         {{0, std::min(1.0, 1.35 * grey), 0.99 * grey, 0.37 * grey, 1}}},
        {"pill", ColorMatrix::redToBlue(), {{0, grey, grey, grey, 1}, {1, 0, 0.12, 1, 0.5}}},
        {"transparent stays transparent", ColorMatrix::redToBlue(), {{2, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        const QImage out = c.matrix.apply(img);
        ASSERT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied) << c.name;
        for (const Expect& e : c.pixels) {
            // The output is premultiplied, so it is unpremultiplied before comparing. The
            // tolerances allow for 8-bit rounding, and a fully transparent pixel's colour is not
            // checked.
            const QColor p = QColor::fromRgba(qUnpremultiply(out.pixel(e.x, 0)));
            EXPECT_NEAR(p.alphaF(), e.a, 0.004) << c.name;
            if (e.a == 0)
                continue;
            EXPECT_NEAR(p.redF(), e.r, 0.012) << c.name << " x=" << e.x;
            EXPECT_NEAR(p.greenF(), e.g, 0.012) << c.name << " x=" << e.x;
            EXPECT_NEAR(p.blueF(), e.b, 0.012) << c.name << " x=" << e.x;
        }
    }
    // Applying a default matrix to a null image gives a null image.
    EXPECT_TRUE(ColorMatrix().apply(QImage()).isNull());
}

// Each toy's raw value maps back to the toy. A sheet name that is not itself a raw value, like a
// plush sheet's, maps to nothing.
TEST(MaxxingToys, RawValuesRoundTrip) {
    for (MaxxingToy toy : allMaxxingToys())
        EXPECT_EQ(maxxingToyFromRawValue(rawValue(toy)), toy);
    EXPECT_EQ(rawValue(MaxxingToy::button), QStringLiteral("like-button"));
    EXPECT_EQ(rawValue(MaxxingToy::tree), QStringLiteral("spruce-tree"));
    EXPECT_FALSE(maxxingToyFromRawValue(u"plush-rose-bunny"));
    EXPECT_EQ(sheetColumns(MaxxingToy::gift), 8);
    EXPECT_EQ(sheetColumns(MaxxingToy::plush), 4);
}

// A new generator's first three draws are these integers divided by 2^32, so each draw lies in [0,
// 1) and each new generator starts the same sequence.
TEST(ToyPiles, GeneratorFollowsTheSeededLcg) {
    PileRandom rnd;
    EXPECT_DOUBLE_EQ(rnd.next(), 3337767260.0 / 4294967296.0);
    EXPECT_DOUBLE_EQ(rnd.next(), 166941963.0 / 4294967296.0);
    EXPECT_DOUBLE_EQ(rnd.next(), 4290750190.0 / 4294967296.0);
}

// For 16:9, buttons get a 15 by 11 grid and a base size of 0.23. gridCount is 12 × 17 = 204, the
// grid pieces come first, and more than two loose pieces follow.
TEST(ToyPiles, ButtonPileForWideButtons) {
    const ToyPile pile = ToyPile::build(MaxxingToy::button, 16.0 / 9);
    EXPECT_DOUBLE_EQ(ToyPile::baseSize(16.0 / 9), 0.23);
    EXPECT_EQ(pile.gridColumns, 15);
    EXPECT_EQ(pile.gridRows, 11);
    EXPECT_EQ(pile.gridCount, 12 * 17);
    ASSERT_GT(pile.pieces.size(), std::size_t(pile.gridCount) + 2);
    // The first grid piece is row 0, column -1, drawn from the first eight draws.
    PileRandom rnd;
    double z[8];
    for (double& v : z)
        v = rnd.next();
    const PilePiece& first = pile.pieces[0];
    // Rebuilds the first grid piece from the draws, using four of the first eight. x is column -1
    // shifted by 0.2, plus up to ±0.11 of a cell, in cells of aspect/15. y is the floor at 1 with
    // up to ±0.12 of an 11th. size is 0.9 × 0.23 scaled by 0.97 to 1.13.
    EXPECT_DOUBLE_EQ(first.x, (0.2 - 1 + 0.22 * (z[0] - 0.5)) * (16.0 / 9) / 15);
    EXPECT_DOUBLE_EQ(first.y, 1 - 0.24 * (z[1] - 0.5) / 11);
    EXPECT_DOUBLE_EQ(first.size, 0.9 * 0.23 * (0.97 + 0.16 * z[2]));
    EXPECT_DOUBLE_EQ(first.release, 3.35 * 0.6 * z[3] / 12);

    // The loose pieces follow the grid. Their releases rise strictly from 0.3 to 3.85, and each
    // rests between one radius past the top and 0.82 of its vertical radius above the floor.
    const std::vector<PilePiece> loose(pile.pieces.begin() + pile.gridCount, pile.pieces.end());
    EXPECT_DOUBLE_EQ(loose.front().release, 0.3);
    EXPECT_NEAR(loose.back().release, 3.85, 1e-12);
    for (std::size_t i = 0; i < loose.size(); ++i) {
        const PilePiece& p = loose[i];
        EXPECT_GT(p.radiusX, 0);
        // Nothing rests below the floor or deeper than its ellipse allows.
        EXPECT_LE(p.y, 1 - 0.82 * p.radiusY + 1e-12);
        EXPECT_GE(p.y, -p.radiusY);
        if (i > 0) {
            EXPECT_GT(p.release, loose[i - 1].release);
        }
    }
}

// Every pill's tilt, either way, lies between 32 and 78 degrees, so none stands upright and none
// lies flat.
TEST(ToyPiles, PillsLieOnTheirSides) {
    const ToyPile pile = ToyPile::build(MaxxingToy::pill, 1.6);
    for (const PilePiece& p : pile.pieces) {
        const double degrees = std::abs(p.tilt) * 180 / std::numbers::pi;
        EXPECT_GE(degrees, 32 - 1e-9);
        EXPECT_LE(degrees, 78 + 1e-9);
    }
}

// Aspects are rounded to two decimals before caching. 1.777 and 1.7751 both become 1.78 and share
// one pile under the key like-button/178, while 1.7851 becomes 1.79. An aspect of 0.001 or 0 is
// taken as 1.
TEST(ToyPiles, CacheQuantisesTheAspect) {
    ToyPile::clearCache();
    const auto a = ToyPile::layout(MaxxingToy::button, 1.777);
    const auto b = ToyPile::layout(MaxxingToy::button, 1.7751);
    EXPECT_EQ(a, b);
    EXPECT_DOUBLE_EQ(a->aspect, 1.78);
    EXPECT_EQ(ToyPile::cacheKey(MaxxingToy::button, 1.777), QStringLiteral("like-button/178"));
    EXPECT_NE(ToyPile::layout(MaxxingToy::button, 1.7851), a);
    EXPECT_NE(ToyPile::layout(MaxxingToy::heart, 1.777), a);
    EXPECT_EQ(ToyPile::quantisedAspect(0.001), 1);
    EXPECT_EQ(ToyPile::quantisedAspect(0), 1);
    // A pile is always built, even for degenerate canvases, and is deterministic.
    const auto thin = ToyPile::layout(MaxxingToy::coin, 0);
    ASSERT_TRUE(thin);
    EXPECT_FALSE(thin->pieces.empty());
    const auto half = ToyPile::layout(MaxxingToy::coin, 0.5);
    // A pile built afresh must match the cached layout for the same aspect exactly, piece for
    // piece.
    const ToyPile again = ToyPile::build(MaxxingToy::coin, 0.5);
    ASSERT_EQ(again.pieces.size(), half->pieces.size());
    for (std::size_t i = 0; i < again.pieces.size(); ++i) {
        EXPECT_EQ(again.pieces[i].x, half->pieces[i].x);
        EXPECT_EQ(again.pieces[i].y, half->pieces[i].y);
    }
}

} // namespace
