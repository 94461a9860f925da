/*
 * Builds the gallery's main window: a fixed-width paper sidebar of collapsible scene groups, a
 * one-pixel divider and a detail pane (header, scrolling preview and settings, playback row,
 * notice), all above the footer. The widgets are filled from the model: model and desktop signals
 * call refreshHeader, refreshPlaybackRow and rebuildFestivals, and the sidebar writes its open and
 * closed state back into the model's flags and title set. A coarse one-minute timer checks the
 * local day and zone, and a single-shot timer refreshes the playback row when a start time passes.
 * arrangeDetail runs after a zero-delay timer once layout or visibility changes, to split the
 * pane's height between preview and settings. The account sheet is created when the desktop's
 * showingAccount turns on and closed when it turns off.
 */
#include "ui/Gallery.h"

#include "ui/DockSnowPermissionPanel.h"

#include "ui/AccountSettings.h"
#include "ui/Controls.h"
#include "ui/GalleryModel.h"
#include "ui/JubrixFooter.h"
#include "ui/ScenePreview.h"
#include "ui/SettingsPanel.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>

namespace jubrix {

namespace {

// Ink at 55% opacity, used for the length text, the notice, and the status line while nothing is
// scheduled.
QColor secondaryInk() {
    QColor c = GalleryModel::ink;
    c.setAlphaF(0.55f);
    return c;
}

// Sets a pixel size, like the 13-pixel base that applyAppearance installs, so sizes here are in
// pixels.
QFont pixelFont(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal) {
    QFont f = base;
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

// A scene in the sidebar: its name and date over an ink pill when selected.
class SceneButton final : public IsometricButton {
public:
    // The button's text is the scene's raw value. A click selects the scene in the model. Every
    // button repaints on sceneChanged because the selected pill depends on the model's current
    // scene, not on any checked state of the button.
    SceneButton(GalleryModel& model, SceneID scene, const QString& dateLabel)
        : IsometricButton(Face::plain, rawValue(scene)), model(model), scene(scene),
          dateLabel(dateLabel) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setObjectName(QStringLiteral("scene:") + rawValue(scene));
        connect(this, &QAbstractButton::clicked, &model,
                [this] { this->model.select(this->scene); });
        connect(&model, &GalleryModel::sceneChanged, this, qOverload<>(&QWidget::update));
    }

    // Width is the text's advance plus 10 for the 5-pixel inset on each side plus 40 more; height
    // is a line plus the inset plus the slab depth. For a 16-pixel line that gives ceil(16 + 10 +
    // 2) = 28.
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        return QSize(int(fm.horizontalAdvance(text()) + 10 + 40),
                     int(std::ceil(fm.height() + 10 + IsometricButtonStyle::depth)));
    }
    // A long name is elided rather than widening the sidebar past its fixed width.
    QSize minimumSizeHint() const override { return QSize(60, sizeHint().height()); }

protected:
    // The selected row is drawn as a rounded ink pill with white text over the whole face. The
    // optional date goes on the right in 11 pixels, and the name is elided into what is left.
    void paintLabel(QPainter& p, const QRectF& face, const QColor& color) override {
        const bool selected = model.scene() == scene;
        QColor fg = color;
        if (selected) {
            QPainterPath pill;
            pill.addRoundedRect(face, 6, 6);
            p.fillPath(pill, GalleryModel::ink);
            fg = Qt::white;
        }
        const QRectF box = face.adjusted(5, 5, -5, -5);
        QRectF nameBox = box;
        p.setPen(fg);
        if (!dateLabel.isEmpty()) {
            const QFont small = pixelFont(font(), 11);
            const double w = QFontMetricsF(small).horizontalAdvance(dateLabel);
            p.save();
            p.setFont(small);
            // The date's box starts 1 pixel left of its measured width and ends at the inset's
            // right edge.
            p.drawText(QRectF(box.right() - w - 1, box.top(), w + 1, box.height()),
                       Qt::AlignVCenter | Qt::AlignRight, dateLabel);
            p.restore();
            // The name ends at right - w - 3 and the date box starts at right - w - 1, which
            // leaves a 2-pixel gap.
            nameBox.setRight(box.right() - w - 3);
        }
        p.setFont(font());
        p.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, nameBox.width()));
    }

