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

} // namespace jubrix::raster
