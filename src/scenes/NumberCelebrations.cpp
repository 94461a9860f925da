// Birthday numbers and the birthday glow.

#include "scenes/SceneFamilies.h"

namespace jubrix {

namespace {

constexpr SceneRow rows[] = {
    {SceneID::numberedBirthday, notBuilt},
    {SceneID::birthdayVibe, notBuilt},
};

} // namespace

std::span<const SceneRow> SceneFamilies::numberCelebrations() {
    return rows;
}

} // namespace jubrix
