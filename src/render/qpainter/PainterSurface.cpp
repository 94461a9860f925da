/*
 * Draws paths, strokes and images onto a QImage through QPainter, keeping a stack of targets whose
 * bottom is the frame's image and whose upper entries are canvas-sized layers taken from a pool.
 * begin pushes the root and end pops everything, so every other call needs begin first and does
 * nothing on an empty stack. Each draw goes through Impl::run, which paints straight onto the top
 * target or, when filters or a clip mask apply, into a pooled layer that is filtered, masked and
 * composited back. Every write is recorded as a dirty box and as tiles, so layers and the root are
 * later cleared or composited only where drawn. end hands the root's tiles to ImageBlit so later
 * draws of that image can skip its clear tiles.
 */
#include "render/qpainter/PainterSurface.h"

#include "services/RenderCaches.h"

#include "render/qpainter/BoxBlur.h"
#include "render/qpainter/DirtyTiles.h"
#include "render/qpainter/ImageBlit.h"
#include "render/qpainter/ShrunkImage.h"
#include "render/qpainter/SmallFill.h"
#include "render/qpainter/SmallImage.h"
#include "render/qpainter/SpanBlend.h"

#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace jubrix {

namespace {

// Channels are clamped to 0...1 first, so out-of-range colours saturate instead of reaching
// setRgbF.
QColor toQColor(const Color& c) {
    QColor q;
    q.setRgbF(float(std::clamp(c.r, 0.0, 1.0)), float(std::clamp(c.g, 0.0, 1.0)),
              float(std::clamp(c.b, 0.0, 1.0)), float(std::clamp(c.a, 0.0, 1.0)));
    return q;
}

// QTransform's six-argument constructor takes m11, m12, m21, m22, dx, dy, which is the order of a,
// b, c, d, tx, ty.
QTransform toQTransform(const Affine& t) {
    return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty);
}

// Any value the switch does not name falls back to source-over after it.
QPainter::CompositionMode toQMode(BlendMode m) {
    switch (m) {
    case BlendMode::normal:
        return QPainter::CompositionMode_SourceOver;
    case BlendMode::multiply:
        return QPainter::CompositionMode_Multiply;
    case BlendMode::screen:
        return QPainter::CompositionMode_Screen;
    case BlendMode::overlay:
        return QPainter::CompositionMode_Overlay;
    case BlendMode::darken:
        return QPainter::CompositionMode_Darken;
    case BlendMode::lighten:
        return QPainter::CompositionMode_Lighten;
    case BlendMode::colorDodge:
        return QPainter::CompositionMode_ColorDodge;
    case BlendMode::colorBurn:
        return QPainter::CompositionMode_ColorBurn;
    case BlendMode::softLight:
        return QPainter::CompositionMode_SoftLight;
    case BlendMode::hardLight:
        return QPainter::CompositionMode_HardLight;
    case BlendMode::difference:
        return QPainter::CompositionMode_Difference;
    case BlendMode::exclusion:
        return QPainter::CompositionMode_Exclusion;
    case BlendMode::plusLighter:
        return QPainter::CompositionMode_Plus;
    case BlendMode::sourceAtop:
        return QPainter::CompositionMode_SourceAtop;
    case BlendMode::destinationOut:
        return QPainter::CompositionMode_DestinationOut;
    case BlendMode::destinationIn:
        return QPainter::CompositionMode_DestinationIn;
    case BlendMode::copy:
        return QPainter::CompositionMode_Source;
    }
    return QPainter::CompositionMode_SourceOver;
}

// Gradient stop locations are clamped to 0...1; a shading kind the switch does not name gives an
// empty brush.
QBrush toBrush(const Shading& s) {
    switch (s.kind) {
    case Shading::Kind::color:
        return QBrush(toQColor(s.flat));
    case Shading::Kind::linear: {
        QLinearGradient g(s.start, s.end);
        for (int i = 0; i < s.stopCount; ++i)
            g.setColorAt(std::clamp(s.stops[i].location, 0.0, 1.0), toQColor(s.stops[i].color));
        return QBrush(g);
    }
    case Shading::Kind::radial: {
        // The end radius is kept above zero and the start radius within it, and both circles share
        // s.start as centre.
        const double r1 = std::max(s.endRadius, 1e-6);
        const double r0 = std::clamp(s.startRadius, 0.0, r1);
        QRadialGradient g(s.start, r1, s.start, r0);
        for (int i = 0; i < s.stopCount; ++i)
            g.setColorAt(std::clamp(s.stops[i].location, 0.0, 1.0), toQColor(s.stops[i].color));
        return QBrush(g);
    }
    }
    return {};
}

