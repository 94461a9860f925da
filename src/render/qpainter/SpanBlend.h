#pragma once
// Turns the coverage cells of a small fill into pixels: a running sum along each row gives the
// coverage, which scales a solid premultiplied colour composited source-over onto the target.
// One kernel per instruction set, all computing the same integers, so every level writes the same
// pixels; the level is picked once from the CPU and can be forced for tests and benchmarks.

#include <cstddef>
#include <cstdint>

namespace jubrix::raster {

// Fixed-point unit of a coverage cell: a whole pixel's area.
inline constexpr std::int32_t coverageOne = 1 << 16;

enum class Level : std::uint8_t {
    reference, // no fast paths: everything goes through QPainter
    portable,  // plain C++
    sse41,
    avx2,
};

// The level drawing uses: the best the CPU supports, unless JUBRIX_RASTER names another
// ("reference", "portable", "sse4.1", "avx2") or `forceLevel` was called. A level the CPU lacks is
// lowered to the best it has.
Level level();
// The best level this CPU runs.
Level bestLevel();
// Overrides the level for the whole process (tests, benchmarks); returns the level now in use.
Level forceLevel(Level wanted);
const char* levelName(Level l);

// The rows of one fill. Row y's cells are cells[y * cellStride + x]; only [rowMin[y], rowMax[y])
// may be non-zero, and the kernel zeroes them as it goes. Pixel x of row y is
// target[y * targetStride + x].
struct SpanRows {
    std::int32_t* cells = nullptr;
    std::ptrdiff_t cellStride = 0;
    const int* rowMin = nullptr;
    const int* rowMax = nullptr;
    std::uint32_t* target = nullptr;
    std::ptrdiff_t targetStride = 0;
    int width = 0; // pixels per row that exist in the target
    int height = 0;
    std::uint32_t color = 0; // premultiplied ARGB32, opacity applied
};

void blendSpansPortable(const SpanRows& rows);
void blendSpansSse41(const SpanRows& rows);
void blendSpansAvx2(const SpanRows& rows);

// The kernel for `level()` (the portable one for `Level::reference`).
void blendSpans(const SpanRows& rows);

// One row of a bilinear image draw: `count` pixels from `target`, the sample point starting at
// (u, v) and moving (du, dv) per pixel, all in 16.16 texels (pixel centres already offset by half
// a texel). Texels outside [tx0, tx1] x [ty0, ty1] count as clear. The sample, times `alpha`
// (0...255), goes source-over onto the target.
struct ImageRow {
    const std::uint32_t* texels = nullptr; // premultiplied ARGB32
    std::ptrdiff_t texelStride = 0;
    int tx0 = 0, tx1 = 0, ty0 = 0, ty1 = 0;
    std::uint32_t* target = nullptr;
    int count = 0;
    std::int32_t u = 0, v = 0, du = 0, dv = 0;
    std::uint32_t alpha = 255;
};

void sampleRowPortable(const ImageRow& row);
void sampleRowSse41(const ImageRow& row);
void sampleRowAvx2(const ImageRow& row);
void sampleRow(const ImageRow& row);

} // namespace jubrix::raster
