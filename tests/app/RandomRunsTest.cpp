// Random operation runs: a seeded stream of everything that can happen to the controller (runs of
// any scene with any content, schedules, stops, the two settings, displays coming and going,
// resets, time passing), with the controller's promises checked after every step.
//
//   JUBRIX_RANDOM_OPS    operations per seed (default 1500)
//   JUBRIX_RANDOM_SEEDS  how many seeds (default 4)
//   JUBRIX_RANDOM_SEED   the first seed (default 1)
//
// The long run: JUBRIX_RANDOM_SEEDS=10 JUBRIX_RANDOM_OPS=10000 test_app
// --gtest_filter='RandomRuns.*' A failure prints its seed, step and the operations before it; keep
// the seed in regressionSeeds.

#include "support/Doubles.h"

#include "platform/QtServices.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <random>
#include <sstream>

using namespace jubrix;
using namespace jubrix::testing;

namespace {

// Seeds that once broke an invariant, with the number of operations that showed it. A change to
// the generator changes what a seed does, so each fault also keeps a test of its own.
struct Regression {
    std::uint64_t seed;
    int operations;
};
constexpr Regression regressionSeeds[] = {
    {1, 432}, // a lamp position of NaN was stored and read back as the default place
};

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// Gets a run ready after a random virtual delay, the way the worker does on real hardware.
class VirtualPreparer final : public RunPreparer {
public:
    VirtualPreparer(ManualTime& time, std::mt19937_64& rng) : time(time), rng(rng) {}

    void prepare(RunRequest, std::function<void()> ready) override {
        const double delay = std::uniform_real_distribution<double>(0, 0.6)(rng);
        pending = time.schedule(delay, std::move(ready));
    }
    void cancel() override { pending.reset(); }

private:
    ManualTime& time;
    std::mt19937_64& rng;
    TaskHandle pending;
};

struct World : DesktopFixture {
    explicit World(std::uint64_t seed) : seed(seed), rng(seed), preparer(time, rng) {
        addAllClips();
        displays.setSingle(FakeDisplays::make(1, {0, 0, 1920, 1080}));
        // Every settings write syncs the file: on a memory file system that costs no disk flush.
        const bool shm = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
        settingsDir =
            shm ? std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/jubrix-XXXXXX"))
                : std::make_unique<QTemporaryDir>();
        iniPath = settingsDir->filePath(QStringLiteral("Jubrix.ini"));
        store = std::make_unique<QtSettingsStore>(iniPath);
        // Odd seeds go through run preparation, even seeds start runs at once.
        DesktopServices s{*store, time, time, displays, presentation, audio, &overlays};
        if (seed % 2)
            s.preparer = &preparer;
        desktop = std::make_unique<Desktop>(s);
    }

