#pragma once
// The two flames other scenes light their candles and lamps with: the bitmap flame played from the
// "flame-frames" strip, and a small vector flame with a glow.

#include "scenes/FestivalArt.h"

#include <vector>

namespace jubrix {

struct Flame : FestivalArt {
    // The current strip frame with its bottom centre on the origin, `height` points high and
    // 0.8 × `height` wide; `offset` is added to t so that lamps flicker out of step.
    void lottieFlame(Surface context, double height, double offset) const;
    // A flame about 25 points high with its base on the origin; `phase` differs per candle.
    void fire(Surface context, double phase) const;

    // The strip's frames, cut once from "flame-frames" (empty when it is missing or unreadable).
    static const std::vector<Image>& flameFrames();
    // The frame index shown at `seconds` (t + offset) out of `count` frames.
    static int frameIndex(double seconds, int count);
};

} // namespace jubrix