private:
    // A reference, so the model must outlive every scene button that uses it.
    GalleryModel& model;
    SceneID scene;
    QString dateLabel;
};

// A fixed-width column with a coloured background.
class Panel final : public QWidget {
public:
    // The background comes only from paintEvent, which fills the whole rectangle with the given
    // colour.
    explicit Panel(QColor fill) : fill(fill) { setAttribute(Qt::WA_StyledBackground, false); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), fill); }

private:
    QColor fill;
};

// Thin overlay-style scroll bars instead of Fusion's arrows.
const QString slimScrollBars = QStringLiteral(
    "QScrollBar:vertical { width: 8px; background: transparent; margin: 2px 1px; }"
    "QScrollBar::handle:vertical { background: rgba(0,0,0,55); border-radius: 3px;"
    " min-height: 28px; }"
    "QScrollBar::handle:vertical:hover { background: rgba(0,0,0,95); }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");

// Puts the child in a plain box with only a left margin. Single-scene collections use it, so they
// stand in line without a disclosure row of their own.
QWidget* indented(QWidget* child, int left) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(left, 0, 0, 0);
    l->addWidget(child);
    return box;
}

} // namespace

// Installs Fusion with a white, ink-on-white palette for the whole application. All three text
// roles get the same faded black when disabled, and the base font is 13 pixels. When the icon
// theme is unset or only hicolor, Adwaita is chosen so named symbols can be looked up in a real
// theme.
void applyAppearance() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette pal;
    const QColor ink = GalleryModel::ink;
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, ink);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, GalleryModel::paper);
    pal.setColor(QPalette::Text, ink);
    pal.setColor(QPalette::Button, QColor(246, 246, 244));
    pal.setColor(QPalette::ButtonText, ink);
    pal.setColor(QPalette::ToolTipBase, QColor(255, 255, 240));
    pal.setColor(QPalette::ToolTipText, ink);
    pal.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 100));
    pal.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd6));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, QColor(0, 0, 0, 110));
    QApplication::setPalette(pal);
    QFont base = QApplication::font();
    base.setPixelSize(13);
    QApplication::setFont(base);
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

// The columns are laid out as sidebar, divider, then the detail pane, which takes the stretch. The
// footer sits below. The minimum height is 565 plus whatever the footer asks for.
Gallery::Gallery(GalleryModel& m, const QVariantMap& i, QWidget* parent)
    : QWidget(parent), model_(m), info(i), calendarWatch(new QTimer(this)),
      startTimeWatch(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Jubrix"));
    setObjectName(QStringLiteral("gallery"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, GalleryModel::ink);
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* content = new QHBoxLayout;
    content->setSpacing(0);
    content->addWidget(buildSidebar());
    auto* line = new QFrame;
    line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("background: rgba(0,0,0,28);"));
    content->addWidget(line);
    content->addWidget(buildDetail(), 1);
    outer->addLayout(content, 1);
    auto* footer = new JubrixFooter(info);
    outer->addWidget(footer);
    setMinimumSize(720, 565 + footer->sizeHint().height());
    resize(945, 650);

    auto* settingsShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+,")), this);
    connect(settingsShortcut, &QShortcut::activated, this,
            [this] { model_.desktop().setShowingAccount(true); });
    connect(&model_.desktop(), &Desktop::showingAccountChanged, this, &Gallery::showAccount);
    connect(&model_, &GalleryModel::sceneChanged, this, &Gallery::refreshHeader);
    connect(&model_, &GalleryModel::changed, this, &Gallery::refreshHeader);
    connect(&model_, &GalleryModel::changed, this, &Gallery::refreshPlaybackRow);
    connect(&model_, &GalleryModel::festivalsChanged, this, &Gallery::rebuildFestivals);
    connect(&model_.desktop(), &Desktop::localDataReset, this, &Gallery::refreshPlaybackRow);
    // Both desktop changes affect only the header's two toggle buttons.
    for (auto signal : {&Desktop::allDisplaysChanged, &Desktop::soundMutedChanged})
        connect(&model_.desktop(), signal, this, &Gallery::refreshHeader);

    // Day, time zone and clock changes all show as a different local day or zone; a coarse check
    // while the window is open catches each within a minute, activation at once.
    calendarWatch->setInterval(60 * 1000);
    // A coarse timer may run late by seconds, which does not matter against a once-a-minute check.
    calendarWatch->setTimerType(Qt::VeryCoarseTimer);
    connect(calendarWatch, &QTimer::timeout, this, &Gallery::checkCalendar);
    calendarWatch->start();
    // Activation refreshes festivals at once, without comparing or updating calendarKey as
    // checkCalendar does.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            model_.refreshFestivals(model_.clock().now(), QTimeZone::systemTimeZone());
    });
    // A start time that passes while the window waits disables "Schedule" when it does.
    startTimeWatch->setSingleShot(true);
    // Precise, so the primary button changes close to the moment the start time passes.
    startTimeWatch->setTimerType(Qt::PreciseTimer);
    connect(startTimeWatch, &QTimer::timeout, this, &Gallery::refreshPlaybackRow);
    // The first check always refreshes, because calendarKey starts out different from any real
    // key.
    checkCalendar();
    refreshHeader();
    refreshPlaybackRow();
    // Deferred, so the sheet opens after construction has finished and this widget can act as its
    // parent.
    if (model_.desktop().showingAccount())
        QTimer::singleShot(0, this, &Gallery::showAccount);
}

