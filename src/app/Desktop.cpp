/*
 * Runs one celebration scene at a time across the desktop's displays, or holds one scheduled to
 * start later. play() and schedule() first call stop(), then record the run's values. play()
 * either hands a RunRequest to the preparer, whose callback calls begin(), or calls begin()
 * directly. begin() starts the sound, marks the scene active, may set the dock to auto-hide, opens
 * overlay panels and schedules the end. stop() undoes all of this. Display changes, the
 * all-displays and mute switches and lamp moves act on the live run. Every deferred task checks a
 * QPointer before touching the controller.
 */
#include "app/Desktop.h"

#include "decorations/HanukkahLamp.h"
#include "services/RenderCaches.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace jubrix {

namespace {

// Moves the money machine's toy end earlier and delays every toy scene's final stop by the same
// amount.
constexpr double toyClearDelay = 2.25; // from the burst to the end of a toy run

// begin() turns on dock auto-hide only for scenes where this is false.
bool keepsDock(SceneID scene) {
    // Snow settles on the dock during these scenes, so it must stay visible.
    return group(scene) == SceneGroup::christmas || scene == SceneID::christmasGifts ||
           scene == SceneID::treePile;
}

} // namespace

// With the visible frame 24.3 points below the frame top and a 0 inset, the band is 24.3, plus 10
// is 34.3, rounded up to 35. The outer max keeps the result at zero or above.
double topClearance(const DisplayInfo& display) {
    const double band = display.visibleFrame.top() - display.frame.top();
    return std::max(0.0, std::ceil(std::max(display.topSafeAreaInset, band) + 10.0));
}

// Holds everything that changes a display's panels, so showOnDisplays can compare lists and skip
// an identical rebuild.
DisplayLayout DisplayLayout::of(const DisplayInfo& display) {
    return {display.number, display.frame, display.scale, jubrix::topClearance(display)};
}

QRectF desktopArtworkFrame(const DisplayInfo& display, SceneID scene) {
    QRectF frame = display.frame;
    // The min stops the top from passing the bottom: a clearance of 40 on a 30-point-high frame
    // leaves a zero-height frame at its bottom.
    if (scene == SceneID::hanukkah)
        frame.setTop(frame.top() + std::min(frame.height(), topClearance(display)));
    return frame;
}

// Until the first run, the revenue is the sample amount and the start time is construction time.
// Absent booleans in the settings read as false.
Desktop::Desktop(DesktopServices s, QObject* parent)
    : QObject(parent), services(s), sound_(s.audio, s.tasks),
      activeRevenue_(RevenueAmount::sample()), started_(s.clock.now()),
      startedMonotonic(s.clock.monotonicSeconds()), lampPosition_(storedLampPosition(s.settings)),
      allDisplays_(s.settings.boolValue(SettingsKeys::allDisplays).value_or(false)),
      soundMuted_(s.settings.boolValue(SettingsKeys::soundMuted).value_or(false)) {
    // Every change the platform reports goes to displaysChanged, which does nothing while idle.
    displayWatch = services.displays.watch([this] { displaysChanged(); });
}

Desktop::~Desktop() {
    stop();
}

// For example, [0.3, 1.2] returns the default rather than (0.3, 1).
QPointF Desktop::storedLampPosition(const SettingsStore& settings) {
    // Both coordinates or neither: a damaged value falls back as a whole.
    const auto stored = settings.doubleList(SettingsKeys::lampPosition);
    if (stored && stored->size() == 2 && (*stored)[0] >= 0 && (*stored)[0] <= 1 &&
        (*stored)[1] >= 0 && (*stored)[1] <= 1)
        return {(*stored)[0], (*stored)[1]};
    return defaultLampPosition;
}

// A fixed scene keeps its own duration, which may be none for a run that plays until stopped. An
// adjustable scene takes a finite request, else its own duration, else 7. The result is raised to
// the scene's minimum, so a request of 2 against a minimum of 5 gives 5.
std::optional<double> Desktop::runLengthFor(SceneID scene, std::optional<double> requested) {
    if (!isAdjustable(scene))
        return duration(scene);
    double length = 7.0;
    if (requested && std::isfinite(*requested))
        length = *requested;
    else if (const auto own = duration(scene))
        length = *own;
    return std::max(static_cast<double>(minimumSeconds(scene)), length);
}

