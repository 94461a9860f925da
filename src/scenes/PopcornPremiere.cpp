// The popcorn premiere machine.

#include "scenes/SceneFamilies.h"

namespace jubrix {

namespace {

constexpr SceneRow rows[] = {
    {SceneID::popcornPremiere, notBuilt},
};

} // namespace

std::span<const SceneRow> SceneFamilies::popcornPremiere() {
    return rows;
}

} // namespace jubrix
