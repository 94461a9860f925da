/*
 * Tests the foil lettering module. layout builds a cached outline of a text in one of three
 * styles, with an extrusion depth. texture rasterises a layout at a pixel em, and the fitting
 * functions and plan size and place lines for a reveal. draw issues the image operations for them.
 * Each test first ensures a GUI application and clears the caches, so the pointer and bit-identity
 * checks see only entries the test itself created. The detail helpers are checked on small
 * hand-made masks with traced values, and draw is checked through a recording surface that keeps
 * each image operation's bounds, opacity and template flag.
 */
#include "render/FoilLettering.h"
#include "GuiApp.h"
#include "render/RecordingSurface.h"
#include "render/Surface.h"

#include <gtest/gtest.h>

#include <QFontDatabase>

#include <cmath>

using namespace jubrix;
using namespace jubrix::FoilLettering;

namespace {

// clearCaches runs before every test, so a layout or texture cached by an earlier test cannot
// satisfy a cache check here.
class FoilLetteringTest : public ::testing::Test {
protected:
    void SetUp() override {
        jubrix::testing::ensureGuiApp();
        clearCaches();
    }
};

const Style allStyles[] = {Style::rounded, Style::impact, Style::anniversary};

TEST_F(FoilLetteringTest, EmptyOrBlankTextHasNoLayout) {
    for (Style style : allStyles) {
        // Both a null string and a string of only spaces must give no layout and zero fitted size.
        for (const QString& text : {QString(), QStringLiteral("   ")}) {
            EXPECT_EQ(layout(text, style), nullptr) << keyName(style).toStdString();
            EXPECT_EQ(fittedHeight(text, 80, 500, style), 0.0);
            EXPECT_EQ(fittedSize(text, 80, 500, style), QSizeF(0, 0));
        }
    }
}

TEST_F(FoilLetteringTest, LayoutsAreKeyedByStyleAndCarryTheirDepth) {
    // The same text in two styles must give two layouts, keyed "style|text".
    const auto impact = layout(QStringLiteral("2027"), Style::impact);
    const auto rounded = layout(QStringLiteral("2027"), Style::rounded);
    ASSERT_TRUE(impact && rounded);
    EXPECT_NE(impact, rounded);
    EXPECT_EQ(impact->key, QStringLiteral("impact|2027"));
    EXPECT_EQ(rounded->key, QStringLiteral("rounded|2027"));
    EXPECT_EQ(impact->depth, 10);
    EXPECT_EQ(rounded->depth, 5);
    // The same request is served from the cache.
    EXPECT_EQ(layout(QStringLiteral("2027"), Style::impact), impact);
    for (const auto& l : {impact, rounded}) {
        // Size is the ceiled bounds plus depth plus 6. For example, an impact glyph box 200.3 wide
        // gives 201 + 10 + 6 = 217.
        EXPECT_EQ(l->size.width(), std::ceil(l->bounds.width()) + l->depth + 6);
        EXPECT_EQ(l->size.height(), std::ceil(l->bounds.height()) + l->depth + 6);
        // Glyphs of 112-pixel digits are tens of units tall.
        EXPECT_GT(l->bounds.height(), 50);
        EXPECT_LT(l->bounds.height(), 140);
    }
}

TEST_F(FoilLetteringTest, ScriptsTheFaceLacksAreDrawnFromAnotherFace) {
    // Without a fallback every missing letter is the same empty box: beh and teh differ only in
    // their dots, alef and bet in their whole shape.
    const std::pair<const char16_t*, const char16_t*> pairs[] = {{u"\u0628", u"\u062A"},
                                                                 {u"\u05D0", u"\u05D1"}};
    for (Style style : allStyles)
        for (const auto& [a, b] : pairs) {
            const auto first = layout(QString::fromUtf16(a), style);
            const auto second = layout(QString::fromUtf16(b), style);
            ASSERT_TRUE(first && second) << keyName(style).toStdString();
            // Distinct outlines for each pair show that the letters were taken from a face that
            // has them.
            EXPECT_NE(first->line, second->line)
                << keyName(style).toStdString() << " " << QString::fromUtf16(a).toStdString();
        }
}

TEST_F(FoilLetteringTest, EachStyleTakesItsFirstInstalledFace) {
    struct Case {
        Style style;
        QStringList preferred; // best first
    };
    const Case cases[] = {
        {Style::rounded, {"Dosis", "Comfortaa"}},
        {Style::impact, {"Impact", "Bebas Neue", "DejaVu Sans Condensed"}},
        {Style::anniversary, {"Georgia", "Caladea", "DejaVu Serif"}},
    };
    const QStringList installed = QFontDatabase::families();
    for (const Case& c : cases) {
        const QString family = familyFor(c.style);
        EXPECT_FALSE(family.isEmpty());
        for (const QString& want : c.preferred) {
            // The first installed family in the preferred order must be the one chosen. If none of
            // them is installed, only a non-empty family is required.
            if (installed.contains(want, Qt::CaseInsensitive)) {
                EXPECT_EQ(family, want) << keyName(c.style).toStdString();
                break;
            }
        }
    }
}

TEST_F(FoilLetteringTest, FittingIsLimitedByWidthOrSize) {
    const QString text = QStringLiteral("$1,500,000");
    const auto l = layout(text, Style::rounded);
    ASSERT_TRUE(l);
    // Narrow box: the width decides and comes out exactly.
    const QSizeF narrow = fittedSize(text, 112, 200, Style::rounded);
    EXPECT_DOUBLE_EQ(narrow.width(), 200);
    EXPECT_DOUBLE_EQ(narrow.height(), l->size.height() * 200 / l->size.width());
    // Wide box: the em size decides.
    const QSizeF wide = fittedSize(text, 56, 1e6, Style::rounded);
    EXPECT_DOUBLE_EQ(wide.width(), l->size.width() / 2);
    EXPECT_DOUBLE_EQ(fittedHeight(text, 56, 1e6, Style::rounded), l->size.height() / 2);
}

TEST_F(FoilLetteringTest, TextureHasTransparentRingValidPremultipliedPixelsAndIsCached) {
    struct Case {
        const char* text;
        Style style;
        int pixelEm;
    };
    const Case cases[] = {{"7", Style::impact, 64},
                          {"Happy", Style::anniversary, 96},
                          {"$2.5M", Style::rounded, 224}};
    for (const Case& c : cases) {
        const auto l = layout(QString::fromUtf8(c.text), c.style);
        ASSERT_TRUE(l);
        const QImage img = texture(*l, c.pixelEm);
        ASSERT_FALSE(img.isNull()) << c.text;
        // s = pixelEm / 112, and the texture is the ceiled s times the layout size. For example,
        // an em of 224 gives s = 2.
        const double s = c.pixelEm / 112.0;
        EXPECT_EQ(img.width(), int(std::ceil(s * l->size.width())));
        EXPECT_EQ(img.height(), int(std::ceil(s * l->size.height())));
        const int W = img.width(), H = img.height();
        int opaque = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const QRgb p = img.pixel(x, y);
                // The one-pixel border of every texture must be fully transparent.
                if (x == 0 || y == 0 || x == W - 1 || y == H - 1) {
                    ASSERT_EQ(qAlpha(p), 0) << c.text << " ring pixel " << x << "," << y;
                }
                // In premultiplied pixels no colour channel may exceed alpha.
                ASSERT_LE(qRed(p), qAlpha(p));
                ASSERT_LE(qGreen(p), qAlpha(p));
                ASSERT_LE(qBlue(p), qAlpha(p));
                opaque += qAlpha(p) == 255;
            }
        }
        // More than a twentieth of the pixels must be fully opaque, so the glyph was actually
        // filled.
        EXPECT_GT(opaque, W * H / 20) << c.text;
        const QImage again = texture(*l, c.pixelEm);
        // An identical bits pointer shows that the second call returned the cached image rather
        // than rasterising again.
        EXPECT_EQ(again.constBits(), img.constBits()) << "served from the cache";
    }
    EXPECT_GT(textureCacheCost(), 0);
}

