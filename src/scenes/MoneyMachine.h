#pragma once
// The money making machine: a cash printer rises from the bottom edge and prints banknotes that
// fly out and land as cash bundles until the screen is full; at the burst the bundles scatter and
// the printer drops away.

#include "scenes/FestivalArt.h"

#include <QPointF>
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
};

} // namespace jubrix
