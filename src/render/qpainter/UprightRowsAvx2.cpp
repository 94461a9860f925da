// Compiled with -mavx2 (src/CMakeLists.txt); runs only when the CPU has it.
#include "render/qpainter/UprightRows.h"

#include "render/qpainter/PixelMathAvx2.h"
#include "render/qpainter/SpanBlendScalar.h"

#include <immintrin.h>

namespace jubrix::raster {

namespace {

using avx2::alphaOf;
using avx2::byteMul16;
using avx2::mix16;

// Texels outside [tx0, tx1] count as clear; only the pixel-by-pixel path reads them.
inline std::uint32_t texel(const AcrossRow& r, int x) {
    return x < r.tx0 || x > r.tx1 ? 0u : r.row[x];
}

} // namespace

void filterAcrossAvx2(const AcrossRow& r) {
    const __m256i zero = _mm256_setzero_si256(), w256 = _mm256_set1_epi16(256);
    // Offsets above seven select the second eight texels of a near group; `one` steps to each
    // pixel's right texel.
    const __m256i seven = _mm256_set1_epi32(7), one = _mm256_set1_epi32(1);
    const std::uint32_t* const texels = r.row;
    const std::int32_t* const left = r.left;
    const std::uint32_t* const fx = r.fx;
    std::uint32_t* const out = r.out;
    // Pixels 0, 1 and 4, 5 of a group widened, then 2, 3 and 6, 7: their weights the same way.
    const __m256i lowWeights =
        _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1, 0, -1, 0, -1, 0,
                         -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1);
    const __m256i highWeights =
        _mm256_setr_epi8(8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1, 8, -1, 8, -1,
                         8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1);
    // After four weights are zero-extended to 64 bits, copies each weight's two bytes (0 and 8 of
    // each 128-bit half) into the four channels of its pixel.
    const __m256i spread = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9, 0, 1, 0,
                                            1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9);
    // Two pixels' texel pairs in one 128-bit half.
    auto pairs = [&](int i) {
        // Eight bytes from left[i] hold both texels of a pixel; an inside group has left[i] + 1 <=
        // tx1, so the read stays in the row.
        const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + left[i]));
        return _mm_castpd_si128(_mm_loadh_pd(
            _mm_castsi128_pd(low), reinterpret_cast<const double*>(texels + left[i + 1])));
    };
    auto four = [&](int i) {
        const __m256i p = _mm256_setr_m128i(pairs(i), pairs(i + 2));
        // Shuffle 0x88 keeps dwords 0 and 2, the left texels, and 0xdd keeps dwords 1 and 3, the
        // right ones; the low half holds pixels i and i + 1, the high half i + 2 and i + 3.
        const __m256i t0 = _mm256_unpacklo_epi8(_mm256_shuffle_epi32(p, 0x88), zero);
        const __m256i t1 = _mm256_unpacklo_epi8(_mm256_shuffle_epi32(p, 0xdd), zero);
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fx + i));
        const __m256i wx = _mm256_shuffle_epi8(_mm256_cvtepu32_epi64(f), spread);
        const __m256i s = mix16(t0, _mm256_sub_epi16(w256, wx), t1, wx);
        // Each half packs its two pixels into its low 64 bits, and permute 0x08 joins those two
        // quadwords so out[i ... i + 3] are in order.
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + i),
            _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(s, s), 0x08)));
    };
    auto single = [&](int i) {
        out[i] = mix(texel(r, left[i]), 256 - fx[i], texel(r, left[i] + 1), fx[i]);
    };
    for (int g = 0, i = 0; i < r.count; ++g, i += 8) {
        switch (r.reach[g]) {
        case Reach::edge:
            // A group short of eight is always marked edge, so only this path needs the count
            // bound.
            for (int k = i; k < i + 8 && k < r.count; ++k)
                single(k);
            break;
        case Reach::inside:
            four(i);
            four(i + 4);
            break;
        case Reach::near: {
            // Sixteen texels from the group's first, each pixel's pair picked out of them.
            const std::uint32_t* from = texels + left[i];
            // A near group has left[i] + 15 <= tx1, so both loads stay in the row, and offsets
            // 0...14 keep each right texel among these sixteen.
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 8));
            const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.offset + i));
            const __m256i next = _mm256_add_epi32(at, one);
            // permutevar8x32 reads only the low three bits of an index, so offset 9 takes lane 1
            // of b (texel from + 9), which is chosen because 9 > 7.
            const __m256i t0 = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(a, at),
                                                  _mm256_permutevar8x32_epi32(b, at),
                                                  _mm256_cmpgt_epi32(at, seven));
            const __m256i t1 = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(a, next),
                                                  _mm256_permutevar8x32_epi32(b, next),
                                                  _mm256_cmpgt_epi32(next, seven));
            const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fx + i));
            const __m256i wl = _mm256_shuffle_epi8(f, lowWeights);
            const __m256i wh = _mm256_shuffle_epi8(f, highWeights);
            const __m256i lo = mix16(_mm256_unpacklo_epi8(t0, zero), _mm256_sub_epi16(w256, wl),
                                     _mm256_unpacklo_epi8(t1, zero), wl);
            const __m256i hi = mix16(_mm256_unpackhi_epi8(t0, zero), _mm256_sub_epi16(w256, wh),
                                     _mm256_unpackhi_epi8(t1, zero), wh);
            // Unpack and pack both work per 128-bit half, so packing lo and hi returns pixels
            // 0...7 in order with no permute.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
            break;
        }
        }
    }
}