TEST_F(FoilLetteringTest, ExtrudedSideLiesBelowAndRightOfTheGlyphs) {
    // "I" in impact: the stroke's left and top edges have no side; pixels beyond the glyph box by
    // more than the extrusion are empty.
    const auto l = layout(QStringLiteral("I"), Style::impact);
    ASSERT_TRUE(l);
    // An em of 112 makes s = 1, so pixel coordinates equal layout units.
    const int em = 112;
    const QImage img = texture(*l, em);
    ASSERT_FALSE(img.isNull());
    // Glyph box in pixels (s = 1): starts at pad 3 from the top-left.
    const int glyphRight = 3 + int(std::ceil(l->bounds.width()));
    const int glyphBottom = 3 + int(std::ceil(l->bounds.height()));
    int sidePixels = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const int a = qAlpha(img.pixel(x, y));
            // The extrusion only runs down and to the right, so the two left columns and the two
            // top rows stay empty.
            if (x < 2 || y < 2) {
                EXPECT_EQ(a, 0) << x << "," << y;
            }
            // Nothing may lie more than depth + 1 pixels beyond the glyph box on the right or at
            // the bottom.
            if (x > glyphRight + l->depth + 1 || y > glyphBottom + l->depth + 1) {
                EXPECT_EQ(a, 0) << x << "," << y;
            }
            if (a > 0 && (x > glyphRight + 1 || y > glyphBottom + 1))
                ++sidePixels;
        }
    }
    EXPECT_GT(sidePixels, 0) << "the side shows beyond the glyph box";
}

