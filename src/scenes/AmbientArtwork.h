#pragma once
// Calm ambient and weather scenes: fireworks, Holi powder, jungle boughs, the sleeping sloth and
// the roosting bats, rain and storm, swaying leaves and the forest canopy.

#include "catalog/Scenes.h"
#include "scenes/FestivalArt.h"

#include <QStringView>

namespace jubrix {

struct ArtworkAsset;

enum class JungleRegion { amazon, congo, ghats, borneo };

struct AmbientArtwork : FestivalArt {
    void fireworks(Surface context, bool diwali) const;
    void weather(Surface context, bool storm) const;
    // `seed` varies the puffs from one run (or preview loop) to the next; 0 gives the base layout.
    void holi(Surface context, int seed = 0) const;
    void swayingLeaves(Surface context) const;
    void forestCanopy(Surface context) const;
    void jungle(Surface context, JungleRegion region) const;
    void characterVibe(Surface context, SceneID scene) const;

private:
    void frond(Surface context, const ArtworkAsset* image, double x, double width,
               double heightRatio, double stem, double phase, bool mirrored, double depth) const;
    void bough(Surface context, double x, double length, double mirror, int phase, double tilt,
               double depth) const;
    void bough(Surface context, const ArtworkAsset* image, double at, double height, bool fromRight,
               double lift, double phase, double opacity) const;
    void lianas(Surface context) const;
    void drips(Surface context) const;
    static void character(Surface context, const ArtworkAsset* image, double height,
                          double anchorY);
    void hangingBats(Surface context, double width) const;
};

} // namespace jubrix
