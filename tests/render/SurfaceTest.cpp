#include "TestApp.h"
#include "render/RecordingSurface.h"
#include "render/qpainter/PainterSurface.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace jubrix;

namespace {

class PixelTest : public ::testing::Test {
protected:
    void SetUp() override { rendertest::ensureGuiApp(); }

    // Runs `draw` on a fresh transparent 100 × 100 canvas and returns the pixels.
    template <class F> QImage paint(F&& draw, QSize size = QSize(100, 100)) {
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        Surface s = backend.begin(img, &env);
        draw(s);
        backend.end();
        return img;
    }
    PainterSurface backend;
    SurfaceEnvironment env;
};

const Color red{1, 0, 0, 1};
const Color blue{0, 0, 1, 1};

TEST(SurfaceValue, CopiesCarryTheirOwnState) {
    RecordingSurface rec;
    Surface a = rec.surface();
    a.translateBy(10, 20);
    Surface b = a;
    b.rotate(1.0);
    b.scaleBy(3, 3);
    b.setOpacity(0.25);
    b.addFilter(Filter::blur(2));
    b.clipToRect(QRectF(0, 0, 5, 5));
    a.fill(Path::rect(QRectF(0, 0, 1, 1)), red);
    ASSERT_EQ(rec.ops.size(), 1u);
    EXPECT_EQ(rec.ops[0].ctm, Affine::translation(10, 20));
    EXPECT_EQ(rec.ops[0].opacity, 1);
    EXPECT_EQ(rec.ops[0].filterCount, 0);
    EXPECT_FALSE(rec.ops[0].clipped);
    // Transforms compose in drawing order: translate, then scale.
    Surface c = rec.surface();
    c.translateBy(10, 0);
    c.scaleBy(2, 2);
    c.fill(Path::rect(QRectF(1, 1, 1, 1)), red);
    EXPECT_EQ(rec.ops.back().deviceBounds, QRectF(12, 2, 2, 2));
}

TEST(SurfaceValue, NullSurfaceAndInvisibleDrawingDoNothing) {
    Surface none;
    none.fill(Path::rect(QRectF(0, 0, 10, 10)), red); // must not crash
    EXPECT_TRUE(none.isNull());
    RecordingSurface rec;
    Surface s = rec.surface();
    s.setOpacity(0);
    s.fill(Path::rect(QRectF(0, 0, 10, 10)), red);
    s.setOpacity(std::nan(""));
    s.fill(Path::rect(QRectF(0, 0, 10, 10)), red);
    s.setOpacity(1);
    s.fill(Path(), red);
    s.stroke(Path::rect(QRectF(0, 0, 10, 10)), red, 0);
    EXPECT_TRUE(rec.ops.empty());
}

TEST_F(PixelTest, OpacityAndClip) {
    const QImage img = paint([](Surface& s) {
        Surface half = s;
        half.setOpacity(0.5);
        half.clipToRect(QRectF(0, 0, 50, 100));
        half.fill(Path::rect(QRectF(0, 0, 100, 100)), red);
    });
    EXPECT_NEAR(qAlpha(img.pixel(25, 50)), 128, 1);
    EXPECT_EQ(img.pixelColor(25, 50).red(), 255);
    EXPECT_EQ(qAlpha(img.pixel(75, 50)), 0);
}

TEST_F(PixelTest, HaloFadesFromItsColourToClear) {
    const QImage img = paint([](Surface& s) { s.halo(50, 50, 40, Color(1, 1, 0, 1)); });
    EXPECT_GT(qAlpha(img.pixel(50, 50)), 245);
    EXPECT_NEAR(qAlpha(img.pixel(70, 50)), 255 * 0.36, 8); // half way: the 0.36 stop
    EXPECT_LT(qAlpha(img.pixel(89, 50)), 12);
    EXPECT_EQ(qAlpha(img.pixel(95, 50)), 0);
}

TEST_F(PixelTest, GradientsFollowTheTransform) {
    const QImage img = paint([](Surface& s) {
        s.scaleBy(10, 10);
        s.fill(Path::rect(QRectF(0, 0, 10, 10)),
               Shading::linearGradient({red, blue}, QPointF(0, 0), QPointF(10, 0)));
    });
    EXPECT_GT(qRed(img.pixel(2, 50)), 230);
    EXPECT_GT(qBlue(img.pixel(97, 50)), 230);
}

TEST_F(PixelTest, LayerFadesAsOnePicture) {
    const QImage img = paint([](Surface& s) {
        Surface faded = s;
        faded.setOpacity(0.5);
        faded.drawLayer([](Surface& layer) {
            layer.fill(Path::rect(QRectF(0, 0, 60, 60)), red);
            layer.fill(Path::rect(QRectF(40, 40, 60, 60)), red);
        });
    });
    // Where the two squares overlap the group is still half transparent, not 75 % opaque.
    EXPECT_NEAR(qAlpha(img.pixel(50, 50)), 128, 2);
    EXPECT_NEAR(qAlpha(img.pixel(10, 10)), 128, 2);
    EXPECT_EQ(qAlpha(img.pixel(90, 10)), 0);
}

TEST_F(PixelTest, ClipToLayerMasksLaterDrawing) {
    const QImage img = paint([](Surface& s) {
        Surface masked = s;
        masked.clipToLayer(1, [](Surface& mask) {
            mask.fill(Path::ellipse(QRectF(30, 30, 40, 40)), Color::white());
        });
        masked.fill(Path::rect(QRectF(0, 0, 100, 100)), red);
        s.fill(Path::rect(QRectF(0, 90, 10, 10)), blue); // the original is not masked
    });
    EXPECT_EQ(qAlpha(img.pixel(50, 50)), 255);
    EXPECT_EQ(qAlpha(img.pixel(10, 10)), 0);
    EXPECT_EQ(qAlpha(img.pixel(90, 90)), 0);
    EXPECT_EQ(qBlue(img.pixel(5, 95)), 255);
}

TEST_F(PixelTest, FiltersApplyToLaterDrawingOnThatValueOnly) {
    const QImage img = paint([](Surface& s) {
        Surface grey = s;
        grey.addFilter(Filter::saturation(0));
        grey.fill(Path::rect(QRectF(0, 0, 40, 40)), red);
        s.fill(Path::rect(QRectF(60, 0, 40, 40)), red);

        Surface shadowed = s;
        shadowed.addFilter(Filter::shadow(Color::black(), 0, 10, 10));
        shadowed.fill(Path::rect(QRectF(0, 50, 20, 20)), blue);

        Surface blurred = s;
        blurred.addFilter(Filter::blur(3));
        blurred.fill(Path::rect(QRectF(60, 60, 20, 20)), blue);
    });
    const QRgb g = img.pixel(20, 20);
    EXPECT_EQ(qRed(g), qGreen(g));
    EXPECT_EQ(qGreen(g), qBlue(g));
    EXPECT_EQ(img.pixel(80, 20), qRgba(255, 0, 0, 255));
    // The shadow sits 10 points down and right, under the content.
    EXPECT_EQ(img.pixel(25, 75), qRgba(0, 0, 0, 255));
    EXPECT_EQ(img.pixel(5, 55), qRgba(0, 0, 255, 255));
    // Blur spreads past the square's edge and softens it.
    EXPECT_GT(qAlpha(img.pixel(58, 70)), 10);
    EXPECT_LT(qAlpha(img.pixel(60, 70)), 250);
}

TEST_F(PixelTest, TemplateAndTintedImages) {
    QImage sprite(10, 10, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x)
            sprite.setPixel(x, y, qRgba(200, 200, 200, 255));
    const QImage img = paint([&](Surface& s) {
        s.draw(Image(sprite).asTemplate().tinted(Color(0, 1, 0, 1)), QRectF(0, 0, 40, 40));
        s.draw(Image(sprite).tinted(Color(1, 0.5, 0, 1)), QRectF(50, 0, 40, 40));
        s.draw(Image(sprite), QRectF(0, 50, 40, 40));
    });
    EXPECT_EQ(img.pixel(5, 20), qRgba(0, 255, 0, 255));
    EXPECT_EQ(qAlpha(img.pixel(35, 20)), 0);
    const QRgb tinted = img.pixel(55, 20);
    EXPECT_NEAR(qRed(tinted), 200, 2);
    EXPECT_NEAR(qGreen(tinted), 100, 2);
    EXPECT_EQ(qBlue(tinted), 0);
    EXPECT_EQ(img.pixel(5, 70), qRgba(200, 200, 200, 255));
}

TEST_F(PixelTest, DashedStrokesLeaveGaps) {
    const QImage img = paint([](Surface& s) {
        Path line;
        line.moveTo(0, 50);
        line.addLine(100, 50);
        StrokeStyle style(4);
        style.dashes({10, 10});
        s.stroke(line, red, style);
    });
    EXPECT_EQ(qAlpha(img.pixel(5, 50)), 255);
    EXPECT_EQ(qAlpha(img.pixel(15, 50)), 0);
    EXPECT_EQ(qAlpha(img.pixel(25, 50)), 255);
}

TEST(PathTest, TrimmedKeepsTheRequestedShareOfTheLength) {
    Path line;
    line.moveTo(0, 0);
    line.addLine(100, 0);
    line.addLine(100, 100);
    const Path part = line.trimmed(0.25, 0.75);
    EXPECT_NEAR(part.boundingRect().left(), 50, 1e-6);
    EXPECT_NEAR(part.boundingRect().bottom(), 50, 1e-6);
    EXPECT_TRUE(line.trimmed(0.6, 0.4).isEmpty());
}

} // namespace
