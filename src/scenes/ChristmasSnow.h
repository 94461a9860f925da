#pragma once
// Christmas snow: flakes falling over the whole canvas into the first drift below them, and the
// drifts on the desktop's ledges, grown since each ledge appeared and notched where swept.

#include "render/SceneLayout.h"
#include "scenes/FestivalArt.h"
#include "scenes/SnowLedge.h"

#include <QSizeF>
#include <span>

namespace jubrix {

struct ChristmasSnow : FestivalArt {
    // Heavy snow ("Snowfall") has more flakes and faster-growing drifts. Reduce motion is read
    // from the surface's environment.
    void christmasSnow(Surface context, std::span<const SnowLedge> ledges, bool heavy) const;

    // The snow layer of a scene over (or behind) its artwork on a canvas of `size`: the artwork's
    // ledges, or the floor ledge where none were handed down.
    static void snowLayer(Surface& surface, QSizeF size, const Artwork& artwork);
};

} // namespace jubrix