void Desktop::play(SceneID scene, std::optional<double> requested, std::optional<int> number,
                   const RevenueAmount& revenue, const MilestoneCaption& caption) {
    // With no display nothing starts, and the controller is left idle by the stop() above.
    stop();
    if (services.displays.displays().empty())
        return;

    activeCaption_ = caption;
    activeRevenue_ = revenue;
    // An explicit number always wins. Otherwise the two number scenes default to 100 and 50, and
    // every other scene clears the number.
    if (number)
        activeNumber_ = number;
    else if (scene == SceneID::numberedBirthday)
        activeNumber_ = 100;
    else if (scene == SceneID::anniversary)
        activeNumber_ = 50;
    else
        activeNumber_.reset();
    runLength_ = runLengthFor(scene, requested);

    // The scene is only marked as preparing until the callback runs; stop() cancels the preparer
    // and clears the mark.
    if (services.preparer) {
        preparing_ = scene;
        services.preparer->prepare(runRequest(scene), [this, scene] {
            preparing_.reset();
            begin(scene);
        });
        return;
    }
    begin(scene);
}

// Lists one screen entry per distinct pixel size and scale. Two 1920×1080 displays at scale 2 give
// a single entry of 3840×2160.
RunRequest Desktop::runRequest(SceneID scene) const {
    RunRequest request;
    request.playback.scene = scene;
    request.playback.start = services.clock.now();
    request.playback.runLength = runLength_;
    request.playback.number = activeNumber_;
    request.playback.revenue = activeRevenue_;
    request.playback.caption = activeCaption_;
    std::vector<DisplayInfo> use;
    if (allDisplays_)
        use = services.displays.displays();
    else if (auto main = services.displays.mainDisplay())
        use.push_back(*main);
    for (const DisplayInfo& d : use) {
        const QRectF frame = desktopArtworkFrame(d, scene);
        // Uses the artwork frame, so Hanukkah's shortened frame is prepared at its own height.
        const QSize pixels(qRound(frame.width() * d.scale), qRound(frame.height() * d.scale));
        const bool seen = std::any_of(request.screens.begin(), request.screens.end(), [&](auto& s) {
            return s.pixels == pixels && s.scale == d.scale;
        });
        if (!seen)
            request.screens.push_back({pixels, d.scale});
    }
    request.sounds = SceneSound::filesFor(scene, runLength_, activeCaption_);
    return request;
}

void Desktop::begin(SceneID scene) {
    // The clocks are reset here rather than in play(), so elapsed() counts from the real start,
    // after any preparation.
    sound_.prepare(scene, runLength_, activeCaption_);
    started_ = services.clock.now();
    startedMonotonic = services.clock.monotonicSeconds();
    sound_.start(scene, soundMuted_, runLength_);

    setActive(scene);

    // The flag records that auto-hide was added only when the user had neither auto-hide nor
    // hiding on, so stop() reverts just that change.
    if (!keepsDock(scene)) {
        PresentationOptions options = services.presentation.options();
        if (!options.autoHideDock && !options.hideDock) {
            options.autoHideDock = true;
            services.presentation.setOptions(options);
            addedDockAutoHide = true;
        }
    }

    showOnDisplays(scene);
    sound_.startFadeOut(runLength_);
    arrangeEnd(scene);
}

// A toy scene ends in two steps. With a run length of 10, the money machine ends its toy run at
// 7.75 s and stops at 10. Other toy scenes end theirs at 12 and stop at 14.25. Fill is never below
// 3 seconds.
void Desktop::arrangeEnd(SceneID scene) {
    if (!runLength_)
        return; // plays until stopped
    // Each deferred callback checks that the controller still exists before touching it.
    QPointer<Desktop> self(this);
    if (group(scene) == SceneGroup::rireZizxing) {
        const double fill = std::max(*runLength_, 3.0);
        const double endDelay = scene == SceneID::moneyMachine ? fill - toyClearDelay : fill + 2.0;
        // Time already elapsed since begin() is subtracted, and the wait never goes below zero.
        const double untilEnd = std::max(endDelay - elapsed(), 0.0);
        sound_.scheduleAccent(untilEnd);
        completion = services.tasks.schedule(untilEnd, [self, endDelay] {
            if (!self)
                return;
            self->sound_.endToyRun();
            // Recomputed when the first task fires, so a late firing shortens this wait instead of
            // pushing the stop back.
            const double untilClear = std::max(endDelay + toyClearDelay - self->elapsed(), 0.0);
            // The second task takes over the completion handle, so stop() cancels whichever step
            // is still pending.
            self->completion = self->services.tasks.schedule(untilClear, [self] {
                if (self)
                    self->stop();
            });
        });
        return;
    }
    completion = services.tasks.schedule(*runLength_, [self] {
        if (self)
            self->stop();
    });
}