// Each output pixel takes the brightest source from 1 to R steps up and to the left along the
// diagonal, never itself. The 200 at (2,2) with R = 3 lights (3,3), (4,4) and (5,5), while (6,6)
// is four steps away. The 90 at (6,1) lights (7,2) and (8,3); its third step, at x = 9, falls
// outside a width of 9.
TEST_F(FoilLetteringTest, SideMaskReachesExactlyRPixelsDownRight) {
    const int W = 9, H = 8;
    std::vector<std::uint8_t> mask(W * H, 0);
    mask[2 * W + 2] = 200;
    mask[1 * W + 6] = 90;
    const auto side = detail::sideMask(mask, W, H, 3);
    auto at = [&](int x, int y) { return int(side[y * W + x]); };
    EXPECT_EQ(at(2, 2), 0) << "a pixel does not count itself";
    EXPECT_EQ(at(3, 3), 200);
    EXPECT_EQ(at(5, 5), 200);
    EXPECT_EQ(at(6, 6), 0) << "beyond the reach";
    EXPECT_EQ(at(7, 2), 90);
    EXPECT_EQ(at(8, 3), 90);
    EXPECT_EQ(at(3, 2), 0);
    EXPECT_EQ(at(2, 3), 0);
    int lit = 0;
    for (auto v : side)
        lit += v > 0;
    EXPECT_EQ(lit, 3 + 2) << "the second source runs out of image after two steps";
    // A brighter pixel later on the diagonal wins over a dimmer one still in the window.
    std::vector<std::uint8_t> two(W * H, 0);
    two[0] = 50;
    two[1 * W + 1] = 250;
    const auto side2 = detail::sideMask(two, W, H, 3);
    EXPECT_EQ(side2[2 * W + 2], 250);
    EXPECT_EQ(side2[3 * W + 3], 250);
    EXPECT_EQ(side2[4 * W + 4], 250);
    EXPECT_EQ(side2[5 * W + 5], 0);
}

// A filled 7x7 square spanning 2 to 8 on an 11x11 mask. Edge pixels are 1 from the background, and
// the centre (5,5) is 4 steps from the nearest background at x = 1 or x = 9. Background pixels
// stay 0.
TEST_F(FoilLetteringTest, ChamferDistanceGrowsTowardsTheMiddle) {
    const int W = 11, H = 11;
    std::vector<std::uint8_t> mask(W * H, 0);
    for (int y = 2; y <= 8; ++y)
        for (int x = 2; x <= 8; ++x)
            mask[y * W + x] = 255;
    const auto dist = detail::chamferDistance(mask, W, H);
    EXPECT_FLOAT_EQ(dist[2 * W + 5], 1);
    EXPECT_FLOAT_EQ(dist[3 * W + 5], 2);
    EXPECT_FLOAT_EQ(dist[5 * W + 5], 4);
    EXPECT_FLOAT_EQ(dist[2 * W + 2], 1);
    EXPECT_FLOAT_EQ(dist[0], 0);
}

// The pixel em rounds up to a multiple of 32, with 32 as the smallest: 1 gives 32, 33 gives 64 and
// 64 stays 64. A huge request is capped so that the texture area stays within about 6.2 million
// pixels.
TEST_F(FoilLetteringTest, PixelEmIsAMultipleOf32AndBounded) {
    const auto l = layout(QStringLiteral("88"), Style::rounded);
    ASSERT_TRUE(l);
    EXPECT_EQ(pixelEmFor(*l, 1), 32);
    EXPECT_EQ(pixelEmFor(*l, 33), 64);
    EXPECT_EQ(pixelEmFor(*l, 64), 64);
    const int huge = pixelEmFor(*l, 1e9);
    const double s = huge / 112.0;
    EXPECT_LE(s * l->size.width() * s * l->size.height(), 6.2e6);
    const QImage small = texture(*l, pixelEmFor(*l, 1));
    EXPECT_EQ(small.width(), int(std::ceil(32 / 112.0 * l->size.width())));
}

