// "Snowfall": only the desktop snow layer (heavy snow), nothing on the canvas.

#include "scenes/SceneFamilies.h"

namespace jubrix {

namespace {

constexpr SceneRow rows[] = {
    {SceneID::snow, nullptr, {.content = ArtworkContent::snowOnly, .snow = SnowLayer::above}},
};

} // namespace

std::span<const SceneRow> SceneFamilies::snowfall() {
    return rows;
}

} // namespace jubrix
