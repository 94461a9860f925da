/*
 * Builds the widgets of the settings panel for the selected scene and keeps them in step with the
 * model. rebuild discards the content widget and creates a new one holding the sections the model
 * reports; it runs on scene change and on local data reset. Each add helper wires its controls'
 * edits to model setters and pushes a refresher lambda that copies model state back into those
 * controls. refresh runs every refresher on each model change, so values, hints and visibility
 * follow the model. The refreshers capture raw widget pointers into the content widget, so they
 * are cleared before that widget is deleted.
 */
#include "ui/SettingsPanel.h"

#include "ui/DockSnowPermissionPanel.h"

#include "content/ContentValues.h"
#include "ui/Controls.h"
#include "ui/GalleryModel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace jubrix {

namespace {

// The red used for over-long captions and the names note.
const QColor warning(0xd7, 0x26, 0x2a);

QColor secondary(const QWidget* w) {
    // Window text at 55 % opacity: the dimmed tone for notes and the caption limit.
    QColor c = w->palette().color(QPalette::WindowText);
    c.setAlphaF(0.55f);
    return c;
}

// `palettes` supplies the dimmed colour; the label itself gets the given pixel size and wraps its
// words.
QLabel* note(const QString& text, int pixelSize, QWidget* palettes) {
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, secondary(palettes));
    label->setPalette(pal);
    label->setWordWrap(true);
    return label;
}

void setTextColor(QLabel* label, const QColor& color) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

QHBoxLayout* row(QWidget* parent = nullptr) {
    // Passing a parent installs the row as that widget's layout; the layout is tight, with 10 px
    // between items.
    auto* r = new QHBoxLayout(parent);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(10);
    return r;
}

} // namespace

SettingsPanel::SettingsPanel(GalleryModel& m, QWidget* parent)
    : QWidget(parent), model(m), column(new QVBoxLayout(this)) {
    column->setContentsMargins(0, 0, 0, 0);
    QFont body = font();
    body.setPixelSize(16);
    setFont(body);
    connect(&model, &GalleryModel::sceneChanged, this, &SettingsPanel::rebuild);
    connect(&model.desktop(), &Desktop::localDataReset, this, &SettingsPanel::rebuild);
    connect(&model, &GalleryModel::changed, this, &SettingsPanel::refresh);
    rebuild();
}

void SettingsPanel::rebuild() {
    // The refreshers point into the old content, so they must be dropped before it is deleted
    // below; otherwise refresh would touch freed widgets.
    refreshers.clear();
    // Deleting the old content also deletes every control built for the previous scene.
    delete content;
    content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    column->addWidget(content);

    // The blocks appear in a fixed order: permission, menorah note, captions, amount, number, the
    // two size sliders, the toy note, timing.
    const PanelSections s = model.sections();
    if (s.dockPermission) {
        v->addWidget(new DockSnowPermissionPanel(model.settings(), false, model.windowListAccess));
    }
    if (s.menorahNote)
        v->addWidget(
            note(QStringLiteral("Drag the menorah here or on your desktop to move it."), 14, this));
    if (s.captions)
        addCaptions();
    if (s.amount)
        addAmount();
    if (s.number)
        addNumber();
    if (s.fontScale)
        v->addWidget(scaleSlider(
            model.fontScaleTitle(), model.fontScale(), model.fontScaleMaximum(),
            [this](double x) { model.setFontScale(x); }, QStringLiteral("fontScale")));
    if (s.winnerNameScale)
        v->addWidget(scaleSlider(
            QStringLiteral("Winner name size"), model.winnerNameScale(), 5.0,
            [this](double x) { model.setWinnerNameScale(x); }, QStringLiteral("winnerNameScale")));
    if (s.toyNote)
        v->addWidget(note(QStringLiteral("The screen fills, holds for two seconds, then bursts and "
                                         "clears automatically."),
                          14, this));
    if (s.timing)
        addTiming();
    // The new controls show the model's current state at once, without waiting for the next change
    // signal.
    refresh();
}

void SettingsPanel::refresh() {
    for (const auto& r : refreshers)
        r();
}

