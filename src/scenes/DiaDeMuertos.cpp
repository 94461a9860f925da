// Día de Muertos: the mariachi shower, the trumpet duet, the calaveras and the candles.

#include "scenes/SceneFamilies.h"

namespace jubrix {

namespace {

constexpr SceneRow rows[] = {
    {SceneID::mariachiFlowers, notBuilt}, {SceneID::trumpet, notBuilt},
    {SceneID::candleSkull, notBuilt},     {SceneID::muertos, notBuilt},
    {SceneID::skulls, notBuilt},
};

} // namespace

std::span<const SceneRow> SceneFamilies::diaDeMuertos() {
    return rows;
}

} // namespace jubrix
