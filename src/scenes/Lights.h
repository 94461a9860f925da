#pragma once
// Scenes made of light: string lights round the screen's edges, the Diwali lamps and strands, sky
// lanterns, golden fairy lights, the Chinese New Year lanterns, and the Hanukkah menorah (which
// the desktop lamp also draws).

#include "scenes/FestivalArt.h"

#include <QPointF>
#include <optional>

namespace jubrix {

struct Lights : FestivalArt {
    void christmasLights(Surface context) const;
    void diwaliLights(Surface context) const;
    void fanush(Surface context, bool quiet) const;
    void diwali(Surface context, bool quiet) const;
    void fairyStrands(Surface context) const;
    void newYearLanterns(Surface context) const;

    // The menorah with candles lit for `night` (0: only the shamash; 8: all nine), its foot's
    // middle at `anchor`, or at (0.5 w, 0.61 h) without one.
    void hanukkah(Surface context, int night, std::optional<QPointF> anchor) const;

    // Whether the candle at position i (-4 … 4, left to right) burns on `night`.
    static bool candleLit(int i, int night);
};

} // namespace jubrix