// Deleting a null pointer does nothing, so this holds whether or not a sheet is open.
Gallery::~Gallery() {
    delete sheet;
}

AccountSettings* Gallery::accountSheet() const {
    return sheet;
}

// The key is the system zone's id, a '|', and today's local date as text. Crossing midnight
// changes the date part, and a zone change alters the id even on the same day; either one
// refreshes festivals once, and an unchanged key returns early.
void Gallery::checkCalendar() {
    const QDateTime now = model_.clock().now();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QString key = zone.id() + QLatin1Char('|') + now.toTimeZone(zone).date().toString();
    if (key == calendarKey)
        return;
    calendarKey = key;
    model_.refreshFestivals(now, zone);
}

// The sidebar is 238 pixels wide: a header row with the brand mark, the name and the account
// button, then a scroll area holding the Anytime and Festivals groups.
QWidget* Gallery::buildSidebar() {
    auto* side = new Panel(GalleryModel::paper);
    side->setObjectName(QStringLiteral("sidebar"));
    side->setFixedWidth(238);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 20, 0, 20);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 16, 0);
    header->setSpacing(8);
    auto* mark = new JubrixBrandMark;
    mark->setFixedSize(24, 24);
    auto* name = new QLabel(QStringLiteral("Jubrix"));
    name->setFont(pixelFont(font(), 23, QFont::Bold));
    auto* account = new IsometricButton(IsometricButton::Face::plain);
    account->setObjectName(QStringLiteral("accountButton"));
    account->setSymbol(QStringLiteral("person.crop.circle"), 19);
    account->setFixedSize(34 + 2, 34 + 2);
    account->setToolTip(QStringLiteral("Account settings"));
    account->setAccessibleName(QStringLiteral("Account settings"));
    connect(account, &QAbstractButton::clicked, this,
            [this] { model_.desktop().setShowingAccount(true); });
    header->addWidget(mark);
    header->addWidget(name);
    header->addStretch();
    header->addWidget(account);
    column->addLayout(header);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->verticalScrollBar()->setStyleSheet(slimScrollBars);
    auto* list = new QWidget;
    QPalette paper = list->palette();
    paper.setColor(QPalette::Window, GalleryModel::paper);
    // Both the list and the viewport are painted paper, so the area below a short list matches the
    // rows.
    for (QWidget* w : {static_cast<QWidget*>(list), scroll->viewport()}) {
        w->setPalette(paper);
        w->setAutoFillBackground(true);
    }
    auto* groups = new QVBoxLayout(list);
    groups->setContentsMargins(12, 4, 12, 4);
    groups->setSpacing(14);

    // Each group's open state is a bool on the model, taken by reference. The toggle handler
    // writes the new state back to it and shows or hides the items. The item column is returned
    // for the caller to fill.
    auto addGroup = [&](const QString& title, bool& expanded) {
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(3);
        auto* disclosure = new SidebarDisclosure(title, {}, true);
        disclosure->setObjectName(QStringLiteral("group:") + title);
        disclosure->setExpanded(expanded);
        auto* items = new QWidget;
        auto* itemColumn = new QVBoxLayout(items);
        itemColumn->setContentsMargins(14, 0, 0, 0);
        itemColumn->setSpacing(3);
        items->setVisible(expanded);
        connect(disclosure, &SidebarDisclosure::expandedChanged, items,
                [&expanded, items](bool on) {
                    expanded = on;
                    items->setVisible(on);
                });
        v->addWidget(disclosure);
        v->addWidget(items);
        groups->addWidget(box);
        return itemColumn;
    };
    // The Anytime rows are built once; only the festival rows are rebuilt later.
    QVBoxLayout* anytime = addGroup(QStringLiteral("Anytime"), model_.anytimeExpanded);
    for (const SceneCollection& c : SceneCollection::anytime())
        anytime->addWidget(collectionRow(c));
    // festivalColumn is kept so rebuildFestivals can empty and refill it on every
    // festivalsChanged.
    festivalColumn = addGroup(QStringLiteral("Festivals"), model_.festivalsExpanded);
    rebuildFestivals();
    groups->addStretch();
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    return side;
}

