/*
 * Draws text as gold foil lettering. Each style's font is picked once from the installed families,
 * and text becomes a glyph path at referenceSize, cached by style and text. A texture is made from
 * a path at a given pixel em by rasterising a glyph mask, deriving a distance-to-edge field for
 * the shading and a down-right shifted mask for the extruded side, then colouring through a
 * six-stop gold palette. plan gives every line its scale, position, texture resolution and reveal
 * state. draw follows the plan, and prepare walks the same steps to fill the caches beforehand.
 */
#include "render/FoilLettering.h"

#include "render/FrameCanvas.h"
#include "render/Rasterize.h"
#include "render/Surface.h"
#include "services/BoundedCache.h"
#include "services/RenderCaches.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>

namespace jubrix::FoilLettering {

namespace {

struct Face {
    const char* family;
    QFont::Weight weight;
    bool italic;
};

// Preferred faces per style, best first. The last resort is the heavy system face.
std::vector<Face> candidates(Style style) {
    // Order matters: resolveFont takes the first family that is installed.
    switch (style) {
    case Style::rounded:
        return {{"Dosis", QFont::ExtraBold, false}, {"Comfortaa", QFont::Bold, false}};
    case Style::impact:
        return {{"Impact", QFont::Normal, false},
                {"Bebas Neue", QFont::Bold, false},
                {"DejaVu Sans Condensed", QFont::Bold, false}};
    case Style::anniversary:
        return {{"Georgia", QFont::Bold, true},
                {"Caladea", QFont::Bold, true},
                {"DejaVu Serif", QFont::Bold, true}};
    }
    return {};
}

QFont resolveFont(Style style) {
    const QStringList families = QFontDatabase::families();
    for (const Face& face : candidates(style)) {
        const QString family = QString::fromLatin1(face.family);
        // Matched case-insensitively against the installed families; a missing family is skipped
        // rather than left to Qt's own substitution.
        if (!families.contains(family, Qt::CaseInsensitive))
            continue;
        QFont font(family);
        font.setWeight(face.weight);
        font.setItalic(face.italic);
        // A pixel size of referenceSize makes one layout unit a referenceSize-th of an em, which
        // texture and plan divide by.
        font.setPixelSize(int(referenceSize));
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setStyleStrategy(QFont::PreferOutline); // scripts the face lacks come from another
        return font;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(QFont::Black);
    font.setPixelSize(int(referenceSize));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

const QFont& fontFor(Style style) {
    static std::once_flag once;
    // The three fonts are resolved together under call_once and afterwards only read, indexed by
    // the style's integer value.
    static std::array<QFont, 3> fonts;
    std::call_once(once, [] {
        for (Style s : {Style::rounded, Style::impact, Style::anniversary})
            fonts[int(s)] = resolveFont(s);
    });
    return fonts[int(style)];
}

BoundedCache<std::shared_ptr<const Layout>>& layouts() {
    static BoundedCache<std::shared_ptr<const Layout>> cache(layoutCountLimit, 0);
    return cache;
}

BoundedCache<QImage>& textures() {
    static BoundedCache<QImage> cache(0, textureCostLimit);
    // Registration runs once, on first use; RenderCaches' clear callback empties the layout cache
    // as well.
    static const int registered =
        RenderCaches::add({QStringLiteral("lettering"), textureCostLimit,
                           [] { return cache.totalCost(); }, [] { clearCaches(); }});
    (void)registered;
    return cache;
}

// Six stops from dark brown to pale gold; a shading level in 0...5 blends two neighbouring stops.
constexpr std::array<std::array<double, 3>, 6> palette = {{
    {58, 26, 5},
    {139, 72, 10},
    {214, 141, 25},
    {251, 197, 61},
    {255, 227, 138},
    {255, 249, 218},
}};
constexpr std::array<double, 3> sideColour = {181, 96, 18};

} // namespace

namespace detail {

std::vector<float> chamferDistance(const std::vector<std::uint8_t>& mask, int W, int H) {
    // Inside pixels (mask ≥ 128) start at 1000 and outside ones at 0. Two raster passes then give
    // each inside pixel its distance to the nearest outside pixel, with straight steps costing 1
    // and diagonal ones 1.4142.
    const int N = W * H;
    std::vector<float> dist(std::size_t(N), 0.0f);
    for (int f = 0; f < N; ++f)
        dist[f] = mask[f] >= 128 ? 1000.0f : 0.0f;
    // c is the horizontal step and g the vertical one; the backward pass gives them negated, so
    // the same code reads the right and lower neighbours.
    auto relax = [&](int f, int c, int g) {
        const float straight = std::min(dist[f - c], dist[f - g]) + 1.0f;
        const float diagonal = std::min(dist[f - g - c], dist[f - g + c]) + 1.4142f;
        dist[f] = std::min({dist[f], straight, diagonal});
    };
    // The ranges stop one row and one pixel short of each end so that f ± W ± 1 stays inside the
    // array.
    for (int f = W + 1; f < N - W - 1; ++f)
        if (dist[f] > 0)
            relax(f, 1, W);
    for (int f = N - W - 2; f >= W + 1; --f)
        if (dist[f] > 0)
            relax(f, -1, -W);
    return dist;
}

// Each pixel receives the largest mask value among the r pixels before it on its down-right
// diagonal (itself excluded): the glyphs pushed 1 to r pixels down and to the right.
std::vector<std::uint8_t> sideMask(const std::vector<std::uint8_t>& mask, int W, int H, int r) {
    std::vector<std::uint8_t> side(mask.size(), 0);
    // A monotonic deque gives the sliding maximum in amortised constant time per pixel. Example
    // with r = 2 along one diagonal: mask 0, 200, 50, 0, 0 gives side 0, 0, 200, 200, 50.
    std::deque<std::pair<int, std::uint8_t>> window; // (step along the diagonal, value), decreasing
    auto walk = [&](int x0, int y0) {
        window.clear();
        for (int k = 0; x0 + k < W && y0 + k < H; ++k) {
            while (!window.empty() && window.front().first < k - r)
                window.pop_front();
            const std::size_t f = std::size_t(y0 + k) * W + (x0 + k);
            // Written before the current pixel is pushed, which is what excludes it.
            side[f] = window.empty() ? 0 : window.front().second;
            const std::uint8_t v = mask[f];
            while (!window.empty() && window.back().second <= v)
                window.pop_back();
            window.emplace_back(k, v);
        }
    };
    // Diagonals started from every top-row pixel and from every left-column pixel below it cover
    // each pixel once.
    for (int x = 0; x < W; ++x)
        walk(x, 0);
    for (int y = 1; y < H; ++y)
        walk(0, y);
    return side;
}

} // namespace detail

QString keyName(Style style) {
    switch (style) {
    case Style::rounded:
        return QStringLiteral("rounded");
    case Style::impact:
        return QStringLiteral("impact");
    case Style::anniversary:
        return QStringLiteral("anniversary");
    }
    return {};
}

int depth(Style style) {
    return style == Style::impact ? 10 : 5;
}

QString familyFor(Style style) {
    // QFontInfo reports the family actually matched, which may differ from the one requested.
    return QFontInfo(fontFor(style)).family();
}

namespace {

// Whether the face itself (not a fallback) has a glyph for every letter.
bool covers(const QFont& font, const QString& text) {
    const QRawFont raw = QRawFont::fromFont(font);
    // Whitespace is skipped; any other character the raw face lacks fails the test.
    for (const char32_t c : text.toUcs4())
        if (!QChar::isSpace(c) && !raw.supportsCharacter(c))
            return false;
    return true;
}

} // namespace

std::shared_ptr<const Layout> layout(const QString& text, Style style) {
    // The cache is checked before the empty test; failed layouts (empty text or unusable bounds)
    // are not cached and are retried on each call.
    const QString key = keyName(style) + u'|' + text;
    if (auto cached = layouts().get(key))
        return *cached;
    if (text.isEmpty())
        return nullptr;
    QFont font = fontFor(style);
    if (font.italic() && !covers(font, text)) {
        // Fallback faces rarely carry other scripts in italic (and some scripts have none): the
        // upright face keeps their letters from turning into boxes.
        font.setItalic(false);
    }
    QPainterPath line;
    // Laid out at the origin on the baseline, so bounds.top is negative for letters above it.
    line.addText(QPointF(0, 0), font, text);
    const QRectF bounds = line.boundingRect();
    if (bounds.isEmpty() || !std::isfinite(bounds.width()) || !std::isfinite(bounds.height()))
        return nullptr;
    auto made = std::make_shared<Layout>();
    made->line = line;
    made->bounds = bounds;
    made->depth = depth(style);
    // Example: bounds of 412.3 × 96 with impact's depth 10 give 413 + 10 + 2·pad by 96 + 10 +
    // 2·pad.
    made->size = QSizeF(std::ceil(bounds.width()) + made->depth + 2 * pad,
                        std::ceil(bounds.height()) + made->depth + 2 * pad);
    made->key = key;
    // Records the family of the font actually used, which is upright when italic was dropped.
    made->family = QFontInfo(font).family();
    std::shared_ptr<const Layout> result = made;
    layouts().insert(key, result);
    return result;
}

QSizeF fittedSize(const QString& text, double size, double maxWidth, Style style) {
    const auto l = layout(text, style);
    if (!l)
        return {0, 0};
    // The lesser of fit-to-width and the requested size: layout width 500, maxWidth 250 and size =
    // referenceSize give k = 0.5.
    const double k = std::min(maxWidth / l->size.width(), size / referenceSize);
    return {l->size.width() * k, l->size.height() * k};
}

double fittedHeight(const QString& text, double size, double maxWidth, Style style) {
    return fittedSize(text, size, maxWidth, style).height();
}

QString textureKey(const Layout& layout, int pixelEm) {
    return QString::number(pixelEm) + u'|' + layout.key;
}

QImage texture(const Layout& layout, int pixelEm) {
    const QString key = textureKey(layout, pixelEm);
    // The cache is checked before the pixelEm test; textures that fail are never cached.
    if (auto cached = textures().get(key))
        return *cached;
    if (pixelEm <= 0)
        return {};

    // s is pixels per layout unit: pixelEm = 2 × referenceSize and a 500 × 120 layout give s = 2
    // and a 1000 × 240 texture.
    const double s = pixelEm / referenceSize;
    const double Lw = layout.size.width(), Lh = layout.size.height();
    const int W = int(std::ceil(s * Lw));
    const int H = int(std::ceil(s * Lh));
    const int d = layout.depth;
    // At least 3 pixels each way leaves an interior for the loop below, which samples neighbours
    // beyond each pixel; 2^28 pixels caps the buffers.
    if (W < 3 || H < 3 || std::int64_t(W) * H > (std::int64_t(1) << 28))
        return {};

    // Glyph mask, white on black. The bitmap is laid out bottom-up as a Core Graphics-style
    // context would be: the baseline sits (d + 3 - lowest glyph point) units above the bottom edge.
    QTransform toMask;
    // bounds.left lands pad units from the left edge, and bounds.bottom lands d + pad units above
    // the bottom, leaving room below for the extrusion.
    toMask.translate(s * (pad - layout.bounds.left()), H - s * (d + pad + layout.bounds.bottom()));
    toMask.scale(s, s);
    const QImage maskImage = rasterizeMask(layout.line, toMask, QSize(W, H));
    if (maskImage.isNull())
        return {};
    // The scanlines are copied W bytes each into a packed W × H array, dropping any scanline
    // padding.
    std::vector<std::uint8_t> mask(std::size_t(W) * H);
    for (int y = 0; y < H; ++y)
        std::copy_n(maskImage.constScanLine(y), W, mask.begin() + std::ptrdiff_t(y) * W);

    // Chamfer distance to the outside, in pixels, capped at 1000.
    const std::vector<float> dist = detail::chamferDistance(mask, W, H);

    // Extrusion length in pixels: s = 2 and impact's depth 10 give r = 20.
    const int r = std::max(int(std::lround(s * d)), 1);
    const std::vector<std::uint8_t> side = detail::sideMask(mask, W, H, r);

    QImage out(W, H, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    out.fill(0);
    // Gradients are measured about one layout unit apart whatever the resolution; near the border
    // kx and ky shrink so that f ± k stays in the image.
    const int kStep = std::max(int(std::lround(s)), 1);
    // The one-pixel border is left transparent.
    for (int y = 1; y <= H - 2; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const int ky = std::min({y, H - 1 - y, kStep});
        for (int x = 1; x <= W - 2; ++x) {
            const int f = y * W + x;
            const double a = mask[f] / 255.0;
            const double b = side[f] / 255.0;
            // Coverage of either the face or the extrusion: a = 0.5 over b = 1 gives 1.
            const double alpha = a + (1 - a) * b;
            if (alpha <= 0)
                continue;
            // J is the depth inside the letter in layout units, so the shading looks the same at
            // every pixelEm; e fades the gradient terms with depth.
            const double J = dist[f] / s;
            const double e = std::exp(-J / 9);
            const int kx = std::min({x, W - 1 - x, kStep});
            const double gx = (dist[f + kx] - dist[f - kx]) / (2.0 * kx);
            const double gy = (dist[f + ky * W] - dist[f - ky * W]) / (2.0 * ky);
            const double u = x / s, v = y / s;
            const double q = std::sin(std::sin(0.22 * v) + 0.65 * u + 0.34 * J);
            const double n =
                double(y) / H + e * (0.11 * gx + 0.23 * gy) + 0.025 * std::sin(0.052 * u);
            const double level =
                5 * (0.61 + 0.18 * std::cos(13 * (n - 0.2)) + 0.13 * e * (gx + gy) + 0.07 * e * q +
                     0.22 * std::exp(-std::pow((J - 3.2) / 1.2, 2)) -
                     0.24 * std::exp(-std::pow((J - 1.2) / 0.75, 2)) +
                     0.17 * std::exp(-std::pow((n - 0.52) / 0.03, 2)));
            // Clamped below 5 so that i + 1 stays within the six stops: a level of 2.3 blends 70%
            // of stop 2 with 30% of stop 3.
            const double L = std::clamp(level, 0.0, 4.999);
            const int i = int(L);
            const double t = L - i;
            const double h = 0.52 + 0.2 * std::cos(0.035 * (u + v)) + 0.1 * gy;
            const int A = int(std::lround(alpha * 255));
            std::array<int, 3> rgb{};
            for (int c = 0; c < 3; ++c) {
                const double face = palette[i][c] * (1 - t) + palette[i + 1][c] * t;
                // The face colour is weighted by its coverage and the shaded side colour by what
                // the face leaves uncovered, which premultiplies both.
                const double value = face * a + (1 - a) * sideColour[c] * h * b;
                // A premultiplied channel never exceeds alpha; a strong vertical gradient on the
                // side could otherwise push it over and blend as a bright fringe.
                rgb[c] = std::clamp(int(std::round(value)), 0, A);
            }
            row[x] = qRgba(rgb[0], rgb[1], rgb[2], A);
        }
    }
    // The cost is 4 bytes per pixel.
    textures().insert(key, out, std::int64_t(4) * W * H);
    return out;
}

ShadowPicture shadowTexture(const Layout& layout, int pixelEm, Color color, double radius,
                            QPointF offset) {
    // Quantised so that a run's every frame asks for the same picture.
    auto q = [](double v) { return std::round(v * 16) / 16; };
    // Example: a radius of 2.53 becomes 2.5.
    radius = q(std::max(radius, 0.0));
    offset = QPointF(q(offset.x()), q(offset.y()));
    // Room for the blur (three radii) and the larger offset component: radius 2 and offset (1.5,
    // −3) give 10 pixels on each side.
    const int margin =
        int(std::ceil(3 * radius + std::max(std::abs(offset.x()), std::abs(offset.y())))) + 1;
    // The key leads with colour, radius and offset and ends with the texture's key, so each
    // picture belongs to one texture.
    const QString key = QStringLiteral("shadow|%1,%2,%3,%4|%5|%6,%7|")
                            .arg(color.r)
                            .arg(color.g)
                            .arg(color.b)
                            .arg(color.a)
                            .arg(radius)
                            .arg(offset.x())
                            .arg(offset.y()) +
                        textureKey(layout, pixelEm);
    // A hit returns before the texture itself is looked up.
    if (auto cached = textures().get(key))
        return {*cached, margin};
    const QImage bits = texture(layout, pixelEm);
    if (bits.isNull())
        return {};
    QImage out(bits.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    // Drawn through the same shadow filter as a live frame, at the texture's pixels.
    FrameCanvas canvas;
    const SurfaceEnvironment environment;
    Surface root = canvas.begin(out, &environment);
    root.addFilter(Filter::shadow(color, radius, offset.x(), offset.y(), BlendMode::normal, true));
    root.draw(Image(bits, 1), QRectF(margin, margin, bits.width(), bits.height()));
    canvas.end();
    textures().insert(key, out, std::int64_t(4) * out.width() * out.height());
    return {out, margin};
}

std::int64_t textureCacheCost() {
    return textures().totalCost();
}

void clearCaches() {
    layouts().clear();
    textures().clear();
}

int pixelEmFor(const Layout& layout, double requestedEm) {
    // Caps the texture near 6 million pixels: a 600 × 100 layout allows 10 × referenceSize, since
    // (10·600)·(10·100) = 6e6.
    const double largest =
        referenceSize * std::sqrt(6000000.0 / (layout.size.width() * layout.size.height()));
    const double wanted = std::min(largest, requestedEm);
    // Rounded up to a multiple of 32 so that nearby requests share a texture: 70 becomes 96. The
    // result is never below 32, and a non-finite value (a zero-area layout) falls back to 32.
    const double rounded = 32 * std::ceil(wanted / 32);
    return std::max(32, std::isfinite(rounded) ? int(rounded) : 32);
}

DrawPlan plan(const QStringList& texts, double size, double maxWidth, Style style,
              std::optional<double> lastRowReveal, std::optional<int> fixedPixelEm,
              double devicePixelsPerPoint) {
    DrawPlan result;
    std::vector<std::shared_ptr<const Layout>> made;
    // Texts with no layout are dropped, so lines are numbered among the laid-out texts only.
    for (const QString& text : texts)
        if (auto l = layout(text, style))
            made.push_back(std::move(l));
    double widest = 0;
    for (const auto& l : made)
        widest = std::max(widest, l->size.width());
    if (made.empty() || widest <= 0)
        return result;
    // One scale for every line, set by the widest, keeps the lettering the same size on all lines.
    const double k = std::min(maxWidth / widest, size / referenceSize);
    // E is device pixels per em at that scale. Textures are asked for at 1.25 E, or 2.5 E for a
    // revealing line, which is drawn up to about 2.8 times larger while stamped.
    const double E = devicePixelsPerPoint * referenceSize * k;
    if (!(E > 0) || !(k > 0))
        return result;
    result.scale = k;
    const int n = int(made.size());
    // Lines are centred on 0 at 1.13 em spacing: three lines sit at −1.13, 0 and 1.13 em.
    const double c = (n - 1) / 2.0;
    for (int i = 0; i < n; ++i) {
        LinePlan line;
        line.layout = made[i];
        line.reveals = i == n - 1 && lastRowReveal.has_value();
        const double requested =
            fixedPixelEm ? double(*fixedPixelEm) : E * (line.reveals ? 2.5 : 1.25);
        line.pixelEm = pixelEmFor(*line.layout, requested);
        line.width = k * line.layout->size.width();
        line.height = k * line.layout->size.height();
        line.centreY = (i - c) * referenceSize * k * 1.13;
        line.top = line.centreY - line.height / 2;
        if (line.reveals) {
            // Below 0 the line is hidden, from 0 to 1 it is stamped in, and at 1 or more it is
            // drawn plainly. u = 0 gives w = 1 and grow ≈ 2.78; u = 0.5 gives w = 0.25 and grow ≈
            // 1.19. Opacity is full from u = 1/16, and the shadow step shrinks to 0.
            const double u = *lastRowReveal;
            if (u < 0) {
                line.visible = false;
            } else if (u < 1) {
                const double w = (1 - u) * (1 - u);
                line.stamped = true;
                line.grow = 1 / (1 - 0.64 * w);
                line.opacity = std::min(16 * u, 1.0);
                line.shadowStep = w * line.height * 0.24;
            }
        }
        result.lines.push_back(std::move(line));
    }
    return result;
}

namespace {

std::atomic<bool> shadowPictures{true};

double devicePixelsPerPointOf(const Surface& context) {
    const Affine& m = context.transform();
    // Display scale times the larger of the transform's two axis scales.
    return context.environment().displayScale * std::max(m.scaleX(), m.scaleY());
}

// The shadow picture for one line, when it can stand in for the filter: on an upright surface
// the filter's blur and offset (device pixels along the device's axes) are a fixed number of the
// texture's pixels, whatever the surface's scale. Under partial opacity the filter's shadow is
// hidden under the letters, a separate one would show through them.
std::optional<ShadowPicture> castShadow(const Surface& context, const LinePlan& line,
                                        const QImage& bits, const std::optional<Filter>& shadow) {
    const Affine& m = context.transform();
    // Zero b and c rule out rotation and shear, and positive a and d rule out mirroring.
    const bool upright = m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0;
    if (!shadowPictures || line.stamped || !shadow || !upright || context.opacity() < 1 ||
        shadow->blend != BlendMode::normal || shadow->shadowOnly || !(line.width > 0))
        return std::nullopt;
    // Example: a 1000-pixel texture drawn 250 points wide gives 4, so a 3-point blur becomes 12
    // texture pixels.
    const double texels = bits.width() / line.width; // texture pixels per point
    ShadowPicture cast = shadowTexture(*line.layout, line.pixelEm, shadow->color,
                                       shadow->radius * texels, shadow->offset * texels);
    if (cast.image.isNull())
        return std::nullopt;
    return cast;
}

} // namespace

void setShadowPicturesEnabled(bool on) {
    shadowPictures = on;
}

void prepare(const Surface& context, const QStringList& lines, double size, double maxWidth,
             Style style, std::optional<double> lastRowReveal, std::optional<int> fixedPixelEm,
             const std::optional<Filter>& shadow) {
    // Runs the same plan, textures and shadow pictures as draw and discards them: the point is to
    // fill the caches before the first frame.
    const DrawPlan p = plan(lines, size, maxWidth, style, lastRowReveal, fixedPixelEm,
                            devicePixelsPerPointOf(context));
    Surface settled = context; // as it will be once faded in
    // castShadow refuses under partial opacity, so a context that is still fading in would
    // otherwise prepare no shadow picture.
    settled.setOpacity(1);
    for (LinePlan line : p.lines) {
        const QImage bits = texture(*line.layout, line.pixelEm);
        line.stamped = false; // a revealing line settles unstamped, with its shadow
        if (!bits.isNull())
            castShadow(settled, line, bits, shadow);
    }
}

void draw(Surface context, const QStringList& lines, double size, double maxWidth, Style style,
          std::optional<double> lastRowReveal, std::optional<int> fixedPixelEm,
          const std::optional<Filter>& shadow) {
    const DrawPlan p = plan(lines, size, maxWidth, style, lastRowReveal, fixedPixelEm,
                            devicePixelsPerPointOf(context));
    const Color stampColour(shadowRed, shadowGreen, shadowBlue, 1);
    for (const LinePlan& line : p.lines) {
        if (!line.visible)
            continue;
        const QImage bits = texture(*line.layout, line.pixelEm);
        if (bits.isNull())
            continue;
        const Image image = Image(bits, 1).interpolation(Image::Interpolation::high);
        // After the translation below, the line's top edge sits at the origin, centred
        // horizontally.
        const QRectF rect(-line.width / 2, 0, line.width, line.height);
        Surface c = context;
        c.translateBy(0, line.top);
        if (const auto cast = castShadow(c, line, bits, shadow)) {
            // The picture's margin, converted from texture pixels to points, widens the rectangle
            // so that the picture is drawn at the texture's scale.
            const double border = cast->margin * line.width / bits.width();
            c.draw(Image(cast->image, 1).interpolation(Image::Interpolation::high),
                   rect.adjusted(-border, -border, border, border));
            // Drawn without the filter, since the picture already holds the shadow.
            c.draw(image, rect);
            continue;
        }
        if (shadow)
            c.addFilter(*shadow);
        if (!line.stamped) {
            c.draw(image, rect);
            continue;
        }
        // The stamp grows the line by grow and fades it in by opacity.
        c.translateBy(0, (line.grow - 1) * line.height / 2);
        c.scaleBy(line.grow, line.grow);
        c.multiplyOpacity(line.opacity);
        const Image stamp = image.asTemplate().tinted(stampColour);
        // Six tinted copies are drawn farthest first, so nearer ones lie over them, each stepping
        // down and 0.8 as far right. A shadowStep of 12 puts them 12, 10, and so on down to 2
        // points below; the letters go on top.
        for (int j = 6; j >= 1; --j) {
            const double down = line.shadowStep * j / 6;
            c.draw(stamp, rect.translated(0.8 * down, down));
        }
        c.draw(image, rect);
    }
}

} // namespace jubrix::FoilLettering
