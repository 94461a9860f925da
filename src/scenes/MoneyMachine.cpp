// The money making machine.

#include "scenes/SceneFamilies.h"

namespace jubrix {

namespace {

constexpr SceneRow rows[] = {
    {SceneID::moneyMachine, notBuilt},
};

} // namespace

std::span<const SceneRow> SceneFamilies::moneyMachine() {
    return rows;
}

} // namespace jubrix
