// Calm ambient and weather scenes: fireworks, Holi, jungles, the sloth and bats, rain,
// storm, leaves and the forest canopy.

#include "scenes/SceneFamilies.h"

namespace jubrix {

namespace {

constexpr SceneRow rows[] = {
    {SceneID::newYear, notBuilt}, {SceneID::holi, notBuilt},         {SceneID::amazon, notBuilt},
    {SceneID::congo, notBuilt},   {SceneID::westernGhats, notBuilt}, {SceneID::borneo, notBuilt},
    {SceneID::sloth, notBuilt},   {SceneID::batRoost, notBuilt},     {SceneID::rain, notBuilt},
    {SceneID::storm, notBuilt},   {SceneID::leaves, notBuilt},       {SceneID::forest, notBuilt},
};

} // namespace

std::span<const SceneRow> SceneFamilies::ambientArtwork() {
    return rows;
}

} // namespace jubrix
