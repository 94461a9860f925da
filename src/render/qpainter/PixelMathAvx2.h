#pragma once
// The sampler's channel arithmetic on sixteen 16-bit channels (four pixels widened), shared by the
// kernels compiled with -mavx2; include it only from those.

#include <immintrin.h>

namespace jubrix::raster::avx2 {

// Each pixel's alpha copied into its four channels.
inline __m256i alphaOf(__m256i p16) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p16, 0xff), 0xff);
}

// (a * wa + b * wb) / 256 truncated, per 16-bit channel, as the sampler mixes.
inline __m256i mix16(__m256i a, __m256i wa, __m256i b, __m256i wb) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, wa), _mm256_mullo_epi16(b, wb)),
                             8);
}

// a * k / 255 the way PixelMath's byteMul rounds, per 16-bit channel.
inline __m256i byteMul16(__m256i a, __m256i k) {
    const __m256i t = _mm256_mullo_epi16(a, k);
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(128)), 8);
}

} // namespace jubrix::raster::avx2
