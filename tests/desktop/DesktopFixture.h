/*
 * Gives the desktop tests a shared base. Before QApplication starts, loadSession copies the
 * session's variables into this process. DesktopTest's SetUp checks that an X server, a compositor
 * and an empty set of overlays are present. Each run of the program goes through jubrix, which
 * starts it with a per-test XDG_CONFIG_HOME and any extraEnvironment entries and keeps the
 * QProcess in the fixture so TearDown can kill it. waitFor polls a predicate while pumping this
 * process's event loop, and tests use it for every check that depends on another process.
 */
#pragma once
// The shared fixture of the desktop tests: the private desktop's environment, waiting on the event
// loop, running tools and the jubrix binary against a fresh settings directory.

#include "X11Probe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace jubrix::testing {

// Empty when the variable is unset, which loadSession treats as running outside the fixture.
inline QString sessionDir() {
    return qEnvironmentVariable("JUBRIX_DESKTOP_SESSION");
}

// DISPLAY and DBUS_SESSION_BUS_ADDRESS of the fixture's desktop.
inline bool loadSession() {
    QFile env(sessionDir() + QStringLiteral("/env"));
    // The emptiness test comes after the path is built, so without a session the file is never
    // opened.
    if (sessionDir().isEmpty() || !env.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& raw : env.readAll().split('\n')) {
        // Strips an optional leading "export ", so "export DISPLAY=:1" yields the key DISPLAY; the
        // prefix is tested on the untrimmed line.
        const QByteArray line = raw.trimmed().mid(raw.startsWith("export ") ? 7 : 0);
        const int eq = line.indexOf('=');
        // eq > 0 skips blank lines, lines without '=' and lines beginning with it; the value is
        // set exactly as written, quotes included.
        if (eq > 0)
            qputenv(line.left(eq).constData(), line.mid(eq + 1));
    }
    return true;
}

// Pumps events for up to 20 ms and then sleeps 20 ms per round, so widgets of this process, such
// as ClickTarget, keep getting their events while a test waits. Returns true at once if done
// already holds. The predicate is evaluated once more after the deadline has passed before false
// is returned.
template <class Predicate> inline bool waitFor(Predicate done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// Gives -1 if the tool cannot start, runs past 20 s or crashes, and its exit code otherwise;
// captured output is all of stdout followed by all of stderr.
inline int runTool(const QString& program, const QStringList& args, QString* output = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000))
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Counts presses that reach a widget of the test process itself, so a test can tell whether a
// click passed through another process's overlay.
class ClickTarget final : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class DesktopTest : public ::testing::Test {
protected:
    // A leftover overlay from an earlier test fails this one here instead of skewing its overlay
    // counts.
    void SetUp() override {
        ASSERT_TRUE(probe.connected()) << "no X server on " << qgetenv("DISPLAY").constData();
        ASSERT_TRUE(config.isValid());
        ASSERT_TRUE(waitFor([&] { return probe.compositorRunning(); }, 5000))
            << "the fixture's compositor is not running";
        ASSERT_TRUE(probe.overlays().empty()) << "an overlay is left from an earlier test";
    }

    void TearDown() override {
        // Kills every launched process still running, so no overlay survives into the next test's
        // SetUp check.
        for (auto& p : processes)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }

    // Forces the xcb platform and a per-test, initially empty configuration directory;
    // extraEnvironment is applied last and can override both.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        for (auto it = extraEnvironment.begin(); it != extraEnvironment.end(); ++it)
            env.insert(it.key(), it.value());
        return env;
    }

    QProcess& jubrix(const QStringList& args) {
        // Each QProcess sits behind a unique_ptr, so the returned reference stays valid when the
        // vector grows; a failed start is only an EXPECT and the test goes on.
        processes.push_back(std::make_unique<QProcess>());
        QProcess& p = *processes.back();
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral(JUBRIX_BINARY), args);
        EXPECT_TRUE(p.waitForStarted(5000));
        return p;
    }

    QProcess& play(const QString& scene, double seconds) {
        // For example, play("Snowfall", 60) runs: play --scene Snowfall --duration 60 --mute.
        return jubrix({QStringLiteral("play"), QStringLiteral("--scene"), scene,
                       QStringLiteral("--duration"), QString::number(seconds),
                       QStringLiteral("--mute")});
    }

    bool waitForOverlays(std::size_t count, int ms = 15000) {
        // Waits for an exact count, so waiting for 1 keeps waiting while 2 are mapped.
        return waitFor([&] { return probe.overlays().size() == count; }, ms);
    }

    static bool finished(QProcess& p, int ms) {
        return waitFor([&] { return p.state() == QProcess::NotRunning; }, ms);
    }

    // A normal managed window that counts the clicks it gets.
    std::unique_ptr<ClickTarget> showTarget() {
        auto target = std::make_unique<ClickTarget>();
        target->setWindowTitle(QStringLiteral("click target"));
        target->setGeometry(100, 100, 400, 300);
        target->show();
        // Exposure alone does not mean the window manager has framed it, hence the second wait.
        EXPECT_TRUE(waitFor([&] { return target->windowHandle()->isExposed(); }, 5000));
        EXPECT_TRUE(waitFor([&] { return probe.topLevelOf(target->winId()) != XCB_NONE; }, 5000));
        return target;
    }

    int targetStackIndex(const QWidget& target) const {
        // Compares the frame's stacking position, since the window manager stacks frames rather
        // than client windows.
        return probe.stackIndexOf(probe.topLevelOf(target.winId()));
    }

    // The settings file the program writes under the test's configuration directory.
    QString settingsFile() const { return config.path() + QStringLiteral("/Jubrix/Jubrix.ini"); }

    X11Probe probe;
    // Removed with the fixture, so settings written by one test never reach another.
    QTemporaryDir config;
    QHash<QString, QString> extraEnvironment;
    std::vector<std::unique_ptr<QProcess>> processes;
};

} // namespace jubrix::testing
