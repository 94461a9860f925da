#pragma once
// The toy pile: toys tumble in from the top (balloons float up from the bottom), bounce, settle
// into a heap that fills the screen, then burst outward from near the middle. One routine draws
// every pile scene; the Christmas piles, the number scenes and the claw machine call it too.

#include "render/Assets.h"
#include "render/MaxxingToy.h"
#include "render/Turntable.h"
#include "scenes/FestivalArt.h"

#include <optional>

namespace jubrix {

struct Maxxing : FestivalArt {
    // One frame of the pile of `toy` at pile time t. `entryDelay` (pile seconds) is added to every
    // piece's release; without `bursts` the pile never bursts. With `shiftable`, pictures of the
    // resting pieces follow a canvas that moves by whole device pixels (a shaking stage) instead
    // of being drawn again.
    void maxxing(Surface context, MaxxingToy toy, double entryDelay, bool bursts,
                 bool shiftable = false) const;

    // The on-screen diameter the pile's sprites are chosen for, in points (s0 x m_toy x h x 1.35).
    double spriteDiameter(MaxxingToy toy) const;
};

// Device pixels per point under the context's transform (the larger axis scale; the transform
// already holds the display scale): sprite resolutions are chosen from it.
double devicePixelsPerPoint(const Surface& context);

// A named image resolved once for a context at a width, then drawn many times a frame at other
// sizes without a new lookup. Empty when the image is missing.
struct Cutout {
    Image image;
    double width = 0;
    double aspect = 0; // height / width

    double height() const { return width * aspect; }
    static std::optional<Cutout> on(const Surface& context, const ArtworkAsset* asset,
                                    double width);
    // Centred on the origin, `drawWidth` wide and as high as the aspect gives.
    void draw(Surface& context, double drawWidth) const;
    // The rectangle that draw uses, in points.
    QRectF rectAt(double drawWidth) const;
    // The image's solid rectangles (found once per image and kept for the last few).
    SolidRects solid() const;
};

} // namespace jubrix
