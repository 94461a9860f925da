/*
 * Sizes and places the desktop lamp from a position in [0, 1] per axis, turns pointer moves into
 * drag deltas, and draws the menorah. The position maps across the area's free space, so moved
 * divides a point delta by that free space and rect multiplies it back. render draws into the
 * caller's image in points, scaling the design size to the image width.
 */
#include "decorations/HanukkahLamp.h"

#include "scenes/Lights.h"

#include <algorithm>
#include <cmath>

namespace jubrix {

namespace LampLayout {

double scale(QSizeF area) {
    // For example, a 1920×1080 area gives min(1080/550, 1920/960) ≈ 1.96, so the lamp is about
    // 444×306.
    return std::min(area.height() / 550, area.width() / 960);
}

QSizeF lampSize(QSizeF area) {
    return designSize * scale(area);
}

QPointF moved(QPointF p, QSizeF d, QSizeF area) {
    const QSizeF lamp = lampSize(area);
    // An area no bigger than the lamp still moves it, never dividing by zero.
    const double freeX = std::max(area.width() - lamp.width(), 1.0);
    const double freeY = std::max(area.height() - lamp.height(), 1.0);
    // A NaN sum becomes 0 rather than reaching clamp.
    const auto unit = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
    return {unit(p.x() + d.width() / freeX), unit(p.y() + d.height() / freeY)};
}

QRectF rect(QPointF p, const QRectF& area) {
    const QSizeF lamp = lampSize(area.size());
    return {area.left() + p.x() * (area.width() - lamp.width()),
            area.top() + p.y() * (area.height() - lamp.height()), lamp.width(), lamp.height()};
}

} // namespace LampLayout

std::optional<QSizeF> LampDrag::moveTo(QPointF global) {
    if (!previous)
        return std::nullopt;
    const QSizeF delta(global.x() - previous->x(), global.y() - previous->y());
    previous = global;
    return delta;
}

double HanukkahLamp::timeAt(double elapsed, bool reduceMotion) {
    if (reduceMotion)
        return 1.5;
    return std::isfinite(elapsed) ? std::max(elapsed, 0.0) : 0.0;
}

void HanukkahLamp::render(double t, QImage& target, double displayScale) {
    if (target.isNull())
        return;
    // A zero, negative or NaN scale falls back to 1.
    if (!(displayScale > 0))
        displayScale = 1;
    environment.displayScale = displayScale;
    Surface root = canvas.begin(target, &environment);
    const double w = target.width() / displayScale;
    Lights lamp;
    lamp.w = w;
    lamp.h = target.height() / displayScale;
    lamp.t = t;
    root.scaleBy(displayScale * w / LampLayout::designSize.width());
    lamp.hanukkah(root, 8, LampLayout::anchor);
    canvas.end();
}

} // namespace jubrix
