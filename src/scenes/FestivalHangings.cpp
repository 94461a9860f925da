// Christmas stockings, Santas and bells, the Eid scenes, blossoms, the dragon and the
// flower breeze.

#include "scenes/SceneFamilies.h"

namespace jubrix {

namespace {

constexpr SceneRow rows[] = {
    {SceneID::stockings, notBuilt, {.snow = SnowLayer::above, .unscaled = true}},
    {SceneID::santaHats, notBuilt, {.snow = SnowLayer::above, .unscaled = true}},
    {SceneID::jingleBells, notBuilt, {.snow = SnowLayer::above, .unscaled = true}},
    {SceneID::eidLanterns, notBuilt},
    {SceneID::eidMoon, notBuilt},
    {SceneID::eidStars, notBuilt},
    {SceneID::hanami, notBuilt},
    {SceneID::dragon, notBuilt},
    {SceneID::petals, notBuilt},
};

} // namespace

std::span<const SceneRow> SceneFamilies::festivalHangings() {
    return rows;
}

} // namespace jubrix
