#pragma once
// The displays the overlays can cover. Geometry is in device-independent pixels, global desktop
// coordinates, y pointing down.

#include "services/Subscription.h"

#include <QRectF>
#include <functional>
#include <optional>
#include <vector>

namespace jubrix {

struct DisplayInfo {
    std::optional<quint32> number; // stable per-output number
    QRectF frame;
    QRectF visibleFrame; // frame less panels and docks
    double scale = 1.0;  // device pixel ratio
    double topSafeAreaInset = 0.0;

    bool operator==(const DisplayInfo&) const = default;
};

class DisplayProvider {
public:
    virtual ~DisplayProvider() = default;
    // Every display, in the system's order.
    virtual std::vector<DisplayInfo> displays() const = 0;
    // The display of the gallery window, else the primary display; may be absent.
    virtual std::optional<DisplayInfo> mainDisplay() const = 0;
    // `changed` runs after a display is added or removed, the primary display changes or a
    // display's geometry changes; several changes may come as several calls.
    virtual SubscriptionHandle watch(std::function<void()> changed) const = 0;
};

} // namespace jubrix
