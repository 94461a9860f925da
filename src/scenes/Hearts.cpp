// Valentine's hearts and Cupid's arrow, drawn in the top third of the canvas.

#include "scenes/SceneFamilies.h"

namespace jubrix {

namespace {

constexpr SceneRow rows[] = {
    {SceneID::bubbleHearts, notBuilt, {.topThird = true}},
    {SceneID::fallingHearts, notBuilt, {.topThird = true}},
    {SceneID::cupidArrow, notBuilt, {.topThird = true}},
};

} // namespace

std::span<const SceneRow> SceneFamilies::hearts() {
    return rows;
}

} // namespace jubrix
