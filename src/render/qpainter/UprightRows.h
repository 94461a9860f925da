#pragma once
// Bilinear rows of an upright image draw (scaled and moved, not turned) in two passes. Such a draw
// samples the same texel columns on every row and one pair of texel rows across each row, so each
// texel row it reads is filtered across once, and each device row then mixes two filtered rows.
// That is the same arithmetic, in the same order, as `sampleRow` (across first, then down, both
// truncating), so the pixels are the same; a pixel costs one mix down and its share of the mixes
// across, where the per-pixel walk reads four texels and mixes three times.

#include "render/qpainter/SpanBlend.h"

#include <cstdint>
#include <vector>

namespace jubrix::raster {

// How the texels of a group of eight pixels are read (the same on every row of a draw).
enum class Reach : std::uint8_t {
    edge,   // some lie outside the texels: pixel by pixel
    inside, // all inside: pair by pair
    near,   // all inside within 16 texels from the group's first: two loads
};

// One texel row filtered across: pixel i mixes texels left[i] and left[i] + 1 of `row` with weight
// fx[i] (0...255); texels outside [tx0, tx1] count as clear. Group g (pixels 8g ... 8g + 7) is read
// as reach[g] says; for a near group, offset[i] = left[i] - left[8g].
struct AcrossRow {
    const std::uint32_t* row = nullptr;
    int tx0 = 0, tx1 = 0;
    const std::int32_t* left = nullptr;
    const std::uint32_t* fx = nullptr;
    const std::int32_t* offset = nullptr;
    const Reach* reach = nullptr;
    int count = 0;
    std::uint32_t* out = nullptr;
};

// Two filtered rows mixed with weight fy (0...255), times `alpha`, source-over onto `target`.
struct DownRow {
    const std::uint32_t* top = nullptr;
    const std::uint32_t* bottom = nullptr;
    std::uint32_t fy = 0;
    std::uint32_t alpha = 255;
    std::uint32_t* target = nullptr;
    int count = 0;
};

void filterAcrossAvx2(const AcrossRow& r);
void mixDownAvx2(const DownRow& r);

// The rows of one upright draw at a time (AVX2 only: elsewhere `sampleRow` is as quick).
class UprightRows {
public:
    // A new draw: rows filtered before may hold other texels.
    void begin();
    // Writes the pixels `sampleRow(row)` writes, for a row with no vertical step (dv == 0).
    void sample(const ImageRow& row);

private:
    // Texel row y filtered across, kept in the slot that does not hold row `keep`.
    const std::uint32_t* filtered(const ImageRow& row, int y, int keep);

    // The columns of the rows seen since `begin` (the same on every row of an upright draw).
    std::int32_t u = 0, du = 0;
    int count = -1;
    std::vector<std::int32_t> left;
    std::vector<std::uint32_t> fx;
    std::vector<std::int32_t> offset;
    std::vector<Reach> reach;
    // The last two texel rows filtered across, and which rows they are.
    std::vector<std::uint32_t> rows[2];
    int rowOf[2] = {0, 0};
    bool held[2] = {false, false};
    std::vector<std::uint32_t> clear;
};

} // namespace jubrix::raster