void SettingsPanel::addCaptions() {
    auto* line = new QWidget;
    auto* r = row(line);
    r->setAlignment(Qt::AlignTop);
    auto* label = new QLabel(QStringLiteral("Gold message"));
    r->addWidget(label, 0, Qt::AlignTop);
    auto* fields = new QWidget;
    fields->setMaximumWidth(330);
    fields->setMinimumWidth(240);
    auto* c = new QVBoxLayout(fields);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(4);
    // Fields are seeded once from the model; the refresher below recolours the limit note but
    // never rewrites their text, so typing is not disturbed.
    auto* first = new QLineEdit(model.firstLine());
    first->setObjectName(QStringLiteral("firstLine"));
    first->setPlaceholderText(QStringLiteral("First line (optional)"));
    first->setAccessibleName(first->placeholderText());
    auto* second = new QLineEdit(model.secondLine());
    second->setObjectName(QStringLiteral("secondLine"));
    second->setPlaceholderText(model.secondLinePrompt());
    second->setAccessibleName(second->placeholderText());
    auto* limit = note(QStringLiteral("Up to ") + plainInteger(GalleryModel::captionLimit) +
                           QStringLiteral(" characters per line"),
                       13, this);
    limit->setObjectName(QStringLiteral("captionNote"));
    c->addWidget(first);
    c->addWidget(second);
    c->addWidget(limit);
    r->addWidget(fields, 1);
    r->addStretch(0);
    content->layout()->addWidget(line);
    // textEdited fires only for user edits, so seeding a field with setText does not write it back
    // to the model.
    connect(first, &QLineEdit::textEdited, &model, &GalleryModel::setFirstLine);
    connect(second, &QLineEdit::textEdited, &model, &GalleryModel::setSecondLine);
    // The normal note colour is captured once at build time, so the refresher can switch back from
    // the warning red.
    const QColor quiet = secondary(this);
    refreshers.push_back(
        [this, limit, quiet] { setTextColor(limit, model.captionTooLong() ? warning : quiet); });
}

