#pragma once
// The desktop menorah's geometry: its size on an area, where a stored position puts it, how a
// drag moves it, and the drag itself as the lamp window sees it.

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

} // namespace jubrix
