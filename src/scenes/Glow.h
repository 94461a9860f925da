#pragma once
// Soft glows for scenes that light dozens of bulbs a frame. A glow is the radial fade of `halo`
// (full colour at the centre, 36 % halfway, clear at the rim), rendered once per colour into a
// small sprite and then drawn as an image: far cheaper than a gradient fill per bulb, and the
// colour stays pure all the way out instead of fading through black at the rim. Glows are added
// to what lies beneath.

#include "render/Surface.h"

namespace jubrix {

class GlowSprite {
public:
    // `color`'s own opacity is ignored; pass the opacity to `draw`.
    explicit GlowSprite(Color color);

    // The glow of `radius` points about (x, y) at `opacity`.
    void draw(Surface context, double x, double y, double radius, double opacity) const;

    const Image& image() const { return sprite; }

    // The fade at `fraction` of the radius (0 centre, 1 rim): 1, 0.36 halfway, 0 beyond the rim.
    static double falloff(double fraction);

private:
    Image sprite;
};

} // namespace jubrix