// The geometric mean of the two scales turns a radius in points into device pixels: scaleX 2 and
// scaleY 0.5 give 1; a negative product gives 0.
double filterScale(const Affine& t) {
    return std::sqrt(std::max(t.scaleX() * t.scaleY(), 0.0));
}

} // namespace

// Painter state for one surface: the target stack, the layer and mask pools and scratch buffers,
// reused from frame to frame.
struct PainterSurface::Impl {
    // One painter per target, with the state last set on it cached so repeated draws in the same
    // state skip QPainter calls.
    struct Target {
        QImage* image = nullptr; // the root target or a pooled layer
        QPainter painter;
        QRect dirty;                 // bounding box of what was drawn since the last clear
        DirtyTiles* tiles = nullptr; // the same, tile by tile
        bool isMask = false;
        // What the painter currently has set, to skip redundant state changes.
        std::uint64_t clipId = ~0ull;
        bool clipOn = false;
        bool aa = false;
        bool smooth = false;
        // -1 is never a real opacity, so the first applyOpacityAndMode on a target always sets it.
        double opacity = -1;
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    };
    // A canvas-sized layer; while inUse, the target stack or a filter pass is writing into it.
    struct Pooled {
        QImage image;
        DirtyTiles tiles; // drawn on since its last clear; cleared before reuse
        bool inUse = false;
    };

    QImage* root = nullptr;
    // Tiles drawn on the root in the current frame, and the root's cache key when the last frame
    // that started from a clear image ended: the same key means nothing else has touched it.
    DirtyTiles rootTiles;
    // True only for a frame begun with Start::clear, when the root's whole content is in
    // rootTiles.
    bool rootTracked = false;
    qint64 lastRootKey = 0;
    // What the root held outside this frame's tiles when it began, when known: nothing for a clear
    // start, or what was remembered of a picture drawn from clear before.
    DirtyTiles rootBefore;
    bool rootKnown = false;
    // The canvas size; pooled layers and masks are only reused at this size, and begin empties
    // both pools when it changes.
    QSize size;
    std::vector<std::unique_ptr<Target>> stack;
    std::vector<std::unique_ptr<Pooled>> pool;
    // Canvas-sized masks handed out by endMask, reused once nobody holds them any more (a mask
    // taken every frame would otherwise allocate and clear a whole canvas each time). `written`
    // is what the last use set; the rest is zero.
    struct PooledMask {
        QImage image;
        QRect written;
    };
    std::vector<PooledMask> masks;
    // The pools are trimmed from other threads when a run ends, never in the middle of a frame.
    std::mutex poolMutex;
    // Read by the trim callback under poolMutex, so the pools are never freed while a frame holds
    // pointers into them.
    bool drawing = false;
    int cacheHandle = 0;
    std::vector<Pooled*> layerOfTarget; // parallel to stack (nullptr for the root)
    // Scratch rows and column sums reused by every blur pass.
    std::vector<quint32> lineTmp;
    std::vector<int> columnSums;
    SmallFill small;

    // Precondition: the stack is not empty; public calls check this before reaching it.
    Target& top() { return *stack.back(); }

    // Reuses a free layer of the current size, clearing only the tiles it was drawn on last time,
    // so a layer that took a small shape costs a small clear; otherwise allocates one filled
    // transparent.
    Pooled* acquire() {
        for (auto& p : pool) {
            if (!p->inUse && p->image.size() == size) {
                p->inUse = true;
                p->tiles.clear(p->image);
                p->tiles.reset(size);
                return p.get();
            }
        }
        auto p = std::make_unique<Pooled>();
        p->image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        p->image.fill(Qt::transparent);
        p->tiles.reset(size);
        p->inUse = true;
        // The pool vector grows under the lock because the size and trim callbacks iterate it from
        // other threads.
        std::lock_guard lock(poolMutex);
        pool.push_back(std::move(p));
        return pool.back().get();
    }
    // Its tiles are kept so the next acquire knows what to clear.
    void release(Pooled* p) { p->inUse = false; }
    // Whether an operation in state `s` may write straight into the top target's pixels.
    static bool canDrawDirectly(const SurfaceState& s) {
        // Filters, a mask, a blend other than normal or a clip path all need QPainter or a layer;
        // only plain source-over clipped to a rectangle can be written directly.
        return !needsIsolation(s) && s.blend == BlendMode::normal && !s.hasClipPath;
    }
    // The device pixels such a direct write may touch.
    QRect directClip(const SurfaceState& s) const {
        // QRect's right and bottom are inclusive, hence the minus one: a clip rect from 10 to 20
        // keeps device pixels 10 to 19.
        QRect clip = canvas();
        if (s.clipped)
            clip = clip.intersected(QRect(
                QPoint(int(std::lround(s.clipRect.left())), int(std::lround(s.clipRect.top()))),
                QPoint(int(std::lround(s.clipRect.right())) - 1,
                       int(std::lround(s.clipRect.bottom())) - 1)));
        return clip;
    }
    // Records a write both as the target's bounding box and as its tiles.
    void mark(Target& t, const QRect& r) {
        t.dirty = t.dirty.united(r);
        t.tiles->add(r);
    }
    // Composites `r` of a finished layer onto the top target without QPainter when it is plain
    // source-over at an opacity, clipped to a rectangle. False when it is not.
    bool blitLayer(const SurfaceState& s, const QImage& layer, const QRect& r) {
        // The reference raster level always goes through QPainter. A layer that lies wholly
        // outside the clip still returns true: it counts as composited, with nothing written.
        if (s.blend != BlendMode::normal || s.hasClipPath ||
            raster::level() == raster::Level::reference)
            return false;
        Target& t = top();
        const QRect within = r.intersected(directClip(s));
        if (!within.isEmpty()) {
            ImageBlit::composite(*t.image, layer, within, s.opacity);
            mark(t, within);
        }
        return true;
    }

