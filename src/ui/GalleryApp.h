#pragma once
// The application around one controller: the gallery window (built anew each time it opens after
// being closed, as its view state belongs to the window), the tray menu, the account settings
// command and the rule for when closing the window quits.

#include "app/Desktop.h"
#include "services/ReduceMotion.h"

#include "services/WindowList.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace jubrix {

class Gallery;
class GalleryModel;
class MenuControls;

class GalleryApp final : public QObject {
    Q_OBJECT

public:
    // `quit` ends the application (QCoreApplication::quit unless a test watches it).
    GalleryApp(Desktop& desktop, SettingsStore& settings, const Clock& clock,
               const DisplayProvider& displays, QVariantMap info, std::function<void()> quit = {},
               QObject* parent = nullptr);
    ~GalleryApp() override;

    // Opens the gallery (or brings it to the front).
    void openGallery();
    // Shows the tray icon where the desktop has a tray.
    bool showTray();
    Gallery* gallery() const { return window; }
    // Tells the gallery's precise dock snow panels whether the window list can be read.
    void setWindowListAccess(std::function<WindowListAccess()> access) {
        windowListAccess = std::move(access);
    }
    MenuControls& menu() const { return *menu_; }
    // Says in the gallery why the current run cannot be seen on the desktop (`reason` is the
    // overlays' own explanation); empty clears it. The notice goes when the run ends.
    void setOverlayNotice(const QString& reason);
    QString overlayNotice() const { return notice; }
    // Follows the desktop's reduce-motion preference in the gallery's animations and preview.
    void followReduceMotion(ReduceMotionSource& source);

private:
    void galleryClosed();
    void quitWhenIdle();

    Desktop& desktop;
    SettingsStore& settings;
    const Clock& clock;
    const DisplayProvider& displays;
    QVariantMap info;
    std::function<void()> quit;
    std::function<WindowListAccess()> windowListAccess;
    QPointer<Gallery> window;
    GalleryModel* model = nullptr;
    std::unique_ptr<MenuControls> menu_;
    bool trayShown = false;
    QString notice;
    ReduceMotionSource* reduceMotion = nullptr;
    SubscriptionHandle reduceMotionWatch;
};

} // namespace jubrix
