#pragma once
// The account sheet: the Dock permission panel's place and the reset of everything stored, with
// its confirmation. Shown on the gallery window while the controller's showingAccount is true.

#include <QColor>
#include <QDialog>
#include <QVariantMap>

class QMessageBox;
class QPushButton;

namespace jubrix {

class Desktop;
class IsometricButton;

class AccountSettings final : public QDialog {
    Q_OBJECT

public:
    static inline const QColor midnight = QColor::fromRgbF(0.065f, 0.057f, 0.074f);
    static inline const QColor sheetPaper = QColor::fromRgbF(1.0f, 0.975f, 0.95f);

    AccountSettings(Desktop& desktop, const QVariantMap& info, QWidget* parent = nullptr);

    IsometricButton* doneButton() const { return done; }
    IsometricButton* resetButton() const { return reset; }
    // Where the Dock permission panel goes (the panel itself belongs to the snow decorations).
    QWidget* permissionSlot() const { return permission; }
    // The confirmation while it is open, else null.
    QMessageBox* confirmation() const { return confirm; }
    // Asks "Reset Jubrix on this Mac?"; returns at once, the answer arrives later.
    void askToReset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fitHeight();

    Desktop& desktop;
    IsometricButton* done;
    IsometricButton* reset;
    QWidget* permission;
    QWidget* permissionDivider = nullptr;
    QMessageBox* confirm = nullptr;
};

} // namespace jubrix