    // The root records into rootTiles, a layer into its pool entry's tiles; layerOfTarget grows in
    // step so it stays parallel to stack.
    void push(QImage* img, bool isMask, Pooled* owner) {
        auto t = std::make_unique<Target>();
        t->image = img;
        t->tiles = owner ? &owner->tiles : &rootTiles;
        t->isMask = isMask;
        t->painter.begin(img);
        stack.push_back(std::move(t));
        layerOfTarget.push_back(owner);
    }
    // The painter is ended before its Target is destroyed, so its writes finish while the image is
    // still owned.
    void pop() {
        stack.back()->painter.end();
        stack.pop_back();
        layerOfTarget.pop_back();
    }

    QRect canvas() const { return QRect(QPoint(0, 0), size); }

    // Conservative device bounds of an operation, clipped to the canvas and the state's clip.
    QRect deviceBounds(const SurfaceState& s, const QRectF& local, double margin) const {
        // Margin is in device pixels. Aligning outward and adding one pixel each side covers
        // antialiasing spill: a mapped box from 10.2 to 20.7 becomes 10...21, then 9...22.
        QRectF r = s.ctm.mapRect(local).adjusted(-margin, -margin, margin, margin);
        if (s.clipped)
            r = r.intersected(s.clipRect);
        return r.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(canvas());
    }

    // Applies the parts of `s` that drawing straight onto the target needs.
    void applyClip(Target& t, const SurfaceState& s) {
        // Clip rect and path are given in device coordinates, so the transform is reset to
        // identity first; callers set their transform after this.
        if (t.clipId == s.clipId && t.clipOn == s.clipped)
            return;
        t.painter.setTransform(QTransform());
        if (!s.clipped) {
            t.painter.setClipping(false);
        } else if (s.hasClipPath) {
            t.painter.setClipPath(s.clipPath);
        } else {
            t.painter.setClipRect(s.clipRect);
        }
        t.clipId = s.clipId;
        t.clipOn = s.clipped;
    }
    // Each painter setter runs only when the cached value differs.
    void applyOpacityAndMode(Target& t, double opacity, QPainter::CompositionMode mode) {
        if (t.opacity != opacity) {
            t.painter.setOpacity(opacity);
            t.opacity = opacity;
        }
        if (t.mode != mode) {
            t.painter.setCompositionMode(mode);
            t.mode = mode;
        }
    }
    void setAA(Target& t, bool on) {
        if (t.aa != on) {
            t.painter.setRenderHint(QPainter::Antialiasing, on);
            t.aa = on;
        }
    }
    void setSmooth(Target& t, bool on) {
        if (t.smooth != on) {
            t.painter.setRenderHint(QPainter::SmoothPixmapTransform, on);
            t.smooth = on;
        }
    }

    // Filters and clip masks work on finished pixels, so such draws must go through a separate
    // layer.
    static bool needsIsolation(const SurfaceState& s) {
        return s.filterCount > 0 || !s.clipMask.isNull();
    }

    // A blur spreads about three standard deviations and a shadow spreads that plus its larger
    // offset component: radius 4 at scale 2 adds 24 pixels. Other filter kinds add nothing.
    double filterMargin(const SurfaceState& s) const {
        const double k = filterScale(s.ctm);
        double m = 0;
        for (int i = 0; i < s.filterCount; ++i) {
            const Filter& f = s.filters[i];
            if (f.kind == Filter::Kind::blur)
                m += 3 * f.radius * k;
            else if (f.kind == Filter::Kind::shadow)
                m +=
                    3 * f.radius * k + std::max(std::abs(f.offset.x()), std::abs(f.offset.y())) * k;
        }
        return m;
    }

    // --- pixel filters on a region of a layer --------------------------------------------------

