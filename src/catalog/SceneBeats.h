#pragma once
// Moments of a scene's design that both its drawing and its sound keep to.

#include <array>

namespace jubrix::SceneBeats {

// Drum beats of the winner announcement's 7-second design.
inline constexpr std::array<double, 4> winnerDrumBeats{0.68, 1.04, 1.4, 1.76};
// The revenue milestone's ground impact within its 8-second design.
inline constexpr double revenueImpactBeat = 4.45;

} // namespace jubrix::SceneBeats
