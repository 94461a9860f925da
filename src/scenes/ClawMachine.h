#pragma once
// The claw machine: a plush pile fills the screen while a claw comes down with its prize, grips,
// and at the burst hauls the whole screen away upward.

#include "scenes/FestivalArt.h"

namespace jubrix {

struct ClawMachine : FestivalArt {
    void clawMachine(Surface context) const;
};

} // namespace jubrix
