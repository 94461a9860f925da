#pragma once
// The drawing surface every scene draws on. A `Surface` is a small value: copying it copies its
// transform, opacity, blend mode, clip and filters, so a routine saves state by working on a copy
// and never changes its caller's surface. What the pixels end up as is the backend's business
// (QPainter on an ARGB32-premultiplied image, or a recorder for tests); scenes never see it.
//
// Coordinates are points, y grows downwards, angles are radians, colours are sRGB.

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

namespace jubrix {

struct SnowLedge; // desktop snow surfaces, defined by the snow decorations

// --- values ------------------------------------------------------------------------------------

struct Color {
    double r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(double red, double green, double blue, double opacity = 1)
        : r(red), g(green), b(blue), a(opacity) {}

    // 0...255 components.
    static constexpr Color rgb255(int red, int green, int blue, double opacity = 1) {
        return {red / 255.0, green / 255.0, blue / 255.0, opacity};
    }
    static constexpr Color white(double level, double opacity = 1) {
        return {level, level, level, opacity};
    }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 59 / 255.0, 48 / 255.0, 1}; }
    static constexpr Color gray() { return {142 / 255.0, 142 / 255.0, 147 / 255.0, 1}; }
    // Label colours on the transparent overlay: primary is black, secondary a translucent grey.
    static constexpr Color primary() { return {0, 0, 0, 1}; }
    static constexpr Color secondary() { return {60 / 255.0, 60 / 255.0, 67 / 255.0, 0.6}; }

    // The same colour with its opacity multiplied by `factor`.
    constexpr Color opacity(double factor) const { return {r, g, b, a * factor}; }

    constexpr bool operator==(const Color&) const = default;
};

// Affine transform, the same convention as QTransform / CGAffineTransform:
// x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine rotation(double radians);

    // This transform applied after `inner` (inner first, then this).
    Affine operator*(const Affine& inner) const {
        return {a * inner.a + c * inner.b,        b * inner.a + d * inner.b,
                a * inner.c + c * inner.d,        b * inner.c + d * inner.d,
                a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
    }
    QPointF map(QPointF p) const {
        return {a * p.x() + c * p.y() + tx, b * p.x() + d * p.y() + ty};
    }
    QRectF mapRect(const QRectF& r) const; // bounding box of the mapped rectangle
    // Lengths of the first and second columns: how much the transform scales each axis.
    double scaleX() const;
    double scaleY() const;
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    bool operator==(const Affine&) const = default;
};

// A path in points. A thin value over QPainterPath (implicitly shared: copies are cheap).
class Path {
public:
    Path() = default;
    explicit Path(const QPainterPath& path) : p(path) {}

    static Path rect(const QRectF& r);
    static Path ellipse(const QRectF& inRect);
    // `continuous` corners approximate the smooth squircle corner; the plain arc otherwise.
    static Path roundedRect(const QRectF& r, double cornerRadius, bool continuous = false);

    void moveTo(QPointF p0) { p.moveTo(p0); }
    void moveTo(double x, double y) { p.moveTo(x, y); }
    void addLine(QPointF to) { p.lineTo(to); }
    void addLine(double x, double y) { p.lineTo(x, y); }
    void addQuadCurve(QPointF to, QPointF control) { p.quadTo(control, to); }
    void addCurve(QPointF to, QPointF control1, QPointF control2) {
        p.cubicTo(control1, control2, to);
    }
    void closeSubpath() { p.closeSubpath(); }
    void addRect(const QRectF& r) { p.addRect(r); }
    void addEllipse(const QRectF& inRect) { p.addEllipse(inRect); }
    void addRoundedRect(const QRectF& r, double cornerRadius, bool continuous = false);
    void addPath(const Path& other) { p.addPath(other.p); }
    // Appends the polygon (closed) without curves; fast path for particle batches.
    void addPolygon(const QPointF* points, int count);
    void reserve(int elementCount) { p.reserve(elementCount); }
    void clear() { p.clear(); } // keeps capacity