    std::uint64_t seed;
    std::mt19937_64 rng;
    VirtualPreparer preparer;
    std::unique_ptr<QTemporaryDir> settingsDir;
    QString iniPath;
    std::unique_ptr<QtSettingsStore> store;
    std::unique_ptr<Desktop> desktop;
    PresentationOptions userOptions; // what the user set, outside any run
    quint32 nextNumber = 2;
    // What the run went through, printed at the end so that a quiet run shows it did something.
    int started = 0, endedByThemselves = 0, scheduledStarts = 0;
    std::deque<std::string> recent; // the last operations, for the failure report
};

double uniform(World& w, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(w.rng);
}
int pick(World& w, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(w.rng);
}
bool chance(World& w, double p) {
    return uniform(w, 0, 1) < p;
}

std::optional<double> randomDuration(World& w) {
    switch (pick(w, 0, 9)) {
    case 0:
        return std::nullopt;
    case 1:
        return std::numeric_limits<double>::quiet_NaN();
    case 2:
        return std::numeric_limits<double>::infinity();
    case 3:
        return -uniform(w, 0, 100);
    case 4:
        return 0.0;
    case 5:
        return uniform(w, 1e5, 1e9);
    default:
        return uniform(w, 0.5, 60);
    }
}

std::optional<int> randomNumber(World& w) {
    switch (pick(w, 0, 5)) {
    case 0:
        return std::nullopt;
    case 1:
        return pick(w, std::numeric_limits<int>::min(), 0);
    case 2:
        return pick(w, 10000, std::numeric_limits<int>::max());
    default:
        return pick(w, 1, 9999);
    }
}

QString randomText(World& w) {
    static const QString pieces[] = {
        QString(),
        QStringLiteral("Happy birthday"),
        QStringLiteral("  spaced  "),
        QStringLiteral("\u0939\u093f\u0928\u094d\u0926\u0940 \u2764\ufe0f"),
        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 family"),
        QString(300, u'W'),
        QStringLiteral("line\nbreak\ttab"),
        QString(QChar(0xD800)), // a lone surrogate, as a damaged store could hand over
    };
    return pieces[pick(w, 0, int(std::size(pieces)) - 1)];
}

RevenueAmount randomRevenue(World& w) {
    if (chance(w, 0.3))
        return RevenueAmount::sample();
    RevenueAmount a;
    const auto& currencies = RevenueCurrencies::allCases();
    a.currency = currencies[pick(w, 0, int(currencies.size()) - 1)];
    static const QString digits[] = {QStringLiteral("0"), QStringLiteral("1.5"),
                                     QStringLiteral("999,999,999"), QString(),
                                     QStringLiteral("12345678901234567890")};
    static const QString suffixes[] = {
        QString(),           QStringLiteral("K"),     QStringLiteral("M"),
        QStringLiteral("B"), QStringLiteral(" Lakh"), QStringLiteral(" Crore")};
    a.digits = digits[pick(w, 0, int(std::size(digits)) - 1)];
    a.suffix = suffixes[pick(w, 0, int(std::size(suffixes)) - 1)];
    a.scale = chance(w, 0.1) ? std::numeric_limits<double>::quiet_NaN() : uniform(w, 0, 3);
    return a;
}

MilestoneCaption randomCaption(World& w) {
    MilestoneCaption c;
    c.first = randomText(w);
    c.second = randomText(w);
    c.name = randomText(w);
    c.scale = uniform(w, 0, 3);
    c.winnerRevealSeconds = pick(w, -5, 120);
    if (chance(w, 0.5))
        c.winnerNameScale = uniform(w, 0, 3);
    return c;
}

SceneID randomScene(World& w) {
    const auto& all = Scenes::allCases();
    return all[pick(w, 0, int(all.size()) - 1)];
}

std::string describe(const std::optional<double>& d) {
    return d ? std::to_string(*d) : std::string("none");
}

void changeDisplays(World& w, std::ostringstream& op) {
    auto& all = w.displays.all;
    switch (pick(w, 0, 3)) {
    case 0: { // plug one in to the right, sometimes without a number or at another scale
        double right = 0;
        for (const auto& d : all)
            right = std::max(right, d.frame.right());
        DisplayInfo d = FakeDisplays::make(
            w.nextNumber++, {right, 0, double(pick(w, 640, 3840)), double(pick(w, 480, 2160))});
        if (chance(w, 0.2))
            d.number.reset();
        if (chance(w, 0.3))
            d.scale = 2;
        all.push_back(d);
        if (!w.displays.main)
            w.displays.main = d;
        op << "add display (" << all.size() << " now)";
        break;
    }
    case 1: // unplug one; the main display moves on when it goes
        if (all.empty()) {
            op << "remove display (none left)";
            break;
        }
        {
            const auto gone = all.begin() + pick(w, 0, int(all.size()) - 1);
            const bool wasMain = w.displays.main && *w.displays.main == *gone;
            all.erase(gone);
            if (wasMain)
                w.displays.main = all.empty() ? std::nullopt : std::optional(all.front());
            op << "remove display (" << all.size() << " left)";
        }
        break;
    case 2: // the gallery moves to another display, or no main display can be told
        if (all.empty() || chance(w, 0.15))
            w.displays.main.reset();
        else
            w.displays.main = all[pick(w, 0, int(all.size()) - 1)];
        op << "main display " << (w.displays.main ? "moved" : "unknown");
        break;
    default: // a panel appears or goes: the visible frame of one display changes
        if (!all.empty()) {
            auto& d = all[pick(w, 0, int(all.size()) - 1)];
            const bool wasMain = w.displays.main && *w.displays.main == d;
            d.visibleFrame = d.frame.adjusted(0, pick(w, 0, 60), 0, 0);
            if (wasMain)
                w.displays.main = d;
        }
        op << "visible frame changed";
        break;
    }
    // The platform's notifications come in bursts.
    for (int i = pick(w, 1, 3); i > 0; --i)
        w.displays.notifyChanged();
}

// One random operation; returns what it did.
std::string step(World& w) {
    std::ostringstream op;
    Desktop& d = *w.desktop;
    // Half the time something runs or waits, the user leaves it alone for a while, so that runs
    // reach their end and schedules their time.
    const bool busy = d.active() || d.scheduled() || d.preparing();
    const int roll = busy && chance(w, 0.5) ? 99 : pick(w, 0, 99);
    if (roll < 16) {
        const SceneID scene = randomScene(w);
        const auto duration = randomDuration(w);
        d.play(scene, duration, randomNumber(w), randomRevenue(w), randomCaption(w));
        op << "play \"" << rawValue(scene).toStdString() << "\" duration " << describe(duration);
    } else if (roll < 26) {
        const SceneID scene = randomScene(w);
        double offset = uniform(w, -30, 120);
        QDateTime at = w.time.now().addMSecs(qint64(offset * 1000));
        if (chance(w, 0.05))
            at = QDateTime(); // a date that was never set
        const double duration = randomDuration(w).value_or(8);
        d.schedule(scene, at, duration, randomNumber(w), randomRevenue(w), randomCaption(w));
        op << "schedule \"" << rawValue(scene).toStdString() << "\" in " << offset << " s";
    } else if (roll < 33) {
        d.stop();
        op << "stop";
    } else if (roll < 40) {
        d.setAllDisplays(!d.allDisplays());
        op << "all displays " << d.allDisplays();
    } else if (roll < 47) {
        d.setSoundMuted(!d.soundMuted());
        op << "muted " << d.soundMuted();
    } else if (roll < 60) {
        changeDisplays(w, op);
    } else if (roll < 63) {
        d.resetLocalData();
        op << "reset local data";
    } else if (roll < 66) {
        QPointF p(uniform(w, -0.5, 1.5), uniform(w, -0.5, 1.5));
        if (chance(w, 0.1)) // a drag over a display with no height
            p.setY(std::numeric_limits<double>::quiet_NaN());
        d.setLampPosition(p);
        op << "lamp to " << p.x() << "," << p.y();
    } else if (roll < 68 && !d.active() && !d.preparing()) {
        // The user changes the dock outside a run.
        w.userOptions.autoHideDock = chance(w, 0.5);
        w.userOptions.hideDock = chance(w, 0.2);
        w.presentation.setOptions(w.userOptions);
        op << "user dock options " << w.userOptions.autoHideDock << w.userOptions.hideDock;
    } else {
        double seconds = 0;
        switch (pick(w, 0, 19)) {
        case 0:
            seconds = uniform(w, 60, 900);
            break;
        case 1:
        case 2:
        case 3:
            seconds = uniform(w, 10, 60);
            break;
        case 4:
            seconds = 0;
            break;
        default:
            seconds = chance(w, 0.5) ? uniform(w, 0.001, 0.5) : uniform(w, 0.5, 10);
        }
        w.time.advance(seconds);
        op << "advance " << seconds << " s";
    }
    return op.str();
}

// The displays a run uses now.
std::vector<DisplayInfo> displaysInUse(const World& w) {
    if (w.desktop->allDisplays())
        return w.displays.all;
    if (w.displays.main)
        return {*w.displays.main};
    return {};
}

int playersHeld(const SceneSound& s) {
    int n = s.drumHits().size();
    for (const auto* p : {&s.soundtrack(), &s.audience(), &s.blastAccent(), &s.fillBubbles()})
        n += *p ? 1 : 0;
    return n;
}

// Forgets players that no longer exist: they can never sound again.
void pruneReleasedPlayers(World& w) {
    std::erase_if(w.audio.players, [](const auto& log) { return log.use_count() == 1; });
}

// The first broken promise, or nothing. `settled`: the main thread has had its turn since the
// operation, so a pending display refresh has run.
std::optional<std::string> brokenInvariant(World& w, bool settled) {
    const Desktop& d = *w.desktop;
    pruneReleasedPlayers(w);
    int playing = 0;
    for (const auto& log : w.audio.players)
        playing += log->startedAt && !log->stopped ? 1 : 0;

    const int runs = int(d.active().has_value()) + int(d.scheduled().has_value()) +
                     int(d.preparing().has_value());
    if (runs > 1)
        return "more than one of active, scheduled and preparing";

    if (!d.active()) {
        if (d.panelCount() != 0 || w.overlays.openCount() != 0)
            return "panels open while no scene is active";
        if (!d.displayLayouts().empty())
            return "display layouts kept while no scene is active";
        if (playersHeld(d.sound()) != 0)
            return "players held while no scene is active";
        if (!w.audio.players.empty())
            return "a player outlived its run (" + std::to_string(w.audio.players.size()) +
                   " left, " + std::to_string(playing) + " playing)";
        if (w.presentation.options() != w.userOptions)
            return "the dock option the run added was not removed";
        const int expectedTasks = d.scheduled() || d.preparing() ? 1 : 0;
        if (w.time.pendingCount() != expectedTasks)
            return "tasks pending while idle: " + std::to_string(w.time.pendingCount()) +
                   ", expected " + std::to_string(expectedTasks);
    } else {
        if (playing > playersHeld(d.sound()))
            return "a player of an earlier run still sounds";
        if (const auto length = d.runLength()) {
            const SceneID scene = *d.active();
            double end = *length;
            if (group(scene) == SceneGroup::rireZizxing)
                end = std::max(*length, 3.0) + (scene == SceneID::moneyMachine ? 0.0 : 4.25);
            if (d.elapsed() > end + 1e-6)
                return "the run outlived its end (" + std::to_string(d.elapsed()) + " s of " +
                       std::to_string(end) + ")";
        }
        if (settled) {
            const auto use = displaysInUse(w);
            std::vector<DisplayLayout> layouts;
            for (const auto& display : use)
                layouts.push_back(DisplayLayout::of(display));
            if (d.displayLayouts() != layouts)
                return "display layouts differ from the displays in use";
            std::vector<const RecordingOverlays::Record*> open;
            for (const auto& r : w.overlays.created)
                if (!r->closed)
                    open.push_back(r.get());
            if (open.size() != use.size() || d.panelCount() != use.size())
                return "panels (" + std::to_string(open.size()) + ") do not match the " +
                       std::to_string(use.size()) + " displays in use";
            int keys = 0;
            for (std::size_t i = 0; i < open.size(); ++i) {
                if (!(open[i]->display == use[i]) || open[i]->scene != *d.active())
                    return "a panel shows the wrong display or scene";
                keys += open[i]->key ? 1 : 0;
            }
            if (keys > 1)
                return "more than one panel takes the keyboard";
        }
    }
    if (settled && d.scheduled() && d.scheduled()->date.isValid() &&
        d.scheduled()->date.msecsTo(w.time.now()) > 1)
        return "a scheduled run whose time has come did not start";

    // Stored settings read back as the controller holds them.
    QtSettingsStore reread(w.iniPath);
    Desktop fresh({reread, w.time, w.time, w.displays, w.presentation, w.audio, nullptr});
    if (fresh.allDisplays() != d.allDisplays() || fresh.soundMuted() != d.soundMuted())
        return "stored display or sound setting reads back differently";
    if (fresh.lampPosition() != d.lampPosition())
        return "stored lamp position reads back differently";
    return std::nullopt;
}

// Runs `operations` steps of one seed; returns the failure report, or nothing.
std::optional<std::string> runSeed(std::uint64_t seed, int operations) {
    World w(seed);
    for (int i = 0; i < operations; ++i) {
        const bool wasActive = w.desktop->active().has_value();
        const bool wasScheduled = w.desktop->scheduled().has_value();
        const std::string op = step(w);
        w.recent.push_back(op);
        if (w.recent.size() > 12)
            w.recent.pop_front();
        auto broken = brokenInvariant(w, false);
        if (!broken) {
            w.time.runDue(); // the main thread's next turn
            broken = brokenInvariant(w, true);
        }
        const bool isActive = w.desktop->active().has_value();
        w.started += !wasActive && isActive ? 1 : 0;
        w.scheduledStarts += wasScheduled && !w.desktop->scheduled() && op.starts_with("advance");
        w.endedByThemselves += wasActive && !isActive && op.starts_with("advance");
        if (broken) {
            std::ostringstream report;
            report << "seed " << seed << ", step " << i << ": " << *broken
                   << "\n  last operations:";
            for (const auto& r : w.recent)
                report << "\n    " << r;
            report << "\n  reproduce: JUBRIX_RANDOM_SEED=" << seed << " JUBRIX_RANDOM_SEEDS=1"
                   << " JUBRIX_RANDOM_OPS=" << (i + 1) << " test_app --gtest_filter='RandomRuns.*'";
            return report.str();
        }
    }
    std::printf("seed %llu: %d operations, %d runs started (%d from a schedule), %d ended by "
                "themselves, %zu panels opened\n",
                static_cast<unsigned long long>(seed), operations, w.started, w.scheduledStarts,
                w.endedByThemselves, w.overlays.created.size());
    w.desktop->stop();
    if (auto broken = brokenInvariant(w, true))
        return "seed " + std::to_string(seed) + ", final stop: " + *broken;
    return std::nullopt;
}

} // namespace

TEST(RandomRuns, EveryStepKeepsTheControllersPromises) {
    const int operations = envInt("JUBRIX_RANDOM_OPS", 1500);
    const int seeds = envInt("JUBRIX_RANDOM_SEEDS", 4);
    const std::uint64_t first = std::uint64_t(envInt("JUBRIX_RANDOM_SEED", 1));
    for (std::uint64_t seed = first; seed < first + std::uint64_t(seeds); ++seed) {
        const auto failure = runSeed(seed, operations);
        ASSERT_FALSE(failure) << *failure;
    }
}

TEST(RandomRuns, SeedsThatOnceFailedStillPass) {
    for (const Regression& r : regressionSeeds) {
        const auto failure = runSeed(r.seed, r.operations);
        EXPECT_FALSE(failure) << *failure;
    }
}
