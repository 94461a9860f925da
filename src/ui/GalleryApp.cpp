#include "ui/GalleryApp.h"

#include "ui/Controls.h"
#include "ui/Gallery.h"
#include "ui/GalleryModel.h"
#include "ui/MenuControls.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QShortcut>

namespace jubrix {

GalleryApp::GalleryApp(Desktop& d, SettingsStore& s, const Clock& c, const DisplayProvider& p,
                       QVariantMap i, std::function<void()> q, QObject* parent)
    : QObject(parent), desktop(d), settings(s), clock(c), displays(p), info(std::move(i)),
      quit(q ? std::move(q) : std::function<void()>(&QCoreApplication::quit)),
      menu_(std::make_unique<MenuControls>(d, [this] { openGallery(); })) {
    // The account command reopens the gallery when it was closed, then shows the sheet on it.
    connect(&desktop, &Desktop::showingAccountChanged, this, [this] {
        if (desktop.showingAccount() && !window)
            openGallery();
    });
    connect(&desktop, &Desktop::activeChanged, this, &GalleryApp::quitWhenIdle);
    connect(&desktop, &Desktop::activeChanged, this, [this] {
        if (!desktop.active())
            setOverlayNotice({});
    });
    connect(&desktop, &Desktop::scheduledChanged, this, &GalleryApp::quitWhenIdle);
}

GalleryApp::~GalleryApp() {
    if (Gallery* w = window.data()) {
        disconnect(w, nullptr, this, nullptr); // going away with the app is not a close
        delete w;
    }
}

void GalleryApp::openGallery() {
    if (!window) {
        auto* m = new GalleryModel(desktop, settings, clock, &displays);
        m->setReduceMotion(UiSettings::reduceMotion());
        m->windowListAccess = windowListAccess;
        window = new Gallery(*m, info);
        m->setParent(window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        connect(window, &QObject::destroyed, this, &GalleryApp::galleryClosed);
    }
    window->setOverlayNotice(notice);
    // Brought to the front from the tray or a second launch: a minimised window comes back.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void GalleryApp::setOverlayNotice(const QString& reason) {
    notice = reason.isEmpty() ? QString() : reason.front().toUpper() + reason.mid(1);
    if (window)
        window->setOverlayNotice(notice);
}

void GalleryApp::followReduceMotion(ReduceMotionSource& source) {
    reduceMotion = &source;
    const auto apply = [this] {
        const bool on = reduceMotion->reduceMotion();
        UiSettings::setReduceMotion(on);
        if (window)
            window->model().setReduceMotion(on);
    };
    reduceMotionWatch = source.watch(apply);
    apply();
}

bool GalleryApp::showTray() {
    trayShown = menu_->showTrayIcon();
    return trayShown;
}

void GalleryApp::galleryClosed() {
    window.clear(); // the window is mid-destruction: no longer a Gallery
    quitWhenIdle();
}

void GalleryApp::quitWhenIdle() {
    // Without a tray nothing could reopen the window: once it is closed the app lasts only as
    // long as the run or the scheduled run it started.
    if (trayShown || window || desktop.active() || desktop.preparing() || desktop.scheduled())
        return;
    quit();
}

} // namespace jubrix
