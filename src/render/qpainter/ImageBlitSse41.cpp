// Compiled with -msse4.1 (src/CMakeLists.txt); runs only when the CPU has it.
#include "render/qpainter/ImageBlit.h"

#include "render/qpainter/ImageBlitScalar.h"

#include <smmintrin.h>

namespace jubrix::ImageBlit {

namespace {

// x * k / 255 per 16-bit channel, rounded as byteMul rounds.
inline __m128i mul16(__m128i x, __m128i k) {
    const __m128i t = _mm_mullo_epi16(x, k);
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(128)), 8);
}

// Four pixels times a constant factor held in every 16-bit lane of k.
inline __m128i mulConst(__m128i p, __m128i k) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(mul16(_mm_unpacklo_epi8(p, zero), k),
                            mul16(_mm_unpackhi_epi8(p, zero), k));
}

// s + d * (255 - alpha of s) for four premultiplied pixels.
inline __m128i over(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i inv = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24));
    const __m128i inv2 = _mm_or_si128(inv, _mm_slli_epi32(inv, 16));
    const __m128i lo = mul16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(inv2, inv2));
    const __m128i hi = mul16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(inv2, inv2));
    return _mm_add_epi8(s, _mm_packus_epi16(lo, hi));
}

} // namespace

void blendSse41(const Rows& r) {
    const __m128i alphaBits = _mm_set1_epi32(int(0xff000000u));
    const __m128i k = _mm_set1_epi16(short(sourceFactor(r.alpha)));
    const bool full = r.alpha >= 256;
    // Locals: the stores through dst could alias the fields of r, which would be read again on
    // every step.
    const int width = r.width, height = r.height, alpha = r.alpha;
    const std::ptrdiff_t sourceStride = r.sourceStride, targetStride = r.targetStride;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* src = r.source + y * sourceStride;
        std::uint32_t* dst = r.target + y * targetStride;
        int x = 0;
        for (; x + 4 <= width; x += 4) {
            __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
            if (_mm_testz_si128(s, s))
                continue;
            auto* dp = reinterpret_cast<__m128i*>(dst + x);
            if (full) {
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaBits), alphaBits)) ==
                    0xffff) {
                    _mm_storeu_si128(dp, s);
                    continue;
                }
            } else {
                s = mulConst(s, k);
            }
            _mm_storeu_si128(dp, over(s, _mm_loadu_si128(dp)));
        }
        blendPixels(src + x, dst + x, width - x, alpha);
    }
}

} // namespace jubrix::ImageBlit
