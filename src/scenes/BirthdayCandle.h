#pragma once
// The striped candle at the foot of "Birthday Blast": it burns, is blown out at 4.85 s, and its
// ember glows while the smoke rises.

#include "scenes/FestivalArt.h"

namespace jubrix {

struct BirthdayCandle : FestivalArt {
    static constexpr double blowOut = 4.85;

    void birthdayCandle(Surface context) const;
};

} // namespace jubrix