void SettingsPanel::addAmount() {
    auto* block = new QWidget;
    auto* c = new QVBoxLayout(block);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(8);

    auto* first = new QWidget;
    auto* r1 = row(first);
    // The amount text is seeded from the stored settings once; no refresher rewrites it
    // afterwards.
    auto* amount = new QLineEdit(model.stored().revenueText);
    amount->setObjectName(QStringLiteral("revenueField"));
    amount->setPlaceholderText(QStringLiteral("Revenue amount"));
    amount->setAccessibleName(amount->placeholderText());
    amount->setFixedWidth(145);
    auto* currency = new QComboBox;
    currency->setObjectName(QStringLiteral("currencyPicker"));
    currency->setAccessibleName(QStringLiteral("Currency"));
    // Each entry shows the currency's symbol and keeps its raw value as item data, which the
    // refresher and the activated handler look up.
    for (RevenueCurrency cur : RevenueCurrencies::allCases()) {
        // Qt names only the locale's own currency, so the others read as their ISO code.
        currency->addItem(symbol(cur), rawValue(cur));
        // The accessible text is the locale's display name only for the locale's own ISO code,
        // e.g. the locale's currency name where it matches; any other currency is read as its raw
        // code.
        const bool own = QLocale().currencySymbol(QLocale::CurrencyIsoCode) == rawValue(cur);
        currency->setItemData(currency->count() - 1,
                              own ? QLocale().currencySymbol(QLocale::CurrencyDisplayName)
                                  : rawValue(cur),
                              Qt::AccessibleTextRole);
    }
    currency->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    r1->addWidget(amount);
    r1->addWidget(currency);
    r1->addStretch();
    c->addWidget(first);

    auto* second = new QWidget;
    auto* r2 = row(second);
    auto* format = new QComboBox;
    format->setObjectName(QStringLiteral("formatPicker"));
    format->setAccessibleName(QStringLiteral("Number format"));
    format->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* formatted = note({}, 12, this);
    formatted->setObjectName(QStringLiteral("formattedAmount"));
    formatted->setWordWrap(false);
    r2->addWidget(format);
    r2->addWidget(formatted);
    r2->addStretch();
    c->addWidget(second);

    c->addWidget(scaleSlider(
        QStringLiteral("Amount text size"), model.stored().revenueScale, 5.0,
        [this](double x) { model.setRevenueScale(x); }, QStringLiteral("revenueScale")));
    auto* hint = new QLabel;
    hint->setObjectName(QStringLiteral("amountHint"));
    QFont small = hint->font();
    small.setPixelSize(12);
    hint->setFont(small);
    c->addWidget(hint);
    content->layout()->addWidget(block);

    connect(amount, &QLineEdit::textEdited, &model, &GalleryModel::setRevenueText);
    // activated fires only on a user choice; a raw value that does not convert back changes
    // nothing.
    connect(currency, &QComboBox::activated, this, [this, currency](int i) {
        if (auto cur = RevenueCurrencies::fromRawValue(currency->itemData(i).toString()))
            model.setCurrency(*cur);
    });
    connect(format, &QComboBox::activated, this, [this, format](int i) {
        if (auto f = RevenueFormats::fromRawValue(format->itemData(i).toString()))
            model.setRevenueFormat(*f);
    });
    refreshers.push_back([this, amount, currency, format, formatted, hint] {
        const GallerySettings s = model.stored();
        // findData returns −1 for a currency not in the list, which leaves the picker with no
        // selection.
        currency->setCurrentIndex(currency->findData(rawValue(s.currency)));
        amount->setToolTip(model.amountTooltip());
        // Options follow the currency: "Lakh / Crore" only for rupees.
        const QList<RevenueFormat> options = model.formatOptions();
        // The list is repopulated only when the option count differs, so switching to a currency
        // with a different number of formats rebuilds it; item data holds each format's raw value.
        if (format->count() != options.size()) {
            format->clear();
            for (RevenueFormat f : options)
                format->addItem(rawValue(f), rawValue(f));
        }
        // The shown selection comes from the model on every refresh, not from what the picker last
        // held.
        format->setCurrentIndex(format->findData(rawValue(model.formatSelection())));
        const auto revenue = model.enteredRevenue();
        // The formatted amount appears only while the entry parses to a revenue value.
        formatted->setText(revenue ? revenue->displayText() : QString());
        formatted->setVisible(bool(revenue));
        hint->setText(model.amountHint());
        // The hint row takes space only while the model reports a problem.
        hint->setVisible(!hint->text().isEmpty());
    });
}

void SettingsPanel::addNumber() {
    auto* numberRow = new QWidget;
    auto* r = row(numberRow);
    auto* label = new QLabel(model.numberLabel());
    auto* field = new QLineEdit(model.numberField());
    field->setObjectName(QStringLiteral("numberField"));
    field->setAccessibleName(model.numberLabel());
    field->setFixedWidth(64);
    // The hint's text is fixed; the refresher only shows it while the model's number hint is
    // non-empty.
    auto* hint = new QLabel(QStringLiteral("Enter a number from 1 to 9999."));
    hint->setObjectName(QStringLiteral("numberHint"));
    QFont small = hint->font();
    small.setPixelSize(12);
    hint->setFont(small);
    r->addWidget(label);
    r->addWidget(field);
    r->addWidget(hint);
    r->addStretch();
    content->layout()->addWidget(numberRow);

    auto* namesRow = new QWidget;
    auto* n = row(namesRow);
    auto* names = new QLineEdit(model.nameField());
    names->setObjectName(QStringLiteral("namesField"));
    names->setPlaceholderText(QStringLiteral("Names (optional)"));
    names->setAccessibleName(QStringLiteral("Names"));
    names->setMaximumWidth(250);
    // This note is always red and is shown only while captionTooLong holds, which also covers the
    // caption lines, not only the names.
    auto* tooLong = new QLabel(QStringLiteral("Up to 32 characters"));
    tooLong->setObjectName(QStringLiteral("namesNote"));
    tooLong->setFont(small);
    setTextColor(tooLong, warning);
    n->addWidget(new QLabel(QStringLiteral("Names")));
    n->addWidget(names, 1);
    n->addWidget(tooLong);
    n->addStretch();
    content->layout()->addWidget(namesRow);

    connect(field, &QLineEdit::textEdited, &model, &GalleryModel::setNumberField);
    connect(names, &QLineEdit::textEdited, &model, &GalleryModel::setNameField);
    refreshers.push_back([this, hint, tooLong] {
        hint->setVisible(!model.numberHint().isEmpty());
        tooLong->setVisible(model.captionTooLong());
    });
}

