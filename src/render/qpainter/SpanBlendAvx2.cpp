// Compiled with -mavx2 (src/CMakeLists.txt); runs only when the CPU has it.
#include "render/qpainter/SpanBlend.h"

#include "render/qpainter/PixelMathAvx2.h"
#include "render/qpainter/SpanBlendScalar.h"

#include <immintrin.h>

namespace jubrix::raster {

namespace {

using avx2::alphaOf;
using avx2::byteMul16;
using avx2::mix16;

// a * b / 255 rounded, per 16-bit channel: (t + (t >> 8)) >> 8 with t = a * b + 128 equals
// t * 257 >> 16, one high multiply instead of two shifts and an add (t stays below 2^16).
inline __m256i mul255x16(__m256i a, __m256i b) {
    // Both operands must be 0...255: the largest t, 255 * 255 + 128 = 65153, then fits an unsigned
    // 16-bit lane.
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

inline __m256i between(__m256i x, int lo, int hi) { // lo <= x <= hi
    return _mm256_and_si256(_mm256_cmpgt_epi32(x, _mm256_set1_epi32(lo - 1)),
                            _mm256_cmpgt_epi32(_mm256_set1_epi32(hi + 1), x));
}

// Four pixels of a row whose texels all lie inside the image: each pixel's two texel pairs are
// read as two 64-bit loads (gathers cost more than plain loads on some CPUs). `offset` holds each
// pixel's top-left texel index, `fx` and `fy` its weights (0...255) in 32-bit lanes.
inline void sampleFourInside(const std::uint32_t* texels, std::ptrdiff_t stride, const int* offset,
                             __m128i fx, __m128i fy, __m256i alpha16, bool faded,
                             std::uint32_t* target) {
    // Two pixels' pairs in one 128-bit half: a load, and a load into the upper half.
    auto pairs = [&](int k, std::ptrdiff_t row) {
        // Eight bytes from offset[k] are the pixel's top-left and top-right texels; the high half
        // takes pixel k + 1's pair, so each 128-bit half reads [left k, right k, left k+1, right
        // k+1].
        const __m128i low =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + offset[k] + row));
        return _mm_castpd_si128(_mm_loadh_pd(
            _mm_castsi128_pd(low), reinterpret_cast<const double*>(texels + offset[k + 1] + row)));
    };
    // Low lane holds pixels 0 and 1, high lane pixels 2 and 3; `bottom` is the texel row below.
    const __m256i top = _mm256_setr_m128i(pairs(0, 0), pairs(2, 0));
    const __m256i bottom = _mm256_setr_m128i(pairs(0, stride), pairs(2, stride));
    // All sixteen texels zero make a zero sample, and source-over of zero leaves the target as it
    // is.
    if (_mm256_testz_si256(_mm256_or_si256(top, bottom), _mm256_or_si256(top, bottom)))
        return; // clear artwork around the shape
    const __m256i zero = _mm256_setzero_si256();
    // Lane 0 holds pixels 0 and 1, lane 1 pixels 2 and 3, four 16-bit channels each.
    const __m256i t00 = _mm256_unpacklo_epi8(_mm256_shuffle_epi32(top, 0x88), zero);
    // 0x88 picks each pixel's left texels (elements 0 and 2), 0xdd its right ones (1 and 3), then
    // widening gives 16-bit channels.
    const __m256i t10 = _mm256_unpacklo_epi8(_mm256_shuffle_epi32(top, 0xdd), zero);
    const __m256i t01 = _mm256_unpacklo_epi8(_mm256_shuffle_epi32(bottom, 0x88), zero);
    const __m256i t11 = _mm256_unpacklo_epi8(_mm256_shuffle_epi32(bottom, 0xdd), zero);
    const __m256i spread = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9, 0, 1, 0,
                                            1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9);
    // Each weight goes into a 64-bit slot, then its low two bytes are copied to all four channels
    // of its pixel, matching the texel layout above.
    const __m256i wx = _mm256_shuffle_epi8(_mm256_cvtepu32_epi64(fx), spread);
    const __m256i wy = _mm256_shuffle_epi8(_mm256_cvtepu32_epi64(fy), spread);
    const __m256i w256 = _mm256_set1_epi16(256);
    // Weights are out of 256; fx is at most 255, so the other side's weight is at least 1.
    const __m256i ix = _mm256_sub_epi16(w256, wx), iy = _mm256_sub_epi16(w256, wy);
    // Blends across each texel row first, then between the two rows.
    __m256i s = mix16(mix16(t00, ix, t10, wx), iy, mix16(t01, ix, t11, wx), wy);
    if (faded)
        s = byteMul16(s, alpha16);
    auto* dp = reinterpret_cast<__m128i*>(target);
    const __m256i max16 = _mm256_set1_epi16(255);
    const __m256i sa = alphaOf(s);
    __m256i out = s;
    // Only when every sample is opaque is the target neither loaded nor blended: the sample alone
    // is the result.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi16(sa, max16)) != -1) // else it covers the target
        out = _mm256_add_epi16(
            s, byteMul16(_mm256_cvtepu8_epi16(_mm_loadu_si128(dp)), _mm256_sub_epi16(max16, sa)));
    // Packing leaves pixels 0, 1 in the low quarter and 2, 3 in the third; the permute joins them
    // into the four pixels stored.
    _mm_storeu_si128(
        dp, _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(out, out), 0x08)));
}

} // namespace

