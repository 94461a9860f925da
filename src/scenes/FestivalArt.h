#pragma once
// The design-space frame every scene routine draws in. Routines are static in spirit: they read
// the frame's w, h and t and fixed seeds and keep no state, so any frame can be drawn without the
// ones before it. Each family declares its routines on a struct derived from this frame (see
// Blasts.h) and receives its own copy of the surface.

#include "render/Surface.h"

#include <algorithm>
#include <cmath>

namespace jubrix {

// The deterministic noise of every particle routine: the fractional part of sin(n) × 43758.5453.
double unitHash(long long n);

// The fractional part of x: 0 <= fract(x) < 1.
inline double fract(double x) {
    return x - std::floor(x);
}

// The smooth step from 0 to 1 over 0...1 (x clamped to that range).
inline double smoothstep(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

struct FestivalArt {
    double w = 960;
    double h = 550;
    double t = 0;
    double headroom = 0;
    Color honey{1.0, 205 / 255.0, 103 / 255.0};
    Color pearl{1.0, 244 / 255.0, 212 / 255.0};
};

} // namespace jubrix