TEST_F(FoilLetteringTest, LinesAreCentredAtTheirPitch) {
    const QStringList three = {QStringLiteral("Happy"), QStringLiteral("New"),
                               QStringLiteral("Year")};
    // With an em of 60 and ample width, scale = 60 / 112. The last argument, 2, multiplies the
    // pixel em: 2 * 60 * 1.25 = 150, rounded up to the multiple of 32 gives 160.
    const auto p3 = plan(three, 60, 1000, Style::rounded, std::nullopt, std::nullopt, 2);
    ASSERT_EQ(p3.lines.size(), 3u);
    // The pitch is 1.13 times the scaled em. At scale 60 / 112 that is 67.8, so three lines centre
    // at -67.8, 0 and 67.8.
    const double pitch = 112 * p3.scale * 1.13;
    EXPECT_DOUBLE_EQ(p3.scale, 60 / 112.0);
    EXPECT_DOUBLE_EQ(p3.lines[0].centreY, -pitch);
    EXPECT_DOUBLE_EQ(p3.lines[1].centreY, 0);
    EXPECT_DOUBLE_EQ(p3.lines[2].centreY, pitch);
    for (const auto& line : p3.lines) {
        EXPECT_DOUBLE_EQ(line.top, line.centreY - line.height / 2);
        EXPECT_DOUBLE_EQ(line.width, p3.scale * line.layout->size.width());
        EXPECT_EQ(line.pixelEm % 32, 0);
        EXPECT_GE(line.pixelEm, 2 * 60 * 1.25);
        EXPECT_LT(line.pixelEm, 2 * 60 * 1.25 + 32);
    }
    // An empty line is dropped and the rest renumbered: two lines at plus and minus half a pitch.
    const auto p2 = plan({QStringLiteral("Happy"), QString(), QStringLiteral("Year")}, 60, 1000,
                         Style::rounded, std::nullopt, std::nullopt, 2);
    // After the empty line is dropped, the two remaining lines centre at -33.9 and 33.9.
    ASSERT_EQ(p2.lines.size(), 2u);
    EXPECT_DOUBLE_EQ(p2.lines[0].centreY, -pitch / 2);
    EXPECT_DOUBLE_EQ(p2.lines[1].centreY, pitch / 2);
    // The widest line limits the scale for all.
    const auto tight = plan(three, 112, 100, Style::rounded, std::nullopt, std::nullopt, 1);
    double widest = 0;
    for (const auto& line : tight.lines)
        widest = std::max(widest, line.width);
    EXPECT_DOUBLE_EQ(widest, 100);
    EXPECT_TRUE(
        plan({QString()}, 60, 100, Style::rounded, std::nullopt, std::nullopt, 1).lines.empty());
    // A last argument of 0 yields no lines.
    EXPECT_TRUE(plan(three, 60, 100, Style::rounded, std::nullopt, std::nullopt, 0).lines.empty());
}

TEST_F(FoilLetteringTest, StampRevealGrowsFadesAndSettles) {
    const QStringList lines = {QStringLiteral("Level"), QStringLiteral("Up")};
    struct Case {
        double reveal;
        bool visible;
        bool stamped;
        double grow;
        double opacity;
        double shadowFraction; // of the line height
    };
    // The cases follow grow = 1 / (1 - 0.64(1 - r)^2) and shadow = 0.24(1 - r)^2 of the line
    // height. At r = 0 that gives a grow of 1/0.36 and opacity 0; by r = 1/16 opacity is 1. Before
    // 0 the line is invisible, and at 1 it is settled and no longer stamped.
    const Case cases[] = {
        {-0.01, false, false, 1, 1, 0},
        {0, true, true, 1 / 0.36, 0, 0.24},
        {1.0 / 16, true, true, 1 / (1 - 0.64 * std::pow(15.0 / 16, 2)), 1,
         std::pow(15.0 / 16, 2) * 0.24},
        {0.5, true, true, 1 / (1 - 0.64 * 0.25), 1, 0.25 * 0.24},
        {1, true, false, 1, 1, 0},
    };
    for (const Case& c : cases) {
        const auto p = plan(lines, 80, 900, Style::impact, c.reveal, std::nullopt, 1);
        ASSERT_EQ(p.lines.size(), 2u);
        // Only the last line reveals; the earlier lines are visible at every reveal value.
        EXPECT_FALSE(p.lines[0].reveals);
        EXPECT_TRUE(p.lines[0].visible);
        const auto& last = p.lines[1];
        EXPECT_TRUE(last.reveals);
        EXPECT_EQ(last.visible, c.visible) << c.reveal;
        EXPECT_EQ(last.stamped, c.stamped) << c.reveal;
        if (!c.visible)
            continue;
        EXPECT_NEAR(last.grow, c.grow, 1e-12) << c.reveal;
        EXPECT_NEAR(last.opacity, c.opacity, 1e-12) << c.reveal;
        EXPECT_NEAR(last.shadowStep, c.shadowFraction * last.height, 1e-9) << c.reveal;
        // The entrance is drawn from a sharper texture than the resting lines.
        EXPECT_GE(last.pixelEm, p.lines[0].pixelEm);
    }
    // 1/0.36 = 2.777..., within 0.005 of 2.78.
    EXPECT_NEAR(plan(lines, 80, 900, Style::impact, 0.0, std::nullopt, 1).lines[1].grow, 2.78,
                0.005);
    // A fixed pixel em is used as given (rounded to 32) for every line.
    const auto fixed = plan(lines, 80, 900, Style::impact, 0.3, 200, 1);
    for (const auto& line : fixed.lines)
        EXPECT_EQ(line.pixelEm, 224);
}

} // namespace

