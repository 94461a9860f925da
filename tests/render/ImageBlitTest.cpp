// Images drawn pixel for pixel (pictures, layers composited back) without QPainter, against what
// QPainter draws, on every instruction-set level; and the drawn tiles remembered for pictures.

#include "render/qpainter/ImageBlit.h"
#include "TestApp.h"
#include "render/FrameCanvas.h"
#include "render/qpainter/PainterSurface.h"
#include "render/qpainter/SpanBlend.h"
#include "support/DrawAtLevel.h"
#include "support/Pixels.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace jubrix;
using jubrix::testing::difference;
using raster::Level;

namespace {

using jubrix::testing::LevelGuard;

using jubrix::testing::fastLevels;

// Neither clear nor opaque, different at every pixel, so that blending shows.
QImage background(QSize size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(
                x, y,
                qPremultiply(qRgba((x * 5) % 256, (y * 11) % 256, 90, (x * 7 + y * 3) % 256)));
    return img;
}

// 37 wide, so every vector width leaves pixels over at the end of a row.
QImage source(const std::string& kind) {
    QImage img(37, 29, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb opaque = qRgba(7 * x, 8 * y, 250 - 6 * x, 255);
            QRgb p = 0;
            if (kind == "opaque")
                p = opaque;
            else if (kind == "mixed") // clear margins, an opaque block, translucent rows
                p = x < 5 || x > 30 ? 0u
                    : y % 3 == 0    ? qPremultiply(qRgba(7 * x, 8 * y, 90, 20 + 7 * x))
                                    : opaque;
            img.setPixel(x, y, p);
        }
    return img;
}

using jubrix::testing::drawAt;

// Every level against QPainter (the reference level), and the reference against the start to make
// sure the case draws something when it should.
void expectLikeQPainter(const QImage& start, const std::function<void(Surface&)>& draw,
                        const std::string& name, bool drawsSomething) {
    const QImage reference = drawAt(Level::reference, start, draw);
    EXPECT_EQ(difference(reference, start).most > 0, drawsSomething) << name;
    for (Level l : fastLevels())
        EXPECT_LE(difference(drawAt(l, start, draw), reference).most, 1)
            << name << " on " << raster::levelName(l);
}

TEST(ImageBlit, WholePixelDrawsMatchQPainter) {
    rendertest::ensureGuiApp();
    LevelGuard guard;
    const QImage start = background(QSize(80, 60));
    const struct {
        const char* name;
        QPoint at;
        bool onCanvas;
    } places[] = {
        {"inside", {9, 14}, true},
        {"over the top left corner", {-11, -6}, true},
        {"over the bottom right corner", {61, 45}, true},
        {"past the right edge", {80, 10}, false},
        {"wholly above", {10, -40}, false},
    };
    for (const char* kind : {"opaque", "clear", "mixed"})
        for (const auto& p : places)
            for (double opacity : {0.0, 0.003, 0.5, 1.0}) {
                const Image image(source(kind));
                auto draw = [&](Surface& s) {
                    s.setOpacity(opacity);
                    s.draw(image, QRectF(p.at, QSizeF(37, 29)));
                };
                // 0.003 is one step of QPainter's opacity, which rounds the source to nothing.
                const bool visible = p.onCanvas && opacity > 0.01 && std::string(kind) != "clear";
                expectLikeQPainter(
                    start, draw,
                    std::string(kind) + " " + p.name + " at " + std::to_string(opacity), visible);
            }
}

// A picture at a display scale (1 / 2 point per pixel) under a translation, a part of the image,
// and a clip that cuts the draw.
TEST(ImageBlit, ScaledPointsPartsAndClipsMatchQPainter) {
    rendertest::ensureGuiApp();
    LevelGuard guard;
    const QImage start = background(QSize(80, 60));
    const Image hiDpi(source("mixed"), 2);
    const Image plain(source("mixed"));
    expectLikeQPainter(
        start,
        [&](Surface& s) {
            s.translateBy(3, 4);
            s.scaleBy(2);
            s.draw(hiDpi, QRectF(1.5, 2, 18.5, 14.5));
        },
        "display scale 2", true);
    expectLikeQPainter(
        start, [&](Surface& s) { s.draw(plain, QRectF(4, 3, 8, 15), QRectF(20, 30, 8, 15)); },
        "part of the image", true);
    expectLikeQPainter(
        start,
        [&](Surface& s) {
            s.clipToRect(QRectF(15, 12, 20, 9));
            s.setOpacity(0.7);
            s.draw(plain, QRectF(10, 10, 37, 29));
        },
        "clipped", true);
}

TEST(ImageBlit, OnlyPixelForPixelDrawsAreTaken) {
    const struct {
        const char* name;
        QRectF source, rect;
        Affine m;
        bool taken;
    } cases[] = {
        {"identity", {0, 0, 10, 10}, {3, -4, 10, 10}, Affine(), true},
        {"translated by whole pixels",
         {2, 2, 5, 5},
         {0, 0, 5, 5},
         Affine::translation(7, -3),
         true},
        {"a hair off whole pixels", {0, 0, 10, 10}, {0.0004, 0, 10, 10}, Affine(), true},
        {"half a pixel off", {0, 0, 10, 10}, {0.5, 0, 10, 10}, Affine(), false},
        {"scaled", {0, 0, 10, 10}, {0, 0, 20, 20}, Affine(), false},
        {"scaled back to 1:1", {0, 0, 10, 10}, {0, 0, 5, 5}, Affine::scale(2, 2), true},
        {"mirrored", {0, 0, 10, 10}, {-10, 0, 10, 10}, Affine::scale(-1, 1), false},
        {"rotated a quarter", {0, 0, 10, 10}, {0, 0, 10, 10}, Affine{0, 1, -1, 0, 0, 0}, false},
        {"fractional source", {0.5, 0, 10, 10}, {0, 0, 10, 10}, Affine(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageBlit::wholePixelShift(c.source, c.rect, c.m).has_value(), c.taken) << c.name;
    EXPECT_EQ(ImageBlit::wholePixelShift({2, 2, 5, 5}, {0, 0, 5, 5}, Affine::translation(7, -3)),
              QPoint(5, -5));
}

// Layers composited back (a group at an opacity, under a rectangular clip) blend only their drawn
// tiles.
TEST(ImageBlit, LayerCompositesMatchQPainter) {
    rendertest::ensureGuiApp();
    LevelGuard guard;
    const QImage start = background(QSize(100, 70));
    const Image plain(source("mixed"));
    for (double opacity : {1.0, 0.45}) {
        auto draw = [&](Surface& s) {
            s.clipToRect(QRectF(5, 3, 90, 60));
            s.setOpacity(opacity);
            s.drawLayer([&](Surface& layer) {
                // Overlapping, so that the group differs from the pieces drawn one by one; images
                // only, as fills have fast paths of their own that QPainter does not match
                // exactly.
                layer.draw(plain, QRectF(2, 2, 37, 29));
                layer.draw(plain, QRectF(20, 15, 37, 29));
                layer.draw(plain, QRectF(70, 40, 37, 29));
            });
        };
        expectLikeQPainter(start, draw, "group at " + std::to_string(opacity), true);
    }
}

// A picture drawn from clear, then drawn on again over what it holds: compositing it skips the
// tiles nothing was drawn on, and must still show everything, including pixels set behind the
// surface's back afterwards.
TEST(ImageBlit, PicturesShowEverythingDrawnOnThem) {
    rendertest::ensureGuiApp();
    LevelGuard guard;
    QImage picture(200, 120, QImage::Format_ARGB32_Premultiplied);
    picture.fill(qRgba(255, 0, 0, 255)); // stale pixels the clear start must remove
    SurfaceEnvironment env;
    FrameCanvas canvas;
    Surface first = canvas.begin(picture, &env, true);
    first.fill(Path::rect(QRectF(5, 5, 10, 10)), Color::rgb255(0, 0, 255));
    canvas.end();
    Surface more = canvas.begin(picture, &env, false);
    more.fill(Path::ellipse(QRectF(150, 80, 30, 30)), Color{0.1, 0.8, 0.3, 0.7});
    canvas.end();

    auto expectComposited = [&](const char* name) {
        for (Level l : fastLevels()) {
            raster::forceLevel(l);
            QImage target = background(picture.size());
            QImage expected = target.copy();
            {
                QPainter p(&expected);
                p.drawImage(0, 0, picture);
            }
            PainterSurface backend;
            Surface s = backend.begin(target, &env);
            s.draw(Image(picture), QRectF(0, 0, 200, 120));
            backend.end();
            EXPECT_LE(difference(target, expected).most, 1)
                << name << " on " << raster::levelName(l);
        }
    };
    expectComposited("drawn twice");
    picture.setPixel(100, 60, qRgba(255, 255, 255, 255));
    expectComposited("a pixel set afterwards");

    DirtyTiles remembered;
    ASSERT_FALSE(ImageBlit::recallDrawn(picture.cacheKey(), remembered)); // changed since drawn
}

} // namespace
