#pragma once
// How far a smooth image draw is shrunk, in halvings: a draw shrunk at least twice along both of
// the image's axes samples a copy of the image halved that many times (the raster backend keeps
// them), so whatever reasons about which texels a draw reads (what a piece hides of those under
// it) must count a halved texel as the block of texels it averages.

#include "render/Surface.h"

#include <QRectF>
#include <algorithm>
#include <cmath>

namespace jubrix {

inline constexpr int maxShrinkLevel = 12;
// Largest device box (in pixels) of a draw that samples a halved copy. Larger ones keep the
// image: the sampler walking their halved copy, or QPainter's filter, measured no faster than
// QPainter's filter on the image itself (the cut-out piles).
inline constexpr double largestShrunkDraw = 256 * 256;

// The halvings for a draw whose device pixel steps span `most` texels one way and `least` the
// other.
inline int shrinkLevel(double most, double least) {
    const double step = std::min(most, least);
    if (!(step >= 2 * (1 - 1e-9)))
        return 0;
    return std::min(int(std::floor(std::log2(step) + 1e-6)), maxShrinkLevel);
}

// The halvings for `source` of an image drawn into `rect` under `m`.
inline int shrinkLevel(const Affine& m, const QRectF& source, const QRectF& rect) {
    const double det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(det) || std::abs(det) < 1e-12 || !(rect.width() > 0) || !(rect.height() > 0))
        return 0;
    // Device pixel -> texel, and how far it stretches a device step at the most and at the least
    // (its singular values): a turned, squashed draw shrinks along the image's axes, not the
    // canvas's.
    const double sx = source.width() / rect.width(), sy = source.height() / rect.height();
    const double ua = m.d / det * sx, uc = -m.c / det * sx;
    const double vb = -m.b / det * sy, vd = m.a / det * sy;
    const double sum = ua * ua + uc * uc + vb * vb + vd * vd, area = std::abs(ua * vd - uc * vb);
    const double spread = std::sqrt(std::max(sum * sum - 4 * area * area, 0.0));
    // The box the sampler would walk, wherever the draw lies on the canvas.
    const QRectF reach = m.mapRect(rect);
    if ((reach.width() + 3) * (reach.height() + 3) > largestShrunkDraw)
        return 0;
    return shrinkLevel(std::sqrt((sum + spread) / 2), std::sqrt((sum - spread) / 2));
}

} // namespace jubrix
