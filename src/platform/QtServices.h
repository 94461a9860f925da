#pragma once
// Linux implementations of the core's service interfaces on Qt.

#include "services/Clock.h"
#include "services/Displays.h"
#include "services/SettingsStore.h"
#include "services/TaskScheduler.h"

#include <QSettings>
#include <functional>
#include <memory>

class QScreen;
class QWidget;

namespace jubrix {

// INI file under the XDG config directory, organisation and application "Jubrix".
class QtSettingsStore final : public SettingsStore {
public:
    QtSettingsStore();                                // the user's settings
    explicit QtSettingsStore(const QString& iniPath); // a given file (tests, tools)

    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    bool contains(const QString& key) const override;
    void clear() override;

    QString fileName() const { return settings->fileName(); }

private:
    std::unique_ptr<QSettings> settings;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    double monotonicSeconds() const override;
};

// QTimer (Qt::PreciseTimer) on the thread that owns the scheduler, normally the GUI thread.
// Delays longer than one QTimer interval are reached in several stretches of at most
// `longestTimerMs` (tests shorten it to see the re-arming).
class QtTaskScheduler final : public TaskScheduler {
public:
    explicit QtTaskScheduler(qint64 longestTimerMs = 2147483647);
    TaskHandle schedule(double seconds, std::function<void()> work) override;

private:
    qint64 longestTimerMs;
};

// QScreen-backed displays. `mainWindow` tells which display the gallery is on.
class QtDisplayProvider final : public DisplayProvider {
public:
    explicit QtDisplayProvider(std::function<QWidget*()> mainWindow = {});
    std::vector<DisplayInfo> displays() const override;
    std::optional<DisplayInfo> mainDisplay() const override;
    SubscriptionHandle watch(std::function<void()> changed) const override;

    // The display a screen stands for.
    static DisplayInfo describe(const QScreen* screen);

private:
    std::function<QWidget*()> mainWindow;
};

} // namespace jubrix
