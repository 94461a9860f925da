// The four hanging-lantern scenes.

#include "scenes/SceneFamilies.h"

namespace jubrix {

namespace {

constexpr SceneRow rows[] = {
    {SceneID::silkGlobes, notBuilt},
    {SceneID::palaceLanterns, notBuilt},
    {SceneID::pleatedLanterns, notBuilt},
    {SceneID::ivoryLanterns, notBuilt},
};

} // namespace

std::span<const SceneRow> SceneFamilies::lanternFestival() {
    return rows;
}

} // namespace jubrix
