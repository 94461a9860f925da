#pragma once
// Christmas stockings, Santas and bells on their cords, the Eid lanterns, moon and stars, the
// Hanami branch, the dragon dancers and the drifting petals.

#include "catalog/Scenes.h"
#include "scenes/FestivalArt.h"

namespace jubrix {

struct FestivalHangings : FestivalArt {
    // "Hanging stockings" or "Hanging Santas" on a sagging garland, drawn at scale 1.
    void christmasOrnaments(Surface context, SceneID scene) const;
    void jingleBells(Surface context) const;
    void eidLanterns(Surface context) const;
    void eidMoon(Surface context) const;
    void eidFloatingStars(Surface context) const;
    void blossoms(Surface context) const;
    void dragon(Surface context) const;
    void driftingPetals(Surface context, int count) const;

    // One petal in petal units (about 18 high, pointing up), filled and veined.
    static void petal(Surface& context);
};

} // namespace jubrix
