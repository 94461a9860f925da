// Offline turntable renderer: ray-marches a toy's distance field for every frame of its sprite
// sheet and returns straight-alpha RGBA pixels.
#pragma once

#include "Toy.h"

#include <cstdint>
#include <vector>

namespace turntables {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // straight (not premultiplied) alpha, sRGB
};

// Renders the whole sheet: columns x columns/2 square cells of `cell` pixels, frame k (reading
// order) showing the toy turned by k / frames of a full turn. The result depends only on the
// arguments: `threads` splits rows between workers but never changes a pixel.
Image renderSheet(const Toy& toy, int cell, int threads);

} // namespace turntables
