#include "platform/QtServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace jubrix;

namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs the event loop until `done` or `limitMs` passes.
void spin(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        app().processEvents(QEventLoop::WaitForMoreEvents, 5);
}

} // namespace

// A delay longer than one timer interval is reached in stretches: the work runs once, at the
// deadline, not when the first stretch ends.
TEST(QtTaskScheduler, LongDelayRunsAtItsDeadlineNotAfterTheFirstStretch) {
    app();
    QtTaskScheduler scheduler(/*longestTimerMs=*/40);
    int runs = 0;
    qint64 ranAfter = -1;
    QElapsedTimer clock;
    clock.start();
    auto task = scheduler.schedule(0.25, [&] {
        ++runs;
        ranAfter = clock.elapsed();
    });
    spin([&] { return runs > 0; }, 3000);
    ASSERT_EQ(runs, 1);
    EXPECT_GE(ranAfter, 250);
    EXPECT_FALSE(task->isPending());
    spin([] { return false; }, 120);
    EXPECT_EQ(runs, 1);
}

TEST(QtTaskScheduler, CancelStopsARearmingTask) {
    app();
    QtTaskScheduler scheduler(/*longestTimerMs=*/20);
    int runs = 0;
    auto task = scheduler.schedule(0.1, [&] { ++runs; });
    spin([] { return false; }, 50);
    EXPECT_TRUE(task->isPending());
    task->cancel();
    spin([] { return false; }, 150);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(task->isPending());
}

// Zero, negative, NaN and absurdly large delays: the first three run at once, the last waits.
TEST(QtTaskScheduler, OddDelays) {
    app();
    QtTaskScheduler scheduler;
    struct Case {
        double seconds;
        bool runsSoon;
    };
    for (const Case c : {Case{0, true}, Case{-5, true}, Case{std::nan(""), true},
                         Case{1e300, false}, Case{40.0 * 86400, false}}) {
        int runs = 0;
        auto task = scheduler.schedule(c.seconds, [&] { ++runs; });
        spin([&] { return runs > 0; }, 200);
        EXPECT_EQ(runs, c.runsSoon ? 1 : 0) << c.seconds;
        EXPECT_EQ(task->isPending(), !c.runsSoon) << c.seconds;
    }
}
