#pragma once
// The window list read from the X server through EWMH: what the window manager stacks, where each
// window's outer frame lies, which windows are docks and panels. The reading is split in two: the
// server round trips (X11WindowList) and the pure turning of raw properties into a listing, which
// is what decides and is tested without a server.

#include "services/WindowList.h"

#include <QRectF>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct xcb_connection_t;

namespace jubrix {

// The atoms the listing looks at; 0 where the server has none.
struct X11Atoms {
    std::uint32_t typeDock = 0, typeDesktop = 0, typeNormal = 0, typeDialog = 0, typeUtility = 0,
                  typeToolbar = 0, typeMenu = 0, typeSplash = 0;
    std::uint32_t stateHidden = 0, stateAbove = 0;
};

// What the server said about one window; absent fields could not be read or were malformed.
struct X11WindowReading {
    std::uint32_t id = 0;
    std::optional<QRectF> client; // the client area in root coordinates, device pixels
    bool viewable = false;
    std::vector<std::uint32_t> types, states;
    std::optional<std::vector<std::uint32_t>> frameExtents;    // left, right, top, bottom
    std::optional<std::vector<std::uint32_t>> gtkFrameExtents; // left, right, top, bottom
    std::optional<std::uint32_t> opacity;
    std::optional<std::uint32_t> pid;
    bool reservesStrut = false;
};

// The listing from readings in stacking order (bottom to top, as _NET_CLIENT_LIST_STACKING has
// them). The program's own windows (by process or id) never count. `scale` is device pixels per
// point.
WindowListing windowListing(std::span<const X11WindowReading> bottomToTop, const X11Atoms& atoms,
                            std::uint32_t ownPid, std::span<const std::uint32_t> ownWindows,
                            double scale);

// A property's 32-bit values, or none unless it has the expected type, format 32 and at least
// `minimum` values (`exact` when set).
std::optional<std::vector<std::uint32_t>> cardinals(std::uint8_t format, std::uint32_t type,
                                                    std::uint32_t expectedType, const void* data,
                                                    int count, int minimum,
                                                    std::optional<int> exact = std::nullopt);

// The window list and pointer of an X connection (Qt's, when the program runs on X11).
class X11WindowList final : public WindowListProvider {
public:
    // `direct`: every call of windows() reads the server on the calling thread. `background`: a
    // thread with a connection of its own reads it, and windows() returns the newest finished
    // reading (one scan behind; none before the first) and starts the next.
    enum class Scan { direct, background };

    // Uses Qt's X connection; without one (pure Wayland) nothing can be read.
    explicit X11WindowList(Scan scan = Scan::direct);
    ~X11WindowList() override;
    X11WindowList(const X11WindowList&) = delete;
    X11WindowList& operator=(const X11WindowList&) = delete;

    std::optional<WindowListing> windows() override;
    std::optional<QPointF> pointer() override;

    // Whether a window manager answers with a window list: precise dock snow is available.
    WindowListAccess access();

private:
    struct Worker;
    struct State;
    State* state = nullptr;
};

} // namespace jubrix
