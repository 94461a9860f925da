#pragma once
// Timing of a toy-pile run. A pile fills over pile time 0...5.72; `fillSeconds` is the length in
// seconds over which that happens (callers pass max(run length, 3)).

#include "catalog/Scenes.h"

namespace jubrix {

struct SecondsRange {
    double lower = 0;
    double upper = 0;
    bool operator==(const SecondsRange&) const = default;
};

struct MaxxingTiming {
    double fillSeconds = 12;

    static constexpr double fullPileTime = 5.72;

    // Seconds after the run start during which the pile-filling sound plays.
    SecondsRange bubbleWindow(SceneID scene) const;
};

} // namespace jubrix
