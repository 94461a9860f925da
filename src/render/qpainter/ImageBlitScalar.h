#pragma once
// The per-pixel composite every image blit kernel agrees with (the vector kernels use it for the
// pixels left over at the end of a row). It rounds as QPainter's own image blend does, so a blit
// writes the pixels QPainter would.

#include "render/qpainter/ImageBlit.h"

#include <cstdint>

namespace jubrix::ImageBlit {

// x * a / 255 for the four channels of x, rounded as QPainter rounds.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    std::uint32_t u = ((x >> 8) & 0xff00ffu) * a;
    u = (u + ((u >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return u | t;
}

// Channel-wise sum, each channel wrapping on its own (as the vector kernels' byte adds do).
inline std::uint32_t addBytes(std::uint32_t a, std::uint32_t b) {
    return (((a & 0xff00ffu) + (b & 0xff00ffu)) & 0xff00ffu) |
           (((a & 0xff00ff00u) + (b & 0xff00ff00u)) & 0xff00ff00u);
}

// QPainter's opacity 0...256 as the 0...255 factor its blend multiplies the source by.
inline std::uint32_t sourceFactor(int alpha) {
    return std::uint32_t(alpha * 255) >> 8;
}

// Source-over of `count` pixels; `alpha` 0...256.
inline void blendPixels(const std::uint32_t* src, std::uint32_t* dst, int count, int alpha) {
    if (alpha >= 256) {
        for (int i = 0; i < count; ++i) {
            const std::uint32_t s = src[i];
            if (s >= 0xff000000u)
                dst[i] = s;
            else if (s != 0)
                dst[i] = addBytes(s, byteMul(dst[i], 255 - (s >> 24)));
        }
        return;
    }
    const std::uint32_t k = sourceFactor(alpha);
    for (int i = 0; i < count; ++i) {
        if (src[i] == 0)
            continue;
        const std::uint32_t s = byteMul(src[i], k);
        dst[i] = addBytes(s, byteMul(dst[i], 255 - (s >> 24)));
    }
}

} // namespace jubrix::ImageBlit
