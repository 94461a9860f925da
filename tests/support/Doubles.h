#pragma once
// Test doubles for the platform services: virtual time, in-memory settings, scripted displays and
// audio players that record what was asked of them.

#include "app/Desktop.h"
#include "services/AudioPlayer.h"
#include "services/Clock.h"
#include "services/Displays.h"
#include "services/OverlaySystem.h"
#include "services/ReduceMotion.h"
#include "services/SettingsStore.h"
#include "services/TaskScheduler.h"

#include <QHash>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace jubrix::testing {

// One virtual timeline shared by the clock and the scheduler; only advance() moves it.
class ManualTime final : public Clock, public TaskScheduler {
public:
    explicit ManualTime(QDateTime wallStart = QDateTime(QDate(2026, 12, 10), QTime(12, 0),
                                                        Qt::UTC));

    QDateTime now() const override;
    double monotonicSeconds() const override { return current; }
    TaskHandle schedule(double seconds, std::function<void()> work) override;

    // Runs every task due up to now + seconds, in due order, moving the clock to each due time.
    void advance(double seconds);
    // Runs tasks that are due now (zero-delay work).
    void runDue() { advance(0); }
    int pendingCount() const;

private:
    struct Entry {
        double due;
        std::uint64_t order;
        std::function<void()> work;
        bool cancelled = false;
    };
    class Handle;

    QDateTime wallStart;
    double current = 0;
    std::uint64_t nextOrder = 0;
    std::map<std::uint64_t, std::shared_ptr<Entry>> entries;
};

class MemorySettingsStore final : public SettingsStore {
public:
    QVariant value(const QString& key) const override { return values.value(key); }
    void setValue(const QString& key, const QVariant& value) override { values.insert(key, value); }
    void remove(const QString& key) override { values.remove(key); }
    bool contains(const QString& key) const override { return values.contains(key); }
    void clear() override { values.clear(); }

    QHash<QString, QVariant> values;
};

class FakeDisplays final : public DisplayProvider {
public:
    std::vector<DisplayInfo> displays() const override { return all; }
    std::optional<DisplayInfo> mainDisplay() const override { return main; }
    SubscriptionHandle watch(std::function<void()> changed) const override;
    // Tells every watcher that the displays changed.
    void notifyChanged() const;
    int watcherCount() const;

    // A display with a 30-point panel along its top.
    static DisplayInfo make(quint32 number, QRectF frame);
    void setSingle(const DisplayInfo& d) {
        all = {d};
        main = d;
    }

    std::vector<DisplayInfo> all;
    std::optional<DisplayInfo> main;

private:
    class Watch;
    mutable std::vector<Watch*> watchers;
};

// What a recording player was asked to do, in device-time seconds.
struct PlayerLog {
    QString name, extension, folder;
    double duration = 0;
    int loops = 0;
    double volume = 1;
    double lastFade = 0;
    std::vector<std::pair<double, double>> volumeCalls; // (volume, fade seconds)
    double pan = 0;
    bool rateEnabled = false;
    double rate = 1;
    bool prepared = false;
    std::optional<double> startedAt; // device time the player was told to start
    bool stopped = false;
};

class RecordingAudioFactory;

class RecordingAudioPlayer final : public AudioPlayer {
public:
    RecordingAudioPlayer(const RecordingAudioFactory& factory, std::shared_ptr<PlayerLog> log);

    double duration() const override { return log->duration; }
    double deviceCurrentTime() const override;
    void setNumberOfLoops(int loops) override { log->loops = loops; }
    int numberOfLoops() const override { return log->loops; }
    void setVolume(double volume, double fadeSeconds) override;
    double volume() const override { return log->volume; }
    void setPan(double pan) override { log->pan = pan; }
    double pan() const override { return log->pan; }
    void setEnableRate(bool enabled) override { log->rateEnabled = enabled; }
    void setRate(double rate) override { log->rate = rate; }
    double rate() const override { return log->rate; }
    bool prepareToPlay() override;
    bool play() override;
    bool playAtTime(double deviceTime) override;
    void stop() override { log->stopped = true; }
    bool isPlaying() const override { return log->startedAt && !log->stopped; }

private:
    const RecordingAudioFactory& factory;
    std::shared_ptr<PlayerLog> log;
};

