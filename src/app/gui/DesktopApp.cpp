/*
 * Builds the real desktop services and wires the playback controller, its overlays, its run
 * preparer and the remote server to them. The overlay system and the reduce-motion source may be
 * absent, and window scanning for snow exists only when the overlay system does. `play` forwards a
 * request to the controller and arms a single-shot timer that ends runs with no length of their
 * own; `playFields` does the same for parsed remote fields.
 */
#include "app/gui/DesktopApp.h"

#include "app/gui/DesktopOverlay.h"
#include "platform/DesktopReduceMotion.h"
#include "platform/QtServices.h"
#include "platform/RemoteControl.h"
#include "platform/X11OverlaySystem.h"
#include "platform/X11Windows.h"
#include "platform/audio/AudioEngine.h"

#include <QTextStream>
#include <cmath>

namespace jubrix {

DesktopApp::DesktopApp(bool mute, std::function<QWidget*()> mainWindow, QObject* parent)
    : QObject(parent), settings(std::make_unique<QtSettingsStore>()),
      clock(std::make_unique<SystemClock>()), tasks(std::make_unique<QtTaskScheduler>()),
      displays(std::make_unique<QtDisplayProvider>(std::move(mainWindow))),
      presentation(std::make_unique<RecordedPresentationOptions>()),
      audio(std::make_unique<AudioEngine>(mute ? AudioEngine::Output::silent
                                               : AudioEngine::Output::device)),
      overlaySystem(X11OverlaySystem::create()), reduceMotion(DesktopReduceMotion::create()) {
    overlays_ = std::make_unique<DesktopOverlays>(overlaySystem.get(), reduceMotion.get());
    // Without an overlay system, no window list is made, and `windowListAccess` reports `noX11`.
    if (overlaySystem) {
        snowWindows = std::make_unique<X11WindowList>(X11WindowList::Scan::background);
        overlays_->setSnowSources(snowWindows.get(), tasks.get(), clock.get());
    }
    // Each unavailability reason is printed to stderr with a "jubrix:" prefix.
    connect(overlays_.get(), &DesktopOverlays::overlaysUnavailable, this,
            [](const QString& reason) { QTextStream(stderr) << "jubrix: " << reason << '\n'; });
    // The controller is built last, because its services bundle refers to every object created
    // above.
    preparer = std::make_unique<WorkerRunPreparer>(*audio, *tasks);
    desktop_ = std::make_unique<Desktop>(DesktopServices{*settings, *clock, *tasks, *displays,
                                                         *presentation, *audio, overlays_.get(),
                                                         preparer.get()});
    endless.setSingleShot(true);
    // The timer is single-shot, so it ends at most one endless run.
    connect(&endless, &QTimer::timeout, desktop_.get(), [this] { desktop_->stop(); });
    // When the run stops any other way, the pending timeout is cancelled so it cannot stop a later
    // run.
    connect(desktop_.get(), &Desktop::activeChanged, this, [this] {
        if (!desktop_->active())
            endless.stop();
    });
}

DesktopApp::~DesktopApp() {
    // The remote server goes first, since its callbacks call into `desktop_`.
    remote.reset();
    desktop_.reset(); // closes the panels before the overlays and the X connection go
    preparer.reset();
}

SettingsStore& DesktopApp::settingsStore() {
    return *settings;
}

const Clock& DesktopApp::clockService() const {
    return *clock;
}

const DisplayProvider& DesktopApp::displayProvider() const {
    return *displays;
}

WindowListAccess DesktopApp::windowListAccess() const {
    return snowWindows ? snowWindows->access() : WindowListAccess::noX11;
}

void DesktopApp::play(const PlayRequest& r) {
    // A timeout left over from the previous run must not stop this one.
    endless.stop();
    desktop_->play(r.scene, r.duration, r.number, r.revenue, r.caption);
    // The timer is only armed when the run started or is preparing and has no length of its own.
    if ((desktop_->active() || desktop_->preparing()) && !desktop_->runLength()) {
        const double seconds = r.duration.value_or(defaultEndlessSeconds);
        // With no duration given, `defaultEndlessSeconds` becomes a 10000 ms timeout.
        endless.start(static_cast<int>(std::lround(seconds * 1000.0)));
    }
}

QString DesktopApp::playFields(const QVariantMap& fields) {
    QString error;
    const auto request = PlayRequest::fromFields(fields, error);
    // The parse error is returned unchanged.
    if (!request)
        return error;
    play(*request);
    // Checked after `play`: a valid request can still find nothing to play on.
    if (!desktop_->active() && !desktop_->preparing())
        return QStringLiteral("no display to play on");
    return {};
}

ReduceMotionSource* DesktopApp::reduceMotionSource() const {
    return reduceMotion.get();
}

bool DesktopApp::claimRemote(std::function<void()> show) {
    // The server is built on the first call and reused on later ones.
    if (!remote)
        remote = std::make_unique<RemoteControlServer>(
            [this](const QVariantMap& fields) { return playFields(fields); },
            [this] { desktop_->stop(); }, std::move(show));
    return remote->claim();
}

} // namespace jubrix
