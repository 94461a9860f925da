/*
 * Builds the account sheet. It has a title row with Done, a permission slot whose lower divider
 * follows the slot's visibility, and a reset section whose button opens a confirmation. Because
 * the width is fixed, the dialog sets its own height whenever its layout changes or it is shown.
 * Confirming the reset calls desktop.resetLocalData(). Finishing the dialog in any way sets the
 * desktop's showing-account flag to false. Only one confirmation box exists at a time; confirm
 * holds it until the box finishes.
 */
#include "ui/AccountSettings.h"

#include "app/Desktop.h"
#include "ui/Controls.h"
#include "ui/JubrixFooter.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace jubrix {

namespace {

// A plain one-pixel horizontal rule in faint black, placed under the title row and under the
// permission slot.
QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgba(0,0,0,30);"));
    return line;
}

} // namespace

AccountSettings::AccountSettings(Desktop& d, const QVariantMap& info, QWidget* parent)
    : QDialog(parent), desktop(d),
      done(new IsometricButton(IsometricButton::Face::standard, QStringLiteral("Done"))),
      reset(new IsometricButton(IsometricButton::Face::standard,
                                QStringLiteral("Reset Jubrix\u2026"))),
      permission(new QWidget) {
    setWindowTitle(QStringLiteral("Account settings"));
    // Window modality blocks input only to the parent window chain, not to the whole application.
    setWindowModality(Qt::WindowModal);
    setFixedWidth(455);
    // Light paper and dark ink whatever the desktop's appearance.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, sheetPaper);
    pal.setColor(QPalette::WindowText, midnight);
    pal.setColor(QPalette::Text, midnight);
    pal.setColor(QPalette::ButtonText, midnight);
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Account settings"));
    QFont titleFont = font();
    titleFont.setPointSizeF(21); // 28 points of the design at 96 dpi
    titleFont.setBold(true);
    title->setFont(titleFont);
    titleRow->addWidget(title);
    titleRow->addStretch();
    titleRow->addWidget(done);
    column->addLayout(titleRow);
    column->addWidget(divider());
    permission->setObjectName(QStringLiteral("dockSnowPermission"));
    permission->setLayout(new QVBoxLayout);
    permission->layout()->setContentsMargins(0, 0, 0, 0);
    permission->hide(); // shown once the decorations put their panel in it
    column->addWidget(permission);
    QFrame* below = divider();
    below->setVisible(false);
    column->addWidget(below);
    // The filter lets eventFilter copy the slot's show and hide onto the second divider, which
    // starts hidden just like the slot.
    permission->installEventFilter(this);
    permissionDivider = below;

    auto* heading = new QLabel(QStringLiteral("Reset this Mac"));
    QFont headline = font();
    headline.setBold(true);
    heading->setFont(headline);
    column->addWidget(heading);
    auto* explain = new QLabel(QStringLiteral(
        "Clears the names, amounts, captions and animation settings saved on this computer "
        "and stops anything playing or scheduled."));
    explain->setWordWrap(true);
    // A copy of the sheet palette with the ink at 60% alpha gives the explanation a secondary
    // tone.
    QPalette secondary = pal;
    QColor faded = midnight;
    faded.setAlphaF(0.6f);
    secondary.setColor(QPalette::WindowText, faded);
    explain->setPalette(secondary);
    column->addWidget(explain);
    reset->setDestructive(true);
    column->addWidget(reset, 0, Qt::AlignLeft);

    outer->addWidget(body);
    outer->addWidget(new JubrixFooter(info));

    // Accepting ends the dialog, so the finished handler below also runs for Done.
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(reset, &QAbstractButton::clicked, this, &AccountSettings::askToReset);
    // Closing the sheet by any way clears the flag it is shown for.
    connect(this, &QDialog::finished, &desktop, [this] { desktop.setShowingAccount(false); });
}

bool AccountSettings::eventFilter(QObject* watched, QEvent* event) {
    // The second divider belongs to the permission panel and shows with it.
    if (watched == permission && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        permissionDivider->setVisible(event->type() == QEvent::Show);
    // The event still goes on to the base class, so the slot's own show and hide are not affected.
    return QDialog::eventFilter(watched, event);
}

bool AccountSettings::event(QEvent* event) {
    // The base class handles the event first, so a new layout or a show has taken effect before
    // the height is measured.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        fitHeight();
    return handled;
}

void AccountSettings::fitHeight() {
    // The fixed width keeps Qt from sizing the sheet; its wrapped texts, the permission panel's
    // among them, need the height they take at that width whenever they change.
    QLayout* l = layout();
    if (!l || !l->hasHeightForWidth())
        return;
    // If the wrapped texts need 412 pixels at the fixed 455-pixel width, the sheet becomes 412
    // high; a zero or unchanged height leaves the sheet alone.
    const int h = l->totalHeightForWidth(width());
    if (h > 0 && h != height())
        resize(width(), h);
}

void AccountSettings::askToReset() {
    // A second click while the box is open does nothing, so two confirmations never stack.
    if (confirm)
        return;
    confirm =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Reset Jubrix on this Mac?"),
                        QStringLiteral("Reset Jubrix on this Mac?"), QMessageBox::NoButton, this);
    confirm->setInformativeText(QStringLiteral(
        "Playback stops, and every saved name, amount, caption and setting is cleared."));
    confirm->setWindowModality(Qt::WindowModal);
    // Room for the message without stretching the icon's label; the title reads as a title.
    confirm->setStyleSheet(
        QStringLiteral("QLabel#qt_msgbox_label { min-width: 300px; font-weight: bold; }"
                       "QLabel#qt_msgbox_informativelabel { min-width: 300px; }"));
    QPushButton* cancel = confirm->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* wipe =
        confirm->addButton(QStringLiteral("Reset app"), QMessageBox::DestructiveRole);
    // Cancel is both the default and the Escape answer, so Return or Escape never resets.
    confirm->setDefaultButton(cancel);
    confirm->setEscapeButton(cancel);
    connect(confirm, &QMessageBox::finished, this, [this, wipe] {
        // Any answer other than "Reset app" counts as cancel, Escape included; the clicked button
        // is read before confirm is cleared.
        const bool chosen = confirm->clickedButton() == wipe;
        // deleteLater, not delete, because this runs inside the box's own finished signal.
        confirm->deleteLater();
        confirm = nullptr;
        if (chosen)
            desktop.resetLocalData(); // clears showingAccount, which closes the sheet
    });
    // open() shows the box window-modally and returns at once; the answer arrives through
    // finished.
    confirm->open();
}

} // namespace jubrix
