// Compiled with -msse4.1 (src/CMakeLists.txt); runs only when the CPU has it.
#include "render/qpainter/SpanBlend.h"

#include "render/qpainter/SpanBlendScalar.h"

#include <smmintrin.h>

namespace jubrix::raster {

namespace {

inline __m128i mul255x16(__m128i a, __m128i b) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

inline __m128i alphaOf(__m128i p16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p16, 0xff), 0xff);
}

} // namespace

void blendSpansSse41(const SpanRows& r) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i color = _mm_set1_epi32(int(r.color));
    const __m128i color16 = _mm_unpacklo_epi8(color, zero);
    const bool opaque = (r.color >> 24) == 255;
    const __m128i one = _mm_set1_epi32(coverageOne), half = _mm_set1_epi32(coverageOne / 2);
    const __m128i full = _mm_set1_epi32(255), max16 = _mm_set1_epi16(255);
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
            _mm_storeu_si128(cp, zero);
            v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
            v = _mm_add_epi32(v, _mm_slli_si128(v, 8));
            v = _mm_add_epi32(v, carry);
            carry = _mm_shuffle_epi32(v, 0xff);
            const __m128i a = _mm_min_epi32(_mm_abs_epi32(v), one);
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
            _mm_storeu_si128(dp,
                             _mm_packus_epi16(_mm_add_epi16(sLo, dLo), _mm_add_epi16(sHi, dHi)));
        }
        const std::int32_t sum = _mm_cvtsi128_si32(carry);
        blendCells(cells, dst, x, end, sum, r.color);
        clearCells(cells, from > end ? from : end, to);
    }
}

} // namespace jubrix::raster
