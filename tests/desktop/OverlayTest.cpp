// The overlays on a real X server with a window manager and a compositor: what is mapped, where,
// whether clicks pass, what Escape does, displays coming and going, no compositor, and the remote
// control between processes.

#include "DesktopFixture.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

using namespace jubrix::testing;

namespace {

TEST_F(DesktopTest, ConfettiOverlayCoversTheDisplayAboveWindowsAndLetsClicksThrough) {
    auto target = showTarget();
    // Baseline for counting confetti pixels. The clock starts before play so the elapsed check at
    // the end covers the whole run.
    const QImage before = probe.captureRoot();
    QElapsedTimer clock;
    clock.start();
    QProcess& run = play(QStringLiteral("Colorful confetti throw"), 8);
    ASSERT_TRUE(waitForOverlays(1));

    const TopWindow overlay = probe.overlays().front();
    EXPECT_TRUE(overlay.overrideRedirect);
    EXPECT_EQ(overlay.depth, 32); // ARGB
    EXPECT_EQ(overlay.geometry, QRect(0, 0, 1280, 800));
    // An empty input shape lets pointer events fall through to the window below, which the click
    // below relies on.
    EXPECT_EQ(probe.inputRectangles(overlay.id), 0);
    EXPECT_GT(overlay.stackIndex, targetStackIndex(*target));

    // A click on the target through the overlay reaches it.
    ASSERT_EQ(runTool(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("250"),
                       QStringLiteral("click"), QStringLiteral("1")}),
              0);
    // Exactly one press: a click counted twice or eaten by the overlay both fail.
    EXPECT_TRUE(waitFor([&] { return target->presses == 1; }, 3000));

    // The window manager raises the clicked window; the overlay goes back on top.
    target->raise();
    EXPECT_TRUE(waitFor(
        [&] {
            const auto now = probe.overlays();
            // The list can be briefly empty while windows are restacked, so an empty look counts
            // as not yet.
            return !now.empty() && now.front().stackIndex > targetStackIndex(*target);
        },
        3000));

    // Confetti on the composited screen: colourful pixels where the desktop was grey or the
    // target's plain background.
    QImage during;
    // Samples every second pixel in each direction. A pixel counts when its summed RGB change
    // exceeds 90 and its HSV saturation exceeds 120. For example, grey 128,128,128 turning red
    // 220,40,40 changes by 92+88+88=268, with saturation about 208, while grey shading changes
    // have saturation near 0.
    auto confettiPixels = [&] {
        during = probe.captureRoot();
        int colourful = 0;
        for (int y = 0; y < during.height(); y += 2)
            for (int x = 0; x < during.width(); x += 2) {
                const QColor now = during.pixelColor(x, y), old = before.pixelColor(x, y);
                const int change = std::abs(now.red() - old.red()) +
                                   std::abs(now.green() - old.green()) +
                                   std::abs(now.blue() - old.blue());
                if (change > 90 && now.hsvSaturation() > 120)
                    ++colourful;
            }
        return colourful;
    };
    // Retried for up to 4 s because the first frames may not have confetti on screen yet.
    EXPECT_TRUE(waitFor([&] { return confettiPixels() > 500; }, 4000))
        << "too few confetti pixels on the composited screen";
    during.save(QStringLiteral(JUBRIX_ARTEFACTS "/overlay-confetti.png"));

    // The run ends on time and takes its overlay with it.
    ASSERT_TRUE(finished(run, 15000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().constData();
    // Allows 500 ms under the 8 s duration for timer and start-up slack while still catching a run
    // that quits early.
    EXPECT_GE(clock.elapsed(), 7500);
    EXPECT_TRUE(probe.overlays().empty());
}

TEST_F(DesktopTest, EscapeStopsAToySceneButNotAConfettiThrow) {
    // Someone is working in a window: the keyboard focus is on another client's window.
    auto target = showTarget();
    target->activateWindow();
    ASSERT_TRUE(waitFor([&] { return target->isActiveWindow(); }, 5000));
    QProcess& toy = play(QStringLiteral("Like buttons"), 30);
    ASSERT_TRUE(waitForOverlays(1));
    // Passes only if focus stays on the target for the whole 300 ms; any moment of lost focus
    // makes waitFor return true.
    EXPECT_FALSE(waitFor([&] { return !target->isActiveWindow(); }, 300))
        << "the overlay took the focus";
    ASSERT_EQ(runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}),
              0);
    EXPECT_TRUE(finished(toy, 8000))
        << "Escape did not stop the toy scene" << toy.readAllStandardError().constData();
    EXPECT_TRUE(waitForOverlays(0, 5000));