// The run's values are captured by copy for the alarm. The play() they reach calls stop(), which
// clears the scheduled state.
void Desktop::schedule(SceneID scene, const QDateTime& at, double requested,
                       std::optional<int> number, const RevenueAmount& revenue,
                       const MilestoneCaption& caption) {
    if (!isAdjustable(scene))
        return;
    stop();
    setScheduled(Scheduled{scene, at});
    // Milliseconds become seconds. A time already past gives 0, so the run plays on the next turn.
    const double wait = std::max(services.clock.now().msecsTo(at) / 1000.0, 0.0);
    QPointer<Desktop> self(this);
    alarm = services.tasks.schedule(wait, [self, scene, requested, number, revenue, caption] {
        if (self)
            self->play(scene, requested, number, revenue, caption);
    });
}

// When nothing is running or scheduled, the setters emit nothing and the caches are kept.
void Desktop::stop() {
    // Read before setActive clears it, so caches are trimmed only after a scene was shown, not
    // after a cancelled preparation or schedule.
    const bool ended = active_.has_value();
    if (services.preparer)
        services.preparer->cancel();
    preparing_.reset();
    setActive(std::nullopt);
    displayRefresh.reset();
    sound_.stop();
    alarm.reset();
    setScheduled(std::nullopt);
    completion.reset();
    closePanels();
    // Forgetting the layouts makes the next showOnDisplays build panels even for the same
    // displays.
    displayLayouts_.clear();
    if (addedDockAutoHide) {
        // Only the option this controller added goes; the user's own settings stay.
        PresentationOptions options = services.presentation.options();
        options.autoHideDock = false;
        services.presentation.setOptions(options);
        addedDockAutoHide = false;
    }
    // What the run decoded and drew is dropped with it; an idle app holds no frames or sound.
    if (ended)
        RenderCaches::trim();
}

void Desktop::closePanels() {
    // Moved out first: closing a window may re-enter the controller.
    auto closing = std::move(panels);
    // Leaves the moved-from vector in a known empty state.
    panels.clear();
    for (auto& panel : closing)
        panel->close();
}

// Every stored setting is wiped, then each in-memory value returns to its default. setAllDisplays
// and setSoundMuted write false back, so those two keys exist again afterwards.
void Desktop::resetLocalData() {
    stop();
    services.settings.clear();
    if (lampPosition_ != defaultLampPosition) {
        lampPosition_ = defaultLampPosition; // not written: the key stays absent until a move
        Q_EMIT lampPositionChanged();
    }
    setAllDisplays(false);
    setSoundMuted(false);
    Q_EMIT localDataReset();
    setShowingAccount(false);
}

// If the wanted displays match the recorded layouts exactly, the panels stay. Otherwise every
// panel closes and each display gets a new one.
void Desktop::showOnDisplays(SceneID scene) {
    std::vector<DisplayInfo> use;
    if (allDisplays_)
        use = services.displays.displays();
    else if (auto main = services.displays.mainDisplay())
        use.push_back(*main);

    std::vector<DisplayLayout> layouts;
    layouts.reserve(use.size());
    for (const DisplayInfo& d : use)
        layouts.push_back(DisplayLayout::of(d));
    if (layouts == displayLayouts_)
        return;

    closePanels();
    // Recorded even without an overlay factory, so a headless run also skips repeated rebuilds.
    displayLayouts_ = layouts;
    if (!services.overlays)
        return;
    const auto main = services.displays.mainDisplay();
    for (const DisplayInfo& d : use) {
        auto panel = services.overlays->showOverlay(*this, scene, d);
        // A declined display has no panel, but its layout still counts as built.
        if (!panel)
            continue;
        // Only the main display's panel takes focus in a toy scene.
        if (group(scene) == SceneGroup::rireZizxing && main && *main == d)
            panel->makeKey();
        panels.push_back(std::move(panel));
    }
}

