// The overlay panels on the offscreen platform with a scripted windowing system: shown only with
// a compositor, Escape for toy runs, frames that follow the run and reduce motion.

#include "app/gui/DesktopOverlay.h"
#include "support/Doubles.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>

using namespace jubrix;
using namespace jubrix::testing;

namespace {

void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

std::vector<QWindow*> shownOverlays() {
    std::vector<QWindow*> out;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->title() == QLatin1String("Jubrix overlay"))
            out.push_back(w);
    return out;
}

// Opaque pixels of what the window last presented.
int paintedPixels(QWindow* window) {
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    int n = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            n += qAlpha(shot.pixel(x, y)) > 0 ? 1 : 0;
    return n;
}

struct Panels : DesktopFixture {
    FakeOverlaySystem system;
    FakeReduceMotion motion;
    std::unique_ptr<DesktopOverlays> overlays;
    std::unique_ptr<Desktop> desktop;

    explicit Panels(bool compositor = true) {
        system.compositor = compositor;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        displays.setSingle(FakeDisplays::make(1, screen));
        overlays = std::make_unique<DesktopOverlays>(&system, &motion);
        desktop = std::make_unique<Desktop>(
            DesktopServices{settings, time, time, displays, presentation, audio, overlays.get()});
    }
    void play(SceneID scene, double seconds = 8) {
        desktop->play(scene, seconds, {}, RevenueAmount::sample(), MilestoneCaption{});
    }
};

} // namespace

TEST(OverlayPanels, ShownOnlyWhileACompositorRuns) {
    Panels p(false);
    QStringList unavailable;
    QObject::connect(p.overlays.get(), &DesktopOverlays::overlaysUnavailable,
                     [&](const QString& why) { unavailable << why; });
    int available = 0;
    QObject::connect(p.overlays.get(), &DesktopOverlays::overlaysAvailable, [&] { ++available; });
    p.displays.all.push_back(FakeDisplays::make(2, QRectF(4000, 0, 800, 600)));
    p.desktop->setAllDisplays(true);
    p.play(SceneID::colorfulThrow);

    // The run goes on without windows, and says why once, not once per display.
    EXPECT_EQ(p.desktop->active(), SceneID::colorfulThrow);
    EXPECT_EQ(p.desktop->panelCount(), 2u);
    EXPECT_TRUE(shownOverlays().empty());
    ASSERT_EQ(unavailable.count(), 1);
    EXPECT_TRUE(unavailable[0].contains(QLatin1String("compositing manager")));

    p.system.setCompositor(true);
    spin(50); // mapped with their first frame, on the next turn
    EXPECT_EQ(shownOverlays().size(), 2u);
    EXPECT_EQ(available, 1);

    p.system.setCompositor(false); // the compositor quits mid-run
    EXPECT_TRUE(shownOverlays().empty());
    EXPECT_EQ(unavailable.count(), 2);
    EXPECT_EQ(p.desktop->active(), SceneID::colorfulThrow);

    p.desktop->stop();
    p.system.setCompositor(true); // closed panels stay closed
    spin(50);
    EXPECT_TRUE(shownOverlays().empty());
    EXPECT_EQ(available, 1) << "no run, nothing to show again";
}

TEST(OverlayPanels, WithoutAWindowingSystemTheRunPlaysAndSaysWhy) {
    DesktopFixture f;
    f.displays.setSingle(FakeDisplays::make(1, QGuiApplication::primaryScreen()->geometry()));
    DesktopOverlays overlays(nullptr, nullptr);
    QStringList unavailable;
    QObject::connect(&overlays, &DesktopOverlays::overlaysUnavailable,
                     [&](const QString& why) { unavailable << why; });
    Desktop desktop({f.settings, f.time, f.time, f.displays, f.presentation, f.audio, &overlays});
    desktop.play(SceneID::likeButtons, 3, {}, RevenueAmount::sample(), MilestoneCaption{});
    EXPECT_TRUE(shownOverlays().empty());
    ASSERT_EQ(unavailable.count(), 1);
    EXPECT_TRUE(unavailable[0].contains(QLatin1String("no X server")));
    f.time.advance(8); // the toy run still ends by itself
    EXPECT_EQ(desktop.active(), std::nullopt);
}

