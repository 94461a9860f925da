// Compiled with -msse4.1 (src/CMakeLists.txt); runs only when the CPU has it.
#include "render/qpainter/SpanBlend.h"

#include "render/qpainter/SpanBlendScalar.h"

#include <smmintrin.h>

namespace jubrix::raster {

namespace {

// a * b / 255 rounded, per 16-bit channel: (t + (t >> 8)) >> 8 with t = a * b + 128 equals
// t * 257 >> 16, one high multiply instead of two shifts and an add (t stays below 2^16).
inline __m128i mul255x16(__m128i a, __m128i b) {
    // The product of two bytes is below 2^16, so the low half kept by mullo is exact, and adding
    // 128 still fits unsigned 16 bits (at most 65153).
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}

// Copies word 3 of each group of four, which is a widened pixel's alpha, into all four of that
// pixel's channels.
inline __m128i alphaOf(__m128i p16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p16, 0xff), 0xff);
}

// (a * wa + b * wb) / 256 truncated, per 16-bit channel.
inline __m128i mix16(__m128i a, __m128i wa, __m128i b, __m128i wb) {
    // Byte inputs with weights summing to 256 give at most 255 * 256 = 65280, so the 16-bit sum
    // never wraps and the logical shift matches the scalar mix.
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb)), 8);
}

// a * k / 255 the way PixelMath's byteMul rounds, per 16-bit channel.
inline __m128i byteMul16(__m128i a, __m128i k) {
    // At k = 255 this returns a exactly (a = 1: (255 + 0 + 128) >> 8 = 1), and at k = 0 it returns
    // 0, so a clear source leaves the destination unchanged.
    const __m128i t = _mm_mullo_epi16(a, k);
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(128)), 8);
}

} // namespace

void blendSpansSse41(const SpanRows& r) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i color = _mm_set1_epi32(int(r.color));
    // Every pixel holds the same colour, so the low two pixels widened serve both halves of any
    // group of four.
    const __m128i color16 = _mm_unpacklo_epi8(color, zero);
    // Only an opaque colour at full coverage yields the colour itself (sa = 255, inverse 0), which
    // permits the direct store below.
    const bool opaque = (r.color >> 24) == 255;
    const __m128i one = _mm_set1_epi32(coverageOne), half = _mm_set1_epi32(coverageOne / 2);
    const __m128i full = _mm_set1_epi32(255), max16 = _mm_set1_epi16(255);
    // Copies byte 0 of each 32-bit coverage into all four bytes of its pixel; _mm_set_epi8 lists
    // bytes from the highest down.
    const __m128i spread = _mm_set_epi8(12, 12, 12, 12, 8, 8, 8, 8, 4, 4, 4, 4, 0, 0, 0, 0);
    for (int y = 0; y < r.height; ++y) {
        std::int32_t* cells = r.cells + y * r.cellStride;
        std::uint32_t* dst = r.target + y * r.targetStride;
        const int from = r.rowMin[y], to = r.rowMax[y];
        const int end = to < r.width ? to : r.width;
        int x = from;
        __m128i carry = zero;
        for (; x + 4 <= end; x += 4) {
            auto* cp = reinterpret_cast<__m128i*>(cells + x);
            __m128i v = _mm_loadu_si128(cp);
            // Cells are zeroed as they are read, as blendCells does.
            _mm_storeu_si128(cp, zero);
            // Prefix sum in two shifts: cells [a, b, c, d] become [a, a+b, b+c, c+d], then [a,
            // a+b, a+b+c, a+b+c+d].
            v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
            v = _mm_add_epi32(v, _mm_slli_si128(v, 8));
            v = _mm_add_epi32(v, carry);
            // Updated before any skip below, so skipped groups still advance the running sum.
            carry = _mm_shuffle_epi32(v, 0xff);
            const __m128i a = _mm_min_epi32(_mm_abs_epi32(v), one);
            // The scalar coverageByte in vector form: a << 8 minus a is a * 255.
            const __m128i c =
                _mm_srli_epi32(_mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(a, 8), a), half), 16);
            if (_mm_testz_si128(c, c))
                continue;
            auto* dp = reinterpret_cast<__m128i*>(dst + x);
            if (opaque && _mm_movemask_epi8(_mm_cmpeq_epi32(c, full)) == 0xffff) {
                _mm_storeu_si128(dp, color);
                continue;
            }
            const __m128i cb = _mm_shuffle_epi8(c, spread);
            const __m128i d = _mm_loadu_si128(dp);
            const __m128i sLo = mul255x16(color16, _mm_unpacklo_epi8(cb, zero));
            const __m128i sHi = mul255x16(color16, _mm_unpackhi_epi8(cb, zero));
            const __m128i dLo =
                mul255x16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(max16, alphaOf(sLo)));
            const __m128i dHi =
                mul255x16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(max16, alphaOf(sHi)));
            // packus clamps each channel to 255, the same saturation that blendPixel applies.
            _mm_storeu_si128(dp,
                             _mm_packus_epi16(_mm_add_epi16(sLo, dLo), _mm_add_epi16(sHi, dHi)));
        }
        const std::int32_t sum = _mm_cvtsi128_si32(carry);
        blendCells(cells, dst, x, end, sum, r.color);
        // Starts at `end` unless the row's touched cells begin past it.
        clearCells(cells, from > end ? from : end, to);
    }
}