void mixDownAvx2(const DownRow& r) {
    const __m256i zero = _mm256_setzero_si256(), max16 = _mm256_set1_epi16(255);
    // The weights sum to 256; at fy = 0 the caller passes the same row twice, and top * 256 >> 8
    // is top exactly.
    const __m256i wy = _mm256_set1_epi16(short(r.fy)), iy = _mm256_set1_epi16(short(256 - r.fy));
    const __m256i alpha16 = _mm256_set1_epi16(short(r.alpha));
    const bool faded = r.alpha != 255;
    int i = 0;
    for (; i + 8 <= r.count; i += 8) {
        const __m256i top = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.top + i));
        const __m256i bottom = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.bottom + i));
        const __m256i both = _mm256_or_si256(top, bottom);
        if (_mm256_testz_si256(both, both))
            continue; // clear artwork around the shape
        __m256i s[2];
        // True when all eight pixels end opaque; the source then replaces the destination, as
        // blendSample's sa == 255 case does, so d is never loaded.
        bool covers = true;
        for (int half = 0; half < 2; ++half) {
            auto widen = [&](__m256i x) {
                return half == 0 ? _mm256_unpacklo_epi8(x, zero) : _mm256_unpackhi_epi8(x, zero);
            };
            s[half] = mix16(widen(top), iy, widen(bottom), wy);
            if (faded)
                s[half] = byteMul16(s[half], alpha16);
            covers =
                covers && _mm256_movemask_epi8(_mm256_cmpeq_epi16(alphaOf(s[half]), max16)) == -1;
        }
        auto* dp = reinterpret_cast<__m256i*>(r.target + i);
        if (!covers) {
            const __m256i d = _mm256_loadu_si256(dp);
            s[0] = _mm256_add_epi16(s[0], byteMul16(_mm256_unpacklo_epi8(d, zero),
                                                    _mm256_sub_epi16(max16, alphaOf(s[0]))));
            s[1] = _mm256_add_epi16(s[1], byteMul16(_mm256_unpackhi_epi8(d, zero),
                                                    _mm256_sub_epi16(max16, alphaOf(s[1]))));
        }
        _mm256_storeu_si256(dp, _mm256_packus_epi16(s[0], s[1]));
    }
    // The last count % 8 pixels take the scalar form of the same mix, fade and source-over.
    for (; i < r.count; ++i) {
        if ((r.top[i] | r.bottom[i]) == 0)
            continue;
        blendSample(mix(r.top[i], 256 - r.fy, r.bottom[i], r.fy), r.alpha, r.target[i]);
    }
}

} // namespace jubrix::raster
