/*
 * Draws the app's custom controls. Symbols are looked up by name and painted from the desktop icon
 * theme when it has the mapped icon, else from a built-in SVG; either way they are recoloured to
 * the label's colour. IsometricButton paints a face raised over a slab offset by the style's
 * depth, and it animates a press value from 0 to 1 that pushes, tilts and darkens the face.
 * SidebarDisclosure and SecondsControl are built from it. A file-wide reduce-motion flag turns
 * press animations into instant changes, and JubrixBrandMark uses it to choose an animated or a
 * still SVG.
 */
#include "ui/Controls.h"

#include "services/Resources.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QSvgRenderer>
#include <QVariantAnimation>
#include <cmath>

namespace jubrix {

namespace {

// One symbol's two sources: the theme icon name, tried first, and the body of the fallback SVG.
struct SymbolSource {
    const char* theme;
    const char* svg; // the project's drawing, 24 × 24, stroked or filled in black
};

// Built once on first use. The keys are the names callers pass to Symbols and to
// IsometricButton::setSymbol.
const QHash<QString, SymbolSource>& symbolTable() {
    static const QHash<QString, SymbolSource> table{
        {QStringLiteral("person.crop.circle"),
         {"avatar-default-symbolic",
          R"(<circle cx="12" cy="12" r="10" fill="none" stroke="#000" stroke-width="1.8"/>)"
          R"(<circle cx="12" cy="9.5" r="3.6" fill="#000"/>)"
          R"(<path d="M5.5 18.6C7 15.6 9.3 14.5 12 14.5s5 1.1 6.5 4.1" fill="none" stroke="#000" stroke-width="1.8" stroke-linecap="round"/>)"}},
        {QStringLiteral("display.2"),
         {"video-display-symbolic",
          R"(<rect x="1.5" y="5" width="12" height="9" rx="1.5" fill="none" stroke="#000" stroke-width="1.7"/>)"
          R"(<rect x="10.5" y="8" width="12" height="9" rx="1.5" fill="#fff" stroke="#000" stroke-width="1.7"/>)"
          R"(<path d="M14 20.5h5" stroke="#000" stroke-width="1.7" stroke-linecap="round"/>)"}},
        {QStringLiteral("speaker.slash.fill"),
         {"audio-volume-muted-symbolic",
          R"(<path d="M3 9h4l5-4.5v15L7 15H3z" fill="#000"/>)"
          R"(<path d="M15.5 9.5l5 5m0-5l-5 5" stroke="#000" stroke-width="1.9" stroke-linecap="round"/>)"}},
        {QStringLiteral("speaker.wave.2.fill"),
         {"audio-volume-high-symbolic",
          R"(<path d="M3 9h4l5-4.5v15L7 15H3z" fill="#000"/>)"
          R"(<path d="M15 9a4 4 0 0 1 0 6M17.8 6.3a8 8 0 0 1 0 11.4" fill="none" stroke="#000" stroke-width="1.8" stroke-linecap="round"/>)"}},
        {QStringLiteral("play.fill"),
         {"media-playback-start-symbolic", R"(<path d="M7 4.5v15l12.5-7.5z" fill="#000"/>)"}},
        {QStringLiteral("clock"),
         {"alarm-symbolic",
          R"(<circle cx="12" cy="12" r="9" fill="none" stroke="#000" stroke-width="1.9"/>)"
          R"(<path d="M12 7v5.3l3.4 2.2" fill="none" stroke="#000" stroke-width="1.9" stroke-linecap="round"/>)"}},
        {QStringLiteral("minus"),
         {"list-remove-symbolic",
          R"(<path d="M5 12h14" stroke="#000" stroke-width="2.4" stroke-linecap="round"/>)"}},
        {QStringLiteral("plus"),
         {"list-add-symbolic",
          R"(<path d="M5 12h14M12 5v14" stroke="#000" stroke-width="2.4" stroke-linecap="round"/>)"}},
        {QStringLiteral("chevron.down"),
         {"pan-down-symbolic",
          R"(<path d="M5 8.5l7 7 7-7" fill="none" stroke="#000" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>)"}},
        {QStringLiteral("chevron.forward"),
         {"pan-end-symbolic",
          R"(<path d="M8.5 5l7 7-7 7" fill="none" stroke="#000" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>)"}},
    };
    return table;
}

// Shared by every control through UiSettings; it holds no lock.
bool reduceMotionOn = false;

QColor mixAlpha(QColor c, double alpha) {
    // Scales the existing alpha instead of replacing it: a colour at 0.5 alpha mixed with 0.45
    // ends at 0.225.
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

// Lowers the brightness of a colour by `amount` (0…1) of full scale.
QColor darker(QColor c, double amount) {
    // Each channel drops by the same amount and is clamped, so a red of 0.05 lowered by 0.08 gives
    // 0, not a negative value.
    auto ch = [&](float v) { return std::clamp(v - float(amount), 0.0f, 1.0f); };
    return QColor::fromRgbF(ch(c.redF()), ch(c.greenF()), ch(c.blueF()), c.alphaF());
}

} // namespace

namespace Symbols {

bool known(const QString& name) {
    return symbolTable().contains(name);
}

QPixmap pixmap(const QString& name, double pointSize, const QColor& color, double dpr) {
    // The side is at least one pixel and rounded up: a 9-point symbol at device ratio 1.5 is 13.5,
    // which gives a 14-pixel square.
    const int side = std::max(1, int(std::ceil(pointSize * dpr)));
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    const auto it = symbolTable().constFind(name);
    // An unknown name returns the transparent square, still side × side.
    if (it == symbolTable().constEnd())
        return out;
    {
        // The painter is scoped to this block so it ends before the pixmap's ratio is set and the
        // pixmap is returned.
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(it->theme));
        if (!themed.isNull()) {
            p.drawPixmap(QRect(0, 0, side, side), themed.pixmap(QSize(side, side)));
        } else {
            // The stored body holds only shapes; it is wrapped here in an SVG root with a 24 × 24
            // view box so that it scales to side.
            QSvgRenderer svg(QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" )"
                                        R"(viewBox="0 0 24 24">)") +
                             it->svg + "</svg>");
            svg.render(&p, QRectF(0, 0, side, side));
        }
        // Symbols are templates: only their shape counts, the colour is the label's.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn keeps the drawn alpha and replaces every colour, theme icon colours included;
        // transparent pixels stay transparent.
        p.fillRect(QRect(0, 0, side, side), color);
    }
    // Set after painting, so the pixmap keeps side pixels but reports a logical size of side /
    // dpr, about pointSize.
    out.setDevicePixelRatio(dpr);
    return out;
}

} // namespace Symbols

namespace UiSettings {
bool reduceMotion() {
    return reduceMotionOn;
}
void setReduceMotion(bool on) {
    reduceMotionOn = on;
}
} // namespace UiSettings

// --- IsometricButton

IsometricButton::IsometricButton(Face face, const QString& text, QWidget* parent)
    : QAbstractButton(parent), face_(face), pressAnimation(new QVariantAnimation(this)) {
    setText(text);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
    // Plain buttons can be resized horizontally by the layout; framed faces keep their size hint
    // in both directions.
    setSizePolicy(face == Face::plain ? QSizePolicy::Preferred : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
    pressAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step stores the eased value in press and repaints; paintEvent reads press to
    // offset, tilt and darken the face.
    connect(pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        press = v.toDouble();
        update();
    });
    // Press and release both start from the current press value, so a quick release reverses a
    // half-finished press without a jump.
    connect(this, &QAbstractButton::pressed, this, [this] { animatePress(true); });
    connect(this, &QAbstractButton::released, this, [this] { animatePress(false); });
}

// The symbol changes labelSize and so sizeHint, which is why the geometry is updated as well as
// repainted.
void IsometricButton::setSymbol(const QString& name, double pointSize, bool bold) {
    symbol_ = name;
    symbolSize = pointSize;
    symbolBold = bold;
    updateGeometry();
    update();
}

void IsometricButton::setDestructive(bool on) {
    destructive = on;
    update();
}

void IsometricButton::setLarge(bool on) {
    // large changes only the padding and so the size hint; the colours stay the same, so no
    // repaint is asked for here.
    large = on;
    updateGeometry();
}

void IsometricButton::animatePress(bool down) {
    // Stopping first lets the new press or release start from wherever the previous one stopped.
    pressAnimation->stop();
    const double target = down ? 1.0 : 0.0;
    if (UiSettings::reduceMotion()) {
        press = target;
        update();
        return;
    }
    pressAnimation->setStartValue(press);
    pressAnimation->setEndValue(target);
    // Pressing takes 80 ms and releasing 150 ms, both eased out.
    pressAnimation->setDuration(down ? 80 : 150);
    pressAnimation->start();
}

void IsometricButton::focusInEvent(QFocusEvent* event) {
    // The ring marks keyboard navigation only, not the button a click or start-up focused.
    keyboardFocus = event->reason() == Qt::TabFocusReason ||
                    event->reason() == Qt::BacktabFocusReason ||
                    event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void IsometricButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        pressAnimation->stop();
        press = 0; // a disabled button never counts as pressed
    }
    QAbstractButton::changeEvent(event);
}

QMarginsF IsometricButton::padding() const {
    // Only primary and standard faces are padded. A large one adds 24 pixels across and 10 down,
    // and a small one adds 18 and 6.
    if (face_ != Face::primary && face_ != Face::standard)
        return {};
    return large ? QMarginsF(12, 5, 12, 5) : QMarginsF(9, 3, 9, 3);
}

QSizeF IsometricButton::labelSize() const {
    const QFontMetricsF fm(font());
    double w = 0, h = 0;
    if (!symbol_.isEmpty()) {
        w += symbolSize;
        h = symbolSize;
    }
    if (!text().isEmpty()) {
        // A 6-pixel gap separates symbol and text, the same step paintLabel uses.
        if (w > 0)
            w += 6;
        w += fm.horizontalAdvance(text());
        // The height is the taller of the symbol and the font's line.
        h = std::max(h, fm.height());
    }
    return {w, h};
}

QSize IsometricButton::sizeHint() const {
    const QSizeF label = labelSize();
    const QMarginsF pad = padding();
    const double d = IsometricButtonStyle::depth;
    // The slab sticks out 0.7 × depth to the right and depth below the face, so both are added: a
    // 60 × 16 label with small padding asks for 78 + 0.7·d by 22 + d, rounded up.
    return QSize(int(std::ceil(label.width() + pad.left() + pad.right() + 0.7 * d)),
                 int(std::ceil(label.height() + pad.top() + pad.bottom() + d)));
}

QColor IsometricButton::textColor() const {
    if (!isEnabled())
        return mixAlpha(palette().color(QPalette::WindowText), 0.45);
    if (face_ == Face::primary)
        return Qt::white;
    if (destructive)
        return QColor(0xd7, 0x26, 0x2a);
    return palette().color(QPalette::WindowText);
}

void IsometricButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double d = IsometricButtonStyle::depth;
    const double r = IsometricButtonStyle::cornerRadius;
    const QRectF bounds = QRectF(rect());
    // faceRest is the face at rest in the top-left corner; the slab repeats its shape shifted by
    // (0.7·d, d), and a press moves the face toward it.
    const QRectF faceRest = bounds.adjusted(0, 0, -0.7 * d, -d);
    const bool enabled = isEnabled();
    const bool reduce = UiSettings::reduceMotion();
    const QColor primary = palette().color(QPalette::WindowText);

    QColor surface, slab, border;
    switch (face_) {
    case Face::primary:
        surface = QColor::fromRgbF(0.065f, 0.065f, 0.065f);
        slab = QColor::fromRgbF(0.25f, 0.25f, 0.25f);
        break;
    case Face::standard:
    case Face::adjustment:
        surface = palette().color(QPalette::Base);
        border = mixAlpha(primary, 0.14);
        slab = mixAlpha(primary, 0.23);
        break;
    case Face::plain:
        break;
    }
    // A disabled framed face becomes a faint ink wash with no border, and its slab is not drawn.
    if (!enabled && face_ != Face::plain) {
        surface = mixAlpha(primary, 0.08);
        border = QColor();
    }
    // With reduced motion a press fades the whole button, to 0.75 opacity at press 1, instead of
    // moving it.
    if (reduce && press > 0)
        p.setOpacity(1.0 - 0.25 * press);

    if (slab.isValid() && enabled) {
        QPainterPath slabPath;
        slabPath.addRoundedRect(faceRest.translated(0.7 * d, d), r, r);
        p.fillPath(slabPath, slab);
    }

    p.save();
    // The transform moves to the face's centre plus the press offset, tilts, then moves back; at
    // press 1 the face sits exactly over the slab, tilted.
    if (!reduce && press > 0) {
        const QPointF c = faceRest.center();
        QTransform t;
        t.translate(0.7 * d * press + c.x(), d * press + c.y());
        // A small tilt about the axis (1, −0.45, 0): mostly about x, a little about y.
        t.rotate(5 * press * 0.91, Qt::XAxis);
        t.rotate(-5 * press * 0.41, Qt::YAxis);
        t.translate(-c.x(), -c.y());
        p.setTransform(t, true);
    }
    QPainterPath facePath;
    facePath.addRoundedRect(faceRest, r, r);
    // A toggle drawn as a plain button shows that it is on with a tinted face.
    if (face_ == Face::plain && isCheckable() && isChecked())
        p.fillPath(facePath, mixAlpha(primary, enabled ? 0.12 : 0.06));
    if (surface.isValid())
        p.fillPath(facePath, press > 0 ? darker(surface, 0.08 * press) : surface);
    if (border.isValid() && enabled) {
        p.setPen(QPen(border, 1));
        QPainterPath inset;
        inset.addRoundedRect(faceRest.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
        p.drawPath(inset);
    }
    // The ring shows only for tab, backtab or shortcut focus, as recorded by focusInEvent.
    if (hasFocus() && keyboardFocus) {
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.8f);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(faceRest.adjusted(1, 1, -1, -1), r - 1, r - 1);
    }
    QColor text = textColor();
    if (press > 0 && face_ == Face::plain)
        text = darker(text, 0.08 * press);
    // The label is drawn inside the saved transform, so it moves and tilts with the face.
    paintLabel(p, faceRest, text);
    p.restore();
}

void IsometricButton::paintLabel(QPainter& p, const QRectF& face, const QColor& color) {
    const QSizeF label = labelSize();
    // Symbol and text are centred together as one block, using the same widths labelSize measured.
    double x = face.center().x() - label.width() / 2;
    const double cy = face.center().y();
    if (!symbol_.isEmpty()) {
        const QPixmap pm = Symbols::pixmap(symbol_, symbolSize, color, devicePixelRatioF());
        p.drawPixmap(QPointF(x, cy - symbolSize / 2), pm);
        x += symbolSize + 6;
    }
    if (!text().isEmpty()) {
        p.setPen(color);
        p.setFont(font());
        // The text box runs from x to the face's right edge; unlike SidebarDisclosure, the text is
        // not elided here.
        const QRectF box(x, face.top(), face.right() - x, face.height());
        p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

// --- SidebarDisclosure

SidebarDisclosure::SidebarDisclosure(const QString& title, const QString& date, bool bold,
                                     QWidget* parent)
    : IsometricButton(Face::plain, title, parent), dateLabel(date), semibold(bold) {
    if (semibold) {
        QFont f = font();
        f.setWeight(QFont::DemiBold);
        setFont(f);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleDescription(QStringLiteral("Collapsed"));
    // Each click flips the state; setExpanded ignores repeats, so expandedChanged fires only on a
    // real change.
    connect(this, &QAbstractButton::clicked, this, [this] { setExpanded(!expanded_); });
}

void SidebarDisclosure::setExpanded(bool on) {
    if (expanded_ == on)
        return;
    expanded_ = on;
    // The accessible description follows the state, so assistive tools can read "Expanded" or
    // "Collapsed".
    setAccessibleDescription(on ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
    update();
    Q_EMIT expandedChanged(on);
}

QSize SidebarDisclosure::sizeHint() const {
    const QFontMetricsF fm(font());
    // Adds 10 + 4 + 20 pixels around the title width, and 10 plus depth above the line height. The
    // date is not counted; paintLabel makes room for it by narrowing the title.
    return QSize(int(10 + 4 + fm.horizontalAdvance(text()) + 20),
                 int(std::ceil(fm.height() + 10 + IsometricButtonStyle::depth)));
}

void SidebarDisclosure::paintLabel(QPainter& p, const QRectF& face, const QColor& color) {
    QColor secondary = color;
    secondary.setAlphaF(0.5f);
    // A 9-point chevron in half-alpha ink, pointing down when expanded and forward when collapsed.
    const QPixmap chevron = Symbols::pixmap(expanded_ ? QStringLiteral("chevron.down")
                                                      : QStringLiteral("chevron.forward"),
                                            9, secondary, devicePixelRatioF());
    const double cy = face.center().y();
    // cy − 4.5 centres the 9-point chevron vertically.
    p.drawPixmap(QPointF(face.left() + 0.5, cy - 4.5), chevron);
    // The title starts 14 pixels in, clear of the chevron.
    const double x = face.left() + 14;
    p.setPen(color);
    p.setFont(font());
    QRectF box(x, face.top(), face.right() - x, face.height());
    if (!dateLabel.isEmpty()) {
        QFont small = font();
        small.setWeight(QFont::Normal);
        small.setPixelSize(11);
        const double w = QFontMetricsF(small).horizontalAdvance(dateLabel);
        p.save();
        p.setFont(small);
        p.setPen(secondary);
        // The date is right-aligned at the box's end in an 11-pixel regular-weight font, in a
        // rectangle 2 pixels wider than its measured width.
        p.drawText(QRectF(box.right() - w - 2, box.top(), w + 2, box.height()),
                   Qt::AlignVCenter | Qt::AlignRight, dateLabel);
        p.restore();
        // The title's box then ends 5 pixels before the date's text: 2 pixels of slack plus 3
        // pixels of gap.
        box.setRight(box.right() - w - 5);
    }
    // The title is elided with an ellipsis to fit whatever width remains.
    p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, box.width()));
}

// --- SecondsControl

SecondsControl::SecondsControl(const QString& title, int lower, int upper, int value,
                               QWidget* parent)
    : QWidget(parent), label(title), lower_(lower), upper_(std::max(lower, upper)), value_(value),
      minus(new IsometricButton(IsometricButton::Face::adjustment)),
      plus(new IsometricButton(IsometricButton::Face::adjustment)), edit(new QLineEdit) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (auto* b : {minus, plus}) {
        b->setFixedSize(36 + 2, 36 + 2);
        // Both buttons carry 15-point bold symbols, minus and plus.
        b->setSymbol(b == minus ? QStringLiteral("minus") : QStringLiteral("plus"), 15, true);
    }
    const QString lowered = title.toLower();
    minus->setAccessibleName(QStringLiteral("Decrease ") + lowered +
                             QStringLiteral(" by one second"));
    plus->setAccessibleName(QStringLiteral("Increase ") + lowered +
                            QStringLiteral(" by one second"));
    minus->setToolTip(minus->accessibleName());
    plus->setToolTip(plus->accessibleName());
    edit->setFixedWidth(66);
    edit->setAlignment(Qt::AlignCenter);
    QFont mono = edit->font();
    mono.setStyleHint(QFont::Monospace); // digits that keep their width
    edit->setFont(mono);
    edit->setAccessibleName(title + QStringLiteral(" in seconds"));
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,7}")), edit));
    auto* unit = new QLabel(QStringLiteral("seconds"));
    QPalette pal = unit->palette();
    pal.setColor(QPalette::WindowText, mixAlpha(pal.color(QPalette::WindowText), 0.55));
    unit->setPalette(pal);
    row->addWidget(minus);
    row->addWidget(edit);
    row->addWidget(plus);
    row->addWidget(unit);
    row->addStretch();
    // The buttons step by one from the current value, and sync disables each button at its bound.
    connect(minus, &QAbstractButton::clicked, this, [this] { commit(value_ - 1); });
    connect(plus, &QAbstractButton::clicked, this, [this] { commit(value_ + 1); });
    connect(edit, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const qlonglong typed = edit->text().toLongLong(&ok);
        if (!ok) {
            sync(); // an empty or unreadable field shows the value again
            return;
        }
        // A typed value is clamped: with a range of 0–60, typing 500 commits 60, and the field
        // then shows 60.
        commit(int(std::clamp<qlonglong>(typed, lower_, upper_)));
    });
    // The first sync fills the field and sets each button's enabled state.
    sync();
}

void SecondsControl::commit(int v) {
    // Only a real change emits valueChanged, but every commit resyncs, so a clamped entry is
    // rewritten in the field.
    const bool changed = v != value_;
    value_ = v;
    sync();
    if (changed)
        Q_EMIT valueChanged(v);
}

// Stores and shows v without emitting valueChanged.
void SecondsControl::setValue(int v) {
    value_ = v;
    sync();
}

void SecondsControl::setRange(int lower, int upper) {
    lower_ = lower;
    // An upper below lower is raised to lower, so the range is never empty.
    upper_ = std::max(lower, upper);
    sync();
}

void SecondsControl::sync() {
    minus->setEnabled(value_ > lower_);
    plus->setEnabled(value_ < upper_);
    const QString text = QString::number(value_);
    // setText is skipped when the text already matches, which leaves the field's cursor and
    // selection in place.
    if (edit->text() != text)
        edit->setText(text);
}

// --- JubrixBrandMark

JubrixBrandMark::JubrixBrandMark(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Takes the global reduce-motion setting once, at construction; a later change needs another
    // setReduceMotion call.
    setReduceMotion(UiSettings::reduceMotion());
}

void JubrixBrandMark::setReduceMotion(bool on) {
    const bool animate = !on;
    // loaded forces the first call to load, since animated_ may already equal the requested state.
    if (loaded && animate == animated_)
        return; // replaced only when it changes
    loaded = true;
    animated_ = animate;
    delete renderer;
    const QString name = animate ? QStringLiteral("JubrixFlower") : QStringLiteral("JubrixMark");
    // The animated mark loads JubrixFlower and the still one JubrixMark. A missing file gives an
    // empty source and an invalid renderer, which paintEvent skips.
    source = Resources::path(name, QStringLiteral("svg"));
    renderer = new QSvgRenderer(this);
    renderer->setFramesPerSecond(framesPerSecond());
    renderer->load(source);
    connect(renderer, &QSvgRenderer::repaintNeeded, this, qOverload<>(&QWidget::update));
    update();
}

int JubrixBrandMark::framesPerSecond() const {
    // The renderer's timer would wake the app 30 times a second whether or not anyone looks.
    return animated_ && seen ? 30 : 0;
}

void JubrixBrandMark::runAnimation() {
    // Nothing is done when the rate already matches, so a show or hide that changes nothing does
    // not reload.
    if (!renderer || renderer->framesPerSecond() == framesPerSecond())
        return;
    renderer->setFramesPerSecond(framesPerSecond());
    renderer->load(source); // this Qt starts or stops the renderer's timer only when it loads
}

void JubrixBrandMark::showEvent(QShowEvent*) {
    // Visibility drives the rate: being shown allows 30 frames a second when animated, and being
    // hidden brings it to 0.
    seen = true;
    runAnimation();
}

void JubrixBrandMark::hideEvent(QHideEvent*) {
    seen = false;
    runAnimation();
}

void JubrixBrandMark::paintEvent(QPaintEvent*) {
    if (!renderer || !renderer->isValid())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QSizeF size = renderer->defaultSize();
    // The drawing is scaled to fit with its aspect kept, then centred: a 100 × 50 drawing in a 40
    // × 40 widget renders at 40 × 20, 10 pixels from the top.
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF box(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    renderer->render(&p, box);
}

} // namespace jubrix
