/*
 * Holds the gallery's view state for the selected scene and turns it into what the window shows
 * and what the desktop runs. Selection, timing, the delay in seconds, the chosen start date, the
 * duration and the preview's start time live here, while every text field, size and amount is read
 * from and written to the SettingsStore under per-scene keys. Getters derive the panel sections,
 * labels, hints and the primary button's state from that state. preview() builds the Playback for
 * the live preview and copies the desktop's own run when the same scene is playing. pressPrimary()
 * hands the entered values to Desktop::play or Desktop::schedule, and each setter emits changed so
 * the view refreshes.
 */
#include "ui/GalleryModel.h"

#include "content/Captions.h"
#include "content/GalleryKeys.h"

#include <QRegularExpression>
#include <cmath>

namespace jubrix {

using namespace Qt::StringLiterals;

namespace {

namespace Key {
// Namespace-scope copies of the gallery keys. firstKey, secondKey and scaleKey return references
// to these objects, which stay valid for the whole program.
const QString followerFirst = GalleryKeys::followerCaptionFirst;
const QString followerSecond = GalleryKeys::followerCaptionSecond;
const QString winnerFirst = GalleryKeys::winnerCaptionFirst;
const QString winnerSecond = GalleryKeys::winnerCaptionSecond;
const QString promotionFirst = GalleryKeys::promotionCaptionFirst;
const QString promotionSecond = GalleryKeys::promotionCaptionSecond;
const QString anniversaryRecipient = GalleryKeys::anniversaryRecipient;
const QString birthdayRecipient = GalleryKeys::birthdayRecipient;
const QString anniversaryNumber = GalleryKeys::anniversaryNumber;
const QString birthdayNumber = GalleryKeys::birthdayBlastNumber;
const QString promotionScale = GalleryKeys::promotionFontScale;
const QString followerScale = GalleryKeys::followerFontScale;
const QString winnerScale = GalleryKeys::winnerFontScale;
const QString winnerNameScale = GalleryKeys::winnerNameFontScale;
const QString anniversaryScale = GalleryKeys::anniversaryNameScale;
const QString birthdayScale = GalleryKeys::birthdayNameScale;
const QString winnerReveal = GalleryKeys::winnerRevealSeconds;
const QString revenue = GalleryKeys::milestoneRevenue;
const QString currency = GalleryKeys::milestoneCurrency;
const QString format = GalleryKeys::milestoneRevenueFormat;
const QString revenueScale = GalleryKeys::milestoneRevenueTextScale;
} // namespace Key

// Number scenes take a numbered entry, which numberHint and primaryEnabled validate.
bool isNumberScene(SceneID scene) {
    return scene == SceneID::numberedBirthday || scene == SceneID::anniversary;
}

// Caption scenes edit their first and second lines through firstKey and secondKey.
bool isCaptionScene(SceneID scene) {
    return scene == SceneID::followers || scene == SceneID::promotion || scene == SceneID::winner;
}

// The scene's own length in whole seconds, or 7 seconds as the starting duration when the scene
// has none.
int ownSeconds(SceneID scene) {
    const auto own = jubrix::duration(scene);
    return own ? static_cast<int>(*own) : 7;
}

} // namespace

QString rawValue(Timing timing) {
    switch (timing) {
    case Timing::now:
        return u"Now"_s;
    case Timing::after:
        return u"After delay"_s;
    case Timing::at:
        return u"At time"_s;
    }
    return {};
}

QString plainInteger(qint64 value) {
    return QString::number(value);
}

// Example: a short time of "HH:mm:ss" loses ":ss" and becomes "HH:mm", giving "<short date>
// HH:mm". "h:mm:ss AP" becomes "h:mm AP".
QString startTimeFormat(const QLocale& locale) {
    // Some locales' short time carries seconds ("HH:mm:ss"); drop them with their separator.
    static const QRegularExpression seconds(QStringLiteral("[:.]?ss?"));
    QString time = locale.timeFormat(QLocale::ShortFormat);
    time.remove(seconds);
    return locale.dateFormat(QLocale::ShortFormat) + u" "_s + time.trimmed();
}

// The chosen start date begins 300 seconds ahead, so switching to "At time" does not start out in
// the past.
GalleryModel::GalleryModel(Desktop& desktop, SettingsStore& settings, const Clock& clock,
                           const DisplayProvider* displays, QObject* parent)
    : QObject(parent), desktop_(desktop), settings_(settings), clock_(clock), displays_(displays),
      start_(clock.now()), selectedDate_(clock.now().addSecs(300)) {
    // Festivals are worked out once here in the system time zone. Later calendar changes go
    // through refreshFestivals.
    festivals_ = SceneCollection::festivals(clock.now(), QTimeZone::systemTimeZone());
    // The buttons, status and preview follow the desktop's run.
    for (auto signal : {&Desktop::activeChanged, &Desktop::scheduledChanged})
        connect(&desktop_, signal, this, &GalleryModel::changed);
}

// Selecting a scene resets timing to "Now" and the duration to the scene's own length, keeps the
// delay and chosen date, and restarts the preview.
void GalleryModel::select(SceneID scene) {
    timing_ = Timing::now;
    duration_ = ownSeconds(scene);
    scene_ = scene;
    start_ = clock_.now();
    Q_EMIT sceneChanged();
    Q_EMIT startChanged();
    Q_EMIT changed();
}

// Emits nothing when the timing is unchanged. The other setters emit every time.
void GalleryModel::setTiming(Timing timing) {
    if (timing_ == timing)
        return;
    timing_ = timing;
    Q_EMIT changed();
}

void GalleryModel::setSeconds(int seconds) {
    seconds_ = seconds;
    Q_EMIT changed();
}

void GalleryModel::setSelectedDate(const QDateTime& date) {
    selectedDate_ = date;
    Q_EMIT changed();
}

void GalleryModel::setDuration(int seconds) {
    duration_ = seconds;
    Q_EMIT changed();
}

// Emits only startChanged, so the preview replays without the rest of the view refreshing.
void GalleryModel::restartPreview() {
    start_ = clock_.now();
    Q_EMIT startChanged();
}

// Listeners hear festivalsChanged only when the recomputed list differs from the held one.
void GalleryModel::refreshFestivals(const QDateTime& now, const QTimeZone& zone) {
    auto fresh = SceneCollection::festivals(now, zone);
    if (fresh == festivals_)
        return;
    festivals_ = std::move(fresh);
    Q_EMIT festivalsChanged();
}

// The money machine is checked before the adjustable case, so its duration reads as a fill, e.g.
// duration 30 gives "30-second fill". Fixed scenes show their own length, and scenes with none
// read "Continuous".
QString GalleryModel::lengthText() const {
    if (scene_ == SceneID::moneyMachine)
        return plainInteger(duration_) + u"-second fill"_s;
    if (isAdjustable(scene_))
        return plainInteger(duration_) + u" seconds"_s;
    if (const auto own = jubrix::duration(scene_))
        return plainInteger(static_cast<qint64>(*own)) + u" seconds"_s;
    return u"Continuous"_s;
}

// Live only when the desktop's active scene has the same raw name as the selected one.
bool GalleryModel::live() const {
    return desktop_.active() && rawValue(*desktop_.active()) == rawValue(scene_);
}

// The fraction of the main display's height kept clear at the top. Example: a clearance of 43 on a
// 1080-high frame gives about 0.04. The max() guards a zero height, and 0.04 is used when there is
// no display.
double GalleryModel::characterTopFraction() const {
    const auto main = displays_ ? displays_->mainDisplay() : std::nullopt;
    if (!main)
        return 0.04;
    return topClearance(*main) / std::max(main->frame.height(), 1.0);
}

// Example: a 400×300 size with fraction 0.04 gives a strip of 12 and the area (0, 12, 400, 288).
// The min() keeps the strip within the height.
QRectF GalleryModel::lampArea(QSizeF size) const {
    const double strip = std::min(size.height(), characterTopFraction() * size.height());
    return {0, strip, size.width(), size.height() - strip};
}

// While live, the preview mirrors the running playback's start, length, number, revenue and
// caption. Otherwise it uses the gallery's own start and entries. The run length is set only for
// adjustable scenes, and an amount that does not parse falls back to the sample so the preview
// still shows one.
Playback GalleryModel::preview() const {
    Playback p;
    p.scene = scene_;
    p.preview = true;
    p.reduceMotion = reduceMotion_;
    p.characterTopFraction = characterTopFraction();
    if (live()) {
        p.start = desktop_.started();
        p.runLength = desktop_.runLength();
        p.number = desktop_.activeNumber();
        p.revenue = desktop_.activeRevenue();
        p.caption = desktop_.activeCaption();
        return p;
    }
    p.start = start_;
    if (isAdjustable(scene_))
        p.runLength = double(duration_);
    p.number = enteredNumber();
    p.revenue = enteredRevenue().value_or(RevenueAmount::sample());
    p.caption = enteredCaption();
    return p;
}

// No-op when unchanged, so following the desktop preference does not cause needless refreshes.
void GalleryModel::setReduceMotion(bool on) {
    if (reduceMotion_ == on)
        return;
    reduceMotion_ = on;
    Q_EMIT changed();
}

// Chooses which parts of the settings panel apply to the scene. The font size shows for caption
// and number scenes, and the winner delay only when timing applies to the winner scene.
PanelSections GalleryModel::sections() const {
    PanelSections s;
    s.dockPermission = group(scene_) == SceneGroup::christmas ||
                       scene_ == SceneID::christmasGifts || scene_ == SceneID::treePile;
    s.menorahNote = scene_ == SceneID::hanukkah;
    s.captions = isCaptionScene(scene_);
    s.amount = scene_ == SceneID::revenue;
    s.number = isNumberScene(scene_);
    s.fontScale = s.captions || s.number;
    s.winnerNameScale = scene_ == SceneID::winner;
    s.toyNote = group(scene_) == SceneGroup::rireZizxing;
    s.timing = isAdjustable(scene_);
    s.winnerDelay = s.timing && scene_ == SceneID::winner;
    return s;
}

std::optional<int> GalleryModel::enteredNumber() const {
    return stored().enteredNumber(scene_);
}

std::optional<RevenueAmount> GalleryModel::enteredRevenue() const {
    // The stored amount is parsed with the current locale's decimal separator.
    return stored().enteredRevenue(decimalSeparator(QLocale()));
}

// The reveal time from captionFor is replaced with winnerDelay(), so the caption and the delay
// field agree.
MilestoneCaption GalleryModel::enteredCaption() const {
    MilestoneCaption caption = captionFor(scene_, settings_, duration_);
    caption.winnerRevealSeconds = winnerDelay();
    return caption;
}

QString GalleryModel::storedString(const QString& key) const {
    return settings_.stringValue(key).value_or(QString());
}

// Setters route through here so each stored change is followed by changed.
void GalleryModel::write(const QString& key, const QVariant& value) {
    settings_.setValue(key, value);
    Q_EMIT changed();
}

// Followers and winner have their own keys. Any other scene, promotion included, uses the
// promotion keys.
const QString& GalleryModel::firstKey() const {
    return scene_ == SceneID::followers ? Key::followerFirst
           : scene_ == SceneID::winner  ? Key::winnerFirst
                                        : Key::promotionFirst;
}

const QString& GalleryModel::secondKey() const {
    return scene_ == SceneID::followers ? Key::followerSecond
           : scene_ == SceneID::winner  ? Key::winnerSecond
                                        : Key::promotionSecond;
}

// Number scenes other than the anniversary, and any scene not listed, size the birthday name.
const QString& GalleryModel::scaleKey() const {
    switch (scene_) {
    case SceneID::promotion:
        return Key::promotionScale;
    case SceneID::followers:
        return Key::followerScale;
    case SceneID::winner:
        return Key::winnerScale;
    case SceneID::anniversary:
        return Key::anniversaryScale;
    default:
        return Key::birthdayScale;
    }
}

QString GalleryModel::firstLine() const {
    return storedString(firstKey());
}
void GalleryModel::setFirstLine(const QString& text) {
    write(firstKey(), text);
}
QString GalleryModel::secondLine() const {
    return storedString(secondKey());
}
void GalleryModel::setSecondLine(const QString& text) {
    write(secondKey(), text);
}

QString GalleryModel::nameField() const {
    return storedString(scene_ == SceneID::anniversary ? Key::anniversaryRecipient
                                                       : Key::birthdayRecipient);
}
void GalleryModel::setNameField(const QString& text) {
    write(scene_ == SceneID::anniversary ? Key::anniversaryRecipient : Key::birthdayRecipient,
          text);
}

QString GalleryModel::numberField() const {
    const GallerySettings s = stored();
    return scene_ == SceneID::anniversary ? s.anniversaryNumber : s.birthdayNumber;
}
void GalleryModel::setNumberField(const QString& text) {
    write(scene_ == SceneID::anniversary ? Key::anniversaryNumber : Key::birthdayNumber, text);
}

// 1.0 when nothing is stored for the scene.
double GalleryModel::fontScale() const {
    return storedScale(settings_, scaleKey()).value_or(1.0);
}

void GalleryModel::setFontScale(double scale) {
    // Until the user sizes the name on its own, it follows the first line; keep it where it was
    // when the first line's size changes for the first time.
    if (scene_ == SceneID::winner && !settings_.contains(Key::winnerNameScale))
        settings_.setValue(Key::winnerNameScale, fontScale());
    // Only this write emits changed. The name-size copy above is stored directly.
    write(scaleKey(), roundedScale(scale));
}

// Fallback chain: the name's own size, then the winner first-line size, then 1.0.
double GalleryModel::winnerNameScale() const {
    return storedScale(settings_, Key::winnerNameScale)
        .value_or(storedScale(settings_, Key::winnerScale).value_or(1.0));
}

void GalleryModel::setWinnerNameScale(double scale) {
    write(Key::winnerNameScale, roundedScale(scale));
}

int GalleryModel::winnerDelay() const {
    return static_cast<int>(revealDelay(settings_, duration_));
}

// Restarting the preview replays the reveal at the new delay. The value is stored as a 64-bit
// integer.
void GalleryModel::setWinnerDelay(int seconds) {
    settings_.setValue(Key::winnerReveal, qint64(seconds));
    restartPreview();
    Q_EMIT changed();
}

void GalleryModel::setRevenueText(const QString& text) {
    write(Key::revenue, text);
}

void GalleryModel::setCurrency(RevenueCurrency currency) {
    write(Key::currency, rawValue(currency));
}

// The Indian grouping is offered only while the currency is INR.
QList<RevenueFormat> GalleryModel::formatOptions() const {
    QList<RevenueFormat> options;
    const bool indian = stored().currency == RevenueCurrency::inr;
    for (RevenueFormat f : RevenueFormats::allCases())
        if (f != RevenueFormat::indian || indian)
            options.append(f);
    return options;
}

// A stored Indian format with another currency reads as international, so the selection is always
// one of formatOptions().
RevenueFormat GalleryModel::formatSelection() const {
    const GallerySettings s = stored();
    if (s.revenueFormat == RevenueFormat::indian && s.currency != RevenueCurrency::inr)
        return RevenueFormat::international;
    return s.revenueFormat;
}

void GalleryModel::setRevenueFormat(RevenueFormat format) {
    write(Key::format, rawValue(format));
}

void GalleryModel::setRevenueScale(double scale) {
    write(Key::revenueScale, roundedScale(scale));
}

// Rounds to the nearest 0.05. Example: 1.23 × 20 = 24.6, which rounds to 25, giving 1.25.
double GalleryModel::roundedScale(double scale) {
    return std::round(scale * 20.0) / 20.0;
}

QString GalleryModel::fontScaleTitle() const {
    if (scene_ == SceneID::winner)
        return u"First line size"_s;
    if (isCaptionScene(scene_))
        return u"Font size"_s;
    return u"Name font size"_s;
}

// Number scenes allow names up to five times larger, and caption scenes up to twice.
double GalleryModel::fontScaleMaximum() const {
    return isNumberScene(scene_) ? 5.0 : 2.0;
}

QString GalleryModel::durationTitle() const {
    return scene_ == SceneID::moneyMachine ? u"Fill time"_s : u"Duration"_s;
}

QString GalleryModel::secondLinePrompt() const {
    return scene_ == SceneID::winner ? u"Winner\u2019s name (second line)"_s
                                     : u"Second line (optional)"_s;
}

QString GalleryModel::amountTooltip() const {
    return stored().currency == RevenueCurrency::inr
               ? u"Enter an amount such as 100000, 10K or 1 Crore."_s
               : u"Enter an amount such as 100000, 10K or 1.5M."_s;
}

// Empty unless the revenue scene's entry does not parse. JPY and KRW take whole amounts only.
QString GalleryModel::amountHint() const {
    if (scene_ != SceneID::revenue || enteredRevenue())
        return {};
    const RevenueCurrency c = stored().currency;
    return c == RevenueCurrency::jpy || c == RevenueCurrency::krw
               ? u"Enter a positive whole amount, up to 12 digits."_s
               : u"Enter a positive amount, up to 12 digits and 2 decimal places."_s;
}

QString GalleryModel::numberHint() const {
    if (!isNumberScene(scene_) || enteredNumber())
        return {};
    return u"Enter a number from 1 to 9999."_s;
}

QString GalleryModel::numberLabel() const {
    return scene_ == SceneID::anniversary ? u"Anniversary number"_s : u"Birthday number"_s;
}

// Every line, the name included, is checked against captionLimit by characterCount.
bool GalleryModel::captionTooLong() const {
    const MilestoneCaption c = enteredCaption();
    for (const QString* line : {&c.first, &c.second, &c.name})
        if (characterCount(*line) > captionLimit)
            return true;
    return false;
}

// A chosen time equal to now already counts as past.
bool GalleryModel::startTimeInPast() const {
    return isAdjustable(scene_) && timing_ == Timing::at && selectedDate_ <= clock_.now();
}

// While a future "At time" is pending, returns the moment it turns past, so a watcher can recheck
// then.
std::optional<QDateTime> GalleryModel::startTimeExpires() const {
    if (!isAdjustable(scene_) || timing_ != Timing::at || startTimeInPast())
        return std::nullopt;
    return selectedDate_;
}

// Blocks a past start time, a missing or invalid number or amount, and over-long captions.
bool GalleryModel::primaryEnabled() const {
    if (startTimeInPast())
        return false;
    if (isNumberScene(scene_) && !enteredNumber())
        return false;
    if (scene_ == SceneID::revenue && !enteredRevenue())
        return false;
    return !captionTooLong();
}

// Both "After delay" and "At time" schedule, but only for adjustable scenes. Fixed scenes always
// play at once.
bool GalleryModel::schedules() const {
    return isAdjustable(scene_) && timing_ != Timing::now;
}

// A scheduled run takes precedence over an active one.
QString GalleryModel::statusText(const QLocale& locale) const {
    if (const auto s = desktop_.scheduled()) {
        const QDateTime local = s->date.toLocalTime();
        // Long time without its zone name: hours, minutes and seconds in the locale's order.
        const QString time = locale.timeFormat(QLocale::LongFormat).remove(u't').trimmed();
        return rawValue(s->scene) + u" · "_s + locale.toString(local.date(), u"MMM d, yyyy"_s) +
               u" "_s + locale.toString(local.time(), time);
    }
    if (const auto a = desktop_.active())
        return rawValue(*a);
    return {};
}

// Does nothing while the button would be disabled.
void GalleryModel::pressPrimary() {
    if (!primaryEnabled())
        return;
    restartPreview();
    const RevenueAmount revenue = enteredRevenue().value_or(RevenueAmount::sample());
    if (schedules()) {
        // Example: a delay of 90 at 12:00:00 schedules for 12:01:30. "At time" uses the chosen
        // date as it stands.
        const QDateTime at =
            timing_ == Timing::after ? clock_.now().addSecs(seconds_) : selectedDate_;
        desktop_.schedule(scene_, at, double(duration_), enteredNumber(), revenue,
                          enteredCaption());
    } else {
        desktop_.play(scene_, double(duration_), enteredNumber(), revenue, enteredCaption());
    }
    Q_EMIT changed();
}

} // namespace jubrix
