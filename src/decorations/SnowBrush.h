#pragma once
// The pointer brush of one display: moving the pointer across a drift sweeps its 6-point columns
// bare; they stay bare for 2 seconds, grow back over the next 8 and are then forgotten.

#include "scenes/SnowLedge.h"

#include <QPointF>
#include <QSizeF>
#include <map>
#include <optional>
#include <vector>

namespace jubrix {

struct SnowBrush {
    static constexpr double columnWidth = 6;

    double radius = 18;
    std::optional<QPointF> lastPoint; // canvas coordinates; none while off the display
    // Ledge seed → column → playback time of the last sweep over it.
    std::map<long long, std::map<int, double>> sweepTimes;

    // Moves the brush to `point` (none: off the display) over a canvas of `size`; whether any
    // column was swept.
    bool sweep(std::optional<QPointF> point, const std::vector<SnowLedge>& ledges, QSizeF size,
               double now);
    // The ledges with their regrowth filled in; forgets sweeps that have fully grown back.
    std::vector<SnowLedge> snow(const std::vector<SnowLedge>& ledges, double now);

    // 0 for 2 seconds after a sweep, then linearly back to 1 over 8 seconds.
    static double regrowth(double sinceSweep);
};

} // namespace jubrix
