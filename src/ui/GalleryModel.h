#pragma once
// What the gallery shows and does, without any widget: the selected scene and the transient
// start-mode values, the stored scene settings read and written live, the texts and hints the
// panel shows, what the preview plays and what the primary button does. The widgets only mirror
// this state, so every rule here is tested without a window.

#include "app/Desktop.h"
#include "app/GallerySettings.h"
#include "catalog/GalleryCatalog.h"
#include "render/SceneLayout.h"

#include "services/WindowList.h"
#include <QColor>
#include <QDateTime>
#include <QLocale>

#include <QObject>
#include <QSet>
#include <functional>

namespace jubrix {

// The start mode of the adjustable scenes, in the order the picker shows.
enum class Timing { now, after, at };
QString rawValue(Timing timing); // "Now", "After delay", "At time"

// Which parts of the settings panel the selected scene shows.
struct PanelSections {
    bool dockPermission = false;
    bool menorahNote = false;
    bool captions = false;
    bool amount = false;
    bool number = false; // number and names fields
    bool fontScale = false;
    bool winnerNameScale = false;
    bool toyNote = false;
    bool timing = false;
    bool winnerDelay = false;
    bool operator==(const PanelSections&) const = default;
};

class GalleryModel final : public QObject {
    Q_OBJECT

public:
    static inline const QColor ink = QColor::fromRgbF(0.09f, 0.12f, 0.14f);
    static inline const QColor paper = QColor::fromRgbF(0.97f, 0.96f, 0.93f);
    static constexpr int captionLimit = 32;

    // `displays` gives the menu-bar fraction of the preview; none uses the usual 4 %.
    GalleryModel(Desktop& desktop, SettingsStore& settings, const Clock& clock,
                 const DisplayProvider* displays = nullptr, QObject* parent = nullptr);

    Desktop& desktop() const { return desktop_; }
    SettingsStore& settings() const { return settings_; }
    const Clock& clock() const { return clock_; }

    // Whether the window list can be read, for the precise dock snow panels; unset, it cannot.
    std::function<WindowListAccess()> windowListAccess;

    // --- view state
    SceneID scene() const { return scene_; }
    QDateTime start() const { return start_; }
    Timing timing() const { return timing_; }
    int seconds() const { return seconds_; }
    QDateTime selectedDate() const { return selectedDate_; }
    int duration() const { return duration_; }
    bool anytimeExpanded = true;
    bool festivalsExpanded = true;
    QSet<QString> expandedCollections;
    const QList<SceneCollection>& festivals() const { return festivals_; }

    // Timing back to "Now", the length to the scene's own, then the scene; the preview restarts.
    void select(SceneID scene);
    void setTiming(Timing timing);
    void setSeconds(int seconds);
    void setSelectedDate(const QDateTime& date);
    void setDuration(int seconds);
    void restartPreview();
    // The festival list for the day `now` falls on in `zone`.
    void refreshFestivals(const QDateTime& now, const QTimeZone& zone);

    // --- derived texts
    QString lengthText() const;
    // The selected scene is the one playing on the desktop.
    bool live() const;
    // What the preview plays: the desktop's run when live, otherwise the settings' preview.
    Playback preview() const;
    // Fraction of the preview's height kept clear for a menu bar of proportional size.
    double characterTopFraction() const;
    // Where the menorah may stand in a preview of `size`: below a strip the height of the menu
    // bar, as on the desktop. Dragging in the preview moves the lamp within this area's size.
    QRectF lampArea(QSizeF size) const;
    PanelSections sections() const;
    // The desktop's reduce-motion preference, followed by the preview.
    void setReduceMotion(bool on);
    bool reduceMotion() const { return reduceMotion_; }

    // --- stored settings and the run parameters derived from them
    GallerySettings stored() const { return GallerySettings::read(settings_); }
    std::optional<int> enteredNumber() const;
    std::optional<RevenueAmount> enteredRevenue() const;
    MilestoneCaption enteredCaption() const;

    QString firstLine() const;
    void setFirstLine(const QString& text);
    QString secondLine() const;
    void setSecondLine(const QString& text);
    QString nameField() const;
    void setNameField(const QString& text);
    QString numberField() const;
    void setNumberField(const QString& text);
    double fontScale() const;
    void setFontScale(double scale);
    double winnerNameScale() const;
    void setWinnerNameScale(double scale);
    int winnerDelay() const;
    int winnerDelayMaximum() const { return std::max(duration_ - 1, 0); }
    void setWinnerDelay(int seconds);
    void setRevenueText(const QString& text);
    void setCurrency(RevenueCurrency currency);
    QList<RevenueFormat> formatOptions() const;
    RevenueFormat formatSelection() const;
    void setRevenueFormat(RevenueFormat format);
    void setRevenueScale(double scale);

    // Slider positions are stored to the nearest 0.05.
    static double roundedScale(double scale);
    static double scaleMaximum(double maximum) { return std::max(maximum, 0.6); }
    QString fontScaleTitle() const;
    double fontScaleMaximum() const;
    QString durationTitle() const;
    QString secondLinePrompt() const;
    QString amountTooltip() const;

    // --- validity and hints (empty when the entry is fine)
    QString amountHint() const;
    QString numberHint() const;
    QString numberLabel() const;
    // The caption's first line, second line or name is longer than the limit.
    bool captionTooLong() const;
    bool startTimeInPast() const;
    // The instant the chosen start time passes and disables "Schedule" by the clock alone; none
    // while the start mode is not "At time" or the time has passed already.
    std::optional<QDateTime> startTimeExpires() const;
    bool primaryEnabled() const;

    // --- playback row
    bool schedules() const; // the primary button reads "Schedule"
    QString primaryTitle() const {
        return schedules() ? QStringLiteral("Schedule") : QStringLiteral("Play");
    }
    bool showsStop() const { return desktop_.active() || desktop_.scheduled(); }
    QString statusText(const QLocale& locale = QLocale()) const;
    // Plays or schedules the selected scene with the current settings.
    void pressPrimary();

Q_SIGNALS:
    // The selected scene changed: the panel shows other sections.
    void sceneChanged();
    // Any value the widgets show may have changed.
    void changed();
    // The preview's start instant moved.
    void startChanged();
    void festivalsChanged();

private:
    QString storedString(const QString& key) const;
    void write(const QString& key, const QVariant& value);
    const QString& firstKey() const;
    const QString& secondKey() const;
    const QString& scaleKey() const;

    Desktop& desktop_;
    SettingsStore& settings_;
    const Clock& clock_;
    const DisplayProvider* displays_;
    SceneID scene_ = SceneID::hanami;
    bool reduceMotion_ = false;
    QDateTime start_;
    Timing timing_ = Timing::now;
    int seconds_ = 10;
    QDateTime selectedDate_;
    int duration_ = 7;
    QList<SceneCollection> festivals_;
};

// The number shown as "%lld": plain digits, no grouping.
QString plainInteger(qint64 value);

// The start time picker's format: the locale's short date, hour and minute (no seconds).
QString startTimeFormat(const QLocale& locale);

} // namespace jubrix
