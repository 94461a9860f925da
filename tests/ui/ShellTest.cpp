// The application around the gallery: the tray menu's actions and when closing the window quits.

#include "support/Doubles.h"
#include "ui/Controls.h"
#include "ui/Gallery.h"
#include "ui/GalleryApp.h"
#include "ui/GalleryModel.h"
#include "ui/MenuControls.h"

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace jubrix;
using namespace jubrix::testing;

namespace {

// Drives a GalleryApp built on a Desktop through its tray menu, its gallery window and the
// desktop's preferences, and checks when the app asks to quit. The fixture gives the app a
// callback that only counts quit requests, so tests read that counter instead of leaving an event
// loop. Menu items are found by their visible text: actionTitled walks the menu's actions in order
// and returns the first whose text matches exactly, or nullptr when none does. Closing the gallery
// schedules its deletion, so tests flush deferred deletes before reopening it or counting quits.
QAction* actionTitled(QMenu* menu, const QString& title) {
    for (QAction* a : menu->actions())
        if (a->text() == title)
            return a;
    return nullptr;
}

// Members are built in declaration order: desktop reads f.services(), and app's callback captures
// this and bumps quits, so f, desktop and quits must stay declared above app. The constructor
// body, which adds the clips, runs only after app exists.
struct ShellFixture : ::testing::Test {
    ShellFixture() { f.addAllClips(); }
    DesktopFixture f;
    Desktop desktop{f.services()};
    int quits = 0;
    GalleryApp app{desktop, f.settings, f.time, f.displays, {}, [this] { ++quits; }};
};

TEST_F(ShellFixture, TrayItemsStopTheRunAndOpenTheAccountSheet) {
    // A running scene is what puts a "Stop …" item, titled after the scene, into the tray menu.
    desktop.play(SceneID::diwali, std::nullopt, std::nullopt, RevenueAmount::sample(), {});
    QMenu* menu = app.menu().menu();
    QAction* stop = actionTitled(menu, QStringLiteral("Stop Diwali"));
    ASSERT_NE(stop, nullptr);
    stop->trigger();
    // The menu reacts to the trigger through queued events, so they are run before the run state
    // is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(desktop.active());
    // The menu is searched again rather than reusing stop, because once the run ends the stop item
    // is no longer among the menu's actions.
    EXPECT_EQ(actionTitled(menu, QStringLiteral("Stop Diwali")), nullptr);

    // With the gallery closed, "Account Settings…" opens it and shows the sheet on it.
    EXPECT_EQ(app.gallery(), nullptr);
    actionTitled(menu, QStringLiteral("Account Settings\u2026"))->trigger();
    QCoreApplication::processEvents();
    ASSERT_NE(app.gallery(), nullptr);
    EXPECT_TRUE(app.gallery()->isVisible());
    EXPECT_TRUE(desktop.showingAccount());
}

TEST_F(ShellFixture, WithoutATrayClosingQuitsOnceNothingIsLeft) {
    ASSERT_FALSE(app.showTray()); // the offscreen platform has no tray
    app.openGallery();
    desktop.play(SceneID::diwali, std::nullopt, std::nullopt, RevenueAmount::sample(), {});
    // close() only schedules the window's deletion; processEvents() does not deliver
    // DeferredDelete events posted at the current loop level, so they are sent explicitly to
    // really destroy it.
    app.gallery()->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A quit needs both the window gone and no run left: with the run still playing the count
    // stays at 0, and stopping it brings the count to 1.
    EXPECT_EQ(quits, 0); // the run goes on without the window
    desktop.stop();
    EXPECT_EQ(quits, 1);

    // Second round with nothing playing: closing the last window alone asks to quit, taking the
    // count from 1 to 2.
    app.openGallery();
    app.gallery()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(quits, 2);
}

TEST_F(ShellFixture, TheGallerySaysWhyARunIsNotOnTheDesktopUntilTheRunEnds) {
    desktop.play(SceneID::diwali, std::nullopt, std::nullopt, RevenueAmount::sample(), {});
    app.setOverlayNotice(QStringLiteral("no compositing manager is running: sound only"));
    app.openGallery();
    QLabel* notice = app.gallery()->overlayNoticeLabel();
    EXPECT_TRUE(notice->isVisible());
    // Stored in lower case and shown with its first letter capitalised.
    EXPECT_EQ(notice->text(), QStringLiteral("No compositing manager is running: sound only"));

    // A gallery opened again during the run says it too.
    app.gallery()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.openGallery();
    notice = app.gallery()->overlayNoticeLabel();
    EXPECT_TRUE(notice->isVisible());

    // Stopping the run both hides the label of the gallery already open and clears the notice kept
    // by the app.
    desktop.stop();
    EXPECT_FALSE(notice->isVisible());
    EXPECT_TRUE(app.overlayNotice().isEmpty());
    desktop.play(SceneID::diwali, std::nullopt, std::nullopt, RevenueAmount::sample(), {});
    EXPECT_FALSE(notice->isVisible()) << "a new run starts without the last run's notice";
}

TEST_F(ShellFixture, OpeningTheGalleryBringsBackAMinimisedWindow) {
    app.openGallery();
    Gallery* gallery = app.gallery();
    // showMinimized() is applied through events, so they are processed before checking that the
    // window really is minimised.
    gallery->showMinimized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(gallery->isMinimized());
    app.openGallery();
    QCoreApplication::processEvents();
    EXPECT_EQ(app.gallery(), gallery) << "the open window is reused";
    EXPECT_FALSE(gallery->isMinimized());
}

TEST_F(ShellFixture, ControlPlusCommaOpensTheAccountSheet) {
    app.openGallery();
    Gallery* gallery = app.gallery();
    // Key clicks go to the active window, so the shortcut can only fire once the gallery has
    // become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(gallery));
    QTest::keyClick(gallery, Qt::Key_Comma, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(desktop.showingAccount());
}

TEST_F(ShellFixture, TheDesktopsReduceMotionReachesTheGalleryAndItsPreview) {
    FakeReduceMotion preference;
    app.openGallery();
    // Following starts after the gallery exists; the preference still reads false here, so the
    // preview starts with motion on.
    app.followReduceMotion(preference);
    EXPECT_FALSE(app.gallery()->model().preview().reduceMotion);

    // One call on the preference updates the global UiSettings value and the open gallery's
    // preview at once, and the preview also pauses.
    preference.set(true);
    EXPECT_TRUE(UiSettings::reduceMotion());
    EXPECT_TRUE(app.gallery()->model().preview().reduceMotion);
    EXPECT_TRUE(app.gallery()->model().preview().paused()); // one still frame in the preview

    // A gallery opened later starts with the preference as it stands.
    app.gallery()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.openGallery();
    EXPECT_TRUE(app.gallery()->model().preview().reduceMotion);

    preference.set(false);
    EXPECT_FALSE(UiSettings::reduceMotion());
    EXPECT_FALSE(app.gallery()->model().preview().reduceMotion);
}

} // namespace