    QProcess& confetti = play(QStringLiteral("Golden confetti throw"), 30);
    ASSERT_TRUE(waitForOverlays(1));
    // Shift+Escape is sent instead of plain Escape; the check below expects the confetti throw to
    // outlive it.
    ASSERT_EQ(
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("shift+Escape")}),
        0);
    // Still running after 1.5 s counts as not stopped.
    EXPECT_FALSE(finished(confetti, 1500)) << "Escape stopped a confetti throw";
    EXPECT_EQ(probe.overlays().size(), 1u);
}

TEST_F(DesktopTest, EveryDisplayGetsAnOverlayAndARemovedDisplayLosesItsOwn) {
    QDir(config.path()).mkpath(QStringLiteral("Jubrix"));
    QFile ini(config.path() + QStringLiteral("/Jubrix/Jubrix.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Written before play starts, so the new instance reads the setting at start-up.
    ini.write("[General]\nanimationsOnAllDisplays=true\n");
    ini.close();

    const QString xrandr = QStringLiteral("xrandr");
    // Splits the 1280-wide screen into two 640x800 monitors at x 0 and x 640.
    ASSERT_EQ(runTool(xrandr, {"--setmonitor", "left", "640/169x800/211+0+0", "screen"}), 0);
    ASSERT_EQ(runTool(xrandr, {"--setmonitor", "right", "640/169x800/211+640+0", "none"}), 0);
    struct Restore {
        // Runs on every exit from the test, failed ASSERTs included, so later tests see one
        // monitor again.
        ~Restore() {
            runTool(QStringLiteral("xrandr"), {"--delmonitor", "right"});
            runTool(QStringLiteral("xrandr"), {"--delmonitor", "left"});
        }
    } restore;

    QProcess& run = play(QStringLiteral("Colorful confetti throw"), 30);
    ASSERT_TRUE(waitForOverlays(2));
    QList<QRect> frames;
    for (const TopWindow& w : probe.overlays())
        frames << w.geometry;
    EXPECT_TRUE(frames.contains(QRect(0, 0, 640, 800)));
    EXPECT_TRUE(frames.contains(QRect(640, 0, 640, 800)));

    ASSERT_EQ(runTool(xrandr, {"--delmonitor", "right"}), 0);
    // One look at the windows: between two looks the overlays may be changing over.
    std::vector<TopWindow> left;
    ASSERT_TRUE(waitFor(
        [&] {
            left = probe.overlays();
            return left.size() == 1;
        },
        15000));
    EXPECT_EQ(left.front().geometry, QRect(0, 0, 640, 800));
    // Losing one display's overlay must not end the run.
    EXPECT_EQ(run.state(), QProcess::Running) << "the run must go on on the remaining display";
}

TEST_F(DesktopTest, WithoutACompositorNothingIsMappedAndTheRunStillEndsOnTime) {
    const QString script = QStringLiteral(JUBRIX_SESSION_SCRIPT);
    ASSERT_EQ(runTool(script, {"compositor", "stop", sessionDir()}), 0);
    struct Restart {
        // Restarts the compositor even after a failed ASSERT, since every later test's SetUp
        // requires it.
        ~Restart() { runTool(QStringLiteral(JUBRIX_SESSION_SCRIPT), {"compositor", "start", dir}); }
        QString dir;
    } restart{sessionDir()};
    ASSERT_TRUE(waitFor([&] { return !probe.compositorRunning(); }, 5000));

    QElapsedTimer clock;
    clock.start();
    QProcess& run = play(QStringLiteral("Colorful confetti throw"), 3);
    bool mapped = false;
    const bool ended = waitFor(
        [&] {
            // Sticky: a single mapping seen during any poll marks the run as having mapped an
            // overlay.
            mapped = mapped || !probe.overlays().empty();
            return run.state() == QProcess::NotRunning;
        },
        15000);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(mapped) << "an overlay was mapped without a compositor";
    // 200 ms of slack under the 3 s duration.
    EXPECT_GE(clock.elapsed(), 2800);
    EXPECT_EQ(run.exitCode(), 0);
    // The program must report why nothing was shown.
    EXPECT_TRUE(run.readAllStandardError().contains("no compositing manager"));
}

TEST_F(DesktopTest, ACompositorQuittingMidRunTakesTheOverlayAwayUntilItComesBack) {
    QProcess& run = play(QStringLiteral("Colorful confetti throw"), 30);
    ASSERT_TRUE(waitForOverlays(1));

    const QString script = QStringLiteral(JUBRIX_SESSION_SCRIPT);
    ASSERT_EQ(runTool(script, {"compositor", "stop", sessionDir()}), 0);
    struct Restart {
        ~Restart() { runTool(QStringLiteral(JUBRIX_SESSION_SCRIPT), {"compositor", "start", dir}); }
        QString dir;
    } restart{sessionDir()};
    // The overlay must go away while the process keeps playing.
    EXPECT_TRUE(waitForOverlays(0, 5000)) << "an overlay stayed mapped without a compositor";
    EXPECT_EQ(run.state(), QProcess::Running) << "the run must go on with sound only";

    ASSERT_EQ(runTool(script, {"compositor", "start", sessionDir()}), 0);
    EXPECT_TRUE(waitForOverlays(1, 5000)) << "the overlay did not come back with the compositor";

    QProcess& stop = jubrix({QStringLiteral("stop")});
    ASSERT_TRUE(finished(stop, 5000));
    ASSERT_TRUE(finished(run, 5000));
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_TRUE(run.readAllStandardError().contains("no compositing manager"));
}

TEST_F(DesktopTest, LaterCommandsReachTheRunningInstance) {
    QProcess& instance = play(QStringLiteral("Colorful confetti throw"), 60);
    ASSERT_TRUE(waitForOverlays(1));
    const xcb_window_t first = probe.overlays().front().id;

    // Bad requests are refused to the caller; the instance plays on untouched.
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    // Each map is invalid in a different way: unknown scene, negative duration, non-numeric
    // number, wrong value type for scene, and an extra key.
    const QVariantMap bad[] = {
        {{"scene", "No such scene"}},
        {{"scene", "Holi"}, {"duration", -4}},
        {{"scene", "Birthday Blast"}, {"number", "12x"}},
        {{"scene", QStringList{"Holi"}}},
        {{"scene", "Holi"}, {"colour", "red"}},
    };
    for (const QVariantMap& request : bad) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            "org.jubrix.Jubrix", "/org/jubrix/Jubrix", "org.jubrix.Jubrix.Playback", "Play");
        call.setArguments({request});
        // Blocking call with a 5 s timeout; a timeout returns an error message that fails the
        // errorName check.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    }
    ASSERT_EQ(probe.overlays().size(), 1u);
    // The same window id shows the bad requests did not even recreate the overlay.
    EXPECT_EQ(probe.overlays().front().id, first);

    // A second play hands its scene over and exits at once; the instance shows it.
    QProcess& second = play(QStringLiteral("Golden confetti throw"), 60);
    ASSERT_TRUE(finished(second, 5000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitFor(
        [&] {
            const auto now = probe.overlays();
            // A different id shows the instance replaced its overlay for the handed-over scene.
            return now.size() == 1 && now.front().id != first;
        },
        5000));
    EXPECT_EQ(instance.state(), QProcess::Running);

    QProcess& stop = jubrix({QStringLiteral("stop")});
    ASSERT_TRUE(finished(stop, 5000));
    EXPECT_EQ(stop.exitCode(), 0);
    EXPECT_TRUE(finished(instance, 5000)) << "stop did not end the run";
    EXPECT_EQ(instance.exitCode(), 0);
}

TEST_F(DesktopTest, TheAppStartedWithoutArgumentsIsTheOneInstanceAndServesPlayAndStop) {
    QProcess& app = jubrix({});
    // The instance is up once it owns its name on the bus.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Registering the bus name marks readiness; 20 s allows for a slow first start of the full
    // app.
    ASSERT_TRUE(
        waitFor([&] { return bus.interface()->isServiceRegistered("org.jubrix.Jubrix"); }, 20000))
        << app.readAllStandardError().constData();

    // Launched again, the app shows the running gallery and leaves.
    QProcess& again = jubrix({});
    ASSERT_TRUE(finished(again, 10000)) << "a second instance stayed";
    EXPECT_EQ(again.exitCode(), 0);
    // The second launch must leave quietly, without the duplicate-instance message.
    EXPECT_FALSE(again.readAllStandardError().contains("another instance"));

    QProcess& request = play(QStringLiteral("Colorful confetti throw"), 30);
    ASSERT_TRUE(finished(request, 5000)) << "play did not hand its request over";
    EXPECT_EQ(request.exitCode(), 0);
    EXPECT_TRUE(waitForOverlays(1));

    QProcess& stop = jubrix({QStringLiteral("stop")});
    ASSERT_TRUE(finished(stop, 5000));
    EXPECT_EQ(stop.exitCode(), 0);
    EXPECT_TRUE(waitForOverlays(0, 5000));
    // Stopping a run must leave the app without arguments running.
    EXPECT_EQ(app.state(), QProcess::Running) << "the instance must outlive its runs";
}

TEST_F(DesktopTest, WithoutAnyDisplayPlayRunsSilentlyAndSaysWhy) {
    QProcessEnvironment env = environment();
    // With no display variables and no platform set, the child cannot reach any display server.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // A local QProcess, not one from jubrix, so TearDown does not track it; waitForFinished below
    // bounds it.
    QProcess run;
    run.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    run.start(QStringLiteral(JUBRIX_BINARY),
              {"play", "--scene", "Golden confetti throw", "--duration", "2", "--mute"});
    ASSERT_TRUE(run.waitForFinished(15000));
    EXPECT_EQ(run.exitCode(), 0);
    // 200 ms of slack under the 2 s duration, which shows the silent run still keeps its time.
    EXPECT_GE(clock.elapsed(), 1800) << "the run did not keep its time";
    EXPECT_TRUE(run.readAllStandardError().contains("no X server"));
    EXPECT_TRUE(probe.overlays().empty());
}

TEST_F(DesktopTest, TwoCommandsStartedTogetherMakeOneRun) {
    QProcess& a = play(QStringLiteral("Colorful confetti throw"), 60);
    QProcess& b = play(QStringLiteral("Golden confetti throw"), 60);
    // One becomes the instance, the other hands its request over and exits.
    EXPECT_TRUE(waitFor(
        [&] { return (a.state() == QProcess::NotRunning) != (b.state() == QProcess::NotRunning); },
        8000));
    EXPECT_TRUE(waitForOverlays(1));
    QProcess& stop = jubrix({QStringLiteral("stop")});
    ASSERT_TRUE(finished(stop, 5000));
    EXPECT_TRUE(finished(a, 5000));
    EXPECT_TRUE(finished(b, 5000));
    EXPECT_EQ(a.exitCode(), 0);
    EXPECT_EQ(b.exitCode(), 0);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing tests needs no session, so it works outside the fixture.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // Must come before QApplication, which connects to the DISPLAY loaded from the session file.
    if (!loadSession()) {
        fprintf(stderr, "test_desktop runs inside the desktop_session fixture (ctest -R desktop), "
                        "which sets JUBRIX_DESKTOP_SESSION\n");
        return 1;
    }
    // Forces Qt's X11 backend so the test's own widgets live on the fixture's X server.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
