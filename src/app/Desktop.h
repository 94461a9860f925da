#pragma once
// The one playback controller. It owns what is playing or scheduled, the overlay panels that show
// it, the run's sounds and the tasks that end it. At most one run or one scheduled run exists:
// play, schedule and stop each begin by ending whatever there was.

#include "app/RunPreparer.h"
#include "app/SceneSound.h"
#include "catalog/Scenes.h"
#include "content/ContentValues.h"
#include "services/Clock.h"
#include "services/Displays.h"
#include "services/PresentationOptions.h"
#include "services/SettingsStore.h"
#include "services/TaskScheduler.h"

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <memory>
#include <optional>
#include <vector>

namespace jubrix {

class Desktop;

// One overlay window on one display, created by the platform's overlay factory.
class OverlayPanel {
public:
    virtual ~OverlayPanel() = default;
    // Stops its snow tracking, lets clicks through and closes the window.
    virtual void close() = 0;
    // Takes keyboard focus so that Escape reaches it (toy scenes only).
    virtual void makeKey() = 0;
    // Moves the menorah to `position` on this panel's display; panels without one ignore it.
    virtual void positionLamp(QPointF position) { (void)position; }
};

class OverlayFactory {
public:
    virtual ~OverlayFactory() = default;
    virtual std::unique_ptr<OverlayPanel> showOverlay(Desktop& desktop, SceneID scene,
                                                      const DisplayInfo& display) = 0;
};

// The display geometry a set of panels was built for.
struct DisplayLayout {
    std::optional<quint32> number;
    QRectF frame;
    double scale = 1;
    double topClearance = 0;

    bool operator==(const DisplayLayout&) const = default;
    static DisplayLayout of(const DisplayInfo& display);
};

// The band kept clear at the top of a display: the larger of the safe-area inset and the panel
// area above the visible frame, plus 10 points, rounded up.
double topClearance(const DisplayInfo& display);
// The frame a scene's panel takes on a display: all of it, except for "Hanukkah lights", whose
// lamp stays below the top clearance.
QRectF desktopArtworkFrame(const DisplayInfo& display, SceneID scene);

struct DesktopServices {
    SettingsStore& settings;
    const Clock& clock;
    TaskScheduler& tasks;
    const DisplayProvider& displays;
    PresentationOptionsStore& presentation;
    AudioPlayerFactory& audio;
    OverlayFactory* overlays = nullptr; // none: runs play without windows (headless)
    RunPreparer* preparer = nullptr;    // none: a run starts at once, preparing on first use
};

namespace SettingsKeys {
inline const QString allDisplays = QStringLiteral("animationsOnAllDisplays");
inline const QString soundMuted = QStringLiteral("animationSoundMuted");
inline const QString lampPosition = QStringLiteral("hanukkahLampPosition");
} // namespace SettingsKeys

inline constexpr QPointF defaultLampPosition{0.5, 0.61};

class Desktop final : public QObject {
    Q_OBJECT

public:
    struct Scheduled {
        SceneID scene;
        QDateTime date;
        bool operator==(const Scheduled&) const = default;
    };

    explicit Desktop(DesktopServices services, QObject* parent = nullptr);
    ~Desktop() override;

    void play(SceneID scene, std::optional<double> duration, std::optional<int> number,
              const RevenueAmount& revenue, const MilestoneCaption& caption);
    // Only the adjustable groups can be scheduled; for any other scene this does nothing.
    void schedule(SceneID scene, const QDateTime& at, double duration, std::optional<int> number,
                  const RevenueAmount& revenue, const MilestoneCaption& caption);
    void stop();
    void resetLocalData();

    // Builds or rebuilds the panels for the scene; unchanged displays keep their panels.
    void showOnDisplays(SceneID scene);
    // The platform reports a display change; coalesced into one refresh on the next turn.
    void displaysChanged();

    bool showingAccount() const { return showingAccount_; }
    void setShowingAccount(bool showing);
    bool allDisplays() const { return allDisplays_; }
    void setAllDisplays(bool all);
    bool soundMuted() const { return soundMuted_; }
    void setSoundMuted(bool muted);
    QPointF lampPosition() const { return lampPosition_; }
    void setLampPosition(QPointF position);
    // A drag of the menorah by `delta` points (y down) in an area of `area` points: the new
    // position is stored at once and every display's menorah moves to it.
    void moveLamp(QSizeF delta, QSizeF area);

    std::optional<SceneID> active() const { return active_; }
    // The scene whose run is being prepared (it becomes active when ready).
    std::optional<SceneID> preparing() const { return preparing_; }
    std::optional<Scheduled> scheduled() const { return scheduled_; }
    const MilestoneCaption& activeCaption() const { return activeCaption_; }
    const RevenueAmount& activeRevenue() const { return activeRevenue_; }
    std::optional<int> activeNumber() const { return activeNumber_; }
    std::optional<double> runLength() const { return runLength_; }
    QDateTime started() const { return started_; }
    // Seconds since the run started, on the monotonic clock.
    double elapsed() const;

    const std::vector<DisplayLayout>& displayLayouts() const { return displayLayouts_; }
    std::size_t panelCount() const { return panels.size(); }
    const SceneSound& sound() const { return sound_; }
    // True while any run task (alarm, completion, fade, bubble, display refresh) is pending.
    bool hasPendingTasks() const;

    // The run length play() gives a scene for a requested duration.
    static std::optional<double> runLengthFor(SceneID scene, std::optional<double> requested);
    // The lamp position in the settings, or the default when it is absent or damaged.
    static QPointF storedLampPosition(const SettingsStore& settings);

Q_SIGNALS:
    void activeChanged();
    void scheduledChanged();
    void showingAccountChanged();
    void allDisplaysChanged();
    void soundMutedChanged();
    void lampPositionChanged();
    // Every stored setting was removed: views that show stored values read them again.
    void localDataReset();

private:
    void storeLampPosition();
    void setActive(std::optional<SceneID> scene);
    void setScheduled(std::optional<Scheduled> scheduled);
    void closePanels();
    void arrangeEnd(SceneID scene);
    void begin(SceneID scene);
    RunRequest runRequest(SceneID scene) const;

    DesktopServices services;
    SceneSound sound_;

    bool showingAccount_ = false;
    std::optional<SceneID> active_;
    std::optional<SceneID> preparing_;
    std::optional<Scheduled> scheduled_;
    TaskHandle alarm;
    MilestoneCaption activeCaption_;
    RevenueAmount activeRevenue_;
    std::optional<int> activeNumber_;
    std::optional<double> runLength_;
    QDateTime started_;
    double startedMonotonic = 0;
    std::vector<std::unique_ptr<OverlayPanel>> panels;
    std::vector<DisplayLayout> displayLayouts_;
    TaskHandle displayRefresh;
    SubscriptionHandle displayWatch;
    bool addedDockAutoHide = false;
    TaskHandle completion;
    QPointF lampPosition_;
    bool allDisplays_ = false;
    bool soundMuted_ = false;
};

} // namespace jubrix
