#pragma once
// A fast path for drawing small images under any affine transform with bilinear filtering, the
// way particles of artwork (foil confetti, ribbons) are drawn hundreds of times a frame. QPainter
// spends several microseconds setting up each transformed image draw and, for taller ones, hands
// the spans to its thread pool; this walks the destination box once with fixed-point texel
// steps instead. Texels outside the source rectangle count as transparent, so edges come out
// antialiased by the filter itself.

#include "render/Surface.h"

#include <QImage>
#include <QRect>
#include <optional>

namespace jubrix {

namespace SmallImage {

// Largest destination box (in pixels) handled; larger draws go to QPainter. Its thread pool takes
// those off this thread, but a higher limit still costs more CPU in all: for big boxes QPainter's
// filter is cheaper per pixel than this walk.
inline constexpr int maxArea = 256 * 256;

// Draws the `source` part of `image` (ARGB32 premultiplied) so that it fills `rect` under `m`,
// source-over with `opacity`, clipped to `clip`, into `target` (ARGB32 premultiplied). Returns
// the device box written (possibly empty), or nothing when the draw is not one this path takes.
std::optional<QRect> draw(QImage& target, const QImage& image, const QRectF& source,
                          const QRectF& rect, const Affine& m, const QRect& clip, double opacity);

} // namespace SmallImage

} // namespace jubrix
