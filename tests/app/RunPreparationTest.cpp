// A run is prepared off the GUI thread before it starts: the controller waits for the preparer,
// the worker preloads every sound of the run and calls back once on the GUI thread, a bounded wait
// starts the run anyway, and a stopped or replaced request never starts.

#include "app/RunPreparer.h"
#include "support/Doubles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace jubrix;
using namespace jubrix::testing;

namespace {

// Creates a QCoreApplication only when none exists yet, so the worker tests have an event loop
// that can deliver callbacks to the main thread. The static argc, argv and app stay alive for the
// rest of the process, as QCoreApplication keeps referring to argc and argv.
void ensureApp() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Holds each request until the test lets it go.
class HeldPreparer final : public RunPreparer {
public:
    // Stores the latest request and its callback instead of running anything, so a test calls
    // `ready` itself to stand in for the worker finishing. A second prepare overwrites the first.
    void prepare(RunRequest r, std::function<void()> go) override {
        request = std::move(r);
        ready = std::move(go);
        ++requests;
    }
    // Clearing the callback lets a test check with `EXPECT_FALSE(ready)` that nothing is left that
    // could start the run. The counter shows that a stop reached the preparer.
    void cancel() override {
        ready = nullptr;
        ++cancels;
    }
    RunRequest request;
    std::function<void()> ready;
    int requests = 0, cancels = 0;
};

// `preparer` is declared before `desktop`, so it already exists when withPreparer() takes its
// address. It is destroyed after the Desktop that points to it.
struct PreparedController : DesktopFixture {
    HeldPreparer preparer;
    Desktop desktop{withPreparer()};
    // Starts from the fixture's default services and replaces only the preparer.
    DesktopServices withPreparer() {
        DesktopServices s = services();
        s.preparer = &preparer;
        return s;
    }
};

TEST(RunPreparation, TheRunStartsWhenItsPreparationIsReady) {
    PreparedController c;
    c.addAllClips();
    c.desktop.setAllDisplays(true);
    // After play the scene is only preparing: not active, with no overlays open and no audio
    // players made.
    c.desktop.play(SceneID::revenue, 8, std::nullopt, RevenueAmount::sample(), {});
    EXPECT_EQ(c.desktop.preparing(), SceneID::revenue);
    EXPECT_EQ(c.desktop.active(), std::nullopt);
    EXPECT_EQ(c.overlays.openCount(), 0);
    EXPECT_TRUE(c.audio.players.empty()) << "nothing is loaded on the GUI thread before ready";

    // One screen per distinct display size, at its device pixels; every sound the run loads.
    std::vector<QSize> expected;
    // Expected screens are each display frame times its scale, rounded; for example 1440x900 at
    // scale 2 gives 2880x1800. A size repeated by another display is kept once, in first-seen
    // order, and the request must match that order.
    for (const DisplayInfo& d : c.displays.displays()) {
        const QSize px(qRound(d.frame.width() * d.scale), qRound(d.frame.height() * d.scale));
        if (std::find(expected.begin(), expected.end(), px) == expected.end())
            expected.push_back(px);
    }
    ASSERT_EQ(c.preparer.request.screens.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(c.preparer.request.screens[i].pixels, expected[i]);
    EXPECT_EQ(c.preparer.request.sounds, SceneSound::filesFor(SceneID::revenue, 8, {}));
    EXPECT_EQ(c.preparer.request.playback.runLength, 8.0);

    // Calling the stored callback stands for preparation finishing. The run must then become
    // active, open overlays and have a soundtrack.
    c.preparer.ready();
    EXPECT_EQ(c.desktop.active(), SceneID::revenue);
    EXPECT_EQ(c.desktop.preparing(), std::nullopt);
    EXPECT_GT(c.overlays.openCount(), 0);
    ASSERT_NE(c.desktop.sound().soundtrack(), nullptr);
}

TEST(RunPreparation, StoppingWhilePreparingCancelsTheRun) {
    PreparedController c;
    c.addAllClips();
    c.desktop.play(SceneID::colorfulThrow, 7, std::nullopt, RevenueAmount::sample(), {});
    // Counting from just before stop means only cancels made by stop itself are checked.
    const int cancelsBefore = c.preparer.cancels;
    c.desktop.stop();
    EXPECT_GT(c.preparer.cancels, cancelsBefore);
    EXPECT_FALSE(c.preparer.ready) << "a cancelled preparation must never start its run";
    EXPECT_EQ(c.desktop.preparing(), std::nullopt);
    EXPECT_EQ(c.desktop.active(), std::nullopt);
}

TEST(RunPreparation, SoundFilesOfARun) {
    struct Case {
        SceneID scene;
        std::optional<double> runLength;
        const char* mustLoad;
    } cases[] = {
        {SceneID::revenue, 8, "revenue-ground-impact"},
        {SceneID::winner, 7, "winner-drum-hit"},
        {SceneID::likeButtons, 6, "pile-bubbles"},
    };
    // Each scene must list its characteristic effect and its soundtrack among the files to
    // preload. The scene's raw value is printed on failure.
    for (const Case& c : cases) {
        const auto files = SceneSound::filesFor(c.scene, c.runLength, {});
        const auto has = [&](const QString& name) {
            return std::any_of(files.begin(), files.end(),
                               [&](const SoundFile& f) { return f.name == name; });
        };
        EXPECT_TRUE(has(QString::fromLatin1(c.mustLoad))) << rawValue(c.scene).toStdString();
        EXPECT_TRUE(has(soundtrackFile(c.scene).name)) << rawValue(c.scene).toStdString();
    }
}

// Preloads are recorded; a gate can hold the worker inside its first preload.
class GatedFactory final : public AudioPlayerFactory {
public:
    // No player is returned; these tests only look at preloads.
    std::shared_ptr<AudioPlayer> load(const QString&, const QString&, const QString&) override {
        return nullptr;
    }
    // The name is recorded before blocking, so a test can see that the worker has entered a
    // preload while `open` is false. The worker then waits on the condition variable until
    // release.
    void preload(const QString& name, const QString&, const QString&) override {
        std::unique_lock lock(m);
        loaded.push_back(name);
        cv.wait(lock, [&] { return open; });
    }
    // Sets `open` under the mutex and wakes every waiter, so a stuck worker continues with this
    // preload and passes straight through later ones.
    void release() {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
    // Copies under the lock because the worker thread may still be appending.
    std::vector<QString> preloaded() {
        std::lock_guard lock(m);
        return loaded;
    }
    std::mutex m;
    std::condition_variable cv;
    // Open by default, so preloads pass straight through unless a test closes the gate before
    // preparing.
    bool open = true;
    std::vector<QString> loaded;
};

// A request with no screens and only the revenue sounds of an 8 s run, so preparing means only
// preloading.
RunRequest soundsOnly() {
    RunRequest r;
    r.playback.scene = SceneID::revenue;
    r.sounds = SceneSound::filesFor(SceneID::revenue, 8, {});
    return r;
}

// Processes events until `done` or a generous bound; returns whether it happened.
template <class F> bool eventually(F done) {
    // Polls the event loop in 10 ms slices for at most 20000 ms. `done` is checked once more
    // afterwards, so a result that arrived in the last slice still counts.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(WorkerRunPreparer, PreloadsEverySoundAndCallsBackOnceOnTheGuiThread) {
    ensureApp();
    ManualTime time;
    GatedFactory audio;
    WorkerRunPreparer preparer(audio, time);
    int calls = 0;
    const RunRequest request = soundsOnly();
    preparer.prepare(request, [&] {
        // The callback must run on the application's main thread, not the worker.
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        ++calls;
    });
    ASSERT_TRUE(eventually([&] { return calls > 0; }));
    // Extra event processing, and moving the manual clock past the deadline, give a duplicate
    // callback the chance to show up before the count is checked.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    time.advance(5); // the deadline has nothing left to do
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(audio.preloaded().size(), request.sounds.size());
}

TEST(WorkerRunPreparer, TheWaitIsBoundedAndACancelledRequestNeverStarts) {
    ensureApp();
    ManualTime time;
    GatedFactory audio;
    // Closed before prepare, so the worker blocks inside its first preload and only the deadline
    // can start the run.
    audio.open = false; // the worker is stuck in its first preload
    {
        // With the 0.5 s bound passed here, 0.4 s of manual time is still too early and 0.6 s is
        // past it. The preparer lives in this scope, so it is destroyed before `audio` and `time`.
        WorkerRunPreparer preparer(audio, time, 0.5);
        int calls = 0;
        preparer.prepare(soundsOnly(), [&] { ++calls; });
        time.advance(0.4);
        EXPECT_EQ(calls, 0);
        time.advance(0.2);
        EXPECT_EQ(calls, 1) << "the run starts when the wait runs out";
        // Once released, the worker finishes late. Its completion must not call back a second
        // time.
        audio.release();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(calls, 1) << "the worker finishing later does not start it again";

        int cancelledCalls = 0;
        // Cancelled at once. Moving well past the bound and spinning events shows that neither the
        // deadline nor the worker fires it.
        preparer.prepare(soundsOnly(), [&] { ++cancelledCalls; });
        preparer.cancel();
        time.advance(2);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(cancelledCalls, 0);
    }
}

} // namespace
