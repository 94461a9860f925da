#pragma once
// Indian door hangings (marigold torans, the mango garland and leaves), the hanging Diwali
// pendants and Janmashtami's pot above the human pyramid.

#include "scenes/FestivalArt.h"

namespace jubrix {

struct IndiaGarlands : FestivalArt {
    void marigoldToran(Surface context) const;
    void mangoMarigoldGarland(Surface context) const;
    void mangoLeaves(Surface context) const;
    void diwaliHangings(Surface context) const;
    void janmashtami(Surface context) const;

    // One hanging Diwali pendant: its image, the fraction of its width under the cord, the
    // height fraction of its glow, its light, and its wick (as fractions of the image) with the
    // flame's height as a fraction of the image's; a pendant without a wick carries no flame.
    struct Pendant {
        const char* asset;
        double pivot;
        double flameY;
        Color light;
        bool hasWick;
        QPointF wick;
        double flameHeight;
    };
    // The row of five, left to right: pendant, width and cord length.
    struct RowItem {
        const Pendant* pendant;
        double width;
        double cord;
    };
    static const RowItem diwaliRow[5];

    // Pendant j of the row; its width, height and cord decide where everything hangs.
    void diwaliPendant(Surface context, int j) const;
};

} // namespace jubrix
