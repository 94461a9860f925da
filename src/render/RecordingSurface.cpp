/*
 * Implements the recorder: every backend call appends one Op, built by base() from the current
 * surface state plus that call's geometry mapped to device pixels through the state's transform.
 * Nothing is rasterised, so endMask hands back a null image, and the mask the surface stores from
 * it stays null.
 */
#include "render/RecordingSurface.h"

#include <algorithm>

namespace jubrix {

// Reduces the state to what tests compare: the filters become a count and the mask a flag, and the
// clip path is not kept at all.
RecordingSurface::Op RecordingSurface::base(Kind kind, const SurfaceState& s) const {
    Op op;
    op.kind = kind;
    op.ctm = s.ctm;
    op.opacity = s.opacity;
    op.blend = s.blend;
    op.filterCount = s.filterCount;
    op.clipped = s.clipped;
    op.clipRect = s.clipRect;
    op.hasMask = !s.clipMask.isNull();
    return op;
}

int RecordingSurface::count(Kind kind) const {
    return int(std::count_if(ops.begin(), ops.end(), [&](const Op& o) { return o.kind == kind; }));
}

void RecordingSurface::fill(const SurfaceState& s, const Path& path, const Shading& shading,
                            FillStyle) {
    Op op = base(Kind::fill, s);
    // The path's own box is mapped, so under rotation this is the box around the turned box; a
    // stroke's width is not added.
    op.deviceBounds = s.ctm.mapRect(path.boundingRect());
    op.shading = shading;
    ops.push_back(op);
}

void RecordingSurface::stroke(const SurfaceState& s, const Path& path, const Shading& shading,
                              const StrokeStyle& style) {
    Op op = base(Kind::stroke, s);
    op.deviceBounds = s.ctm.mapRect(path.boundingRect());
    op.shading = shading;
    op.lineWidth = style.lineWidth;
    ops.push_back(op);
}

void RecordingSurface::drawImage(const SurfaceState& s, const Image& image, const QRectF&,
                                 const QRectF& rect) {
    Op op = base(Kind::image, s);
    // `rect` is in points and the source rectangle is ignored; only the bitmap's pixel size is
    // kept.
    op.deviceBounds = s.ctm.mapRect(rect);
    op.imageSize = image.bitmap().size();
    op.imageTemplate = image.isTemplate();
    ops.push_back(op);
}

void RecordingSurface::beginLayer(const SurfaceState& s) {
    ops.push_back(base(Kind::beginLayer, s));
}
void RecordingSurface::endLayer(const SurfaceState& s) {
    ops.push_back(base(Kind::endLayer, s));
}
void RecordingSurface::beginMask(const SurfaceState& s) {
    ops.push_back(base(Kind::beginMask, s));
}

QImage RecordingSurface::endMask(const SurfaceState& s, double) {
    ops.push_back(base(Kind::endMask, s));
    return {};
}

} // namespace jubrix
