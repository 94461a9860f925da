/*
 * Implements the value types and the Surface front end. Surface methods change only their own
 * copy's state (transform, opacity, clip, filters) and pass drawing calls with that state to the
 * backend. Calls that cannot show anything are dropped: no backend, zero opacity, an empty path or
 * rectangle, a null image. Layers and masks come in pairs: beginLayer and beginMask tell the
 * backend, then return an inner surface that keeps the transform, backend and environment but has
 * no opacity, blend, clip or filters. endLayer and endMask then close them with the outer value's
 * state, and endMask stores the returned mask as the clip mask.
 */
#include "render/SurfaceBackend.h"

#include <QtMath>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace jubrix {

namespace {

// Shared by all surfaces and threads so every clip change gets an id not handed out before;
// relaxed ordering suffices because only uniqueness matters, and it starts at 1 because 0 is the
// id of an unclipped state.
std::atomic<std::uint64_t> nextClipId{1};

// A function-local static, built once; surfaces created without an environment point here, so
// environment() always has one to return.
const SurfaceEnvironment& defaultEnvironment() {
    static const SurfaceEnvironment env;
    return env;
}

// Takes at most maxStops colours, placed at i / (n − 1): three colours sit at 0, 0.5 and 1. A
// single colour sits at 0, and an empty list gives no stops.
template <class T> void spreadEvenly(std::initializer_list<Color> colors, T& target) {
    const int n = std::min<int>(static_cast<int>(colors.size()), Shading::maxStops);
    int i = 0;
    for (const Color& c : colors) {
        if (i >= n)
            break;
        target.stops[i] = {n == 1 ? 0.0 : double(i) / (n - 1), c};
        ++i;
    }
    target.stopCount = n;
}

// Stops keep their given locations and order; any past maxStops are dropped.
void copyStops(std::initializer_list<GradientStop> stops, Shading& target) {
    int i = 0;
    for (const GradientStop& s : stops) {
        if (i >= Shading::maxStops)
            break;
        target.stops[i++] = s;
    }
    target.stopCount = i;
}

} // namespace

// --- Affine --------------------------------------------------------------------------------------

Affine Affine::rotation(double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    // With y growing downwards, a positive angle turns clockwise on screen: (1, 0) maps to (cos,
    // sin).
    return {c, s, -s, c, 0, 0};
}

