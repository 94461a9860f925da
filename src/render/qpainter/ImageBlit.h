#pragma once
// Image draws that put source pixels 1:1 onto device pixels: the canvas-sized pictures of pieces at
// rest and of still content, and layers composited back onto their target, drawn every frame.
// QPainter blends such a rectangle whole, clear parts included; this copies opaque runs, skips
// clear ones and blends the rest on one thread. An image a surface drew from clear is remembered
// with the tiles it drew on (by its cache key, which changes whenever its pixels may), so that the
// clear tiles are skipped without being read.

#include "render/Surface.h"
#include "render/qpainter/DirtyTiles.h"

#include <QImage>
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace jubrix::ImageBlit {

// A rectangle of source pixels composited source-over onto as many target pixels (both ARGB32
// premultiplied, strides in pixels) with `alpha` (0...256, QPainter's scale of opacity).
struct Rows {
    const std::uint32_t* source = nullptr;
    std::ptrdiff_t sourceStride = 0;
    std::uint32_t* target = nullptr;
    std::ptrdiff_t targetStride = 0;
    int width = 0;
    int height = 0;
    int alpha = 256;
};

// One kernel per instruction set, all writing the same pixels.
void blendPortable(const Rows& rows);
void blendSse41(const Rows& rows);
void blendAvx2(const Rows& rows);
// The kernel for `raster::level()`.
void blend(const Rows& rows);

// QPainter's integer opacity.
int alphaOf(double opacity);

// The whole-pixel shift from source to device pixels when `m` maps `source` onto `rect` at scale 1
// without rotation (to within a small fraction of a pixel); nothing otherwise.
std::optional<QPoint> wholePixelShift(const QRectF& source, const QRectF& rect, const Affine& m);

// Draws the `source` part of `image` into `rect` under `m`, source-over with `opacity`, clipped to
// `clip`, when that maps its pixels 1:1 (see `wholePixelShift`) and `image` is ARGB32
// premultiplied. Returns the device box written (possibly empty), or nothing when the draw is not
// one this path takes.
std::optional<QRect> draw(QImage& target, const QImage& image, const QRectF& source,
                          const QRectF& rect, const Affine& m, const QRect& clip, double opacity);

// Composites `region` of `layer` onto the same pixels of `target` (both the same size).
void composite(QImage& target, const QImage& layer, const QRect& region, double opacity);

// Remembers that the image whose cache key is `key` is clear outside `tiles`.
void rememberDrawn(qint64 key, const DirtyTiles& tiles);
// Copies into `tiles` what was remembered for `key`; false when nothing was.
bool recallDrawn(qint64 key, DirtyTiles& tiles);
// Forgets every image (tests that compare the two ways).
void forgetDrawn();

} // namespace jubrix::ImageBlit
