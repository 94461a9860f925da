#pragma once
// The four character clips the vector clip scenes play.

#include "Lottie.h"

namespace clips {

Clip sleighSanta();  // "sleigh-santa": 800 x 600, 30 fps, a 2-second flight loop
Clip orangeCat();    // "orange-cat": 600 x 600, 24 fps, 4 seconds
Clip tuxedoCat();    // "tuxedo-cat": 700 x 500, 25 fps, 4 seconds
Clip hangingSanta(); // "hanging-santa": 1600 x 900, 30 fps, 4 seconds

} // namespace clips
