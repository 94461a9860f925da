// "Snowfall": only the desktop snow layer, nothing on the canvas. Its snow is drawn by the
// decorations, which are not built yet, so the scene is listed as not built.

#include "scenes/SceneFamilies.h"

namespace jubrix {

namespace {

constexpr SceneRow rows[] = {
    {SceneID::snow, notBuilt, {.content = ArtworkContent::snowOnly, .snow = SnowLayer::above}},
};

} // namespace

std::span<const SceneRow> SceneFamilies::snowfall() {
    return rows;
}

} // namespace jubrix
