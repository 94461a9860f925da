#pragma once
// The snow of one overlay window: the ledges it publishes for its snow layer, and the tracking
// loop that keeps them up to date while a snow scene plays (window list every 0.3 s, pointer every
// 0.033 s, all on the main thread).

#include "decorations/SnowBrush.h"
#include "decorations/SnowWindows.h"
#include "scenes/SnowLedge.h"
#include "services/Clock.h"
#include "services/Displays.h"
#include "services/TaskScheduler.h"
#include "services/WindowList.h"

#include <QObject>
#include <vector>

namespace jubrix {

class DisplaySnow final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::vector<SnowLedge>& ledges() const { return ledges_; }
    // Replaces the ledges when they differ; whether they did.
    bool publish(std::vector<SnowLedge> ledges);

    // The list as the frame record carries it: never a null pointer, because null there means
    // "nobody handed ledges down" and draws the floor ledge instead of no drifts.
    const SnowLedge* artworkLedges() const;
    std::size_t artworkLedgeCount() const { return ledges_.size(); }

Q_SIGNALS:
    void ledgesChanged();

private:
    std::vector<SnowLedge> ledges_;
};

class SnowTracking {
public:
    static constexpr double scanInterval = 0.3;
    static constexpr double pointerInterval = 0.033;

    // Starts at once; `start` is the playback start on `clock`'s monotonic seconds, `window` the
    // overlay's own window, which never carries snow.
    SnowTracking(TaskScheduler& tasks, const Clock& clock, WindowListProvider& desktop,
                 const DisplayInfo& display, long long window, double start, DisplaySnow& snow);
    ~SnowTracking();
    SnowTracking(const SnowTracking&) = delete;
    SnowTracking& operator=(const SnowTracking&) = delete;

    void cancel();
    bool isRunning() const;

private:
    void pass();

    TaskScheduler& tasks;
    const Clock& clock;
    WindowListProvider& desktop;
    DisplayInfo display;
    long long window;
    double start;
    DisplaySnow& snow;

    SnowBrush brush;
    SnowWindows windows;
    double nextScan = 0;
    std::vector<SnowLedge> ledges;
    TaskHandle next;
};

} // namespace jubrix
