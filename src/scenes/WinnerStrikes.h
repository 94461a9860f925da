#pragma once
// "Winner announcement": the drumroll, the golden strokes that burst out of the drum, three waves
// of paper and the spreading rings.

#include "scenes/FestivalArt.h"

#include <QByteArray>
#include <vector>

namespace jubrix {

struct WinnerStrike {
    Path path;
    Color color;
    double width = 0;
    double delay = 0;

    // The strokes of a "winner-strikes" file: empty when it is not a JSON array of well-formed
    // sources (a point more than 10000 points out, a width outside 0...200 or a delay outside
    // 0...60 seconds is damage too); a source with no vertices or with handle counts unlike its
    // vertex count is left out, the others keep their order.
    static std::vector<WinnerStrike> decode(const QByteArray& json);
    // The bundle's strokes, read once.
    static const std::vector<WinnerStrike>& all();
    // Draws `strikes` as they stand `age` seconds into the strike phase.
    static void draw(Surface context, double age, const std::vector<WinnerStrike>& strikes);
};

struct WinnerStage : FestivalArt {
    void winnerAnnouncement(Surface context) const;
    // The strokes `age` seconds into the strike phase, relative to the current origin.
    void winnerStrikes(Surface context, double age) const;

    // The stick's swing (0 at rest, 1 on a beat) for the left (-1) or right (+1) stick.
    static double stickLift(double t, int side);
    static double drumBounce(double t);
    // The spreading ring of `radius` and line `width` about `centre`.
    static void ring(Surface& context, QPointF centre, double radius, double width, Color color);
};

} // namespace jubrix
