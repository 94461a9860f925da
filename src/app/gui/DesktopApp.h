#pragma once
// A running instance: the playback controller on the real services, its overlay windows, and
// the play and stop requests that reach it from the command line or from later commands over
// the session bus.

#include "app/Desktop.h"
#include "app/PlayRequest.h"
#include "services/WindowList.h"

#include <QObject>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace jubrix {

class AudioEngine;
class DesktopOverlays;
class QtDisplayProvider;
class QtSettingsStore;
class QtTaskScheduler;
class RemoteControlServer;
class SystemClock;
class X11OverlaySystem;
class X11WindowList;
class DesktopReduceMotion;
class ReduceMotionSource;

class DesktopApp final : public QObject {
    Q_OBJECT

public:
    // Needs the application object. `mute` renders sound without opening a device; `mainWindow`
    // tells which display is the main one (the gallery's), the primary screen without it.
    explicit DesktopApp(bool mute = false, std::function<QWidget*()> mainWindow = {},
                        QObject* parent = nullptr);
    ~DesktopApp() override;

    Desktop& desktop() { return *desktop_; }
    DesktopOverlays& overlays() { return *overlays_; }
    SettingsStore& settingsStore();
    const Clock& clockService() const;
    const DisplayProvider& displayProvider() const;
    // The desktop's reduce-motion preference; none where it cannot be read.
    ReduceMotionSource* reduceMotionSource() const;
    // Whether the X window list can be read now (precise dock snow).
    WindowListAccess windowListAccess() const;

    // Starts the request's run. A scene that plays until stopped ends after the request's
    // duration, or after `defaultEndlessSeconds`.
    void play(const PlayRequest& request);
    // The same from the fields of a remote request; returns the error, empty when it played.
    QString playFields(const QVariantMap& fields);

    // Serves later commands on the session bus: false when another instance does already.
    // `show` answers a later launch of the app by bringing this instance's window forward.
    bool claimRemote(std::function<void()> show = {});

    static constexpr double defaultEndlessSeconds = 10.0;

private:
    std::unique_ptr<QtSettingsStore> settings;
    std::unique_ptr<SystemClock> clock;
    std::unique_ptr<QtTaskScheduler> tasks;
    std::unique_ptr<QtDisplayProvider> displays;
    std::unique_ptr<RecordedPresentationOptions> presentation;
    std::unique_ptr<AudioEngine> audio;
    std::unique_ptr<X11OverlaySystem> overlaySystem;
    std::unique_ptr<DesktopReduceMotion> reduceMotion;
    std::unique_ptr<X11WindowList> snowWindows;
    std::unique_ptr<DesktopOverlays> overlays_;
    std::unique_ptr<WorkerRunPreparer> preparer;
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<RemoteControlServer> remote;
    QTimer endless;
};

} // namespace jubrix