void Desktop::displaysChanged() {
    // A change that arrives while a refresh is pending folds into it, so a burst of reports gives
    // one rebuild.
    if (!active_ || (displayRefresh && displayRefresh->isPending()))
        return;
    QPointer<Desktop> self(this);
    displayRefresh = services.tasks.schedule(0, [self] {
        if (!self)
            return;
        // The handle is released after this task returns, never while it runs.
        if (self->active_)
            self->showOnDisplays(*self->active_);
    });
}

void Desktop::setShowingAccount(bool showing) {
    if (showingAccount_ == showing)
        return;
    showingAccount_ = showing;
    Q_EMIT showingAccountChanged();
}

// The value is written even when unchanged, but the signal fires only on a change; a running scene
// moves to the new display set.
void Desktop::setAllDisplays(bool all) {
    const bool changed = allDisplays_ != all;
    allDisplays_ = all;
    services.settings.setValue(SettingsKeys::allDisplays, all);
    if (active_)
        showOnDisplays(*active_);
    if (changed)
        Q_EMIT allDisplaysChanged();
}

// A running scene's sound level is reapplied at its current elapsed time.
void Desktop::setSoundMuted(bool muted) {
    const bool changed = soundMuted_ != muted;
    soundMuted_ = muted;
    services.settings.setValue(SettingsKeys::soundMuted, muted);
    if (active_)
        sound_.applySoundLevel(*active_, soundMuted_, runLength_, elapsed());
    if (changed)
        Q_EMIT soundMutedChanged();
}

void Desktop::setLampPosition(QPointF position) {
    // A drag over a display with no size yields no position: the lamp stays, and nothing that
    // would read back as a different place is stored.
    if (!std::isfinite(position.x()) || !std::isfinite(position.y()))
        return;
    // Each coordinate is clamped into 0..1, so (1.4, -0.2) becomes (1, 0). An unchanged result
    // writes and emits nothing.
    const QPointF clamped(std::clamp(position.x(), 0.0, 1.0), std::clamp(position.y(), 0.0, 1.0));
    if (clamped == lampPosition_)
        return;
    lampPosition_ = clamped;
    storeLampPosition();
    Q_EMIT lampPositionChanged();
}

// 17 significant digits let the double read back exactly.
void Desktop::storeLampPosition() {
    // Plain text ("0.5, 0.61"), which a settings file holds without a serialised value.
    services.settings.setValue(SettingsKeys::lampPosition,
                               QStringList{QString::number(lampPosition_.x(), 'g', 17),
                                           QString::number(lampPosition_.y(), 'g', 17)});
}

// Panels move only during the Hanukkah scene; the signal fires only when the position changed.
void Desktop::moveLamp(QSizeF delta, QSizeF area) {
    const QPointF moved = LampLayout::moved(lampPosition_, delta, area);
    const bool changed = moved != lampPosition_;
    lampPosition_ = moved;
    // Every step is written, not only the last: a drag cut short by a crash keeps its place.
    storeLampPosition();
    if (active_ == SceneID::hanukkah)
        for (auto& panel : panels)
            panel->positionLamp(lampPosition_);
    if (changed)
        Q_EMIT lampPositionChanged();
}

// Monotonic, so a wall-clock change during a run shifts neither the fades nor the end.
double Desktop::elapsed() const {
    return services.clock.monotonicSeconds() - startedMonotonic;
}

bool Desktop::hasPendingTasks() const {
    // The controller's own handles are checked first, then the sound's tasks.
    for (const TaskHandle* task : {&alarm, &completion, &displayRefresh})
        if (*task && (*task)->isPending())
            return true;
    return sound_.hasPendingTasks();
}

// Signals only on a real change, so repeated stop() calls stay quiet.
void Desktop::setActive(std::optional<SceneID> scene) {
    if (active_ == scene)
        return;
    active_ = scene;
    Q_EMIT activeChanged();
}

// Same guard as setActive.
void Desktop::setScheduled(std::optional<Scheduled> scheduled) {
    if (scheduled_ == scheduled)
        return;
    scheduled_ = scheduled;
    Q_EMIT scheduledChanged();
}

} // namespace jubrix
