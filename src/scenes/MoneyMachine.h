#pragma once
// The money making machine: a cash printer rises from the bottom edge and prints banknotes that
// fly out and land as cash bundles until the screen is full; at the burst the bundles scatter and
// the printer drops away.

#include "scenes/FestivalArt.h"

#include <QPointF>
#include <algorithm>
#include <optional>

namespace jubrix {

struct Cutout;

struct MoneyMachine : FestivalArt {
    // t is the machine's scene time: 0...6.35 over the filling, then 6.35 + the burst age.
    void moneyMachine(Surface context, int seed, double duration,
                      std::optional<double> burstAge) const;
    // One banknote in flight from `slot` to `destination` at progress `u` (0...1), `width` points
    // wide at full size; `id` keys its flutter.
    void flyingNote(Surface context, const Cutout& note, QPointF slot, QPointF destination,
                    double u, double width, long long id) const;
    // Where that note is at `u`, from the point transform of the machine.
    Affine notePlacement(QPointF slot, QPointF destination, double u, long long id) const;
    // Its width at `u`: it opens out of the slot over the first quarter of its flight.
    static double noteWidth(double u, double width) {
        return (0.38 + 0.62 * std::min(4 * u, 1.0)) * width;
    }
};

} // namespace jubrix
