#pragma once
// Shared look of the clip characters: soft radial shading lit from the upper left, a darker
// outline of the same hue, and glossy highlights.

#include "Lottie.h"

#include <cmath>

namespace clips {

constexpr double pi = 3.14159265358979323846;

inline const Colour white = hex(0xFFFFFF);
inline const Colour inkBrown = hex(0x2B1A16);

// Outline colour for a fill: the same hue, much darker.
inline Colour ink(Colour base) {
    return mix(base, inkBrown, 0.62);
}
inline Colour lighter(Colour c, double k) {
    return mix(c, white, k);
}
inline Colour darker(Colour c, double k) {
    return mix(c, inkBrown, k);
}

struct Box {
    double x0, y0, x1, y1;
    double w() const { return x1 - x0; }
    double h() const { return y1 - y0; }
    Pt at(double fx, double fy) const { return {x0 + fx * w(), y0 + fy * h()}; }
};

inline Box bounds(const Bez& b) {
    Box r{1e9, 1e9, -1e9, -1e9};
    for (Pt p : b.v) {
        r.x0 = std::min(r.x0, p.x);
        r.y0 = std::min(r.y0, p.y);
        r.x1 = std::max(r.x1, p.x);
        r.y1 = std::max(r.y1, p.y);
    }
    return r;
}

// A rounded volume: light from the upper left, a soft shade towards the lower right.
inline Paint volume(const Bez& shape, Colour base, double line, double light = 0.38,
                    double shade = 0.3) {
    const Box b = bounds(shape);
    const double r = 0.95 * std::max(b.w(), b.h());
    return outlined(radial(b.at(0.36, 0.3), r,
                           {{0, lighter(base, light)}, {0.5, base}, {1, darker(base, shade)}}),
                    ink(base), line);
}

// Top-lit vertical gradient for flatter parts (fabric, wood, metal bands).
inline Paint band(const Bez& shape, Colour base, double line, double light = 0.3,
                  double shade = 0.3) {
    const Box b = bounds(shape);
    return outlined(linear(b.at(0.5, 0), b.at(0.5, 1),
                           {{0, lighter(base, light)}, {0.55, base}, {1, darker(base, shade)}}),
                    ink(base), line);
}

// Metal that reads as gold: dark bronze to honey to near white and back.
inline Paint gold(const Bez& shape, double line) {
    const Box b = bounds(shape);
    return outlined(linear(b.at(0.2, 0), b.at(0.8, 1),
                           {{0, hex(0xFFF3C4)},
                            {0.3, hex(0xF2C45A)},
                            {0.62, hex(0xB7791F)},
                            {0.82, hex(0xE7B24A)},
                            {1, hex(0x7A4A12)}}),
                    hex(0x6B3F10), line);
}

// A soft white gloss, fading out downwards.
inline void gloss(Group& g, Pt c, double rx, double ry, double angle = -20, double alpha = 0.75) {
    const Bez e = transformed(ellipse({0, 0}, rx, ry), c, 1, angle);
    g.shape(e, linear({c.x, c.y - ry}, {c.x, c.y + ry},
                      {{0, hex(0xFFFFFF, alpha)}, {1, hex(0xFFFFFF, 0)}}));
}

// Frames of a sine: amp * sin(2 pi t / period + phase).
inline double osc(double t, double period, double phase = 0) {
    return std::sin(2 * pi * t / period + phase);
}

} // namespace clips

namespace clips {

// A tapered limb from a to b with rounded ends, widths wa at a and wb at b.
inline Bez capsule(Pt a, Pt b, double wa, double wb) {
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const Pt d = (b - a) * (1 / len);
    const Pt n{-d.y, d.x};
    return smooth({a + n * (wa / 2), lerp(a, b, 0.5) + n * ((wa + wb) / 4), b + n * (wb / 2),
                   b + d * (wb / 2), b - n * (wb / 2), lerp(a, b, 0.5) - n * ((wa + wb) / 4),
                   a - n * (wa / 2), a - d * (wa / 2)},
                  true);
}

// A four-pointed twinkle.
inline Bez twinkle(Pt c, double r) {
    std::vector<Pt> p;
    for (int i = 0; i < 8; ++i) {
        const double a = i * pi / 4 - pi / 2;
        const double k = i % 2 ? 0.22 * r : r;
        p.push_back({c.x + k * std::cos(a), c.y + k * std::sin(a)});
    }
    return polygon(p);
}

// A ribbon of varying width around an open centre line, as one closed outline.
inline Bez ribbon(const std::vector<Pt>& centre, double w0, double w1) {
    std::vector<Pt> left, right;
    const size_t n = centre.size();
    for (size_t i = 0; i < n; ++i) {
        const Pt a = centre[i == 0 ? 0 : i - 1], b = centre[i + 1 == n ? i : i + 1];
        const double len = std::max(1e-6, std::hypot(b.x - a.x, b.y - a.y));
        const Pt nrm{-(b.y - a.y) / len, (b.x - a.x) / len};
        const double w = w0 + (w1 - w0) * double(i) / double(n - 1);
        left.push_back(centre[i] + nrm * (w / 2));
        right.push_back(centre[i] - nrm * (w / 2));
    }
    std::vector<Pt> all = left;
    all.insert(all.end(), right.rbegin(), right.rend());
    return smooth(all, true, 0.9);
}

} // namespace clips

namespace clips {

// Eyes that stay open and close briefly at the given frames (scale about the eye's centre).
inline Prop blink(const std::vector<double>& at, double loopFrames) {
    Prop p;
    p.keys.push_back({0, {100, 100}, true});
    for (double t : at) {
        p.keys.push_back({t - 3, {100, 100}, true});
        p.keys.push_back({t, {100, 8}, true});
        p.keys.push_back({t + 3, {100, 100}, true});
    }
    p.keys.push_back({loopFrames, {100, 100}, true});
    return p;
}

// A short flick: rest, turn by angle at t, back to rest.
inline Prop flick(double angle, const std::vector<double>& at, double loopFrames) {
    Prop p;
    p.keys.push_back({0, {0}});
    for (double t : at) {
        p.keys.push_back({t - 4, {0}});
        p.keys.push_back({t, {angle}});
        p.keys.push_back({t + 3, {-0.3 * angle}});
        p.keys.push_back({t + 7, {0}});
    }
    p.keys.push_back({loopFrames, {0}});
    return p;
}

} // namespace clips
