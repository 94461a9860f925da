// Compiled with -mavx2 (src/CMakeLists.txt); runs only when the CPU has it.
#include "render/qpainter/ImageBlit.h"

#include "render/qpainter/ImageBlitScalar.h"

#include <immintrin.h>

namespace jubrix::ImageBlit {

namespace {

// x * k / 255 per 16-bit channel, rounded as byteMul rounds.
inline __m256i mul16(__m256i x, __m256i k) {
    const __m256i t = _mm256_mullo_epi16(x, k);
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(128)), 8);
}

// Eight pixels times a constant factor held in every 16-bit lane of k. Unpacking and packing both
// work within 128-bit halves, so the pixels come back in their order.
inline __m256i mulConst(__m256i p, __m256i k) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(mul16(_mm256_unpacklo_epi8(p, zero), k),
                               mul16(_mm256_unpackhi_epi8(p, zero), k));
}

// s + d * (255 - alpha of s) for eight premultiplied pixels.
inline __m256i over(__m256i s, __m256i d) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i inv = _mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_srli_epi32(s, 24));
    const __m256i inv2 = _mm256_or_si256(inv, _mm256_slli_epi32(inv, 16));
    const __m256i lo = mul16(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi32(inv2, inv2));
    const __m256i hi = mul16(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi32(inv2, inv2));
    return _mm256_add_epi8(s, _mm256_packus_epi16(lo, hi));
}

} // namespace

void blendAvx2(const Rows& r) {
    const __m256i alphaBits = _mm256_set1_epi32(int(0xff000000u));
    const __m256i k = _mm256_set1_epi16(short(sourceFactor(r.alpha)));
    const bool full = r.alpha >= 256;
    // Locals: the stores through dst could alias the fields of r, which would be read again on
    // every step.
    const int width = r.width, height = r.height, alpha = r.alpha;
    const std::ptrdiff_t sourceStride = r.sourceStride, targetStride = r.targetStride;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* src = r.source + y * sourceStride;
        std::uint32_t* dst = r.target + y * targetStride;
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
            if (_mm256_testz_si256(s, s))
                continue;
            auto* dp = reinterpret_cast<__m256i*>(dst + x);
            if (full) {
                if (_mm256_movemask_epi8(
                        _mm256_cmpeq_epi32(_mm256_and_si256(s, alphaBits), alphaBits)) == -1) {
                    _mm256_storeu_si256(dp, s);
                    continue;
                }
            } else {
                s = mulConst(s, k);
            }
            _mm256_storeu_si256(dp, over(s, _mm256_loadu_si256(dp)));
        }
        blendPixels(src + x, dst + x, width - x, alpha);
    }
    _mm256_zeroupper();
}

} // namespace jubrix::ImageBlit
