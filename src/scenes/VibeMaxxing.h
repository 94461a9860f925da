#pragma once
// Two pile scenes drawn with cut-out images instead of sprites: blue fluff balls that drop, wobble
// and scatter, and smiley faces whose sunglasses drop on before the pile parts down the middle.

#include "scenes/FestivalArt.h"

namespace jubrix {

struct VibeMaxxing : FestivalArt {
    void blueFluff(Surface context) const;
    void sunglassesSmiley(Surface context) const;
};

} // namespace jubrix
