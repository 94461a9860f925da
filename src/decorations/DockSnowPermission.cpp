/*
 * Tracks whether the window list is readable and turns that into the panel's title, button and
 * directions. Access is read through the injected function at construction and on each refresh;
 * with no function it stays noX11. A press records the request in settings and reads access again.
 * It shows directions only if access is still missing, and a later refresh that finds access
 * granted hides them.
 */
#include "decorations/DockSnowPermission.h"

namespace jubrix {

DockSnowPermission::DockSnowPermission(SettingsStore& settings, bool inSettings,
                                       std::function<WindowListAccess()> access)
    : settings(settings), inSettings(inSettings), readAccess(std::move(access)),
      access_(readAccess ? readAccess() : WindowListAccess::noX11) {}

void DockSnowPermission::refresh() {
    if (readAccess)
        access_ = readAccess();
    // Clearing the flag here means that if access is lost again later, directions stay hidden
    // until the next press.
    if (granted())
        showDirections = false;
}

bool DockSnowPermission::requested() const {
    return settings.boolValue(SettingsKeys::requestedDockAccessibility).value_or(false);
}

void DockSnowPermission::press() {
    if (granted())
        return;
    if (!requested())
        settings.setValue(SettingsKeys::requestedDockAccessibility, true);
    // Nothing to prompt for or open here: look again, and say what is missing if it still is.
    refresh();
    showDirections = !granted();
}

QString DockSnowPermission::title() const {
    return granted() ? QStringLiteral("Precise Dock snow is on")
                     : QStringLiteral("Precise Dock snow");
}

QString DockSnowPermission::explanation() const {
    return QStringLiteral("When Jubrix can read the window list, it places snow along the top "
                          "edge of your panels and docks.");
}

std::optional<QString> DockSnowPermission::buttonLabel() const {
    if (granted())
        return std::nullopt;
    return requested() ? QStringLiteral("Check again")
                       : QStringLiteral("Set up precise Dock snow…");
}

std::optional<QString> DockSnowPermission::directions() const {
    if (!showDirections || granted())
        return std::nullopt;
    // Any access value other than readable and noX11 gets the window-manager text.
    if (access_ == WindowListAccess::noX11)
        return QStringLiteral(
            "Precise Dock snow needs an X11 session: choose one when you log in.");
    return QStringLiteral(
        "Precise Dock snow needs a window manager that publishes its window list (EWMH).");
}

} // namespace jubrix
