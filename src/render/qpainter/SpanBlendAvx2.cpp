// Compiled with -mavx2 (src/CMakeLists.txt); runs only when the CPU has it.
#include "render/qpainter/SpanBlend.h"

#include "render/qpainter/SpanBlendScalar.h"

#include <immintrin.h>

namespace jubrix::raster {

namespace {

inline __m256i mul255x16(__m256i a, __m256i b) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

inline __m256i alphaOf(__m256i p16) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p16, 0xff), 0xff);
}

} // namespace

void blendSpansAvx2(const SpanRows& r) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i color = _mm256_set1_epi32(int(r.color));
    const __m256i color16 = _mm256_unpacklo_epi8(color, zero);
    const bool opaque = (r.color >> 24) == 255;
    const __m256i one = _mm256_set1_epi32(coverageOne), half = _mm256_set1_epi32(coverageOne / 2);
    const __m256i full = _mm256_set1_epi32(255), max16 = _mm256_set1_epi16(255);
    const __m256i last = _mm256_set1_epi32(7);
    const __m256i ones = _mm256_set1_epi32(-1), iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i spread = _mm256_set_epi8(12, 12, 12, 12, 8, 8, 8, 8, 4, 4, 4, 4, 0, 0, 0, 0, 12,
                                           12, 12, 12, 8, 8, 8, 8, 4, 4, 4, 4, 0, 0, 0, 0);
    for (int y = 0; y < r.height; ++y) {
        std::int32_t* cells = r.cells + y * r.cellStride;
        std::uint32_t* dst = r.target + y * r.targetStride;
        const int from = r.rowMin[y], to = r.rowMax[y];
        const int end = to < r.width ? to : r.width;
        int x = from;
        __m256i carry = zero;
        // The last partial group goes through the same arithmetic with masked loads and stores.
        for (; x < end; x += 8) {
            const int n = end - x;
            const __m256i mask = n >= 8 ? ones : _mm256_cmpgt_epi32(_mm256_set1_epi32(n), iota);
            auto* cp = reinterpret_cast<int*>(cells + x);
            __m256i v = _mm256_maskload_epi32(cp, mask);
            _mm256_maskstore_epi32(cp, mask, zero);
            // Running sum: within each half, then the low half's total carried into the high one.
            v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
            v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
            const __m256i lowTotal = _mm256_shuffle_epi32(v, 0xff);
            v = _mm256_add_epi32(v, _mm256_permute2x128_si256(lowTotal, lowTotal, 0x08));
            v = _mm256_add_epi32(v, carry);
            carry = _mm256_permutevar8x32_epi32(v, last);
            const __m256i a = _mm256_min_epi32(_mm256_abs_epi32(v), one);
            const __m256i c = _mm256_and_si256(
                mask,
                _mm256_srli_epi32(
                    _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(a, 8), a), half), 16));
            if (_mm256_testz_si256(c, c))
                continue;
            auto* dp = reinterpret_cast<int*>(dst + x);
            if (n >= 8 && opaque && _mm256_movemask_epi8(_mm256_cmpeq_epi32(c, full)) == -1) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp), color);
                continue;
            }
            const __m256i cb = _mm256_shuffle_epi8(c, spread);
            const __m256i d = _mm256_maskload_epi32(dp, mask);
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
        clearCells(cells, from > end ? from : end, to);
    }
}

} // namespace jubrix::raster
