/*
 * Publishes one overlay's snow ledges and runs the loop that recomputes them. The constructor
 * schedules a first pass at once, and each pass reschedules itself every pointerInterval seconds.
 * The window list is rescanned only when elapsed time reaches nextScan. A pass publishes only when
 * that scan ran or the brush reports a change, and publish emits ledgesChanged only for a list
 * that differs.
 */
#include "decorations/DisplaySnow.h"

namespace jubrix {

namespace {

const SnowLedge noLedge{};

} // namespace

bool DisplaySnow::publish(std::vector<SnowLedge> ledges) {
    if (ledges == ledges_)
        return false;
    ledges_ = std::move(ledges);
    Q_EMIT ledgesChanged();
    return true;
}

const SnowLedge* DisplaySnow::artworkLedges() const {
    // An empty list still yields a non-null pointer to one default ledge, which callers pair with
    // a count of zero.
    return ledges_.empty() ? &noLedge : ledges_.data();
}

SnowTracking::SnowTracking(TaskScheduler& tasks, const Clock& clock, WindowListProvider& desktop,
                           const DisplayInfo& display, long long window, double start,
                           DisplaySnow& snow)
    : tasks(tasks), clock(clock), desktop(desktop), display(display), window(window), start(start),
      snow(snow) {
    next = tasks.schedule(0, [this] { pass(); });
}

SnowTracking::~SnowTracking() {
    cancel();
}

void SnowTracking::cancel() {
    if (next)
        next->cancel();
    next.reset();
}

bool SnowTracking::isRunning() const {
    return next && next->isPending();
}

void SnowTracking::pass() {
    const double elapsed = clock.monotonicSeconds() - start;
    bool scanned = false;
    if (elapsed >= nextScan) {
        ledges = windows.update(display, desktop.windows(), window, elapsed);
        nextScan = elapsed + scanInterval;
        scanned = true;
    }
    std::optional<QPointF> point;
    // The pointer is made relative to the display frame, and a pointer outside the frame counts as
    // none.
    if (const auto mouse = desktop.pointer(); mouse && display.frame.contains(*mouse))
        point = *mouse - display.frame.topLeft();
    const bool swept = brush.sweep(point, ledges, display.frame.size(), elapsed);
    if (scanned || swept)
        snow.publish(brush.snow(ledges, elapsed));
    next = tasks.schedule(pointerInterval, [this] { pass(); });
}

} // namespace jubrix
