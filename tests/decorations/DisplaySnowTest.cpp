/*
 * Drives SnowTracking with a manual clock and a scripted desktop, then checks what it publishes
 * into DisplaySnow. The fake desktop counts every window-list scan and pointer sample, so timing
 * can be asserted from counts after the clock is advanced. Each test builds a Loop, scripts the
 * listing or pointer, calls start and advances time. Ledges read back from DisplaySnow are
 * fractions of the 1000 × 800 second display that starts at x 1000.
 */
#include "decorations/DisplaySnow.h"
#include "support/Doubles.h"

#include <gtest/gtest.h>

namespace jubrix {
namespace {

using testing::ManualTime;

// Hands back whatever the test last stored and counts the call, so tests can change the desktop
// between clock ticks.
class ScriptedDesktop final : public WindowListProvider {
public:
    std::optional<WindowListing> windows() override {
        ++scans;
        return listing;
    }
    std::optional<QPointF> pointer() override {
        ++samples;
        return mouse;
    }

    // Starts as a readable listing with no windows; tests fill its windows, or reset it to make
    // the list unreadable.
    std::optional<WindowListing> listing = WindowListing{};
    std::optional<QPointF> mouse;
    int scans = 0;
    int samples = 0;
};

DisplayInfo secondDisplay() {
    DisplayInfo d;
    d.number = 2;
    d.frame = QRectF(1000, 0, 1000, 800);
    d.visibleFrame = d.frame;
    return d;
}

ListedWindow window(long long number, QRectF bounds) {
    return {number, WindowLevel::normal, bounds, {}};
}

struct Loop {
    ManualTime time;
    ScriptedDesktop desktop;
    DisplaySnow snow;
    // Declared last, so it is constructed after and destroyed before the clock, desktop and snow
    // it is given; the optional lets each test choose when tracking begins.
    std::optional<SnowTracking> tracking;

    void start(double delay = 0) {
        // The start time is the clock's current monotonic reading plus delay, so a positive delay
        // postpones the first scan.
        tracking.emplace(time, time, desktop, secondDisplay(), 42, time.monotonicSeconds() + delay,
                         snow);
    }
};

TEST(SnowTracking, ScansThreeTimesASecondAndSamplesThePointerThirtyTimes) {
    Loop loop;
    loop.start();
    loop.time.advance(3.0);
    // Three seconds at three scans a second is about nine, and at thirty samples a second about
    // 90; the ranges leave room for a tick at either end.
    EXPECT_GE(loop.desktop.scans, 9);
    EXPECT_LE(loop.desktop.scans, 11);
    EXPECT_GE(loop.desktop.samples, 88);
    EXPECT_LE(loop.desktop.samples, 92);
}

TEST(SnowTracking, PublishesOnlyWhenTheLedgesChange) {
    Loop loop;
    loop.desktop.listing->windows = {window(7, {1100, 200, 400, 300})};
    int changed = 0;
    QObject::connect(&loop.snow, &DisplaySnow::ledgesChanged, [&] { ++changed; });
    loop.start();
    loop.time.advance(2.0);
    // About six scans see the same window, yet the signal fires only once. Left: (1100 − 1000 + 5
    // % of 400) / 1000 = 0.12.
    ASSERT_EQ(changed, 1);
    ASSERT_EQ(loop.snow.ledges().size(), 1u);
    EXPECT_NEAR(loop.snow.ledges()[0].left, 0.12, 1e-9);
    // appeared is the time of the first scan that saw window 7, which is the clock's starting
    // reading here.
    EXPECT_EQ(loop.snow.ledges()[0].appeared, 0);

    loop.desktop.listing->windows = {window(7, {1200, 200, 400, 300})};
    // 0.4 seconds is enough for at least one scan at three a second.
    loop.time.advance(0.4);
    EXPECT_EQ(changed, 2);
    EXPECT_NEAR(loop.snow.ledges()[0].left, 0.22, 1e-9) << "the drift moves with its window";
    EXPECT_EQ(loop.snow.ledges()[0].appeared, 0) << "and keeps its age";

    // Clearing windows keeps the listing readable, so the drop to no ledges counts as a change and
    // is published.
    loop.desktop.listing->windows.clear();
    loop.time.advance(0.4);
    EXPECT_EQ(changed, 3);
    EXPECT_TRUE(loop.snow.ledges().empty());
}

TEST(SnowTracking, ThePointerSweepsAndTheSnowGrowsBack) {
    Loop loop;
    loop.desktop.listing->windows = {window(7, {1100, 200, 400, 300})};
    // Global y 200 is the window's top edge, which is the ledge line.
    loop.desktop.mouse = QPointF(1300, 200); // on the ledge line, in global coordinates
    loop.start();
    loop.time.advance(1.0);
    loop.desktop.mouse = QPointF(1360, 200);
    loop.time.advance(0.05);
    ASSERT_EQ(loop.snow.ledges().size(), 1u);
    const auto& swept = loop.snow.ledges()[0].swept;
    // 282 ... 378 on the display from the window's left edge at 100: columns 30 ... 46.
    ASSERT_EQ(swept.size(), 17u);
    // Columns are 6 points wide from the window edge: floor((282 − 100) / 6) = 30 and floor((378 −
    // 100) / 6) = 46.
    EXPECT_EQ(swept.begin()->first, 30);
    // Column 40 was swept just now, so it has no regrowth yet.
    EXPECT_EQ(swept.at(40), 0);

    loop.time.advance(5.0); // three of the eight seconds of regrowth, seen at the next scan
    EXPECT_GT(loop.snow.ledges()[0].swept.at(40), 0.3);
    EXPECT_LT(loop.snow.ledges()[0].swept.at(40), 0.7);
    loop.time.advance(6.0);
    // More than ten seconds have now passed since the sweep, two bare and eight growing, so the
    // swept columns are dropped.
    EXPECT_TRUE(loop.snow.ledges()[0].swept.empty());
}

TEST(SnowTracking, WaitsForThePlaybackStartAndStopsWhenCancelled) {
    Loop loop;
    loop.start(1.0);
    loop.time.advance(0.9);
    // No scan happens before the start time.
    EXPECT_EQ(loop.desktop.scans, 0);
    loop.time.advance(0.2);
    // The first scan falls at the start time itself.
    EXPECT_EQ(loop.desktop.scans, 1);
    loop.tracking->cancel();
    EXPECT_FALSE(loop.tracking->isRunning());
    const int samples = loop.desktop.samples;
    loop.time.advance(2.0);
    EXPECT_EQ(loop.desktop.samples, samples);
    // Cancelling leaves no timers queued on the manual clock.
    EXPECT_EQ(loop.time.pendingCount(), 0);
}

TEST(SnowTracking, KeepsTryingWhenTheWindowListCannotBeRead) {
    Loop loop;
    // With no listing, windows() reports an unreadable list; tracking must keep scheduling scans
    // rather than stop.
    loop.desktop.listing.reset();
    loop.start();
    loop.time.advance(1.0);
    EXPECT_TRUE(loop.snow.ledges().empty());
    loop.desktop.listing = WindowListing{{window(7, {1100, 200, 400, 300})}, {}};
    loop.time.advance(0.4);
    EXPECT_EQ(loop.snow.ledges().size(), 1u);
}

TEST(DisplaySnow, AnEmptyListStillReachesTheArtworkAsAList) {
    DisplaySnow snow;
    // Even with no ledges a non-null pointer is returned, with the count giving its length.
    EXPECT_NE(snow.artworkLedges(), nullptr);
    EXPECT_EQ(snow.artworkLedgeCount(), 0u);
}

} // namespace
} // namespace jubrix
