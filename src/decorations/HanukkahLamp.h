#pragma once
// The desktop menorah: its size on an area, where a stored position puts it, how a drag moves
// it, the drag itself as the lamp window sees it, and the lamp's picture.

#include "render/FrameCanvas.h"
#include "render/Surface.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace jubrix {

namespace LampLayout {

inline constexpr QSizeF designSize{226, 156};
inline constexpr QPointF anchor{113, 109}; // the middle of the foot, in the design space

// min(H / 550, W / 960): the scale the scenes draw at.
double scale(QSizeF area);
QSizeF lampSize(QSizeF area);
// The position after a drag of `delta` points (y down) in `area`: a drag of n points moves the
// lamp n points until it meets an edge. Each coordinate stays in [0, 1].
QPointF moved(QPointF position, QSizeF delta, QSizeF area);
// The lamp's window on an area (global coordinates, y down) at a position.
QRectF rect(QPointF position, const QRectF& area);

} // namespace LampLayout

// The drag of the lamp window: pointer positions in global coordinates, y down.
class LampDrag {
public:
    void press(QPointF global) { previous = global; }
    // The delta to move the lamp by; none when no drag is under way.
    std::optional<QSizeF> moveTo(QPointF global);
    void release() { previous.reset(); }
    bool dragging() const { return previous.has_value(); }

private:
    std::optional<QPointF> previous;
};

// The lamp's picture: the menorah of the eighth night filling a view of the lamp's size. The
// buffers are kept from frame to frame.
class HanukkahLamp {
public:
    // The lamp redraws at most this often.
    static constexpr double frameInterval = 1.0 / 30;

    // The lamp's time `elapsed` seconds into the run: frozen at 1.5 under reduce motion.
    static double timeAt(double elapsed, bool reduceMotion);

    // Clears `target` and draws the lamp at time `t` into it; the view is `target`'s pixel size
    // divided by `displayScale` points.
    void render(double t, QImage& target, double displayScale = 1);

private:
    FrameCanvas canvas;
    SurfaceEnvironment environment;
};

} // namespace jubrix
