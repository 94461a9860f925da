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

} // namespace
} // namespace jubrix::raster
