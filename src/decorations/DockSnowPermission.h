#pragma once
// The small panel about precise dock snow, as plain state and texts for the settings views to
// show. Precise snow needs a readable window list: on X11 with an EWMH window manager there is
// nothing to grant, so the panel only reports it; without X11 or without such a window manager
// it says what is missing instead of sending the user to settings that do not exist.

#include "services/SettingsStore.h"
#include "services/WindowList.h"

#include <QString>
#include <functional>
#include <optional>

namespace jubrix {

namespace SettingsKeys {
inline const QString requestedDockAccessibility = QStringLiteral("requestedDockAccessibility");
}

class DockSnowPermission {
public:
    // `inSettings`: shown in the account settings, where it stays visible once granted.
    DockSnowPermission(SettingsStore& settings, bool inSettings,
                       std::function<WindowListAccess()> access);

    // When the panel appears and whenever the application becomes active again.
    void refresh();
    void press();

    bool visible() const { return inSettings || !granted(); }
    bool granted() const { return access_ == WindowListAccess::readable; }
    bool requested() const;
    QString title() const;
    QString explanation() const;
    // None when there is nothing to press for.
    std::optional<QString> buttonLabel() const;
    // Shown once a press could not turn precise snow on.
    std::optional<QString> directions() const;

private:
    SettingsStore& settings;
    bool inSettings;
    std::function<WindowListAccess()> readAccess;
    WindowListAccess access_;
    bool showDirections = false;
};

} // namespace jubrix