    // The part of the path between the fractions `from` and `to` of its length (0...1).
    Path trimmed(double from, double to) const;
    Path transformed(const Affine& t) const;

    bool isEmpty() const { return p.isEmpty(); }
    QRectF boundingRect() const { return p.boundingRect(); }
    int elementCount() const { return p.elementCount(); }
    const QPainterPath& qt() const { return p; }
    QPainterPath& qt() { return p; }

private:
    QPainterPath p;
};

struct GradientStop {
    double location = 0; // 0...1
    Color color;
};

// How a fill or stroke is coloured: a flat colour, a linear gradient between two points or a
// radial gradient between two radii about a centre. Up to `maxStops` colours; a list of colours
// is spread evenly. Gradient geometry is in the coordinates of the surface it is used on.
class Shading {
public:
    static constexpr int maxStops = 8;
    enum class Kind : std::uint8_t { color, linear, radial };

    Shading() = default;
    Shading(Color c) : kind(Kind::color), flat(c) {} // NOLINT: a colour is a shading

    static Shading color(Color c) { return Shading(c); }
    static Shading linearGradient(std::initializer_list<Color> colors, QPointF start, QPointF end);
    static Shading linearGradient(std::initializer_list<GradientStop> stops, QPointF start,
                                  QPointF end);
    static Shading radialGradient(std::initializer_list<Color> colors, QPointF center,
                                  double startRadius, double endRadius);
    static Shading radialGradient(std::initializer_list<GradientStop> stops, QPointF center,
                                  double startRadius, double endRadius);

    Kind kind = Kind::color;
    Color flat;             // Kind::color
    QPointF start, end;     // linear: the two points; radial: centre in `start`
    double startRadius = 0; // radial
    double endRadius = 0;   // radial
    std::array<GradientStop, maxStops> stops{};
    int stopCount = 0;
};

enum class FillRule : std::uint8_t { nonZero, evenOdd };

struct FillStyle {
    FillRule rule = FillRule::nonZero;
    bool antialiased = true;
};

enum class LineCap : std::uint8_t { butt, round, square };
enum class LineJoin : std::uint8_t { miter, round, bevel };

struct StrokeStyle {
    static constexpr int maxDashes = 8;

    double lineWidth = 1;
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
    double miterLimit = 10;
    std::array<double, maxDashes> dash{}; // lengths in points, alternating on / off
    int dashCount = 0;
    double dashPhase = 0;

    StrokeStyle() = default;
    explicit StrokeStyle(double width, LineCap c = LineCap::butt, LineJoin j = LineJoin::miter)
        : lineWidth(width), cap(c), join(j) {}
    StrokeStyle& dashes(std::initializer_list<double> lengths, double phase = 0);
};

enum class BlendMode : std::uint8_t {
    normal,
    multiply,
    screen,
    overlay,
    darken,
    lighten,
    colorDodge,
    colorBurn,
    softLight,
    hardLight,
    difference,
    exclusion,
    plusLighter, // additive
    sourceAtop,
    destinationOut,
    destinationIn,
    copy,
};

// Where an image's ink lies: a convex outline holding every pixel that is not wholly clear, grown
// by a pixel (half for the filter's reach, half to spare for a sampler's fixed-point steps), as
// the half-planes n(k) . p <= reach[k] (pixel coordinates, pixel x covering [x, x + 1)). A
// bilinear sample whose point lies outside reads only clear texels and adds nothing, so a sampler
// may leave it out: round toys fill little more than a disc of their turned rectangle.
struct InkOutline {
    static constexpr int sides = 16;
    std::array<double, sides> reach{};
    // Side k faces the angle 2 pi k / sides.
    static const std::array<QPointF, sides>& normals() {
        static const std::array<QPointF, sides> n = [] {
            std::array<QPointF, sides> made;
            for (int k = 0; k < sides; ++k) {
                const double angle = 2 * 3.14159265358979323846 * k / sides;
                made[std::size_t(k)] = QPointF(std::cos(angle), std::sin(angle));
            }
            return made;
        }();
        return n;
    }
};

