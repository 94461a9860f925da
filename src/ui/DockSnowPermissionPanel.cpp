#include "ui/DockSnowPermissionPanel.h"

#include "ui/Controls.h"

#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace jubrix {

DockSnowPermissionPanel::DockSnowPermissionPanel(SettingsStore& settings, bool inSettings,
                                                 std::function<WindowListAccess()> access,
                                                 QWidget* parent)
    : QWidget(parent), permission_(settings, inSettings, std::move(access)), title(new QLabel),
      explanation(new QLabel), button(new IsometricButton(IsometricButton::Face::standard)),
      directions(new QLabel) {
    setObjectName(QStringLiteral("dockSnowPermission"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(5);
    QFont headline = font();
    headline.setBold(true);
    title->setFont(headline);
    explanation->setWordWrap(true);
    QPalette secondary = palette();
    QColor faded = secondary.color(QPalette::WindowText);
    faded.setAlphaF(0.6f);
    secondary.setColor(QPalette::WindowText, faded);
    explanation->setPalette(secondary);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    directions->setFont(caption);
    directions->setWordWrap(true);
    v->addWidget(title);
    v->addWidget(explanation);
    v->addWidget(button, 0, Qt::AlignLeft);
    v->addWidget(directions);
    connect(button, &QAbstractButton::clicked, this, [this] {
        permission_.press();
        present();
    });
    // Coming back to the application (after starting a window manager, say) looks again.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    refresh();
            });
    present();
}

void DockSnowPermissionPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void DockSnowPermissionPanel::refresh() {
    permission_.refresh();
    present();
}

void DockSnowPermissionPanel::present() {
    title->setText(permission_.title());
    explanation->setText(permission_.explanation());
    const auto label = permission_.buttonLabel();
    button->setVisible(label.has_value());
    if (label)
        button->setText(*label);
    const auto said = permission_.directions();
    directions->setVisible(said.has_value());
    directions->setText(said.value_or(QString()));
    // Outside the account sheet a panel with nothing to say takes no room.
    setVisible(permission_.visible());
}

} // namespace jubrix