    void blur(QImage& img, const QRect& r, double sigma) {
        // Below about a third of a pixel the blur would not show. The box width is round(sqrt(4
        // sigma^2 + 1)): sigma 3 gives 6, so radius 3.
        if (sigma <= 0.3 || r.isEmpty())
            return;
        // Three box passes approximate a Gaussian of this standard deviation.
        const int box = std::max(1, int(std::lround(std::sqrt(12.0 * sigma * sigma / 3 + 1))));
        const int radius = std::max(1, box / 2);
        const int stride = int(img.bytesPerLine() / 4);
        auto* base = reinterpret_cast<quint32*>(img.bits());
        // Each pass blurs every row of r, then its columns.
        for (int pass = 0; pass < 3; ++pass) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                boxblur::boxLine(base + y * stride + r.left(), r.width(), 1, radius, lineTmp);
            boxblur::boxColumns(base, stride, r, radius, lineTmp, columnSums);
        }
    }

    // Applies a 3x3 colour matrix (rows: output r, g, b) plus `add` (times alpha) to the region.
    static void colorMatrix(QImage& img, const QRect& r, const double m[9], const double add[3],
                            const double alphaScale = 1) {
        // Works on premultiplied channels: add is scaled by alpha and outputs are clamped to the
        // new alpha, so each result stays valid premultiplied. Brightness 0.1 at alpha 200 adds 20
        // to each channel. Fully clear pixels are skipped.
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* p = reinterpret_cast<quint32*>(img.scanLine(y)) + r.left();
            for (int x = 0; x < r.width(); ++x) {
                const quint32 v = p[x];
                const int a = qAlpha(v);
                if (a == 0)
                    continue;
                const double R = qRed(v), G = qGreen(v), B = qBlue(v);
                const double na = a * alphaScale;
                auto ch = [&](int row) {
                    const double o =
                        m[row * 3] * R + m[row * 3 + 1] * G + m[row * 3 + 2] * B + add[row] * a;
                    return int(std::clamp(o * alphaScale, 0.0, na) + 0.5);
                };
                p[x] = qRgba(ch(0), ch(1), ch(2), int(std::clamp(na, 0.0, 255.0) + 0.5));
            }
        }
    }

    void applyFilters(QImage& layer, const QRect& r, const SurfaceState& s) {
        const double k = filterScale(s.ctm);
        for (int i = 0; i < s.filterCount; ++i) {
            const Filter& f = s.filters[i];
            switch (f.kind) {
            case Filter::Kind::blur:
                blur(layer, r, f.radius * k);
                break;
            case Filter::Kind::saturation: {
                // Luma weights blend each channel towards grey: amount 1 gives the identity
                // matrix, 0 gives pure luminance.
                const double v = f.amount, lr = 0.2126, lg = 0.7152, lb = 0.0722;
                const double m[9] = {lr + (1 - lr) * v, lg - lg * v,       lb - lb * v,
                                     lr - lr * v,       lg + (1 - lg) * v, lb - lb * v,
                                     lr - lr * v,       lg - lg * v,       lb + (1 - lb) * v};
                const double add[3] = {0, 0, 0};
                colorMatrix(layer, r, m, add);
                break;
            }
            case Filter::Kind::brightness: {
                const double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
                const double add[3] = {f.amount, f.amount, f.amount};
                colorMatrix(layer, r, m, add);
                break;
            }
            case Filter::Kind::hueRotation: {
                // The amount is an angle in radians; at 0 the matrix is the identity.
                const double c = std::cos(f.amount), sn = std::sin(f.amount);
                const double m[9] = {0.213 + c * 0.787 - sn * 0.213, 0.715 - c * 0.715 - sn * 0.715,
                                     0.072 - c * 0.072 + sn * 0.928, 0.213 - c * 0.213 + sn * 0.143,
                                     0.715 + c * 0.285 + sn * 0.140, 0.072 - c * 0.072 - sn * 0.283,
                                     0.213 - c * 0.213 - sn * 0.787, 0.715 - c * 0.715 + sn * 0.715,
                                     0.072 + c * 0.928 + sn * 0.072};
                const double add[3] = {0, 0, 0};
                colorMatrix(layer, r, m, add);
                break;
            }
            case Filter::Kind::colorMultiply: {
                // The tint's alpha, clamped to 0...1, scales the pixel alpha and every channel
                // with it.
                const double m[9] = {f.color.r, 0, 0, 0, f.color.g, 0, 0, 0, f.color.b};
                const double add[3] = {0, 0, 0};
                colorMatrix(layer, r, m, add, std::clamp(f.color.a, 0.0, 1.0));
                break;
            }
            case Filter::Kind::shadow:
                shadow(layer, r, f, k);
                break;
            }
        }
    }

    // Copies the layer shifted by the offset into a spare layer, recolours it with SourceIn, blurs
    // it, draws the original over it in the filter's blend mode unless shadowOnly, and then
    // replaces r of the layer with the result.
    void shadow(QImage& layer, const QRect& r, const Filter& f, double k) {
        Pooled* tmp = acquire();
        {
            QPainter p(&tmp->image);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.setClipRect(r);
            p.drawImage(r.topLeft() + QPointF(f.offset.x() * k, f.offset.y() * k), layer, r);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(r, toQColor(f.color));
        }
        blur(tmp->image, r, f.radius * k);
        {
            QPainter p(&tmp->image);
            p.setCompositionMode(toQMode(f.blend));
            if (!f.shadowOnly)
                p.drawImage(r.topLeft(), layer, r);
        }
        QPainter p(&layer);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(r.topLeft(), tmp->image, r);
        // The spare layer's tiles record r, so its next acquire clears this region.
        tmp->tiles.add(r);
        release(tmp);
    }

    // --- drawing -------------------------------------------------------------------------------

    // Runs `op` on a painter set up for state `s`: straight onto the current target, or through an
    // isolated layer when filters or a mask apply. `local` bounds what `op` covers (in points).
    template <class Op>
    void run(const SurfaceState& s, const QRectF& local, double extraMargin, bool aa, bool smooth,
             Op&& op) {
        // The filter margin only counts when isolating, because only then do filters spread pixels
        // past the shape.
        const bool isolate = needsIsolation(s);
        const QRect bounds = deviceBounds(s, local, extraMargin + (isolate ? filterMargin(s) : 0));
        if (bounds.isEmpty())
            return;
        Target& t = top();
        if (!isolate) {
            applyClip(t, s);
            applyOpacityAndMode(t, s.opacity, toQMode(s.blend));
            setAA(t, aa);
            setSmooth(t, smooth);
            // Set after applyClip, which leaves the painter at identity.
            t.painter.setTransform(toQTransform(s.ctm));
            op(t.painter);
            // The conservative bounds are marked, not the exact coverage.
            mark(t, bounds);
            return;
        }
        // A fresh painter on the layer starts at source-over and full opacity, clipped to bounds
        // so filters and the mask only need to touch bounds; the state's own clip, opacity and
        // blend apply when the layer is composited back.
        Pooled* layer = acquire();
        {
            QPainter p(&layer->image);
            p.setRenderHint(QPainter::Antialiasing, aa);
            p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            p.setClipRect(bounds);
            p.setTransform(toQTransform(s.ctm));
            op(p);
        }
        applyFilters(layer->image, bounds, s);
        // DestinationIn keeps layer pixels only where the mask has alpha.
        if (!s.clipMask.isNull()) {
            QPainter p(&layer->image);
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(bounds.topLeft(), s.clipMask, bounds);
        }
        if (!blitLayer(s, layer->image, bounds)) {
            applyClip(t, s);
            applyOpacityAndMode(t, s.opacity, toQMode(s.blend));
            t.painter.setTransform(QTransform());
            t.painter.drawImage(bounds.topLeft(), layer->image, bounds);
            mark(t, bounds);
        }
        // Recorded so the next acquire of this layer clears what was drawn here.
        layer->tiles.add(bounds);
        release(layer);
    }
};