// A decoded or generated bitmap ready to draw. `scale` is pixels per point of its natural size.
// A template image draws only its alpha, filled with the tint (black without one); a normal image
// with a tint has its colour multiplied by the tint.
class Image {
public:
    enum class Interpolation : std::uint8_t { none, low, medium, high };

    Image() = default;
    explicit Image(QImage bitmap, double scale = 1) : bits(std::move(bitmap)), pixelScale(scale) {}

    bool isNull() const { return bits.isNull(); }
    QSizeF size() const { // in points
        return {bits.width() / pixelScale, bits.height() / pixelScale};
    }
    const QImage& bitmap() const { return bits; }
    double scale() const { return pixelScale; }

    Image interpolation(Interpolation i) const {
        Image c = *this;
        c.interp = i;
        return c;
    }
    Image asTemplate(bool on = true) const {
        Image c = *this;
        c.templateMode = on;
        return c;
    }
    // The resolved image's shading (a flat colour): the fill of a template, the multiplier of a
    // normal image.
    Image tinted(Color tint) const {
        Image c = *this;
        c.tintColor = tint;
        c.hasTint = true;
        return c;
    }

    // The same image, its ink known to lie within `outline` (what it draws does not change).
    Image inkedWithin(std::shared_ptr<const InkOutline> outline) const {
        Image c = *this;
        c.ink = std::move(outline);
        return c;
    }
    const InkOutline* inkOutline() const { return ink.get(); }

    Interpolation interpolationQuality() const { return interp; }
    bool isTemplate() const { return templateMode; }
    bool isTinted() const { return hasTint; }
    Color tint() const { return tintColor; }

private:
    QImage bits;
    double pixelScale = 1;
    Interpolation interp = Interpolation::high;
    bool templateMode = false;
    bool hasTint = false;
    Color tintColor;
    std::shared_ptr<const InkOutline> ink;
};

// Filters apply to everything drawn later on the surface value they were added to. Each drawing
// operation under filters is rendered on its own layer sized to what it covers, filtered in the
// order the filters were added, then composited.
struct Filter {
    enum class Kind : std::uint8_t {
        shadow,
        blur,
        saturation,
        brightness,
        hueRotation,
        colorMultiply
    };
    Kind kind = Kind::blur;
    Color color;       // shadow colour; colorMultiply factor
    double radius = 0; // shadow and blur radius in points
    QPointF offset;    // shadow offset in points
    double amount = 0; // saturation (1 = unchanged), brightness (added), hue angle in radians
    BlendMode blend = BlendMode::normal; // shadow
    bool shadowOnly = false;             // shadow: draw the shadow without the content

    static Filter shadow(Color c, double radius, double x = 0, double y = 0,
                         BlendMode mode = BlendMode::normal, bool shadowOnly = false) {
        Filter f;
        f.kind = Kind::shadow;
        f.color = c;
        f.radius = radius;
        f.offset = {x, y};
        f.blend = mode;
        f.shadowOnly = shadowOnly;
        return f;
    }
    static Filter blur(double radius) {
        Filter f;
        f.kind = Kind::blur;
        f.radius = radius;
        return f;
    }
    static Filter saturation(double amount) {
        Filter f;
        f.kind = Kind::saturation;
        f.amount = amount;
        return f;
    }
    static Filter brightness(double amount) {
        Filter f;
        f.kind = Kind::brightness;
        f.amount = amount;
        return f;
    }
    static Filter hueRotation(double radians) {
        Filter f;
        f.kind = Kind::hueRotation;
        f.amount = radians;
        return f;
    }
    static Filter colorMultiply(Color c) {
        Filter f;
        f.kind = Kind::colorMultiply;
        f.color = c;
        return f;
    }
};

// What the surrounding view tells the drawing: read from the surface, set by its host.
struct SurfaceEnvironment {
    bool reduceMotion = false;
    double characterTopFraction = 0.045; // share of the height kept clear at the top
    double displayScale = 1;             // device pixels per point
    const SnowLedge* snowLedges = nullptr;
    std::size_t snowLedgeCount = 0;
};

