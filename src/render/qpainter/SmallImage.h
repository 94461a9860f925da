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
#include <cstdint>
#include <optional>

namespace jubrix {

namespace SmallImage {

// Largest destination box (in pixels) handled whatever the draw: below it, QPainter's set-up per
// draw costs more than this walk. Past it, copies at the image's own size go to QPainter's blit,
// and so do draws shrunk to under 1 / `maxLargeStep` (QPainter's filter measured a little
// cheaper per pixel on those); turned or scaled draws near their own size or larger stay here,
// where the CPU runs the AVX2 kernel (the others cost three times QPainter's filter per pixel).
// Draws within `maxArea` shrunk twice or more sample a halved copy (`ShrunkImage`), whichever
// path takes them.
inline constexpr int maxArea = 256 * 256;
inline constexpr double maxLargeStep = 1.35;

// Draws the `source` part of `image` (ARGB32 premultiplied) so that it fills `rect` under `m`,
// source-over with `opacity`, clipped to `clip`, into `target` (ARGB32 premultiplied). Returns
// the device box written (possibly empty), or nothing when the draw is not one this path takes.
// With `ink`, the outline of the image's ink, each row walks only the pixels whose samples reach
// into it (the same pixels written, fewer walked).
std::optional<QRect> draw(QImage& target, const QImage& image, const QRectF& source,
                          const QRectF& rect, const Affine& m, const QRect& clip, double opacity,
                          const InkOutline* ink = nullptr);

// Pixels this thread's draws have walked since it started (benchmarks read how much a frame
// samples).
std::int64_t walkedPixels();

} // namespace SmallImage

} // namespace jubrix
