#include "render/MaxxingTiming.h"

namespace jubrix {

SecondsRange MaxxingTiming::bubbleWindow(SceneID scene) const {
    const double u = fillSeconds / fullPileTime; // seconds per unit of pile time
    // The last piece is released at 3.85 and takes about 0.74 to land.
    switch (scene) {
    case SceneID::popcornPremiere:
        return {0.12 * u, 5.15 * u};
    case SceneID::treePile:
    case SceneID::christmasGifts:
        return {0.98 * u, (0.98 + 3.85 + 0.74) * u};
    case SceneID::foilBalloons:
        return {0.0, (3.85 + 1.16) * u};
    default:
        return {0.0, (3.85 + 0.74) * u};
    }
}

} // namespace jubrix
