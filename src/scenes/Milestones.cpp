// Revenue milestones, the promotion, follower, anniversary and winner stages, and the two
// Christmas piles.

#include "scenes/SceneFamilies.h"

namespace jubrix {

namespace {

constexpr SceneRow rows[] = {
    {SceneID::revenue, notBuilt},
    {SceneID::promotion, notBuilt},
    {SceneID::followers, notBuilt},
    {SceneID::winner, notBuilt},
    {SceneID::anniversary, notBuilt},
    {SceneID::treePile, notBuilt, {.snow = SnowLayer::above, .toy = MaxxingToy::tree}},
    {SceneID::christmasGifts, notBuilt, {.snow = SnowLayer::above, .toy = MaxxingToy::gift}},
};

} // namespace

std::span<const SceneRow> SceneFamilies::milestones() {
    return rows;
}

} // namespace jubrix
