#pragma once
// Día de Muertos: the mariachi flower shower, the trumpet duet, the candlelit calavera, marigolds
// with candles, and the dancing calaveras.

#include "scenes/FestivalArt.h"

namespace jubrix {

struct DiaDeMuertos : FestivalArt {
    void mariachiFlowers(Surface context) const;
    void trumpetDuet(Surface context) const;
    void candleSkull(Surface context) const;
    void remembrance(Surface context) const;
    void calaveras(Surface context) const;
};

} // namespace jubrix
