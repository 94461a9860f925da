#pragma once
// A 4x4 colour matrix over straight (unpremultiplied) RGBA in 0...1: each output channel is the
// dot product of its row with the input (R, G, B, A), clamped to 0...1.

#include <QImage>
#include <array>

namespace jubrix {

struct ColorMatrix {
    std::array<std::array<double, 4>, 4> rows{{
        {1, 0, 0, 0},
        {0, 1, 0, 0},
        {0, 0, 1, 0},
        {0, 0, 0, 1},
    }};

    // Luminance Y = 0.3 R + 0.59 G + 0.11 B scaled by (kr, kg, kb); alpha unchanged.
    static ColorMatrix luminanceTint(double kr, double kg, double kb);
    // Swaps red and blue, with green = 0.12 R + 0.88 G.
    static ColorMatrix redToBlue();
    // Maps the gift sheet's box colour (red 0.09, green 0.24) to `box` and its ribbon colour (red
    // 0.86, green 0.64) to `ribbon`, reading only red and green.
    static ColorMatrix giftRecolour(const std::array<double, 3>& box,
                                    const std::array<double, 3>& ribbon);

    // The filtered image as ARGB32 premultiplied; a null image when `source` is null.
    QImage apply(const QImage& source) const;
};

} // namespace jubrix
