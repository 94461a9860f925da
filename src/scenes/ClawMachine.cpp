// The claw machine.

#include "scenes/SceneFamilies.h"

namespace jubrix {

namespace {

constexpr SceneRow rows[] = {
    {SceneID::clawMachine, notBuilt},
};

} // namespace

std::span<const SceneRow> SceneFamilies::clawMachine() {
    return rows;
}

} // namespace jubrix
