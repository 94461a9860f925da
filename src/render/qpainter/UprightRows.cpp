#include "render/qpainter/UprightRows.h"

#include <algorithm>

namespace jubrix::raster {

void UprightRows::begin() {
    count = -1;
    held[0] = held[1] = false;
}

const std::uint32_t* UprightRows::filtered(const ImageRow& row, int y, int keep) {
    if (y < row.ty0 || y > row.ty1)
        return clear.data();
    for (int k = 0; k < 2; ++k)
        if (held[k] && rowOf[k] == y)
            return rows[k].data();
    // Never the slot of the row this one is mixed with.
    const int k = held[0] && rowOf[0] == keep ? 1 : 0;
    AcrossRow a;
    a.row = row.texels + std::ptrdiff_t(y) * row.texelStride;
    a.tx0 = row.tx0;
    a.tx1 = row.tx1;
    a.left = left.data();
    a.fx = fx.data();
    a.offset = offset.data();
    a.reach = reach.data();
    a.count = count;
    a.out = rows[k].data();
    filterAcrossAvx2(a);
    rowOf[k] = y;
    held[k] = true;
    return rows[k].data();
}

void UprightRows::sample(const ImageRow& row) {
    if (row.count <= 0)
        return;
    // The texel bounds hold for the whole draw.
    if (row.count != count || row.u != u || row.du != du) {
        count = row.count;
        u = row.u;
        du = row.du;
        held[0] = held[1] = false;
        const auto n = std::size_t(count);
        left.resize(n);
        fx.resize(n);
        offset.resize(n);
        reach.resize((n + 7) / 8);
        for (auto& r : rows)
            r.resize(n);
        clear.assign(n, 0);
        // The sampler's own walk: unsigned steps, the texel in the high half, the weight below.
        for (int i = 0; i < count; ++i) {
            const std::uint32_t at = std::uint32_t(u) + std::uint32_t(i) * std::uint32_t(du);
            left[std::size_t(i)] = std::int32_t(at) >> 16;
            fx[std::size_t(i)] = (at >> 8) & 0xff;
        }
        for (std::size_t g = 0; g < reach.size(); ++g) {
            const std::size_t first = 8 * g, end = std::min(first + 8, n);
            // A group short of eight (the row's last) goes pixel by pixel.
            bool in = end - first == 8, near = in && left[first] + 15 <= row.tx1;
            for (std::size_t k = first; k < end; ++k) {
                offset[k] = left[k] - left[first];
                in = in && left[k] >= row.tx0 && left[k] < row.tx1;
                near = near && offset[k] >= 0 && offset[k] <= 14;
            }
            reach[g] = !in ? Reach::edge : near ? Reach::near : Reach::inside;
        }
    }
    const int y0 = row.v >> 16;
    if (y0 < row.ty0 - 1 || y0 > row.ty1)
        return;
    const std::uint32_t fy = (std::uint32_t(row.v) >> 8) & 0xff;
    DownRow d;
    // The row below weighs nothing at fy = 0.
    d.top = filtered(row, y0, y0 + 1);
    d.bottom = fy == 0 ? d.top : filtered(row, y0 + 1, y0);
    d.fy = fy;
    d.alpha = row.alpha;
    d.target = row.target;
    d.count = row.count;
    mixDownAvx2(d);
}

} // namespace jubrix::raster
