#pragma once
// The on-screen window list as the snow decorations need it: every window's number, level,
// outer frame and opacity, front to back, plus the dock windows (panels, taskbars) separately.
// Geometry is in global desktop coordinates, y pointing down.

#include <QPointF>
#include <QRectF>
#include <optional>
#include <vector>

namespace jubrix {

// Whether the window list can be read, and if not, why.
enum class WindowListAccess { readable, noWindowManager, noX11 };

enum class WindowLevel { normal, floating, dock, other };

struct ListedWindow {
    // Any of these absent: the property could not be read and the window is skipped.
    std::optional<long long> number;
    std::optional<WindowLevel> level;
    std::optional<QRectF> bounds;
    std::optional<double> alpha; // absent: opaque

    bool operator==(const ListedWindow&) const = default;
};

struct WindowListing {
    std::vector<ListedWindow> windows; // front to back; mapped, not minimised
    // Every dock-type window, mapped or not, with whether it reserves a strut.
    struct Dock {
        QRectF frame;
        bool mapped = true;
        bool reservesStrut = false;
        bool operator==(const Dock&) const = default;
    };
    std::vector<Dock> docks;

    bool operator==(const WindowListing&) const = default;
};

class WindowListProvider {
public:
    virtual ~WindowListProvider() = default;
    // None when no window list can be read (no X connection, no EWMH window manager).
    virtual std::optional<WindowListing> windows() = 0;
    // The pointer in global coordinates; none when it cannot be read.
    virtual std::optional<QPointF> pointer() = 0;
};

} // namespace jubrix
