/*
 * Exercises the Surface value and its PainterSurface backend. The RecordingSurface tests check
 * which state a copied Surface carries by reading the ops it records. PixelTest renders into
 * images through begin and end on one backend and reads pixels back. Several tests compare the
 * backend's fast paths for small fills and small transformed images against QPainter drawing the
 * same thing. A last test checks Path trimming.
 */
#include "TestApp.h"
#include "render/RecordingSurface.h"
#include "render/qpainter/PainterSurface.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>
#include <gtest/gtest.h>

using namespace jubrix;

namespace {

// Each test gets one backend and one environment; paint and the direct begin/end loops below reuse
// them for every canvas the test draws.
class PixelTest : public ::testing::Test {
protected:
    void SetUp() override { rendertest::ensureGuiApp(); }

    // Runs `draw` on a fresh transparent 100 × 100 canvas and returns the pixels.
    template <class F> QImage paint(F&& draw, QSize size = QSize(100, 100)) {
        // Premultiplied ARGB keeps the qRed/qAlpha reads below in the same form that the fast-path
        // comparisons use.
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        // Cleared to transparent so that any nonzero alpha read later can only come from `draw`.
        img.fill(Qt::transparent);
        // The Surface draws into `img`; the pixels are read back only after `end` returns.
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

// `b` starts as a copy of `a` after its translation, then changes transform, opacity, filters and
// clip. Only `a` fills, so the single recorded op must show `a`'s state alone.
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

// A default-constructed Surface is null and takes draws without recording anything. Zero opacity,
// NaN opacity, an empty path and a zero-width stroke each record nothing either.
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
        // The opacity and clip go on a copy, so `s` itself stays unclipped and opaque.
        Surface half = s;
        half.setOpacity(0.5);
        half.clipToRect(QRectF(0, 0, 50, 100));
        half.fill(Path::rect(QRectF(0, 0, 100, 100)), red);
    });
    // Half opacity gives 255 × 0.5 = 127.5 alpha. pixelColor unpremultiplies, so red still reads
    // 255. The right half lies outside the clip and stays clear.
    EXPECT_NEAR(qAlpha(img.pixel(25, 50)), 128, 1);
    EXPECT_EQ(img.pixelColor(25, 50).red(), 255);
    EXPECT_EQ(qAlpha(img.pixel(75, 50)), 0);
}

TEST_F(PixelTest, HaloFadesFromItsColourToClear) {
    // Radius 40 about (50,50): x = 70 is 20 out, halfway to the edge. x = 89 is just inside the
    // radius and x = 95 is past it.
    const QImage img = paint([](Surface& s) { s.halo(50, 50, 40, Color(1, 1, 0, 1)); });
    EXPECT_GT(qAlpha(img.pixel(50, 50)), 245);
    EXPECT_NEAR(qAlpha(img.pixel(70, 50)), 255 * 0.36, 8); // half way: the 0.36 stop
    EXPECT_LT(qAlpha(img.pixel(89, 50)), 12);
    EXPECT_EQ(qAlpha(img.pixel(95, 50)), 0);
}

TEST_F(PixelTest, GradientsFollowTheTransform) {
    const QImage img = paint([](Surface& s) {
        // The gradient runs 0 to 10 in user space. Scaled by 10, it spans the whole 100-pixel
        // width, red at the left and blue at the right.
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
        // The layer's two fills are composited together at the copy's 0.5 opacity. Fading each
        // fill on its own would give 1 − 0.5 × 0.5 = 0.75 alpha where they overlap.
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

// A faded layer is composited only where it was drawn on; scattered pieces, one straddling tile
// corners, must come out as compositing the whole layer would make them.
TEST_F(PixelTest, ScatteredLayerCompositesLikeTheWholeLayer) {
    const QRectF pieces[] = {
        {3, 4, 10, 6}, {150, 20, 12, 30}, {60, 58, 12, 12}, {180, 170, 15, 25}};
    const QImage img = paint(
        [&](Surface& s) {
            s.fill(Path::rect(QRectF(0, 0, 200, 100)), blue); // something underneath
            Surface faded = s;
            faded.setOpacity(0.4);
            faded.drawLayer([&](Surface& layer) {
                for (const QRectF& r : pieces)
                    layer.fill(Path::ellipse(r), red);
            });
        },
        QSize(200, 200));
    // The reference draws the same pieces antialiased into a layer of its own with QPainter. It
    // then composites that layer once at 0.4 over the same blue band.
    QImage layer(200, 200, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        for (const QRectF& r : pieces) {
            QPainterPath e;
            e.addEllipse(r);
            p.fillPath(e, Qt::red);
        }
    }
    QImage expected(200, 200, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter p(&expected);
        p.fillRect(QRect(0, 0, 200, 100), Qt::blue);
        p.setOpacity(0.4);
        p.drawImage(0, 0, layer);
    }
    // Green is left out because neither red nor blue has any.
    int worst = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const QRgb a = img.pixel(x, y), b = expected.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qBlue(a) - qBlue(b)),
                              std::abs(qAlpha(a) - qAlpha(b))});
        }
    // Antialiased edges of the fast fill may differ by a few levels; a missing piece would not.
    EXPECT_LE(worst, 12);
    // (186,182) lies inside the last ellipse, which is centred at (187.5,182.5), below the blue
    // band where nothing is underneath.
    EXPECT_NEAR(qRed(img.pixel(186, 182)), qRed(expected.pixel(186, 182)), 2);
}

