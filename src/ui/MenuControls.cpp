/*
 * Turns the desktop controller's state into the tray menu. menuItems decides the list, rebuild
 * recreates the QMenu's actions from it whenever the active or scheduled run changes, and trigger
 * carries out the chosen item. The tray icon is created at most once, on request, and uses the
 * same menu as its context menu; the destructor deletes both.
 */
#include "ui/MenuControls.h"

#include "services/Resources.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QUrl>

namespace jubrix {

QList<MenuItem> menuItems(const Desktop& desktop) {
    using K = MenuItem::Kind;
    QList<MenuItem> items{{K::openGallery, QStringLiteral("Open Jubrix")},
                          {K::accountSettings, QStringLiteral("Account Settings\u2026")}};
    // The cancel item appears only while a run is scheduled and the stop item only while one is
    // active; both can show at once, each titled with its scene's name.
    if (const auto s = desktop.scheduled())
        items.append({K::cancelScheduled, QStringLiteral("Cancel ") + rawValue(s->scene)});
    if (const auto a = desktop.active())
        items.append({K::stopActive, QStringLiteral("Stop ") + rawValue(*a)});
    items.append({K::separator, {}});
    items.append({K::credits, QStringLiteral("Art credits")});
    items.append({K::quit, QStringLiteral("Quit Jubrix")});
    return items;
}

MenuControls::MenuControls(Desktop& d, std::function<void()> open, QObject* parent)
    : QObject(parent), desktop(d), openGallery(std::move(open)), menu_(new QMenu) {
    menu_->setTitle(QStringLiteral("Jubrix"));
    rebuild();
    connect(&desktop, &Desktop::activeChanged, this, &MenuControls::rebuild);
    connect(&desktop, &Desktop::scheduledChanged, this, &MenuControls::rebuild);
}

MenuControls::~MenuControls() {
    // The tray icon goes first, while the menu it holds as its context menu still exists.
    delete tray;
    delete menu_;
}

bool MenuControls::showTrayIcon() {
    // Repeated calls return true without creating a second icon.
    if (tray)
        return true;
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    QIcon icon(Resources::path(QStringLiteral("JubrixMenuTemplate"), QStringLiteral("svg")));
    icon.setIsMask(true); // a template image: the tray tints it to match the panel
    tray = new QSystemTrayIcon(icon);
    tray->setToolTip(QStringLiteral("Jubrix"));
    tray->setContextMenu(menu_);
    tray->show();
    return true;
}

void MenuControls::openCredits() {
    const QString path = Resources::path(QStringLiteral("CREDITS"), QStringLiteral("md"));
    // An empty path opens nothing.
    if (!path.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void MenuControls::rebuild() {
    menu_->clear();
    // Every separator kind becomes a menu separator; every other item becomes an action with its
    // title.
    for (const MenuItem& item : menuItems(desktop)) {
        if (item.kind == MenuItem::Kind::separator) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(item.title);
        const MenuItem::Kind kind = item.kind;
        // Queued: stopping rebuilds the menu, which must not delete the action mid-signal.
        connect(
            action, &QAction::triggered, this, [this, kind] { trigger(kind); },
            Qt::QueuedConnection);
    }
}

void MenuControls::trigger(MenuItem::Kind kind) {
    using K = MenuItem::Kind;
    switch (kind) {
    case K::openGallery:
        if (openGallery)
            openGallery();
        break;
    case K::accountSettings:
        // Account settings first opens the gallery window, then asks the desktop to show the
        // account sheet in it.
        if (openGallery)
            openGallery();
        desktop.setShowingAccount(true);
        break;
    case K::cancelScheduled:
    // Cancelling a scheduled run and stopping the active one both go through the same
    // desktop.stop().
    case K::stopActive:
        desktop.stop();
        break;
    case K::credits:
        openCredits();
        break;
    case K::quit:
        QCoreApplication::quit();
        break;
    case K::separator:
        break;
    }
}

} // namespace jubrix
