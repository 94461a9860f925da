#pragma once
// The New Year countdowns (a foil stage of gift boxes, or a plush landscape) and "Midnight 2027".
// The countdown clock is absolute: numbers from t = 2, midnight at t = 8, whatever the run length.

#include "scenes/FestivalArt.h"

#include <optional>

namespace jubrix {

struct NewYearCountdown : FestivalArt {
    static constexpr double midnight = 8;

    // 5 during [2, 3), 4 during [3, 4), ... 0 during [7, 8); none before 2 and from midnight on.
    static std::optional<int> countdownValue(double at);

    void newYearCountdown(Surface context, bool fluffy, bool reduceMotion) const;
    // `burst`: seconds since midnight (0 before); `time`: the stage clock.
    void giftCountdownStage(Surface context, double burst, double time) const;
    void plushLandscape(Surface context, double time) const;
    void countdownSparkles(Surface context, double age, bool fluffy) const;
    void countdownFountains(Surface context, double age) const;
    void midnight2027(Surface context) const;
};

} // namespace jubrix