// The callbacks capture Impl and are removed in the destructor before Impl goes.
PainterSurface::PainterSurface() : d(std::make_unique<Impl>()) {
    Impl* impl = d.get();
    d->cacheHandle =
        RenderCaches::add({QStringLiteral("layers"), RenderCaches::budgets.layers,
                           [impl] {
                               std::lock_guard lock(impl->poolMutex);
                               std::int64_t sum = 0;
                               for (const auto& p : impl->pool)
                                   sum += std::int64_t(p->image.bytesPerLine()) * p->image.height();
                               for (const auto& m : impl->masks)
                                   sum += std::int64_t(m.image.bytesPerLine()) * m.image.height();
                               return sum;
                           },
                           [impl] {
                               std::lock_guard lock(impl->poolMutex);
                               // A trim during a frame is ignored; the next one after end takes
                               // effect.
                               if (!impl->drawing) {
                                   impl->pool.clear();
                                   impl->masks.clear();
                               }
                           }});
}

// Unregistered first, so no callback reaches the pools while end tears the stack down.
PainterSurface::~PainterSurface() {
    RenderCaches::remove(d->cacheHandle);
    end();
}

// Any frame still open is ended first, so its root's tiles are remembered before this target is
// read.
Surface PainterSurface::begin(QImage& target, const SurfaceEnvironment* environment, Start start) {
    end();
    // Read before anything below touches the pixels (which changes the key).
    const bool untouched =
        d->lastRootKey != 0 && target.cacheKey() == d->lastRootKey && target.size() == d->size;
    // A clear start means nothing lies outside this frame's tiles; otherwise what ImageBlit
    // remembered for this image is used, only when it was for the same size.
    if (start == Start::clear) {
        d->rootBefore.reset(target.size());
        d->rootKnown = true;
    } else {
        d->rootKnown = ImageBlit::recallDrawn(target.cacheKey(), d->rootBefore) &&
                       d->rootBefore.canvas() == target.size();
    }
    if (target.format() != QImage::Format_ARGB32_Premultiplied)
        target.convertTo(QImage::Format_ARGB32_Premultiplied);
    target.bits(); // own the pixels: fast fills write to them directly
    d->root = &target;
    {
        std::lock_guard lock(d->poolMutex);
        d->drawing = true;
        // Layers and masks of another size could never be reused.
        if (d->size != target.size()) {
            d->pool.clear();
            d->masks.clear();
        }
    }
    d->size = target.size();
    d->rootTracked = start == Start::clear;
    // When the image is unchanged since a clear frame ended, only the tiles drawn then are
    // cleared; otherwise every row is zeroed, its padding left as it is.
    if (d->rootTracked) {
        if (untouched) {
            d->rootTiles.clear(target);
        } else {
            const std::size_t row = std::size_t(target.width()) * 4;
            uchar* bits = target.bits();
            for (int y = 0; y < target.height(); ++y)
                std::memset(bits + std::size_t(y) * std::size_t(target.bytesPerLine()), 0, row);
        }
    }
    // The frame's tiles start empty after any clear that read them.
    d->rootTiles.reset(d->size);
    d->push(&target, false, nullptr);
    return Surface(this, environment);
}