TEST_F(PixelTest, ClipToLayerMasksLaterDrawing) {
    const QImage img = paint([](Surface& s) {
        Surface masked = s;
        // What is filled in the callback becomes the mask. Later fills on `masked` show only
        // inside the ellipse spanning 30 to 70.
        masked.clipToLayer(1, [](Surface& mask) {
            mask.fill(Path::ellipse(QRectF(30, 30, 40, 40)), Color::white());
        });
        masked.fill(Path::rect(QRectF(0, 0, 100, 100)), red);
        // The fill on `s` after masking shows the mask stayed on the copy.
        s.fill(Path::rect(QRectF(0, 90, 10, 10)), blue); // the original is not masked
    });
    EXPECT_EQ(qAlpha(img.pixel(50, 50)), 255);
    EXPECT_EQ(qAlpha(img.pixel(10, 10)), 0);
    EXPECT_EQ(qAlpha(img.pixel(90, 90)), 0);
    EXPECT_EQ(qBlue(img.pixel(5, 95)), 255);
}

TEST_F(PixelTest, MasksTakenOneAfterAnotherKeepTheirOwnShapes) {
    // Masks reuse their buffers once released: a held mask must stay whole while another is
    // taken, and a reused one must keep nothing of its earlier shape.
    const QImage img = paint([](Surface& s) {
        // `left` takes its mask first and uses it only at the end, after the two masks below.
        Surface left = s;
        left.clipToLayer(1, [](Surface& m) { m.fill(Path::rect(QRectF(0, 0, 50, 50)), red); });
        {
            // `right` lives only inside this block, so its mask is released before `small` takes
            // one.
            Surface right = s;
            right.clipToLayer(1,
                              [](Surface& m) { m.fill(Path::rect(QRectF(50, 50, 50, 50)), red); });
            right.fill(Path::rect(QRectF(0, 0, 100, 100)), blue);
        }
        Surface small = s;
        small.clipToLayer(1, [](Surface& m) { m.fill(Path::rect(QRectF(0, 50, 10, 10)), red); });
        // If `small`'s mask kept `right`'s square, this red fill would also cover (75,75) and
        // replace the blue checked below.
        small.fill(Path::rect(QRectF(0, 0, 100, 100)), red);
        // Green must land only on `left`'s top-left square, after two other masks have come and
        // gone.
        left.fill(Path::rect(QRectF(0, 0, 100, 100)), Color{0, 1, 0, 1});
    });
    EXPECT_EQ(qGreen(img.pixel(25, 25)), 255); // the held mask, after two more were taken
    EXPECT_EQ(qBlue(img.pixel(75, 75)), 255);  // the second mask's square
    EXPECT_EQ(qRed(img.pixel(5, 55)), 255);    // the third one
    EXPECT_EQ(qAlpha(img.pixel(75, 25)), 0);   // covered by none of them
    EXPECT_EQ(qAlpha(img.pixel(25, 75)), 0);
}

