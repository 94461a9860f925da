#pragma once
// The overlay windows a run is shown in: one transparent, click-through window per display,
// above every other window, drawing the playback view at the scene's frame rate.

#include "app/Desktop.h"
#include "services/Clock.h"
#include "services/OverlaySystem.h"
#include "services/ReduceMotion.h"
#include "services/TaskScheduler.h"
#include "services/WindowList.h"

#include <QObject>
#include <QString>
#include <vector>

namespace jubrix {

class DesktopOverlay;

class DesktopOverlays final : public QObject, public OverlayFactory {
    Q_OBJECT

public:
    // `system` and `reduceMotion` may be absent (no X server, no desktop settings): then panels
    // are never shown, or motion is never reduced. Both must outlive this object.
    DesktopOverlays(OverlaySystem* system, ReduceMotionSource* reduceMotion,
                    QObject* parent = nullptr);
    ~DesktopOverlays() override;

    std::unique_ptr<OverlayPanel> showOverlay(Desktop& desktop, SceneID scene,
                                              const DisplayInfo& display) override;

    // Whether windows can be shown now, and why not.
    bool canShow() const;
    QString unavailableReason() const;
    bool reduceMotion() const;

    // Where the Christmas scenes' snow finds the windows and docks it settles on. Without it
    // (tests, no X server) their snow settles on the floor only. All three must outlive this.
    void setSnowSources(WindowListProvider* windows, TaskScheduler* tasks, const Clock* clock);

Q_SIGNALS:
    // The overlays of a run cannot be seen (no compositor, no X server); the run goes on.
    void overlaysUnavailable(const QString& reason);
    // A compositor came back during a run: its overlays are shown again.
    void overlaysAvailable();

private:
    friend class DesktopOverlay;
    void compositorChanged();
    void report(const QDateTime& runStart);

    OverlaySystem* system;
    ReduceMotionSource* reduceMotionSource;
    WindowListProvider* snowWindows = nullptr;
    TaskScheduler* snowTasks = nullptr;
    const Clock* snowClock = nullptr;
    SubscriptionHandle compositorWatch, stackingWatch, reduceMotionWatch;
    std::vector<DesktopOverlay*> live;
    bool compositor = false;
    QDateTime reportedRun; // the run whose missing overlays were last reported
};

} // namespace jubrix
