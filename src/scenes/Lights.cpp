// Lights and lamps: string and fairy lights, Diwali, fanush, the Chinese New Year and the
// Hanukkah lamp.

#include "scenes/SceneFamilies.h"

namespace jubrix {

namespace {

constexpr SceneRow rows[] = {
    {SceneID::christmasLights, notBuilt, {.snow = SnowLayer::behind}},
    {SceneID::diwali, notBuilt},
    {SceneID::diwaliVibe, notBuilt},
    {SceneID::fanush, notBuilt},
    {SceneID::springFestival, notBuilt},
    {SceneID::fairyStrands, notBuilt},
    {SceneID::hanukkah, notBuilt, {.content = ArtworkContent::lamp}},
};

} // namespace

std::span<const SceneRow> SceneFamilies::lights() {
    return rows;
}

} // namespace jubrix
