#pragma once
// Six hanging lanterns that a gust of wind sets swinging as it crosses the screen.

#include "scenes/FestivalArt.h"

#include <span>

namespace jubrix {

enum class HangingLantern { silkGlobe = 0, palace = 1, pleated = 2, ivoryPaper = 3 };

struct LanternIllustration {
    const char* asset;
    double lightCenter; // height of the light as a fraction of the image height
};

// The lanterns a style hangs, in the order they repeat along the top edge.
std::span<const LanternIllustration> lanterns(HangingLantern style);

struct LanternFestival : FestivalArt {
    void festivalLanterns(Surface context, HangingLantern style) const;

    // The swing of a lantern hanging at `x` on a cord `cord` long: a kick away from the gust, a
    // rebound and a slow drift.
    double swingAngle(double x, double cord) const;
};

} // namespace jubrix
