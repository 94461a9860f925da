#pragma once
// The popcorn premiere: kernels hop up from the bottom row by row and pop into popcorn that fills
// the screen, then the popcorn flies outward and falls away.

#include "scenes/FestivalArt.h"

namespace jubrix {

struct PopcornPremiere : FestivalArt {
    void popcornPremiere(Surface context, int seed) const;
    // One unpopped kernel centred on the origin, `size` points across.
    void cornKernel(Surface context, double size) const;
};

} // namespace jubrix