void blendSpansAvx2(const SpanRows& r) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i color = _mm256_set1_epi32(int(r.color));
    // Every lane holds the same colour, so the widened copy lines up with either half of the
    // widened coverage below.
    const __m256i color16 = _mm256_unpacklo_epi8(color, zero);
    // With an opaque colour, eight fully covered pixels are just the colour, written without
    // reading the target.
    const bool opaque = (r.color >> 24) == 255;
    const __m256i one = _mm256_set1_epi32(coverageOne), half = _mm256_set1_epi32(coverageOne / 2);
    const __m256i full = _mm256_set1_epi32(255), max16 = _mm256_set1_epi16(255);
    const __m256i last = _mm256_set1_epi32(7);
    const __m256i ones = _mm256_set1_epi32(-1), iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Copies each pixel's coverage byte (coverage is at most 255) into its four channel bytes.
    const __m256i spread = _mm256_set_epi8(12, 12, 12, 12, 8, 8, 8, 8, 4, 4, 4, 4, 0, 0, 0, 0, 12,
                                           12, 12, 12, 8, 8, 8, 8, 4, 4, 4, 4, 0, 0, 0, 0);
    for (int y = 0; y < r.height; ++y) {
        std::int32_t* cells = r.cells + y * r.cellStride;
        std::uint32_t* dst = r.target + y * r.targetStride;
        const int from = r.rowMin[y], to = r.rowMax[y];
        const int end = to < r.width ? to : r.width;
        int x = from;
        // The running sum at the end of the previous group, in every lane.
        __m256i carry = zero;
        // The last partial group goes through the same arithmetic with masked loads and stores.
        for (; x < end; x += 8) {
            const int n = end - x;
            // Tail example: n = 3 enables lanes 0, 1 and 2 only.
            const __m256i mask = n >= 8 ? ones : _mm256_cmpgt_epi32(_mm256_set1_epi32(n), iota);
            auto* cp = reinterpret_cast<int*>(cells + x);
            __m256i v = _mm256_maskload_epi32(cp, mask);
            // Cells are zeroed as soon as they are read, which is what leaves the buffer all zero
            // after the fill.
            _mm256_maskstore_epi32(cp, mask, zero);
            // Running sum: within each half, then the low half's total carried into the high one.
            v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
            v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
            const __m256i lowTotal = _mm256_shuffle_epi32(v, 0xff);
            // 0x08 zeroes the low half and puts the low half's total (element 3, broadcast) into
            // the high half.
            v = _mm256_add_epi32(v, _mm256_permute2x128_si256(lowTotal, lowTotal, 0x08));
            v = _mm256_add_epi32(v, carry);
            // Lane 7 holds the sum at the group's end and seeds the next group.
            carry = _mm256_permutevar8x32_epi32(v, last);
            // Absolute winding clamped to one pixel's area: the non-zero rule for these shapes.
            const __m256i a = _mm256_min_epi32(_mm256_abs_epi32(v), one);
            // Coverage 0...255 as (a * 255 + half) >> 16: a = coverageOne gives 255, a =
            // coverageOne / 2 gives 128; lanes past the tail are forced to zero.
            const __m256i c = _mm256_and_si256(
                mask,
                _mm256_srli_epi32(
                    _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(a, 8), a), half), 16));
            // No coverage in the group: the pixels stay as they are, while the cells are already
            // cleared and the carry moved on.
            if (_mm256_testz_si256(c, c))
                continue;
            auto* dp = reinterpret_cast<int*>(dst + x);
            // Needs a whole group, as the unmasked store writes eight pixels.
            if (n >= 8 && opaque && _mm256_movemask_epi8(_mm256_cmpeq_epi32(c, full)) == -1) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp), color);
                continue;
            }
            const __m256i cb = _mm256_shuffle_epi8(c, spread);
            const __m256i d = _mm256_maskload_epi32(dp, mask);
            // Source is colour times coverage / 255; the destination keeps 255 minus the source
            // alpha. The low unpack holds pixels 0, 1, 4, 5 and the high one 2, 3, 6, 7, and
            // packing restores their order.
            const __m256i sLo = mul255x16(color16, _mm256_unpacklo_epi8(cb, zero));
            const __m256i sHi = mul255x16(color16, _mm256_unpackhi_epi8(cb, zero));
            const __m256i dLo =
                mul255x16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(max16, alphaOf(sLo)));
            const __m256i dHi =
                mul255x16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(max16, alphaOf(sHi)));
            _mm256_maskstore_epi32(
                dp, mask,
                _mm256_packus_epi16(_mm256_add_epi16(sLo, dLo), _mm256_add_epi16(sHi, dHi)));
        }
        // The loop stops at the target's width; cells from there to rowMax are cleared here.
        clearCells(cells, from > end ? from : end, to);
    }
}

