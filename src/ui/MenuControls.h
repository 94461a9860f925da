#pragma once
// The tray menu: opens the gallery or the account sheet, cancels a scheduled run or stops the
// running scene, shows the art credits and quits. Its items are rebuilt from the controller's
// state whenever that changes, so the menu is current every time it opens.

#include "app/Desktop.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;

namespace jubrix {

struct MenuItem {
    enum class Kind {
        openGallery,
        accountSettings,
        cancelScheduled,
        stopActive,
        separator,
        credits,
        quit
    };
    Kind kind;
    QString title;
    bool operator==(const MenuItem&) const = default;
};

// The items, top to bottom, for the controller's current state.
QList<MenuItem> menuItems(const Desktop& desktop);

class MenuControls final : public QObject {
    Q_OBJECT

public:
    // `openGallery` opens (or focuses) the gallery window and brings it to the front.
    MenuControls(Desktop& desktop, std::function<void()> openGallery, QObject* parent = nullptr);
    ~MenuControls() override;

    QMenu* menu() const { return menu_; }
    // Shows the tray icon when the desktop has a tray; false otherwise.
    bool showTrayIcon();
    bool hasTrayIcon() const { return tray != nullptr; }

    // Opens the installed art credits page.
    static void openCredits();

private:
    void rebuild();
    void trigger(MenuItem::Kind kind);

    Desktop& desktop;
    std::function<void()> openGallery;
    QMenu* menu_;
    QSystemTrayIcon* tray = nullptr;
};

} // namespace jubrix
