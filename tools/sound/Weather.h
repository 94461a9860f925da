// Rain and distant thunder, synthesised to loop seamlessly over a given number of frames.
#pragma once

#include "Audio.h"

namespace jubrix::sound {

// Steady rain: a band of hiss plus scattered droplets on leaves and puddles.
Stereo rainLoop(std::size_t frames, std::uint64_t seed);

// One or two far-off rumbles placed around the loop (events wrap around the seam).
Stereo thunderLoop(std::size_t frames, std::uint64_t seed);

} // namespace jubrix::sound