// --- the surface ---------------------------------------------------------------------------------

class SurfaceBackend;

// Everything a surface value carries. Trivially cheap to copy except the shared clip path and mask.
struct SurfaceState {
    static constexpr int maxFilters = 6;

    Affine ctm; // points to device pixels
    double opacity = 1;
    BlendMode blend = BlendMode::normal;
    // Clip in device pixels: a rectangle always, plus a path and/or a layer mask when set.
    QRectF clipRect; // empty rect with `clipped` false: no clip
    bool clipped = false;
    QPainterPath clipPath; // device coordinates; empty when the clip is only the rectangle
    bool hasClipPath = false;
    QImage clipMask;          // Alpha8 or ARGB32PM device-size mask from clipToLayer
    std::uint64_t clipId = 0; // changes whenever the clip changes (lets backends skip work)
    std::array<Filter, maxFilters> filters{};
    int filterCount = 0;
    const SurfaceEnvironment* environment = nullptr;
};

class Surface {
public:
    // A null surface: accepts every call and draws nothing.
    Surface();
    Surface(SurfaceBackend* backend, const SurfaceEnvironment* environment);

    // Transform.
    void translateBy(double x, double y);
    void scaleBy(double x, double y);
    void scaleBy(double s) { scaleBy(s, s); }
    void rotate(double radians);
    void concatenate(const Affine& t);
    const Affine& transform() const { return s.ctm; }
    void setTransform(const Affine& t) { s.ctm = t; }

    // Multiplies the alpha of everything drawn afterwards.
    double opacity() const { return s.opacity; }
    void setOpacity(double value);
    void multiplyOpacity(double factor) { setOpacity(s.opacity * factor); }

    BlendMode blendMode() const { return s.blend; }
    void setBlendMode(BlendMode mode) { s.blend = mode; }

    // Filters for later drawing on this value (at most SurfaceState::maxFilters; extra ones are
    // ignored).
    void addFilter(const Filter& filter);

    // Clipping intersects with the current clip.
    void clip(const Path& path, FillRule rule = FillRule::nonZero);
    void clipToRect(const QRectF& rect);
    // The alpha of what `content` draws (times `opacity`) masks later drawing on this value.
    template <class F> void clipToLayer(double opacity, F&& content) {
        Surface layer = beginMask();
        content(layer);
        endMask(layer, opacity);
    }
    // Draws `content` as one isolated group, then composites it with this value's opacity,
    // blend mode, clip and filters.
    template <class F> void drawLayer(F&& content) {
        Surface layer = beginLayer();
        content(layer);
        endLayer(layer);
    }

    void fill(const Path& path, const Shading& shading, FillStyle style = {});
    void stroke(const Path& path, const Shading& shading, const StrokeStyle& style);
    void stroke(const Path& path, const Shading& shading, double lineWidth) {
        stroke(path, shading, StrokeStyle(lineWidth));
    }
    // Draws the image scaled into `rect` (points). Images are never antialiased at their edges.
    void draw(const Image& image, const QRectF& rect);
    // Draws the part `source` (in the image's pixels) into `rect`.
    void draw(const Image& image, const QRectF& source, const QRectF& rect);

    // A radial glow: the circle of `radius` about (x, y) filled from `color` through `color` at
    // 0.36 opacity to clear.
    void halo(double x, double y, double radius, Color color);

    const SurfaceEnvironment& environment() const;
    // Size of the target in device pixels (the whole canvas, before any transform).
    QSize pixelSize() const;
    bool isNull() const { return backend == nullptr; }

    const SurfaceState& state() const { return s; }
    SurfaceBackend* backendForTesting() const { return backend; }

private:
    Surface layerSurface() const;
    Surface beginMask();
    void endMask(Surface& layer, double opacity);
    Surface beginLayer();
    void endLayer(Surface& layer);

    SurfaceBackend* backend = nullptr;
    SurfaceState s;
};

} // namespace jubrix
