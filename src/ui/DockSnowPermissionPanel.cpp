#include "ui/DockSnowPermissionPanel.h"

#include "ui/Controls.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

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
    // The gallery sets its fonts in pixels, which leaves the point size unset.
    QFont caption = font();
    if (caption.pixelSize() > 0)
        caption.setPixelSize(std::max(1, int(std::lround(caption.pixelSize() * 0.85))));
    else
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

void DockSnowPermissionPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The sheets size themselves before the panel knows its width: the wrapped lines ask for
    // the height they need at the width they got.
    bool grew = false;
    for (QLabel* label : {explanation, directions}) {
        // A label with no text has no height for a width (-1).
        const int needed = std::max(0, label->heightForWidth(width()));
        grew = grew || needed > label->minimumHeight();
        label->setMinimumHeight(needed);
    }
    // A sheet keeps the height it opened with unless told to fit again.
    if (auto* sheet = qobject_cast<QDialog*>(window()); sheet && grew)
        QTimer::singleShot(0, sheet, [sheet] { sheet->adjustSize(); });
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
    // Outside the account sheet a panel with nothing to say takes no room. Before it has a
    // parent, showing it would open it as a window of its own.
    if (parentWidget())
        setVisible(permission_.visible());
}

} // namespace jubrix
