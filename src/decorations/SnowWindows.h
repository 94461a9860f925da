#pragma once
// Which windows and docks of a display carry snow, and the ledges they leave once the windows in
// front of them have hidden what they cover. Everything here works on plain surface lists; the
// window list itself is read by the platform.

#include "scenes/SnowLedge.h"
#include "services/Displays.h"
#include "services/WindowList.h"

#include <QRectF>
#include <map>
#include <optional>
#include <vector>

namespace jubrix {

class SnowWindows {
public:
    struct Surface {
        long long id = 0; // window number, −1 for the dock
        QRectF rect;      // global coordinates
        bool operator==(const Surface&) const = default;
    };
    static constexpr long long dockID = -1;

    // When each surface was first seen, rebuilt on every scan: a window that goes away and comes
    // back starts its drift again.
    std::map<long long, double> arrivals;

    // The ledges of `display` from a window listing (none: nothing could be read, so no ledges and
    // the arrivals stay as they were). `excluding` is the overlay's own window.
    std::vector<SnowLedge> update(const DisplayInfo& display,
                                  const std::optional<WindowListing>& listing, long long excluding,
                                  double elapsed);

    // Surfaces to ledges: the list runs front to back, the dock first.
    std::vector<SnowLedge> ledges(const std::vector<Surface>& surfaces, const QRectF& display,
                                  double elapsed);

    // The surfaces of a listing on a display, dock first, then windows front to back.
    static std::vector<Surface> surfaces(const DisplayInfo& display, const WindowListing& listing,
                                         long long excluding);

    // Whether a rectangle is shaped and placed like a dock on a display: along the bottom, or
    // (taller than wide) along the left or right edge.
    static bool isDockPanel(const QRectF& rect, const QRectF& display);
    // The dock estimated from the space the display reserves for it (frame less visible frame).
    static std::optional<QRectF> reservedDock(const DisplayInfo& display);
};

} // namespace jubrix