// Returns early while festivalColumn is unset. Otherwise it takes items from the front until the
// layout is empty, deleting each row widget and its layout item, then adds one row per current
// festival. Collections stay open across a rebuild because their state lives in
// model_.expandedCollections, keyed by title.
void Gallery::rebuildFestivals() {
    if (!festivalColumn)
        return;
    while (QLayoutItem* item = festivalColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const SceneCollection& c : model_.festivals())
        festivalColumn->addWidget(collectionRow(c));
}

// A one-scene collection is a single indented scene button carrying the date. A larger one gets a
// disclosure row carrying the title and date, and its scene buttons carry no date.
QWidget* Gallery::collectionRow(const SceneCollection& c) {
    if (c.scenes.size() == 1)
        return indented(sceneButton(int(c.scenes.front()), c.dateLabel), 9);
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* disclosure = new SidebarDisclosure(c.title, c.dateLabel, false);
    disclosure->setObjectName(QStringLiteral("collection:") + c.title);
    // Open state is looked up by title, so two collections with the same title share it.
    const bool open = model_.expandedCollections.contains(c.title);
    disclosure->setExpanded(open);
    auto* items = new QWidget;
    auto* column = new QVBoxLayout(items);
    column->setContentsMargins(16, 0, 0, 0);
    column->setSpacing(2);
    for (SceneID s : c.scenes)
        column->addWidget(sceneButton(int(s), {}));
    items->setVisible(open);
    // The title is copied because the handler may run after the collection reference has gone.
    const QString title = c.title;
    connect(disclosure, &SidebarDisclosure::expandedChanged, items, [this, items, title](bool on) {
        if (on)
            model_.expandedCollections.insert(title);
        else
            model_.expandedCollections.remove(title);
        items->setVisible(on);
    });
    v->addWidget(disclosure);
    v->addWidget(items);
    return box;
}

QWidget* Gallery::sceneButton(int scene, const QString& dateLabel) {
    return new SceneButton(model_, SceneID(scene), dateLabel);
}