namespace {

TEST_F(FoilLetteringTest, DrawStampsTheLastLineOverItsShadow) {
    RecordingSurface recorder;
    SurfaceEnvironment env;
    env.displayScale = 2;
    Surface root = recorder.surface(&env);
    root.translateBy(480, 275);
    const QStringList lines = {QStringLiteral("Best"), QStringLiteral("Seller")};
    const auto p = plan(lines, 60, 800, Style::rounded, 0.5, std::nullopt, 2);
    ASSERT_EQ(p.lines.size(), 2u);

    draw(root, lines, 60, 800, Style::rounded, 0.5);
    // At reveal 0.5 the draw is one resting line, six shadow copies and the stamped line: eight
    // image operations in that order.
    ASSERT_EQ(recorder.count(RecordingSurface::Kind::image), 1 + 6 + 1);
    const auto& first = recorder.ops[0];
    EXPECT_FALSE(first.imageTemplate);
    EXPECT_NEAR(first.deviceBounds.center().y(), 275 + p.lines[0].centreY, 1e-6);
    EXPECT_NEAR(first.deviceBounds.width(), p.lines[0].width, 1e-6);
    for (int j = 1; j <= 6; ++j) {
        // The shadow copies are drawn as templates at full opacity once the line is fully faded
        // in.
        EXPECT_TRUE(recorder.ops[j].imageTemplate);
        EXPECT_DOUBLE_EQ(recorder.ops[j].opacity, 1);
    }
    const auto& last = recorder.ops[7];
    const auto& stamped = p.lines[1];
    EXPECT_FALSE(last.imageTemplate);
    EXPECT_NEAR(last.deviceBounds.width(), stamped.width * stamped.grow, 1e-6);
    EXPECT_NEAR(last.deviceBounds.top(),
                275 + stamped.top + (stamped.grow - 1) * stamped.height / 2, 1e-6);
    // The farthest shadow is drawn first, S below and 0.8 S right (grown with the line).
    EXPECT_NEAR(recorder.ops[1].deviceBounds.top() - last.deviceBounds.top(),
                stamped.shadowStep * stamped.grow, 1e-6);
    EXPECT_NEAR(recorder.ops[1].deviceBounds.left() - last.deviceBounds.left(),
                0.8 * stamped.shadowStep * stamped.grow, 1e-6);

    recorder.clear();
    draw(root, lines, 60, 800, Style::rounded, 0.01);
    ASSERT_EQ(recorder.count(RecordingSurface::Kind::image), 8);
    // Opacity ramps linearly until r = 1/16, so r = 0.01 gives 0.01 * 16 = 0.16 for both the line
    // and its shadows.
    EXPECT_NEAR(recorder.ops[7].opacity, 0.16, 1e-12);
    EXPECT_NEAR(recorder.ops[3].opacity, 0.16, 1e-12) << "the shadow fades in with the line";

    recorder.clear();
    draw(root, lines, 60, 800, Style::rounded, 0.0);
    for (const auto& op : recorder.ops)
        EXPECT_TRUE(op.opacity == 0 || &op == &recorder.ops[0]) << "invisible at the start";

    recorder.clear();
    draw(root, lines, 60, 800, Style::rounded, 1.0);
    // At reveal 1 only the two lines are drawn, with no shadow copies.
    EXPECT_EQ(recorder.count(RecordingSurface::Kind::image), 2) << "settled: no shadow";

    recorder.clear();
    draw(root, lines, 60, 800, Style::rounded, -0.2);
    // Before the reveal starts only the first line is drawn.
    EXPECT_EQ(recorder.count(RecordingSurface::Kind::image), 1) << "not yet entered";
}

} // namespace
