#pragma once
// Valentine's hearts: bubbles rising, hearts falling and Cupid's arrow striking a heart.

#include "scenes/FestivalArt.h"

namespace jubrix {

class Path;

struct Hearts : FestivalArt {
    void bubblingHearts(Surface context) const;
    void fallingHearts(Surface context) const;
    void cupidArrow(Surface context) const;
    // The arrow in arrow units: tip at the origin, pointing along +x.
    void drawArrow(Surface context) const;

    // The heart outline about the origin, about two units wide, y downwards.
    static const Path& heart();

    // Where Cupid's heart and arrow tip are at this frame's time, and how strongly the heart is
    // squashed by the strike.
    struct CupidPose {
        double heartX, heartY, arrowX, arrowY, shake, squash, heartOpacity;
    };
    CupidPose cupidPose() const;
};

} // namespace jubrix
