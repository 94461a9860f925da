#pragma once
// The red stage curtain the milestone scenes and "Birthday Blast" play in front of.

#include "scenes/FestivalArt.h"

namespace jubrix {

struct StageCurtain : FestivalArt {
    // From this time on the curtain hangs still.
    static constexpr double settled = 0.46;

    // The whole w × h curtain at time t: it drops in from above until `settled` and then hangs
    // still.
    void stageCurtain(Surface context) const;
    // The hanging curtain itself, drawn with its paths and gradients.
    void drawCurtain(Surface context) const;
};

} // namespace jubrix
