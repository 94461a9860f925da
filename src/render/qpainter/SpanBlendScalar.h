#pragma once
// The per-pixel arithmetic every span kernel shares, for the portable kernel and the vector
// kernels' row tails. Internal linkage on purpose: each kernel file is compiled for its own
// instruction set, and a shared out-of-line copy could end up running on a CPU without it.

#include "render/qpainter/SpanBlend.h"

namespace jubrix::raster {
namespace {

// a * b / 255 rounded to nearest, for a, b in 0...255.
inline std::uint32_t mul255(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Coverage 0...255 from a running cell sum (any winding counts as inside).
inline std::uint32_t coverageByte(std::int32_t sum) {
    std::uint32_t a = std::uint32_t(sum < 0 ? -sum : sum);
    if (a > std::uint32_t(coverageOne))
        a = coverageOne;
    return (a * 255 + coverageOne / 2) >> 16;
}

inline std::uint32_t blendPixel(std::uint32_t color, std::uint32_t c, std::uint32_t d) {
    const std::uint32_t sa = mul255(color >> 24, c);
    const std::uint32_t inv = 255 - sa;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t s = mul255((color >> shift) & 0xff, c);
        const std::uint32_t v = s + mul255((d >> shift) & 0xff, inv);
        out |= (v > 255 ? 255 : v) << shift; // a colour brighter than its alpha saturates
    }
    return out;
}

// Cells [x, end) of a row with the running sum `sum` so far; returns the sum after them.
inline std::int32_t blendCells(std::int32_t* cells, std::uint32_t* dst, int x, int end,
                               std::int32_t sum, std::uint32_t color) {
    for (; x < end; ++x) {
        sum += cells[x];
        cells[x] = 0;
        const std::uint32_t c = coverageByte(sum);
        if (c != 0)
            dst[x] = blendPixel(color, c, dst[x]);
    }
    return sum;
}

// Cells edges touched past the target's right side hold only the return to zero.
inline void clearCells(std::int32_t* cells, int from, int to) {
    for (int x = from; x < to; ++x)
        cells[x] = 0;
}

// Every channel of `x` times `a` / 255, rounded the way the image kernels round.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

// Every channel (x * a + y * b) / 256, with a + b = 256.
inline std::uint32_t mix(std::uint32_t x, std::uint32_t a, std::uint32_t y, std::uint32_t b) {
    std::uint32_t t = (x & 0xff00ff) * a + (y & 0xff00ff) * b;
    t = (t >> 8) & 0xff00ff;
    x = (((x >> 8) & 0xff00ff) * a + ((y >> 8) & 0xff00ff) * b) & 0xff00ff00;
    return x | t;
}

inline std::uint32_t texelAt(const ImageRow& r, int x, int y) {
    return x < r.tx0 || x > r.tx1 || y < r.ty0 || y > r.ty1 ? 0u : r.texels[y * r.texelStride + x];
}

// A filtered sample `s` at opacity `alpha` (0...255) over `d`.
inline void blendSample(std::uint32_t s, std::uint32_t alpha, std::uint32_t& d) {
    if (alpha != 255)
        s = byteMul(s, alpha);
    const std::uint32_t sa = s >> 24;
    if (sa == 0)
        return;
    d = sa == 255 ? s : s + byteMul(d, 255 - sa);
}

// Pixels [i, row.count) of an image row.
inline void sampleTexels(const ImageRow& r, int i) {
    // Unsigned: the start may lie far from r.u, though every sample point fits.
    std::int32_t u = std::int32_t(std::uint32_t(r.u) + std::uint32_t(i) * std::uint32_t(r.du));
    std::int32_t v = std::int32_t(std::uint32_t(r.v) + std::uint32_t(i) * std::uint32_t(r.dv));
    for (; i < r.count; ++i, u += r.du, v += r.dv) {
        const int x0 = u >> 16, y0 = v >> 16;
        if (x0 < r.tx0 - 1 || x0 > r.tx1 || y0 < r.ty0 - 1 || y0 > r.ty1)
            continue;
        const std::uint32_t t00 = texelAt(r, x0, y0), t10 = texelAt(r, x0 + 1, y0);
        const std::uint32_t t01 = texelAt(r, x0, y0 + 1), t11 = texelAt(r, x0 + 1, y0 + 1);
        if ((t00 | t10 | t01 | t11) == 0)
            continue; // clear artwork around the shape
        const std::uint32_t fx = std::uint32_t(u >> 8) & 0xff, fy = std::uint32_t(v >> 8) & 0xff;
        const std::uint32_t top = mix(t00, 256 - fx, t10, fx);
        const std::uint32_t bottom = mix(t01, 256 - fx, t11, fx);
        blendSample(mix(top, 256 - fy, bottom, fy), r.alpha, r.target[i]);
    }
}

} // namespace
} // namespace jubrix::raster