TEST(OverlayPanels, EscapeEndsToyRunsOnly) {
    Panels p;
    p.play(SceneID::likeButtons, 5);
    ASSERT_EQ(p.system.escapeGrabs.count(), 1);
    p.system.pressEscape();
    EXPECT_EQ(p.desktop->active(), SceneID::likeButtons); // stopped on the next turn
    spin(20);
    EXPECT_EQ(p.desktop->active(), std::nullopt);
    EXPECT_EQ(p.system.escapeGrabs.count(), 0) << "the key must be released with the run";
    EXPECT_TRUE(shownOverlays().empty());

    p.play(SceneID::confettiThrow, 5);
    EXPECT_EQ(p.system.escapeGrabs.count(), 0);
    p.system.pressEscape();
    spin(20);
    EXPECT_EQ(p.desktop->active(), SceneID::confettiThrow);

    // A key held by another client: the toy run plays on without Escape.
    p.system.escapeFree = false;
    p.play(SceneID::likeButtons, 5);
    spin(50);
    EXPECT_EQ(p.desktop->active(), SceneID::likeButtons);
    EXPECT_EQ(shownOverlays().size(), 1u);
}

TEST(OverlayPanels, FramesFollowTheRunAndHoldStillUnderReduceMotion) {
    Panels p;
    p.play(SceneID::colorfulThrow, 8);
    spin(50);
    ASSERT_EQ(shownOverlays().size(), 1u);
    QWindow* window = shownOverlays().front();
    EXPECT_EQ(window->geometry(), QGuiApplication::primaryScreen()->geometry());

    p.time.advance(1.5);
    spin(60);
    const QImage moving = window->screen()->grabWindow(window->winId()).toImage();
    EXPECT_GT(paintedPixels(window), 100) << "no confetti presented";
    p.time.advance(0.5);
    spin(60);
    EXPECT_NE(window->screen()->grabWindow(window->winId()).toImage(), moving);

    // Turned on live: one still frame that no longer changes with time.
    p.motion.set(true);
    spin(30);
    const QImage still = window->screen()->grabWindow(window->winId()).toImage();
    EXPECT_GT(paintedPixels(window), 100);
    p.time.advance(1);
    spin(60);
    EXPECT_EQ(window->screen()->grabWindow(window->winId()).toImage(), still);

    p.motion.set(false);
    spin(60);
    EXPECT_NE(window->screen()->grabWindow(window->winId()).toImage(), still);
}

TEST(OverlayPanels, ARebuiltPanelCarriesOnAtTheRunsTime) {
    Panels p;
    p.play(SceneID::colorfulThrow, 8);
    p.time.advance(2);
    spin(60);
    ASSERT_EQ(shownOverlays().size(), 1u);
    QWindow* window = shownOverlays().front();
    const QImage before = window->screen()->grabWindow(window->winId()).toImage();
    EXPECT_GT(paintedPixels(window), 100);

    // The display comes back as another output: a new layout, so the panel is rebuilt.
    DisplayInfo display = *p.displays.main;
    display.number = 7;
    p.displays.setSingle(display);
    p.displays.notifyChanged();
    p.time.advance(0);
    spin(60);
    ASSERT_EQ(p.desktop->displayLayouts().size(), 1u);
    ASSERT_EQ(p.desktop->displayLayouts()[0].number, 7u);
    ASSERT_EQ(shownOverlays().size(), 1u);
    window = shownOverlays().front();
    EXPECT_EQ(window->screen()->grabWindow(window->winId()).toImage(), before)
        << "the rebuilt panel did not draw the run's current frame";
}

// The application goes before the program's statics: windows register input devices with it.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