// The detail pane: a header with title, length and two toggles, a scroll area with the preview
// over the settings, the playback row and a hidden notice. The pointers kept here are what the
// refresh methods update.
QWidget* Gallery::buildDetail() {
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("detail"));
    pane->setMinimumWidth(460);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(15);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    title = new QLabel;
    title->setObjectName(QStringLiteral("sceneTitle"));
    title->setFont(pixelFont(font(), 30, QFont::DemiBold));
    length = new QLabel;
    length->setObjectName(QStringLiteral("lengthText"));
    length->setFont(pixelFont(font(), 12));
    QPalette faded = length->palette();
    faded.setColor(QPalette::WindowText, secondaryInk());
    length->setPalette(faded);
    allDisplays = new IsometricButton(IsometricButton::Face::plain);
    allDisplays->setObjectName(QStringLiteral("allDisplays"));
    allDisplays->setCheckable(true);
    allDisplays->setSymbol(QStringLiteral("display.2"), 17);
    allDisplays->setFixedSize(30 + 2, 30 + 2);
    allDisplays->setAccessibleName(QStringLiteral("Multi-monitor"));
    connect(allDisplays, &QAbstractButton::toggled, this,
            [this](bool on) { model_.desktop().setAllDisplays(on); });
    mute = new IsometricButton(IsometricButton::Face::plain);
    mute->setObjectName(QStringLiteral("mute"));
    mute->setFixedSize(36 + 2, 36 + 2);
    connect(mute, &QAbstractButton::clicked, this,
            [this] { model_.desktop().setSoundMuted(!model_.desktop().soundMuted()); });
    header->addWidget(title, 0, Qt::AlignBaseline);
    header->addWidget(length, 0, Qt::AlignBaseline);
    header->addStretch();
    header->addWidget(allDisplays, 0, Qt::AlignVCenter);
    header->addWidget(mute, 0, Qt::AlignVCenter);
    column->addLayout(header);

    detailScroll = new QScrollArea;
    detailScroll->setFrameShape(QFrame::NoFrame);
    detailScroll->setWidgetResizable(true);
    detailScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detailScroll->verticalScrollBar()->setStyleSheet(slimScrollBars);
    detailBody = new QWidget;
    auto* body = new QVBoxLayout(detailBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(14);
    preview_ = new ScenePreview(model_);
    panel = new SettingsPanel(model_);
    body->addWidget(preview_);
    body->addWidget(panel);
    body->addStretch(0);
    detailScroll->setWidget(detailBody);
    column->addWidget(detailScroll, 1);

    auto* playRow = new QHBoxLayout;
    playRow->setSpacing(10);
    const QFont rowFont = pixelFont(font(), 16, QFont::DemiBold);
    primary = new IsometricButton(IsometricButton::Face::primary, QStringLiteral("Play"));
    primary->setObjectName(QStringLiteral("primaryButton"));
    primary->setFont(rowFont);
    primary->setLarge(true);
    primary->setMinimumSize(86, 28);
    connect(primary, &QAbstractButton::clicked, &model_, &GalleryModel::pressPrimary);
    stop = new IsometricButton(IsometricButton::Face::standard, QStringLiteral("Stop"));
    stop->setObjectName(QStringLiteral("stopButton"));
    stop->setFont(rowFont);
    stop->setLarge(true);
    stop->setMinimumSize(52, 28);
    connect(stop, &QAbstractButton::clicked, this, [this] { model_.desktop().stop(); });
    status = new QLabel;
    status->setObjectName(QStringLiteral("statusText"));
    status->setFont(pixelFont(font(), 12));
    playRow->addWidget(primary);
    playRow->addWidget(stop);
    playRow->addStretch();
    playRow->addWidget(status);
    column->addLayout(playRow);
    notice = new QLabel;
    notice->setObjectName(QStringLiteral("overlayNotice"));
    notice->setFont(pixelFont(font(), 12));
    notice->setWordWrap(true);
    QPalette noticeInk = notice->palette();
    noticeInk.setColor(QPalette::WindowText, secondaryInk());
    notice->setPalette(noticeInk);
    notice->hide();
    column->addWidget(notice);
    // A new scene scrolls back to the top and re-splits the height once the new settings have laid
    // out.
    connect(&model_, &GalleryModel::sceneChanged, this, [this] {
        detailScroll->verticalScrollBar()->setValue(0);
        QTimer::singleShot(0, this, &Gallery::arrangeDetail);
    });
    return pane;
}