void sampleRowSse41(const ImageRow& r) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i byteMask = _mm_set1_epi32(0xff), w256 = _mm_set1_epi16(256);
    const __m128i max16 = _mm_set1_epi16(255), alpha16 = _mm_set1_epi16(short(r.alpha));
    const __m128i spread = _mm_set_epi8(12, 12, 12, 12, 8, 8, 8, 8, 4, 4, 4, 4, 0, 0, 0, 0);
    int i = 0;
    std::int32_t u = r.u, v = r.v;
    for (; i + 4 <= r.count; i += 4) {
        alignas(16) std::uint32_t t[4][4]; // t00, t10, t01, t11 of each pixel
        alignas(16) std::int32_t us[4], vs[4];
        std::uint32_t any = 0;
        for (int k = 0; k < 4; ++k, u += r.du, v += r.dv) {
            const int x0 = u >> 16, y0 = v >> 16;
            us[k] = u;
            vs[k] = v;
            t[0][k] = texelAt(r, x0, y0);
            t[1][k] = texelAt(r, x0 + 1, y0);
            t[2][k] = texelAt(r, x0, y0 + 1);
            t[3][k] = texelAt(r, x0 + 1, y0 + 1);
            any |= t[0][k] | t[1][k] | t[2][k] | t[3][k];
        }
        if (any == 0)
            continue; // clear artwork around the shape
        // Bits 8...15 of u are the horizontal weight, copied into every byte of its pixel.
        const __m128i fx = _mm_shuffle_epi8(
            _mm_and_si128(_mm_srli_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(us)), 8),
                          byteMask),
            spread);
        const __m128i fy = _mm_shuffle_epi8(
            _mm_and_si128(_mm_srli_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(vs)), 8),
                          byteMask),
            spread);
        __m128i texel[4];
        for (int k = 0; k < 4; ++k)
            texel[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(t[k]));
        auto* dp = reinterpret_cast<__m128i*>(r.target + i);
        const __m128i d = _mm_loadu_si128(dp);
        __m128i out[2];
        for (int half = 0; half < 2; ++half) {
            auto widen = [&](__m128i x) {
                return half == 0 ? _mm_unpacklo_epi8(x, zero) : _mm_unpackhi_epi8(x, zero);
            };
            const __m128i wx = widen(fx), wy = widen(fy);
            const __m128i ix = _mm_sub_epi16(w256, wx), iy = _mm_sub_epi16(w256, wy);
            // Across first, then down, in the same order as sampleTexels, so the pixels match the
            // scalar path.
            const __m128i top = mix16(widen(texel[0]), ix, widen(texel[1]), wx);
            const __m128i bottom = mix16(widen(texel[2]), ix, widen(texel[3]), wx);
            __m128i s = mix16(top, iy, bottom, wy);
            if (r.alpha != 255)
                s = byteMul16(s, alpha16);
            // Source-over without blendSample's shortcuts gives the same result, because at alpha
            // 0 byteMul16(d, 255) is d and at 255 the destination term is 0.
            out[half] = _mm_add_epi16(s, byteMul16(widen(d), _mm_sub_epi16(max16, alphaOf(s))));
        }
        _mm_storeu_si128(dp, _mm_packus_epi16(out[0], out[1]));
    }
    // The last count % 4 pixels; sampleTexels computes its own u and v from i.
    sampleTexels(r, i);
}

} // namespace jubrix::raster
