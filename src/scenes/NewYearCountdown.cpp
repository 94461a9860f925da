// Midnight 2027 and the two New Year countdowns.

#include "scenes/SceneFamilies.h"

namespace jubrix {

namespace {

constexpr SceneRow rows[] = {
    {SceneID::golden2027, notBuilt},
    {SceneID::foilCountdown, notBuilt},
    {SceneID::fluffyCountdown, notBuilt},
};

} // namespace

std::span<const SceneRow> SceneFamilies::newYearCountdown() {
    return rows;
}

} // namespace jubrix
