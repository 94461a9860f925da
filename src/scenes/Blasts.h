#pragma once
// Paper confetti, ribbon blasts and flake showers (the showers are shared by the number, countdown
// and milestone scenes).

#include "catalog/Scenes.h"
#include "scenes/FestivalArt.h"

namespace jubrix {

struct Blasts : FestivalArt {
    void confettiThrow(Surface context, bool colorful) const;
    void blast(Surface context, SceneID scene) const;
    void silverShower(Surface context) const;
    // The shower's ribbons drawn one by one onto `context`: in colour, or from grey copies made
    // once per sample.
    void silverRibbons(Surface& context, bool grey) const;
    void goldShower(Surface context, int count, double speed, double sizeScale) const;
    void promotionRibbons(Surface context) const;

    // Confetti stress (benchmark): `count` paper pieces with the throw's shapes, colours, sizes and
    // tumble, spread over the canvas and falling.
    void paperStress(Surface context, int count) const;
};

} // namespace jubrix
