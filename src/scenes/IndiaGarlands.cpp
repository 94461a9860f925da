// Garlands, torans, hanging diyas and Janmashtami.

#include "scenes/SceneFamilies.h"

namespace jubrix {

namespace {

constexpr SceneRow rows[] = {
    {SceneID::mangoMarigoldGarland, notBuilt}, {SceneID::marigoldToran, notBuilt},
    {SceneID::mangoLeaves, notBuilt},          {SceneID::janmashtami, notBuilt},
    {SceneID::kandilDiyas, notBuilt},
};

} // namespace

std::span<const SceneRow> SceneFamilies::indiaGarlands() {
    return rows;
}

} // namespace jubrix