void SettingsPanel::addTiming() {
    auto* gridBox = new QWidget;
    auto* grid = new QGridLayout(gridBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    grid->setAlignment(Qt::AlignLeft);
    int line = 0;
    // Each call fills the next grid row with a label and its control and returns the label, so the
    // refresher can hide both halves of a row together.
    auto add = [&](const QString& label, QWidget* control) {
        auto* l = new QLabel(label);
        grid->addWidget(l, line, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(control, line, 1, Qt::AlignLeft | Qt::AlignVCenter);
        ++line;
        return l;
    };

    // The winner delay runs from 0 to one second less than the length, never below 0: a length of
    // 7 gives 0 to 6.
    if (model.sections().winnerDelay) {
        auto* reveal = new SecondsControl(QStringLiteral("Winner reveal delay"), 0,
                                          model.winnerDelayMaximum(), model.winnerDelay());
        reveal->setObjectName(QStringLiteral("winnerDelay"));
        reveal->setToolTip(QStringLiteral(
            "Time from the start of the announcement until the second line appears."));
        add(QStringLiteral("Reveal second line after"), reveal);
        connect(reveal, &SecondsControl::valueChanged, &model, &GalleryModel::setWinnerDelay);
        // The range is reset on each refresh because changing the length moves the maximum.
        refreshers.push_back([this, reveal] {
            reveal->setRange(0, model.winnerDelayMaximum());
            reveal->setValue(model.winnerDelay());
        });
    }

    auto* modes = new QWidget;
    modes->setObjectName(QStringLiteral("timingPicker"));
    modes->setAccessibleName(QStringLiteral("Start"));
    modes->setMaximumWidth(310);
    auto* segments = new QHBoxLayout(modes);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    auto* group = new QButtonGroup(modes);
    // The button ids are the Timing values themselves, 0 to 2, so idClicked converts back with
    // Timing(id).
    for (Timing t : {Timing::now, Timing::after, Timing::at}) {
        auto* b = new QToolButton;
        b->setText(rawValue(t));
        b->setCheckable(true);
        b->setAutoRaise(false);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumHeight(28);
        b->setStyleSheet(
            QStringLiteral("QToolButton { border: 1px solid rgba(0,0,0,40); padding: 3px 12px; "
                           "background: white; }"
                           "QToolButton:checked { background: rgb(23,31,36); color: white; }"));
        // A QButtonGroup is exclusive by default, so checking one mode unchecks the others.
        group->addButton(b, int(t));
        segments->addWidget(b);
    }
    add(QStringLiteral("Start"), modes);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { model.setTiming(Timing(id)); });

    // The delay accepts 1 to 3600 seconds.
    auto* delay = new SecondsControl(QStringLiteral("Delay"), 1, 3600, model.seconds());
    delay->setObjectName(QStringLiteral("delay"));
    QLabel* delayLabel = add(QStringLiteral("Delay"), delay);
    connect(delay, &SecondsControl::valueChanged, &model, &GalleryModel::setSeconds);

    // The editor works in local time; the model's selected date is converted on the way in.
    auto* when = new QDateTimeEdit(model.selectedDate().toLocalTime());
    when->setObjectName(QStringLiteral("startTime"));
    when->setAccessibleName(QStringLiteral("Start time"));
    when->setCalendarPopup(true);
    when->setDisplayFormat(startTimeFormat(QLocale()));
    QLabel* whenLabel = add(QStringLiteral("Start time"), when);
    // dateTimeChanged also fires on programmatic changes, which is why the refresher blocks this
    // editor's signals when it sets the value.
    connect(when, &QDateTimeEdit::dateTimeChanged, &model,
            [this](const QDateTime& d) { model.setSelectedDate(d); });

    // The length ranges from the scene's own minimum, from minimumSeconds, up to 120 seconds.
    auto* length = new SecondsControl(model.durationTitle(), minimumSeconds(model.scene()), 120,
                                      model.duration());
    length->setObjectName(QStringLiteral("duration"));
    add(model.durationTitle(), length);
    connect(length, &SecondsControl::valueChanged, &model, &GalleryModel::setDuration);

    content->layout()->addWidget(gridBox);
    // The label column is as wide as its widest label, shown or not, so that switching the start
    // mode does not shift the controls sideways. Measured once the labels have the panel's font.
    int labelWidth = 0;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (QLayoutItem* item = grid->itemAtPosition(r, 0); item && item->widget())
            labelWidth = std::max(labelWidth, item->widget()->sizeHint().width());
    // Hidden labels still count, so the controls keep their column when a row appears or
    // disappears.
    grid->setColumnMinimumWidth(0, labelWidth);
    refreshers.push_back([this, group, delay, delayLabel, when, whenLabel, length] {
        // The model's mode is checked only if its button isn't already, e.g. after the mode is
        // reset to "Now" on a scene change.
        if (auto* b = group->button(int(model.timing())); b && !b->isChecked())
            b->setChecked(true);
        const bool after = model.timing() == Timing::after;
        const bool at = model.timing() == Timing::at;
        // Only the row for the current mode shows: the delay for "After delay", the start time for
        // "At time", neither for "Now".
        delay->setVisible(after);
        delayLabel->setVisible(after);
        when->setVisible(at);
        whenLabel->setVisible(at);
        delay->setValue(model.seconds());
        // QDateTime equality compares instants, so the same moment in another zone does not
        // trigger a rewrite; when it differs the write is silent so it cannot feed back into
        // setSelectedDate.
        if (when->dateTime() != model.selectedDate()) {
            const QSignalBlocker quiet(when);
            when->setDateTime(model.selectedDate().toLocalTime());
        }
        length->setValue(model.duration());
    });
}

QWidget* SettingsPanel::scaleSlider(const QString& title, double value, double maximum,
                                    std::function<void(double)> write, const QString& name) {
    auto* box = new QWidget;
    auto* r = row(box);
    auto* label = new QLabel(title);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(name);
    slider->setAccessibleName(title);
    slider->setMaximumWidth(340);
    slider->setMinimumWidth(160);
    // One step is 0.05, the granularity the stored value is rounded to.
    slider->setRange(12, int(std::lround(GalleryModel::scaleMaximum(maximum) * 20)));
    // A stored 1.23 becomes position 25, i.e. 1.25.
    slider->setValue(int(std::lround(value * 20)));
    auto* percent = note({}, 14, this);
    percent->setWordWrap(false);
    QFont mono = percent->font();
    mono.setStyleHint(QFont::Monospace); // digits that keep their width
    percent->setFont(mono);
    // Sized for the widest label, "500%", plus a small margin, so the slider does not shift as the
    // percentage changes width.
    percent->setMinimumWidth(QFontMetrics(mono).horizontalAdvance(QStringLiteral("500%")) + 4);
    auto show = [percent](double v) {
        // The percentage uses the locale's number format: 1.25 shows as 125%.
        percent->setText(QLocale().toString(std::lround(v * 100)) + QLatin1Char('%'));
    };
    show(value);
    r->addWidget(label);
    r->addWidget(slider, 1);
    r->addWidget(percent);
    r->addStretch();
    // Each position writes position ÷ 20 to the model and shows the rounded scale, e.g. position
    // 25 writes 1.25 and shows 125%.
    connect(slider, &QSlider::valueChanged, this, [write, show](int step) {
        write(step / 20.0);
        show(GalleryModel::roundedScale(step / 20.0));
    });
    return box;
}

} // namespace jubrix
