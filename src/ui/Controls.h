#pragma once
// The gallery's own controls: the raised isometric button with its four faces, the sidebar
// disclosure row, the seconds stepper, the brand mark, and named symbols from the icon theme
// (with the project's own drawings where the theme has none).

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLineEdit;
class QLabel;
class QSvgRenderer;
class QVariantAnimation;

namespace jubrix {

namespace Symbols {
// A symbol by its design name ("play.fill", "chevron.down"…) at `pointSize`, tinted `color`,
// crisp at `devicePixelRatio`.
QPixmap pixmap(const QString& name, double pointSize, const QColor& color, double devicePixelRatio);
// False when neither the theme nor the project draws `name`.
bool known(const QString& name);
} // namespace Symbols

namespace UiSettings {
// The desktop's reduce-motion preference; raised buttons stop moving and the brand mark stands
// still while it is on.
bool reduceMotion();
void setReduceMotion(bool on);
} // namespace UiSettings

class IsometricButtonStyle {
public:
    enum class Face { primary, standard, adjustment, plain };
    static constexpr double depth = 2;
    static constexpr double cornerRadius = 7;
};

// A push button drawn as a raised slab. The label is a symbol, a text, or both.
class IsometricButton : public QAbstractButton {
    Q_OBJECT

public:
    using Face = IsometricButtonStyle::Face;

    explicit IsometricButton(Face face, const QString& text = {}, QWidget* parent = nullptr);

    Face face() const { return face_; }
    void setSymbol(const QString& name, double pointSize, bool bold = false);
    const QString& symbol() const { return symbol_; }
    void setDestructive(bool destructive);
    // Large controls get more padding around the label (the gallery's playback row).
    void setLarge(bool large);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // 0 at rest, 1 fully pressed (animated).
    double pressProgress() const { return press; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // Draws the label inside the face; `text` is the face's text colour.
    virtual void paintLabel(QPainter& p, const QRectF& face, const QColor& text);
    QColor textColor() const;
    QSizeF labelSize() const;
    QMarginsF padding() const;

private:
    void animatePress(bool down);

    Face face_;
    QString symbol_;
    double symbolSize = 0;
    bool symbolBold = false;
    bool destructive = false;
    bool large = false;
    double press = 0;
    bool keyboardFocus = false;
    QVariantAnimation* pressAnimation;
};

// The sidebar's disclosure row: a chevron and a label over the whole row; pressing toggles.
class SidebarDisclosure final : public IsometricButton {
    Q_OBJECT

public:
    SidebarDisclosure(const QString& title, const QString& dateLabel, bool semibold,
                      QWidget* parent = nullptr);
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);

    QSize sizeHint() const override;
    // A long title is elided rather than widening the sidebar past its fixed width.
    QSize minimumSizeHint() const override { return QSize(60, sizeHint().height()); }

Q_SIGNALS:
    void expandedChanged(bool expanded);

protected:
    void paintLabel(QPainter& p, const QRectF& face, const QColor& text) override;

private:
    QString dateLabel;
    bool semibold;
    bool expanded_ = false;
};

// A seconds value with minus and plus buttons and a field; typed values are clamped into range.
class SecondsControl final : public QWidget {
    Q_OBJECT

public:
    SecondsControl(const QString& label, int lower, int upper, int value,
                   QWidget* parent = nullptr);

    int value() const { return value_; }
    void setValue(int value);
    void setRange(int lower, int upper);
    int lower() const { return lower_; }
    int upper() const { return upper_; }

    IsometricButton* minusButton() const { return minus; }
    IsometricButton* plusButton() const { return plus; }
    QLineEdit* field() const { return edit; }

Q_SIGNALS:
    void valueChanged(int value);

private:
    void commit(int value);
    void sync();

    QString label;
    int lower_, upper_, value_;
    IsometricButton* minus;
    IsometricButton* plus;
    QLineEdit* edit;
};

// "JubrixFlower" turning, or the still "JubrixMark" under reduce motion, fitted to the widget.
// The flower turns only while it can be seen: hidden or in a minimised window, its timer stops.
class JubrixBrandMark final : public QWidget {
    Q_OBJECT

public:
    explicit JubrixBrandMark(QWidget* parent = nullptr);
    bool animated() const { return animated_; }
    void setReduceMotion(bool on);
    const QSvgRenderer* svg() const { return renderer; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int framesPerSecond() const;
    void runAnimation();

    QSvgRenderer* renderer = nullptr;
    QString source;
    bool animated_ = false;
    bool loaded = false;
    bool seen = false; // between a show and a hide event (a minimised window sends a hide)
};

} // namespace jubrix
