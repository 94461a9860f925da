#pragma once
// The precise dock snow panel as shown in the snow scenes' settings and in the account sheet: a
// title, the explanation, a button while there is something to press for, and the directions
// once a press could not turn precise snow on. It looks at the window list again whenever it is
// shown and whenever the application becomes active.

#include "decorations/DockSnowPermission.h"

#include <QWidget>

class QLabel;

namespace jubrix {

class IsometricButton;

class DockSnowPermissionPanel final : public QWidget {
    Q_OBJECT

public:
    DockSnowPermissionPanel(SettingsStore& settings, bool inSettings,
                            std::function<WindowListAccess()> access, QWidget* parent = nullptr);

    const DockSnowPermission& permission() const { return permission_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void present();

    DockSnowPermission permission_;
    QLabel* title;
    QLabel* explanation;
    IsometricButton* button;
    QLabel* directions;
};

} // namespace jubrix
