// Lettering drawn through the QPainter surface: the pixels land in the planned box, and the stamp
// entrance shows its brown shadow below and to the right.
#include "GuiApp.h"
#include "render/FoilLettering.h"
#include "render/qpainter/PainterSurface.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

using namespace jubrix;
using namespace jubrix::FoilLettering;

namespace {

QRect paintedBox(const QImage& img) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 8)
                box |= QRect(x, y, 1, 1);
    return box;
}

QImage drawn(const QStringList& lines, std::optional<double> reveal) {
    QImage target(480, 240, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    SurfaceEnvironment env;
    PainterSurface backend;
    Surface root = backend.begin(target, &env);
    root.translateBy(240, 120);
    draw(root, lines, 56, 400, Style::rounded, reveal);
    backend.end();
    return target;
}

TEST(FoilPixels, LetteringFillsItsPlannedBox) {
    jubrix::testing::ensureGuiApp();
    const QStringList lines = {QStringLiteral("88")};
    const auto p = plan(lines, 56, 400, Style::rounded, std::nullopt, std::nullopt, 1);
    ASSERT_EQ(p.lines.size(), 1u);
    const auto& line = p.lines[0];
    const QRect box = paintedBox(drawn(lines, std::nullopt));
    ASSERT_FALSE(box.isEmpty());
    const QRectF planned(240 - line.width / 2, 120 + line.top, line.width, line.height);
    EXPECT_GE(box.left(), planned.left() - 1);
    EXPECT_LE(box.right(), planned.right() + 1);
    EXPECT_GE(box.top(), planned.top() - 1);
    EXPECT_LE(box.bottom(), planned.bottom() + 1);
    // The glyphs and their side reach close to the box's far edges (the pad is 3 of ~70 units).
    EXPECT_GT(box.width(), 0.85 * line.width);
    EXPECT_GT(box.height(), 0.85 * line.height);
}

TEST(FoilPixels, StampEntranceCastsABrownShadow) {
    jubrix::testing::ensureGuiApp();
    const QStringList lines = {QStringLiteral("88")};
    const QImage settled = drawn(lines, 1.0);
    const QImage stamping = drawn(lines, 0.3);
    const QRect settledBox = paintedBox(settled);
    const QRect stampBox = paintedBox(stamping);
    EXPECT_GT(stampBox.width(), settledBox.width()) << "drawn grown";
    EXPECT_GT(stampBox.bottom(), settledBox.bottom());
    // Shadow pixels: opaque, close to (120, 61, 9) and only in the stamping frame.
    auto shadowPixels = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                n += qAlpha(p) > 240 && std::abs(qRed(p) - 120) < 6 &&
                     std::abs(qGreen(p) - 61) < 6 && qBlue(p) < 16;
            }
        return n;
    };
    EXPECT_GT(shadowPixels(stamping), 50);
    EXPECT_LT(shadowPixels(settled), shadowPixels(stamping) / 10);
}

// A shadow passed to `draw` comes from a picture of the texture's shadow; added to the surface it
// is blurred from the drawn letters every frame. The two must look the same: over the canvas,
// under a pop's scale and on a 2x display; fading, rotated or stamping, the filter is kept.
TEST(FoilPixels, ShadowPictureLooksLikeTheShadowFilter) {
    jubrix::testing::ensureGuiApp();
    struct Case {
        const char* what;
        double scale, displayScale, opacity, turn;
        std::optional<double> reveal;
    } cases[] = {
        {"at rest", 1, 1, 1, 0, std::nullopt},
        {"popped", 1.19, 1, 1, 0, std::nullopt},
        {"2x display", 1, 2, 1, 0, std::nullopt},
        {"fading in: the filter itself", 1, 1, 0.5, 0, std::nullopt},
        {"rotated: the filter itself", 1, 1, 1, 0.3, std::nullopt},
        {"stamping: the filter itself", 1, 1, 1, 0, 0.4},
    };
    const Filter shadow = Filter::shadow(Color::black().opacity(0.86), 4, 0, 3);
    for (const Case& c : cases) {
        auto render = [&](bool picture) {
            QImage target(int(480 * c.displayScale), int(240 * c.displayScale),
                          QImage::Format_ARGB32_Premultiplied);
            target.fill(0);
            SurfaceEnvironment env;
            env.displayScale = c.displayScale;
            PainterSurface backend;
            Surface root = backend.begin(target, &env);
            root.scaleBy(c.displayScale);
            root.translateBy(240, 120);
            root.rotate(c.turn);
            root.scaleBy(c.scale);
            root.multiplyOpacity(c.opacity);
            if (picture) {
                draw(root, {QStringLiteral("2027")}, 56, 400, Style::rounded, c.reveal,
                     std::nullopt, shadow);
            } else {
                root.addFilter(shadow);
                draw(root, {QStringLiteral("2027")}, 56, 400, Style::rounded, c.reveal);
            }
            backend.end();
            return target;
        };
        const QImage a = render(true), b = render(false);
        int most = 0, shaded = 0;
        double sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                const int d = jubrix::testing::channelDifference(p, q);
                most = std::max(most, d);
                sum += d;
                // Below the letters, where only the shadow falls: dark and translucent.
                shaded += qAlpha(q) > 20 && qAlpha(q) < 200 && qRed(q) < 40;
            }
        EXPECT_GT(shaded, 100) << c.what << ": the direct drawing casts a shadow";
        EXPECT_LE(most, c.opacity < 1 ? 0 : 12) << c.what;
        EXPECT_LT(sum / (a.width() * a.height()), 0.5) << c.what;
    }
}

} // namespace