TEST_F(PixelTest, FiltersApplyToLaterDrawingOnThatValueOnly) {
    const QImage img = paint([](Surface& s) {
        Surface grey = s;
        // The filter goes on the copy; the red square on `s` at x = 60 must come out unchanged.
        grey.addFilter(Filter::saturation(0));
        grey.fill(Path::rect(QRectF(0, 0, 40, 40)), red);
        s.fill(Path::rect(QRectF(60, 0, 40, 40)), red);

        Surface shadowed = s;
        // A shadow with no blur, offset 10 down and right: the square at (0,50)–(20,70) casts onto
        // (10,60)–(30,80). So (25,75) is shadow only, and (5,55) is the square drawn over it.
        shadowed.addFilter(Filter::shadow(Color::black(), 0, 10, 10));
        shadowed.fill(Path::rect(QRectF(0, 50, 20, 20)), blue);

        Surface blurred = s;
        // A blur of 3 reaches x = 58, two pixels outside the square's edge at 60.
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
    // Only the left half of the sprite is opaque grey. Drawn 40 wide, it covers x 0 to 20 of each
    // target rect.
    QImage sprite(10, 10, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x)
            sprite.setPixel(x, y, qRgba(200, 200, 200, 255));
    const QImage img = paint([&](Surface& s) {
        // As a template only the sprite's alpha counts and the tint gives the colour, so the
        // opaque half reads pure green and the clear half stays clear.
        s.draw(Image(sprite).asTemplate().tinted(Color(0, 1, 0, 1)), QRectF(0, 0, 40, 40));
        // Without a template the tint multiplies: 200 × (1, 0.5, 0) gives (200, 100, 0).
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
        // Ten on, ten off from x = 0: x = 5 and 25 fall in dashes, and x = 15 in a gap.
        style.dashes({10, 10});
        s.stroke(line, red, style);
    });
    EXPECT_EQ(qAlpha(img.pixel(5, 50)), 255);
    EXPECT_EQ(qAlpha(img.pixel(15, 50)), 0);
    EXPECT_EQ(qAlpha(img.pixel(25, 50)), 255);
}

// Small solid fills take a fast path of their own; they must match what QPainter draws.
TEST_F(PixelTest, SmallSolidFillsMatchQPainter) {
    auto star = [] {
        QPainterPath p; // a pentagram: its centre is wound twice
        for (int i = 0; i < 5; ++i) {
            // Each step turns 4π/5, skipping a vertex, so five lines make a star whose centre is
            // wound twice.
            const double a = -M_PI / 2 + i * 4 * M_PI / 5;
            const QPointF v(50 + 20 * std::cos(a), 50 + 20 * std::sin(a));
            i == 0 ? p.moveTo(v) : p.lineTo(v);
        }
        p.closeSubpath();
        return p;
    };
    auto holed = [] {
        // Under the nonzero rule the opposite windings sum to zero inside the inner square,
        // leaving a hole.
        QPainterPath p; // outer square clockwise, inner one counter-clockwise: a hole
        p.addRect(QRectF(20.5, 20.5, 40, 40));
        p.moveTo(30.2, 30.2);
        p.lineTo(30.2, 50.7);
        p.lineTo(50.7, 50.7);
        p.lineTo(50.7, 30.2);
        p.closeSubpath();
        return p;
    };
    auto rect = [](double x, double y, double w, double h) {
        QPainterPath p;
        p.addRect(x, y, w, h);
        return p;
    };
    auto ellipse = [](double x, double y, double w, double h) {
        QPainterPath p;
        p.addEllipse(QRectF(x, y, w, h));
        return p;
    };
    struct Case {
        const char* name;
        QPainterPath path;
        double rotation; // radians about the canvas centre
        double opacity;
    } cases[] = {
        {"fractional rect", rect(10.3, 20.6, 7.5, 3.2), 0, 1},
        {"ellipse", ellipse(40.25, 40.75, 12, 9), 0, 1},
        {"rotated ellipse", ellipse(30, 45, 30, 8), 0.7, 0.6},
        {"pentagram", star(), 0, 1},
        {"hole", holed(), 0.3, 1},
        {"past the top left", ellipse(-5.5, -4.2, 14, 12), 0, 1},
        {"past the bottom right", ellipse(93.6, 95.1, 12, 10), 0, 0.5},
        {"sliver", rect(12.1, 5, 0.3, 60), 0, 1},
    };
    // A translucent background also tests blending onto a destination that is not opaque.
    const QColor background(0, 0, 200, 128);
    const Color orange{1, 0.55, 0.1, 0.9};
    for (const Case& c : cases) {
        QImage fast(100, 100, QImage::Format_ARGB32_Premultiplied);
        fast.fill(background);
        {
            Surface s = backend.begin(fast, &env);
            // Translating to the centre, rotating and translating back turns the shape about
            // (50,50). The reference does the same in degrees.
            s.translateBy(50, 50);
            s.rotate(c.rotation);
            s.translateBy(-50, -50);
            s.setOpacity(c.opacity);
            s.fill(Path(c.path), orange);
            backend.end();
        }
        QImage reference(100, 100, QImage::Format_ARGB32_Premultiplied);
        reference.fill(background);
        {
            QPainter p(&reference);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(50, 50);
            p.rotate(qRadiansToDegrees(c.rotation));
            p.translate(-50, -50);
            p.setOpacity(c.opacity);
            QPainterPath winding = c.path;
            // The reference fills with the nonzero rule, so the pentagram's centre is filled and
            // the hole stays open on both sides.
            winding.setFillRule(Qt::WindingFill);
            p.fillPath(winding, QColor::fromRgbF(1, 0.55f, 0.1f, 0.9f));
        }
        int worst = 0;
        qint64 redFast = 0, redReference = 0, changed = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const QRgb a = fast.pixel(x, y), b = reference.pixel(x, y);
                worst =
                    std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                redFast += qRed(a);
                redReference += qRed(b);
                // Counting the pixels the reference changed keeps a case that draws nothing from
                // passing trivially.
                changed += b != background.rgba() ? 1 : 0;
            }
        EXPECT_GT(changed, 0) << c.name;
        // Edge coverage may round differently by a few levels (QPainter's own coverage of a
        // sub-pixel sliver is a few percent high); the amount of paint must agree.
        EXPECT_LE(worst, 24) << c.name;
        // The total red must agree within 5 %, plus 64 levels of slack for tiny shapes.
        EXPECT_NEAR(double(redFast), double(redReference), 0.05 * double(redReference) + 64)
            << c.name;
    }
}

// Small images under a transform take a fast path of their own; they must match QPainter's
// smooth transformed drawing. (QPainter rounds a pure translation to whole pixels while the fast
// path keeps the fraction, so the unscaled case sits on whole pixels.)
TEST_F(PixelTest, SmallTransformedImagesMatchQPainter) {
    QImage art(24, 16, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) // a gradient with a see-through band and a hole
            art.setPixel(x, y, qPremultiply(qRgba(10 * x, 15 * y, 200 - 8 * x, y == 7 ? 90 : 255)));
    art.setPixel(5, 5, 0);
    struct Case {
        const char* name;
        QTransform transform;
        QRectF rect;
        double opacity;
    } cases[] = {
        {"unscaled", QTransform::fromTranslate(10, 21), {0, 0, 24, 16}, 1},
        {"enlarged", QTransform::fromTranslate(30, 30), {-10, -5, 55, 37}, 1},
        {"rotated and shrunk", QTransform().translate(50, 50).rotate(30), {-8, -5, 17, 11}, 0.6},
        {"squashed",
         QTransform().translate(70, 40).rotate(-110).scale(0.3, 1),
         {-12, -8, 24, 16},
         1},
        {"past the edge", QTransform().translate(95, 96).rotate(15), {-12, -8, 24, 16}, 1},
    };
    for (const Case& c : cases) {
        const QTransform& q = c.transform;
        const QImage fast = paint([&](Surface& s) {
            // Affine takes the matrix in QTransform's order: m11, m12, m21, m22, dx, dy.
            s.concatenate(Affine{q.m11(), q.m12(), q.m21(), q.m22(), q.dx(), q.dy()});
            s.setOpacity(c.opacity);
            s.draw(Image(art), c.rect);
        });
        QImage reference(100, 100, QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::transparent);
        {
            QPainter p(&reference);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setTransform(q);
            p.setOpacity(c.opacity);
            p.drawImage(c.rect, art);
        }
        int differing = 0, drawn = 0;
        qint64 alphaFast = 0, alphaReference = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const QRgb a = fast.pixel(x, y), b = reference.pixel(x, y);
                const int d =
                    std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                // Pixels more than 8 levels apart in any channel count as differing.
                differing += d > 8 ? 1 : 0;
                drawn += qAlpha(b) > 0 ? 1 : 0;
                alphaFast += qAlpha(a);
                alphaReference += qAlpha(b);
            }
        ASSERT_GT(drawn, 20) << c.name;
        // Only the outline may differ (QPainter cuts it hard, the fast path filters it).
        EXPECT_LT(differing, drawn / 4 + 8) << c.name;
        // The total alpha must agree within 2 %, so coverage matches even where the outlines
        // differ.
        EXPECT_NEAR(double(alphaFast), double(alphaReference), 0.02 * double(alphaReference))
            << c.name;
    }
}

TEST(PathTest, TrimmedKeepsTheRequestedShareOfTheLength) {
    // The path runs 100 across and then 100 down, 200 long. The share from 0.25 to 0.75 runs from
    // length 50 to 150, that is from (50,0) to (100,50).
    Path line;
    line.moveTo(0, 0);
    line.addLine(100, 0);
    line.addLine(100, 100);
    const Path part = line.trimmed(0.25, 0.75);
    EXPECT_NEAR(part.boundingRect().left(), 50, 1e-6);
    EXPECT_NEAR(part.boundingRect().bottom(), 50, 1e-6);
    // A start past the end gives an empty path.
    EXPECT_TRUE(line.trimmed(0.6, 0.4).isEmpty());
}

} // namespace
