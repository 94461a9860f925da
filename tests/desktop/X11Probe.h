#pragma once
// Looks at the X server from outside the application: top-level windows, input shapes, the
// stacking order, the compositor and the composited screen.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>
#include <xcb/xcb.h>

namespace jubrix::testing {

struct TopWindow {
    xcb_window_t id = 0;
    QString name;
    QRect geometry;
    int depth = 0;
    bool overrideRedirect = false;
    bool viewable = false;
    int stackIndex = 0; // 0 is the bottom of the root's stacking order
};

class X11Probe {
public:
    X11Probe(); // DISPLAY of the environment
    ~X11Probe();
    X11Probe(const X11Probe&) = delete;
    X11Probe& operator=(const X11Probe&) = delete;

    bool connected() const { return c != nullptr; }
    std::vector<TopWindow> topWindows() const;
    // Viewable windows named "Jubrix overlay".
    std::vector<TopWindow> overlays() const;
    // The root's child that holds `window` (its window-manager frame, or itself).
    xcb_window_t topLevelOf(xcb_window_t window) const;
    int stackIndexOf(xcb_window_t topLevel) const;
    // Input-shape rectangles; an empty list lets every click through.
    int inputRectangles(xcb_window_t window) const;
    bool compositorRunning() const;
    QImage captureRoot() const;

    // A plain client window of this connection, mapped at `client` (the window manager is told
    // the position is the user's). With `strutBottom` it is a dock-type window reserving that many
    // pixels at the bottom of the screen.
    xcb_window_t createWindow(const QRect& client, const QString& name, int strutBottom = 0);
    void destroyWindow(xcb_window_t window);
    // Writes an EWMH property with a type or format it must not have.
    void setMalformedProperty(xcb_window_t window, const char* name, xcb_atom_t type,
                              std::uint8_t format, const QByteArray& data);
    // The outer frame of a client: its window manager's frame window (or the client itself when
    // it has none) with its border; an empty rectangle while it cannot be read.
    QRect outerFrame(xcb_window_t window) const;

private:
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    int screen = 0;
};

} // namespace jubrix::testing
