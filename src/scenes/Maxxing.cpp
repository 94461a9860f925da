// Toy piles that fill the screen and burst.

#include "scenes/SceneFamilies.h"

namespace jubrix {

namespace {

constexpr SceneRow rows[] = {
    {SceneID::likeButtons, notBuilt, {.toy = MaxxingToy::button}},
    {SceneID::jellyHearts, notBuilt, {.toy = MaxxingToy::heart}},
    {SceneID::foilBalloons, notBuilt, {.toy = MaxxingToy::balloon}},
    {SceneID::ribbonGifts, notBuilt, {.toy = MaxxingToy::gift}},
    {SceneID::pastelPlushies, notBuilt, {.toy = MaxxingToy::plush}},
    {SceneID::coins, notBuilt, {.toy = MaxxingToy::coin}},
    {SceneID::skullPile, notBuilt, {.toy = MaxxingToy::skull}},
    {SceneID::icePile, notBuilt, {.toy = MaxxingToy::ice}},
    {SceneID::capsules, notBuilt, {.toy = MaxxingToy::pill}},
};

} // namespace

std::span<const SceneRow> SceneFamilies::maxxing() {
    return rows;
}

} // namespace jubrix