QRectF Affine::mapRect(const QRectF& r) const {
    // All four corners are mapped because under rotation or shear any of them can be extreme; the
    // unit square turned 45° spans about 1.414 each way.
    const QPointF p[4] = {map(r.topLeft()), map(r.topRight()), map(r.bottomLeft()),
                          map(r.bottomRight())};
    double x0 = p[0].x(), x1 = x0, y0 = p[0].y(), y1 = y0;
    for (const QPointF& q : p) {
        x0 = std::min(x0, q.x());
        x1 = std::max(x1, q.x());
        y0 = std::min(y0, q.y());
        y1 = std::max(y1, q.y());
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

double Affine::scaleX() const {
    return std::hypot(a, b);
}
double Affine::scaleY() const {
    return std::hypot(c, d);
}

// --- Path ----------------------------------------------------------------------------------------

Path Path::rect(const QRectF& r) {
    Path p;
    p.addRect(r);
    return p;
}

Path Path::ellipse(const QRectF& r) {
    Path p;
    p.addEllipse(r);
    return p;
}

Path Path::roundedRect(const QRectF& r, double radius, bool continuous) {
    Path p;
    p.addRoundedRect(r, radius, continuous);
    return p;
}

void Path::addRoundedRect(const QRectF& r, double radius, bool continuous) {
    // The radius is held to half the shorter side; zero or less gives a plain rectangle.
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    if (radius <= 0) {
        p.addRect(r);
        return;
    }
    if (!continuous) {
        p.addRoundedRect(r, radius, radius);
        return;
    }
    // A smoother corner: the curve starts earlier along each side and the control points sit
    // closer to the corner than for a circular arc.
    const double e = std::min(radius * 1.28, std::min(r.width(), r.height()) / 2);
    const double k = e * 0.36;
    const double x0 = r.left(), x1 = r.right(), y0 = r.top(), y1 = r.bottom();
    // Starts on the top edge and goes clockwise on screen: top, right, bottom, left.
    p.moveTo(x0 + e, y0);
    p.lineTo(x1 - e, y0);
    p.cubicTo(x1 - k, y0, x1, y0 + k, x1, y0 + e);
    p.lineTo(x1, y1 - e);
    p.cubicTo(x1, y1 - k, x1 - k, y1, x1 - e, y1);
    p.lineTo(x0 + e, y1);
    p.cubicTo(x0 + k, y1, x0, y1 - k, x0, y1 - e);
    p.lineTo(x0, y0 + e);
    p.cubicTo(x0, y0 + k, x0 + k, y0, x0 + e, y0);
    p.closeSubpath();
}

void Path::addPolygon(const QPointF* points, int count) {
    // A count of zero or less adds nothing; a single point adds only a move and a close.
    if (count <= 0)
        return;
    p.moveTo(points[0]);
    for (int i = 1; i < count; ++i)
        p.lineTo(points[i]);
    p.closeSubpath();
}

Path Path::trimmed(double from, double to) const {
    from = std::clamp(from, 0.0, 1.0);
    to = std::clamp(to, 0.0, 1.0);
    Path out;
    // An empty range after clamping gives an empty path; the full range returns the path itself,
    // curves intact.
    if (to <= from || p.isEmpty())
        return out;
    if (from == 0 && to == 1)
        return *this;
    // Walk the flattened outline by length; curves are flattened finely enough for drawing.
    const QList<QPolygonF> polys = p.toSubpathPolygons();
    double total = 0;
    for (const QPolygonF& poly : polys)
        for (int i = 1; i < poly.size(); ++i)
            total += QLineF(poly[i - 1], poly[i]).length();
    if (total <= 0)
        return out;
    // Fractions become lengths: a total of 200 with 0.25...0.75 keeps 50...150.
    const double a = from * total, b = to * total;
    double run = 0;
    for (const QPolygonF& poly : polys) {
        bool open = false;
        for (int i = 1; i < poly.size(); ++i) {
            const QLineF seg(poly[i - 1], poly[i]);
            const double len = seg.length();
            const double s0 = run, s1 = run + len;
            run = s1;
            // A segment wholly outside the range, or of zero length, ends the current piece, and
            // so does a new subpath; the next kept segment then starts with a move. The result is
            // open polylines only.
            if (s1 < a || s0 > b || len <= 0) {
                open = false;
                continue;
            }
            // The share of this segment inside the range: a segment spanning 40...60 with a = 50
            // starts at u0 = 0.5.
            const double u0 = std::max(0.0, (a - s0) / len), u1 = std::min(1.0, (b - s0) / len);
            if (!open) {
                out.p.moveTo(seg.pointAt(u0));
                open = true;
            }
            out.p.lineTo(seg.pointAt(u1));
        }
    }
    return out;
}

Path Path::transformed(const Affine& t) const {
    // QTransform takes its six values in the same a, b, c, d, tx, ty order.
    return Path(QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty).map(p));
}

// --- Shading and strokes -------------------------------------------------------------------------

Shading Shading::linearGradient(std::initializer_list<Color> colors, QPointF start, QPointF end) {
    Shading s;
    s.kind = Kind::linear;
    s.start = start;
    s.end = end;
    spreadEvenly(colors, s);
    return s;
}

Shading Shading::linearGradient(std::initializer_list<GradientStop> stops, QPointF start,
                                QPointF end) {
    Shading s;
    s.kind = Kind::linear;
    s.start = start;
    s.end = end;
    copyStops(stops, s);
    return s;
}

Shading Shading::radialGradient(std::initializer_list<Color> colors, QPointF center,
                                double startRadius, double endRadius) {
    Shading s;
    s.kind = Kind::radial;
    s.start = center;
    s.startRadius = startRadius;
    s.endRadius = endRadius;
    spreadEvenly(colors, s);
    return s;
}

Shading Shading::radialGradient(std::initializer_list<GradientStop> stops, QPointF center,
                                double startRadius, double endRadius) {
    Shading s;
    s.kind = Kind::radial;
    s.start = center;
    s.startRadius = startRadius;
    s.endRadius = endRadius;
    copyStops(stops, s);
    return s;
}

StrokeStyle& StrokeStyle::dashes(std::initializer_list<double> lengths, double phase) {
    dashCount = 0;
    for (double l : lengths) {
        if (dashCount >= maxDashes)
            break;
        dash[dashCount++] = l;
    }
    dashPhase = phase;
    return *this;
}

// --- Surface -------------------------------------------------------------------------------------

Surface::Surface() {
    s.environment = &defaultEnvironment();
}

Surface::Surface(SurfaceBackend* b, const SurfaceEnvironment* env) : backend(b) {
    s.environment = env ? env : &defaultEnvironment();
}

void Surface::translateBy(double x, double y) {
    // The same as ctm * translation(x, y) written out: it moves the origin in the current user
    // space.
    s.ctm.tx += s.ctm.a * x + s.ctm.c * y;
    s.ctm.ty += s.ctm.b * x + s.ctm.d * y;
}

void Surface::scaleBy(double x, double y) {
    // The same as ctm * scale(x, y): it scales the two columns, so the translation is unchanged.
    s.ctm.a *= x;
    s.ctm.b *= x;
    s.ctm.c *= y;
    s.ctm.d *= y;
}

void Surface::rotate(double radians) {
    s.ctm = s.ctm * Affine::rotation(radians);
}

void Surface::concatenate(const Affine& t) {
    s.ctm = s.ctm * t;
}

void Surface::setOpacity(double value) {
    // NaN or infinity becomes 0, which makes every later draw a no-op.
    s.opacity = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

void Surface::addFilter(const Filter& filter) {
    if (s.filterCount < SurfaceState::maxFilters)
        s.filters[s.filterCount++] = filter;
}

void Surface::clip(const Path& path, FillRule rule) {
    // Mapped through the transform current now and kept in device pixels, so later transform
    // changes do not move the clip.
    QPainterPath device =
        QTransform(s.ctm.a, s.ctm.b, s.ctm.c, s.ctm.d, s.ctm.tx, s.ctm.ty).map(path.qt());
    device.setFillRule(rule == FillRule::evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    const QRectF bounds = device.boundingRect();
    // An empty intersection is stored as a zero-size rectangle at the origin while `clipped` stays
    // set.
    s.clipRect = s.clipped ? s.clipRect.intersected(bounds) : bounds;
    if (s.clipRect.isEmpty())
        s.clipRect = QRectF(0, 0, 0, 0);
    s.clipped = true;
    s.clipPath = s.hasClipPath ? s.clipPath.intersected(device) : device;
    s.hasClipPath = true;
    s.clipId = nextClipId.fetch_add(1, std::memory_order_relaxed);
}

void Surface::clipToRect(const QRectF& rect) {
    // Only a transform without rotation or shear maps the rectangle onto a rectangle; otherwise it
    // becomes a path clip.
    const bool axisAligned = s.ctm.b == 0 && s.ctm.c == 0;
    if (!axisAligned) {
        clip(Path::rect(rect));
        return;
    }
    const QRectF device = s.ctm.mapRect(rect);
    s.clipRect = s.clipped ? s.clipRect.intersected(device) : device;
    if (s.clipRect.isEmpty())
        s.clipRect = QRectF(0, 0, 0, 0);
    s.clipped = true;
    // An existing path clip is narrowed to agree with the rectangle; without one, no path is made.
    if (s.hasClipPath) {
        QPainterPath r;
        r.addRect(device);
        s.clipPath = s.clipPath.intersected(r);
    }
    s.clipId = nextClipId.fetch_add(1, std::memory_order_relaxed);
}

void Surface::fill(const Path& path, const Shading& shading, FillStyle style) {
    if (backend && s.opacity > 0 && !path.isEmpty())
        backend->fill(s, path, shading, style);
}

void Surface::stroke(const Path& path, const Shading& shading, const StrokeStyle& style) {
    // A zero, negative or NaN line width draws nothing.
    if (backend && s.opacity > 0 && !path.isEmpty() && style.lineWidth > 0)
        backend->stroke(s, path, shading, style);
}

void Surface::draw(const Image& image, const QRectF& rect) {
    if (image.isNull())
        return;
    // The default source is the whole bitmap in pixels, whatever the image's scale.
    draw(image, QRectF(0, 0, image.bitmap().width(), image.bitmap().height()), rect);
}

void Surface::draw(const Image& image, const QRectF& source, const QRectF& rect) {
    if (backend && s.opacity > 0 && !image.isNull() && !rect.isEmpty() && !source.isEmpty())
        backend->drawImage(s, image, source, rect);
}

void Surface::halo(double x, double y, double radius, Color color) {
    // Also rejects NaN. The three colours spread to stops at 0, 0.5 and 1.
    if (!(radius > 0))
        return;
    fill(Path::ellipse(QRectF(x - radius, y - radius, 2 * radius, 2 * radius)),
         Shading::radialGradient({color, color.opacity(0.36), Color::clear()}, QPointF(x, y), 0,
                                 radius));
}

const SurfaceEnvironment& Surface::environment() const {
    return *s.environment;
}

QSize Surface::pixelSize() const {
    // A null surface reports an invalid QSize.
    return backend ? backend->pixelSize() : QSize();
}

Surface Surface::layerSurface() const {
    // The copy keeps the transform, backend and environment; everything else is reset, including
    // clipId to 0.
    Surface inner = *this;
    inner.s.opacity = 1;
    inner.s.blend = BlendMode::normal;
    inner.s.filterCount = 0;
    inner.s.clipped = false;
    inner.s.clipRect = QRectF();
    inner.s.hasClipPath = false;
    inner.s.clipPath = QPainterPath();
    inner.s.clipMask = QImage();
    inner.s.clipId = 0;
    return inner;
}

Surface Surface::beginLayer() {
    // The backend is told with the outer state first, and only then is the inner surface returned.
    if (backend)
        backend->beginLayer(s);
    return layerSurface();
}

void Surface::endLayer(Surface&) {
    // Closes the layer with this outer value's state, so the composite uses its opacity, blend,
    // clip and filters; the inner surface is not read.
    if (backend)
        backend->endLayer(s);
}

Surface Surface::beginMask() {
    if (backend)
        backend->beginMask(s);
    return layerSurface();
}

void Surface::endMask(Surface&, double opacity) {
    if (!backend)
        return;
    // The opacity is clamped to 0...1, and the returned mask replaces any mask this value held
    // rather than combining with it; a new clip id follows.
    s.clipMask = backend->endMask(s, std::clamp(opacity, 0.0, 1.0));
    s.clipId = nextClipId.fetch_add(1, std::memory_order_relaxed);
}

} // namespace jubrix
