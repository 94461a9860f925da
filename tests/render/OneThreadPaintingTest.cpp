/*
 * Checks that paintOnOneThread runs its function once on a global-pool thread, not the caller's,
 * returns only when it is done, and runs a nested call in place.
 */
#include "render/OneThreadPainting.h"
#include "TestApp.h"

#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace jubrix;

TEST(OneThreadPainting, RunsOnAPoolThreadAndReturnsWhenDone) {
    rendertest::ensureGuiApp();
    QThreadPool* pool = QThreadPool::globalInstance();
    // The caller must be off the pool, or landing on a pool thread would prove nothing.
    ASSERT_FALSE(pool->contains(QThread::currentThread()));
    QThread* outer = nullptr;
    QThread* inner = nullptr;
    int steps = 0;
    bool onPool = false;
    paintOnOneThread([&] {
        outer = QThread::currentThread();
        onPool = pool->contains(outer);
        // Already on a pool thread: runs in place.
        paintOnOneThread([&] { inner = QThread::currentThread(); });
        ++steps;
    });
    // Read after the return, so 1 means the function finished before paintOnOneThread came back.
    EXPECT_EQ(steps, 1);
    ASSERT_NE(outer, nullptr);
    EXPECT_NE(outer, QThread::currentThread());
    EXPECT_TRUE(onPool);
    EXPECT_EQ(inner, outer);
}
