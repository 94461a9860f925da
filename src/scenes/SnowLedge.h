#pragma once
// A surface on which desktop snow settles, in fractions of its display, so that the drift can be
// drawn on a canvas of any size. The decorations find the ledges; the snow layer draws them.

#include <map>

namespace jubrix {

struct SnowLedge {
    double left = 0; // snow span, fractions of the display width from its left edge
    double right = 0;
    double top = 0;      // the surface's top edge, fraction of the display height
    double origin = 0;   // the whole surface's left edge: anchors the drift shape and the sweeps
    long long seed = 0;  // window number, −1 for the dock
    double appeared = 0; // playback seconds at which the surface was first seen
    // Per 6-point column from `origin`: regrowth after a sweep, 0 bare to 1 full; absent is full.
    std::map<int, double> swept;

    bool operator==(const SnowLedge&) const = default;

    // The ledge along the bottom of the canvas, drawn where nobody hands ledges down (previews).
    static const SnowLedge floor;
};

inline const SnowLedge SnowLedge::floor{0, 1, 1, 0, 407, 0, {}};

} // namespace jubrix