// Fills the header from the model and desktop: the scene's raw name, its length, the all-displays
// state and the mute symbol, tooltip and accessible name.
void Gallery::refreshHeader() {
    title->setText(rawValue(model_.scene()));
    length->setText(model_.lengthText());
    Desktop& d = model_.desktop();
    {
        // Blocking signals keeps setChecked from emitting toggled, which would call setAllDisplays
        // back on the desktop.
        const QSignalBlocker block(allDisplays);
        allDisplays->setChecked(d.allDisplays());
    }
    allDisplays->setToolTip(d.allDisplays() ? QStringLiteral("Playing on all displays")
                                            : QStringLiteral("Play on all displays"));
    const bool muted = d.soundMuted();
    mute->setSymbol(
        muted ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill"), 17);
    const QString muteText =
        muted ? QStringLiteral("Unmute animation sound") : QStringLiteral("Mute animation sound");
    mute->setToolTip(muteText);
    mute->setAccessibleName(muteText);
}

// Sets the primary button's title, symbol (a clock when it schedules, play otherwise) and enabled
// state, shows Stop only when the model asks for it, and shows the status in full ink only while
// something is scheduled.
void Gallery::refreshPlaybackRow() {
    const bool schedules = model_.schedules();
    primary->setText(model_.primaryTitle());
    primary->setAccessibleName(model_.primaryTitle());
    primary->setSymbol(schedules ? QStringLiteral("clock") : QStringLiteral("play.fill"), 15);
    primary->setEnabled(model_.primaryEnabled());
    stop->setVisible(model_.showsStop());
    const bool scheduled = bool(model_.desktop().scheduled());
    QPalette pal = status->palette();
    pal.setColor(QPalette::WindowText, scheduled ? GalleryModel::ink : secondaryInk());
    status->setPalette(pal);
    status->setText(model_.statusText());
    // The timer waits one millisecond past the expiry, capped at an hour. Five hours ahead it
    // fires after 3,600,000 ms, refreshPlaybackRow runs again and restarts it for the time that
    // remains.
    if (const auto expires = model_.startTimeExpires()) {
        // Hours ahead or more: look again within the hour rather than overflow the interval.
        const qint64 ms = model_.clock().now().msecsTo(*expires) + 1;
        startTimeWatch->start(int(std::min<qint64>(ms, 3600 * 1000)));
    } else {
        startTimeWatch->stop();
    }
    // Text and the Stop button's visibility can change the row's height, so the split is redone
    // after layout.
    QTimer::singleShot(0, this, &Gallery::arrangeDetail);
}

// An empty text hides the notice so it takes no room.
void Gallery::setOverlayNotice(const QString& text) {
    notice->setText(text);
    notice->setVisible(!text.isEmpty());
}

// Returns early before buildDetail has run.
void Gallery::arrangeDetail() {
    if (!detailScroll)
        return;
    // Preview above the settings at their natural height when both fit; otherwise the pane
    // scrolls and the preview keeps a fixed height.
    const int available = detailScroll->height();
    const int settings = panel->sizeHint().height();
    // The 14 matches the body's spacing between preview and settings. With 600 pixels available
    // and settings needing 300, the preview gets 600 - 300 - 14 = 286 and no scroll bar. With 400
    // the remainder is 86, under 150, so the pane scrolls and the preview is fixed at 235.
    const bool fits = available - settings - 14 >= 150;
    scrolls = !fits;
    detailScroll->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // The 4-pixel right margin is added only when the pane scrolls.
    detailBody->layout()->setContentsMargins(0, 0, fits ? 0 : 4, 0);
    preview_->setFixedHeight(fits ? available - settings - 14 : 235);
}

void Gallery::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeDetail();
}

// A layout request or a show can change detailScroll's height, so the split is redone on the next
// pass of the event loop, after the sizes are final.
bool Gallery::event(QEvent* e) {
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show)
        QTimer::singleShot(0, this, &Gallery::arrangeDetail);
    return QWidget::event(e);
}

// Creates a sheet only when the desktop wants one and none exists. The permission panel goes into
// the sheet's slot with inSettings true, and the slot is then shown. WA_DeleteOnClose means
// closing the sheet deletes it.
void Gallery::showAccount() {
    Desktop& d = model_.desktop();
    if (d.showingAccount() && !sheet) {
        sheet = new AccountSettings(d, info, this);
        QWidget* slot = sheet->permissionSlot();
        slot->layout()->addWidget(
            new DockSnowPermissionPanel(model_.settings(), true, model_.windowListAccess));
        slot->show();
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    } else if (!d.showingAccount() && sheet) {
        sheet->close();
    }
}

} // namespace jubrix