// Serves the clips it was given (name.extension in folder, with a duration); records every
// player it made. The device clock is the shared ManualTime plus a fixed offset, so device times
// differ from run times the way they do on real hardware.
class RecordingAudioFactory final : public AudioPlayerFactory {
public:
    explicit RecordingAudioFactory(const Clock& clock, double deviceOffset = 1000.0)
        : clock(clock), deviceOffset(deviceOffset) {}

    void addClip(const QString& name, const QString& extension, const QString& folder,
                 double duration);
    // A clip that exists but whose player fails to prepare.
    void addUnplayableClip(const QString& name, const QString& extension, const QString& folder);

    std::shared_ptr<AudioPlayer> load(const QString& name, const QString& extension,
                                      const QString& folder) override;

    double deviceNow() const { return clock.monotonicSeconds() + deviceOffset; }
    // Run-relative start seconds, given the device time at the run's start.
    std::vector<std::shared_ptr<PlayerLog>> made(const QString& name) const;

    std::vector<std::shared_ptr<PlayerLog>> players;

private:
    struct Clip {
        double duration;
        bool playable;
    };
    const Clock& clock;
    double deviceOffset;
    QHash<QString, Clip> clips;
};

// Records the panels the controller opens and closes.
class RecordingOverlays final : public OverlayFactory {
public:
    struct Record {
        SceneID scene;
        DisplayInfo display;
        bool closed = false;
        bool key = false;
        std::vector<QPointF> lampPositions; // every place its menorah was moved to
    };
    std::unique_ptr<OverlayPanel> showOverlay(Desktop& desktop, SceneID scene,
                                              const DisplayInfo& display) override;
    int openCount() const;

    std::vector<std::shared_ptr<Record>> created;
};

// Callbacks registered through subscriptions; a handle going removes its callback.
class Watchers {
public:
    SubscriptionHandle add(std::function<void()> f);
    void notify() const;
    int count() const { return static_cast<int>(entries->size()); }

private:
    using List = std::vector<std::shared_ptr<std::function<void()>>>;
    std::shared_ptr<List> entries = std::make_shared<List>();
};

// A windowing system whose compositor, stacking and Escape key the test drives.
class FakeOverlaySystem final : public OverlaySystem {
public:
    bool compositorActive() const override { return compositor; }
    SubscriptionHandle watchCompositor(std::function<void()> changed) override {
        return compositorWatchers.add(std::move(changed));
    }
    SubscriptionHandle watchStacking(std::function<void()> changed) override {
        return stackingWatchers.add(std::move(changed));
    }
    SubscriptionHandle grabEscape(std::function<void()> pressed) override {
        return escapeFree ? escapeGrabs.add(std::move(pressed)) : nullptr;
    }

    void setCompositor(bool on) {
        compositor = on;
        compositorWatchers.notify();
    }
    void pressEscape() const { escapeGrabs.notify(); }
    void restack() const { stackingWatchers.notify(); }

    bool compositor = true;
    bool escapeFree = true; // false: another client holds the key
    Watchers compositorWatchers, stackingWatchers, escapeGrabs;
};

class FakeReduceMotion final : public ReduceMotionSource {
public:
    bool reduceMotion() const override { return on; }
    SubscriptionHandle watch(std::function<void()> changed) override {
        return watchers.add(std::move(changed));
    }
    void set(bool value) {
        on = value;
        watchers.notify();
    }
    bool on = false;
    Watchers watchers;
};

// Everything a controller needs, wired to doubles.
struct DesktopFixture {
    ManualTime time;
    MemorySettingsStore settings;
    FakeDisplays displays;
    RecordedPresentationOptions presentation;
    RecordingAudioFactory audio{time};
    RecordingOverlays overlays;

    DesktopFixture();
    DesktopServices services() {
        return {settings, time, time, displays, presentation, audio, &overlays};
    }
    // Every clip the run sounds can ask for, with the given lengths.
    void addAllClips(double musicSeconds = 30, double audienceSeconds = 3);
};

} // namespace jubrix::testing
