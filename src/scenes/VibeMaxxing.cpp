// Blue Fluff and the sunglasses smiley.

#include "scenes/SceneFamilies.h"

namespace jubrix {

namespace {

constexpr SceneRow rows[] = {
    {SceneID::blueFluff, notBuilt},
    {SceneID::sunglassesSmiley, notBuilt},
};

} // namespace

std::span<const SceneRow> SceneFamilies::vibeMaxxing() {
    return rows;
}

} // namespace jubrix