void sampleRowAvx2(const ImageRow& r) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Lane k's offset is k * du, added to the group start below with the same wrapping arithmetic
    // as the caller's stepping.
    const __m256i stepU = _mm256_mullo_epi32(iota, _mm256_set1_epi32(r.du));
    const __m256i stepV = _mm256_mullo_epi32(iota, _mm256_set1_epi32(r.dv));
    const __m256i stride = _mm256_set1_epi32(int(r.texelStride));
    const __m256i byteMask = _mm256_set1_epi32(0xff), w256 = _mm256_set1_epi16(256);
    const __m256i max16 = _mm256_set1_epi16(255), alpha16 = _mm256_set1_epi16(short(r.alpha));
    const __m256i spread = _mm256_set_epi8(12, 12, 12, 12, 8, 8, 8, 8, 4, 4, 4, 4, 0, 0, 0, 0, 12,
                                           12, 12, 12, 8, 8, 8, 8, 4, 4, 4, 4, 0, 0, 0, 0);
    const int* texels = reinterpret_cast<const int*>(r.texels);
    for (int i = 0; i < r.count; i += 8) {
        // Lanes at or past `count` are off; the whole group is on when eight or more pixels
        // remain.
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(r.count - i), iota);
        // Unsigned steps: the same wrap-free values the per-pixel walk reaches by adding.
        const __m256i u = _mm256_add_epi32(
            _mm256_set1_epi32(int(std::uint32_t(r.u) + std::uint32_t(i) * std::uint32_t(r.du))),
            stepU);
        const __m256i v = _mm256_add_epi32(
            _mm256_set1_epi32(int(std::uint32_t(r.v) + std::uint32_t(i) * std::uint32_t(r.dv))),
            stepV);
        // Arithmetic shift floors negative coordinates; the weight is the top eight bits of the
        // fraction. Example: u = 3.5 in 16.16 gives x0 = 3, fx = 128.
        const __m256i x0 = _mm256_srai_epi32(u, 16), y0 = _mm256_srai_epi32(v, 16);
        const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(u, 8), byteMask);
        const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(v, 8), byteMask);
        // Bilinear reads x0 + 1 and y0 + 1 as well, hence tx1 - 1 and ty1 - 1; a full group is
        // needed since sampleFourInside stores four pixels unmasked.
        if (r.count - i >= 8 &&
            _mm256_movemask_epi8(_mm256_and_si256(between(x0, r.tx0, r.tx1 - 1),
                                                  between(y0, r.ty0, r.ty1 - 1))) == -1) {
            // Every texel of the group exists: no masks, no gathers.
            alignas(32) int offset[8];
            // Stored so sampleFourInside can index plain 64-bit loads by lane.
            _mm256_store_si256(reinterpret_cast<__m256i*>(offset),
                               _mm256_add_epi32(_mm256_mullo_epi32(y0, stride), x0));
            for (int half = 0; half < 2; ++half) {
                const __m128i hx =
                    half == 0 ? _mm256_castsi256_si128(fx) : _mm256_extracti128_si256(fx, 1);
                const __m128i hy =
                    half == 0 ? _mm256_castsi256_si128(fy) : _mm256_extracti128_si256(fy, 1);
                sampleFourInside(r.texels, r.texelStride, offset + 4 * half, hx, hy, alpha16,
                                 r.alpha != 255, r.target + i + 4 * half);
            }
            continue;
        }
        // The right texel x0 + 1 exists when x0 is in [tx0 - 1, tx1 - 1]; rows likewise. The tail
        // mask rides on the row tests, so off lanes read nothing.
        const __m256i inX0 = between(x0, r.tx0, r.tx1), inX1 = between(x0, r.tx0 - 1, r.tx1 - 1);
        const __m256i inY0 = _mm256_and_si256(mask, between(y0, r.ty0, r.ty1));
        const __m256i inY1 = _mm256_and_si256(mask, between(y0, r.ty0 - 1, r.ty1 - 1));
        const __m256i m00 = _mm256_and_si256(inX0, inY0), m10 = _mm256_and_si256(inX1, inY0);
        const __m256i m01 = _mm256_and_si256(inX0, inY1), m11 = _mm256_and_si256(inX1, inY1);
        // No texel of any enabled pixel exists: nothing to draw.
        if (_mm256_testz_si256(
                _mm256_or_si256(_mm256_or_si256(m00, m10), _mm256_or_si256(m01, m11)),
                _mm256_set1_epi32(-1)))
            continue;
        const __m256i base = _mm256_add_epi32(_mm256_mullo_epi32(y0, stride), x0);
        const __m256i one = _mm256_set1_epi32(1);
        const __m256i below = _mm256_add_epi32(base, stride);
        // Disabled lanes are not read and take the zero source, which makes a missing texel count
        // as clear.
        const __m256i t00 = _mm256_mask_i32gather_epi32(zero, texels, base, m00, 4);
        const __m256i t10 =
            _mm256_mask_i32gather_epi32(zero, texels, _mm256_add_epi32(base, one), m10, 4);
        const __m256i t01 = _mm256_mask_i32gather_epi32(zero, texels, below, m01, 4);
        const __m256i t11 =
            _mm256_mask_i32gather_epi32(zero, texels, _mm256_add_epi32(below, one), m11, 4);
        // Every fetched texel is clear, so the sample is zero and the target unchanged.
        if (_mm256_testz_si256(
                _mm256_or_si256(_mm256_or_si256(t00, t10), _mm256_or_si256(t01, t11)),
                _mm256_set1_epi32(-1)))
            continue; // clear artwork around the shape
        const __m256i fxs = _mm256_shuffle_epi8(fx, spread), fys = _mm256_shuffle_epi8(fy, spread);
        auto* dp = reinterpret_cast<int*>(r.target + i);
        // Masked so the tail reads no pixel past `count`.
        const __m256i d = _mm256_maskload_epi32(dp, mask);
        __m256i out[2];
        for (int half = 0; half < 2; ++half) {
            auto widen = [&](__m256i x) {
                return half == 0 ? _mm256_unpacklo_epi8(x, zero) : _mm256_unpackhi_epi8(x, zero);
            };
            const __m256i wx = widen(fxs), wy = widen(fys);
            const __m256i ix = _mm256_sub_epi16(w256, wx), iy = _mm256_sub_epi16(w256, wy);
            const __m256i top = mix16(widen(t00), ix, widen(t10), wx);
            const __m256i bottom = mix16(widen(t01), ix, widen(t11), wx);
            __m256i s = mix16(top, iy, bottom, wy);
            if (r.alpha != 255)
                s = byteMul16(s, alpha16);
            // Source-over: s plus the target times (255 - alpha of s) / 255, per channel.
            out[half] =
                _mm256_add_epi16(s, byteMul16(widen(d), _mm256_sub_epi16(max16, alphaOf(s))));
        }
        _mm256_maskstore_epi32(dp, mask, _mm256_packus_epi16(out[0], out[1]));
    }
}

} // namespace jubrix::raster