// Layers still open are popped and freed without compositing.
void PainterSurface::end() {
    while (!d->stack.empty()) {
        if (d->layerOfTarget.back())
            d->layerOfTarget.back()->inUse = false;
        d->pop();
    }
    if (d->root) {
        // Only a frame that started clear knows everything on the image is in its tiles.
        d->lastRootKey = d->rootTracked ? d->root->cacheKey() : 0;
        // Adding this frame's tiles to what was outside them gives every non-clear tile,
        // remembered under the image's current key.
        if (d->rootKnown) {
            d->rootBefore.unite(d->rootTiles);
            ImageBlit::rememberDrawn(d->root->cacheKey(), d->rootBefore);
        }
        d->root = nullptr;
    }
    std::lock_guard lock(d->poolMutex);
    d->drawing = false;
}

// Counts pooled layers of the given size, in use or not.
int PainterSurface::layersHeld(QSize size) const {
    std::lock_guard lock(d->poolMutex);
    return int(std::count_if(d->pool.begin(), d->pool.end(),
                             [&](const auto& p) { return p->image.size() == size; }));
}

QSize PainterSurface::pixelSize() const {
    return d->size;
}

// Does nothing before begin or after end.
void PainterSurface::fill(const SurfaceState& s, const Path& path, const Shading& shading,
                          FillStyle style) {
    if (d->stack.empty())
        return;
    // Small solid antialiased non-zero fills skip QPainter when a direct write is allowed;
    // anything else, or a box over SmallFill::maxArea, falls through to run.
    if (shading.kind == Shading::Kind::color && style.rule == FillRule::nonZero &&
        style.antialiased && d->canDrawDirectly(s) && raster::level() != raster::Level::reference) {
        // Small solid shapes (particles) skip QPainter's per-call setup.
        const QRect box = d->small.prepare(path.qt(), s.ctm, d->directClip(s));
        // An empty box means the shape lies outside the clip, so nothing is drawn.
        if (box.isEmpty())
            return;
        if (qint64(box.width()) * box.height() <= SmallFill::maxArea) {
            const Color& c = shading.flat;
            // Channels are rounded to 0...255 and premultiplied; opacity is passed separately.
            auto channel = [](double v) { return int(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
            const QRgb premultiplied =
                qPremultiply(qRgba(channel(c.r), channel(c.g), channel(c.b), channel(c.a)));
            Impl::Target& t = d->top();
            d->small.fill(*t.image, premultiplied, s.opacity);
            d->mark(t, box);
            return;
        }
    }
    const QBrush brush = toBrush(shading);
    const Qt::FillRule rule = style.rule == FillRule::evenOdd ? Qt::OddEvenFill : Qt::WindingFill;
    const QPainterPath& q = path.qt();
    // The path is copied only when its fill rule differs from the one asked for.
    d->run(s, q.boundingRect(), 1, style.antialiased, false, [&](QPainter& p) {
        if (q.fillRule() != rule) {
            QPainterPath copy = q;
            copy.setFillRule(rule);
            p.fillPath(copy, brush);
        } else {
            p.fillPath(q, brush);
        }
    });
}

void PainterSurface::stroke(const SurfaceState& s, const Path& path, const Shading& shading,
                            const StrokeStyle& style) {
    if (d->stack.empty())
        return;
    // Miter joins use SvgMiterJoin, one of Qt's miter join styles.
    QPen pen(toBrush(shading), style.lineWidth,
             style.dashCount > 0 ? Qt::CustomDashLine : Qt::SolidLine,
             style.cap == LineCap::round    ? Qt::RoundCap
             : style.cap == LineCap::square ? Qt::SquareCap
                                            : Qt::FlatCap,
             style.join == LineJoin::round   ? Qt::RoundJoin
             : style.join == LineJoin::bevel ? Qt::BevelJoin
                                             : Qt::SvgMiterJoin);
    pen.setMiterLimit(style.miterLimit);
    if (style.dashCount > 0) {
        // Qt measures dashes in line widths.
        QList<qreal> pattern;
        for (int i = 0; i < style.dashCount; ++i)
            pattern << std::max(style.dash[i], 1e-3) / style.lineWidth;
        if (pattern.size() % 2)
            pattern << pattern.back();
        pen.setDashPattern(pattern);
        pen.setDashOffset(style.dashPhase / style.lineWidth);
    }
    // Half the width times the larger of the miter limit and 2, in device pixels: width 4, miter
    // limit 10, scale 2 gives 40.
    const double margin = style.lineWidth * std::max(style.miterLimit, 2.0) / 2 *
                          std::max(s.ctm.scaleX(), s.ctm.scaleY());
    d->run(s, path.qt().boundingRect(), margin + 1, true, false,
           [&](QPainter& p) { p.strokePath(path.qt(), pen); });
}

void PainterSurface::drawImage(const SurfaceState& s, const Image& image, const QRectF& source,
                               const QRectF& rect) {
    if (d->stack.empty())
        return;
    // Only medium or high interpolation counts as smooth.
    const bool smooth = image.interpolationQuality() != Image::Interpolation::none &&
                        image.interpolationQuality() != Image::Interpolation::low;
    // Shrunk smooth draws sample a smaller copy of the image, whichever path draws them.
    auto painted = [&](QPainter& p) {
        const auto shrunk =
            smooth ? ShrunkImage::pick(image.bitmap(), source, rect, s.ctm) : std::nullopt;
        if (shrunk)
            p.drawImage(rect, shrunk->image, shrunk->source);
        else
            p.drawImage(rect, image.bitmap(), source);
    };
    // Plain images try the direct paths before QPainter.
    if (!image.isTemplate() && !image.isTinted()) {
        if (d->canDrawDirectly(s) && raster::level() != raster::Level::reference) {
            // Pixel for pixel first (a copy whatever the filter), then the sampler for smooth
            // draws it takes.
            Impl::Target& t = d->top();
            const QRect clip = d->directClip(s);
            auto box =
                ImageBlit::draw(*t.image, image.bitmap(), source, rect, s.ctm, clip, s.opacity);
            if (!box && smooth)
                box = SmallImage::draw(*t.image, image.bitmap(), source, rect, s.ctm, clip,
                                       s.opacity, image.inkOutline());
            // A returned box, even empty, means the draw was handled; nothing means neither path
            // took it.
            if (box) {
                if (!box->isEmpty())
                    d->mark(t, *box);
                return;
            }
        }
        // Everything not handled directly goes through run, isolated when the state needs it.
        d->run(s, rect, 1, false, smooth, painted);
        return;
    }
    // Tinted and template images: draw into an isolated layer, then recolour it there.
    SurfaceState local = s;
    Filter f = image.isTemplate() ? Filter() : Filter::colorMultiply(image.tint());
    // The template is painted into a spare layer, its colour replaced by the tint (black when
    // untinted) keeping only alpha, and the layer is drawn through run at identity so the caller's
    // filters, mask, opacity and blend still apply.
    if (image.isTemplate()) {
        // The template's own colour is replaced: fill its alpha with the tint.
        const Color c = image.isTinted() ? image.tint() : Color::black();
        const QColor qc = toQColor(c);
        const Affine ctm = s.ctm;
        Impl::Pooled* layer = d->acquire();
        const QRect bounds = d->deviceBounds(s, rect, 1);
        if (!bounds.isEmpty()) {
            {
                QPainter p(&layer->image);
                p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
                p.setClipRect(bounds);
                p.setTransform(toQTransform(ctm));
                painted(p);
                p.setTransform(QTransform());
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                p.fillRect(bounds, qc);
            }
            local.ctm = Affine();
            const QRectF br(bounds);
            d->run(local, br, 0, false, false,
                   [&](QPainter& p) { p.drawImage(br, layer->image, br); });
        }
        // The spare layer is taken even when bounds are empty; its tiles are added either way
        // before it is released.
        layer->tiles.add(bounds);
        d->release(layer);
        return;
    }
    // The multiply is shifted into slot 0 so it recolours the image before the caller's filters
    // see it.
    if (local.filterCount < SurfaceState::maxFilters) {
        // The multiply goes first, before any of the caller's filters.
        for (int i = local.filterCount; i > 0; --i)
            local.filters[i] = local.filters[i - 1];
        local.filters[0] = f;
        ++local.filterCount;
    }
    d->run(local, rect, 1, false, smooth, painted);
}

// The state is not read; the new layer just becomes the top target.
void PainterSurface::beginLayer(const SurfaceState&) {
    if (d->stack.empty())
        return;
    Impl::Pooled* layer = d->acquire();
    d->push(&layer->image, false, layer);
}

// The root cannot be ended this way: with one target there is no layer.
void PainterSurface::endLayer(const SurfaceState& s) {
    if (d->stack.size() < 2)
        return;
    Impl::Pooled* layer = d->layerOfTarget.back();
    const QRect drawn = d->top().dirty;
    d->pop();
    if (!drawn.isEmpty()) {
        SurfaceState local = s;
        // The layer's pixels are already in device space, so it is composited at identity.
        local.ctm = Affine();
        auto composite = [&](const QRect& r) {
            // Plain rectangles go through blitLayer; any other case draws the region through run.
            if (!Impl::needsIsolation(local) && d->blitLayer(local, layer->image, r))
                return;
            const QRectF br(r);
            d->run(local, br, 0, false, false,
                   [&](QPainter& p) { p.drawImage(br, layer->image, br); });
        };
        if (Impl::needsIsolation(local)) {
            composite(drawn); // filters must see the whole layer at once
        } else {
            // Only the tiles drawn on: scattered pieces leave most of their bounding box clear.
            layer->tiles.forEachRun([&](const QRect& run) {
                const QRect r = run.intersected(drawn);
                if (!r.isEmpty())
                    composite(r);
            });
        }
    }
    // The layer's tiles stay, so its next acquire clears what this layer held.
    d->release(layer);
}

void PainterSurface::beginMask(const SurfaceState& s) {
    beginLayer(s);
}

// Reuses a mask whose image nobody else still shares, so only masks callers have dropped come
// back.
QImage PainterSurface::endMask(const SurfaceState& s, double opacity) {
    Impl::PooledMask* slot = nullptr;
    for (auto& m : d->masks)
        if (m.image.isDetached() && m.image.size() == d->size) {
            slot = &m;
            break;
        }
    if (!slot) {
        // A new mask starts all zero with nothing written.
        QImage image(d->size, QImage::Format_Alpha8);
        image.fill(0);
        std::lock_guard lock(d->poolMutex);
        d->masks.push_back({std::move(image), QRect()});
        slot = &d->masks.back();
    }
    QImage& mask = slot->image;
    // Only the box written by the last use is cleared, keeping the rest of the mask zero.
    for (int y = slot->written.top(); y <= slot->written.bottom(); ++y)
        std::memset(mask.scanLine(y) + slot->written.left(), 0, size_t(slot->written.width()));
    slot->written = QRect();
    // With no layer open, the zeroed mask comes back as it is.
    if (d->stack.size() < 2)
        return mask;
    Impl::Pooled* layer = d->layerOfTarget.back();
    const QRect drawn = d->top().dirty.intersected(d->canvas());
    slot->written = drawn;
    d->pop();
    // Opacity becomes 0...256: 0.5 gives 128, so a layer alpha of 200 writes 100.
    const quint32 scale = quint32(std::lround(std::clamp(opacity, 0.0, 1.0) * 256));
    // Branch-free rows the compiler vectorises: masks are taken every frame by some scenes.
    for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
        const auto* src = reinterpret_cast<const quint32*>(layer->image.constScanLine(y));
        uchar* dst = mask.scanLine(y);
        // Without a clip mask the layer alpha is scaled directly; with one, it is also multiplied
        // by the clip mask's value at that pixel.
        if (s.clipMask.isNull()) {
            for (int x = drawn.left(); x <= drawn.right(); ++x)
                dst[x] = uchar(((src[x] >> 24) * scale) >> 8);
        } else {
            const uchar* prev = s.clipMask.constScanLine(y);
            for (int x = drawn.left(); x <= drawn.right(); ++x) {
                const quint32 v = (((src[x] >> 24) * scale) >> 8) * prev[x];
                dst[x] = uchar((v + 1 + (v >> 8)) >> 8); // v / 255, exactly, for v <= 255 * 255
            }
        }
    }
    // The returned mask holds a reference to the slot's image, so the slot is not reused until the
    // caller lets it go.
    d->release(layer);
    return mask;
}

} // namespace jubrix
