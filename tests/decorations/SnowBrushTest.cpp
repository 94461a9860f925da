/*
 * Checks SnowBrush, which turns pointer motion across snow ledges into swept columns and lets them
 * grow back. sweep takes a pointer sample, the ledges, the canvas size and a time. It compares the
 * sample with lastPoint, records the time of each crossed column in sweepTimes under the ledge's
 * seed, and reports whether anything was swept. snow then rebuilds the ledges with a regrowth
 * fraction for each swept column and drops columns that have grown back. The expected columns fit
 * 6-point columns counted from the ledge's origin: floor((x − origin) / 6).
 */
#include "decorations/SnowBrush.h"

#include <gtest/gtest.h>

namespace jubrix {
namespace {

// The canvas size turns ledge fractions into points: 0.1 × 1000 = 100 and 0.5 × 800 = 400.
const QSizeF canvas(1000, 800);
// Line at y 400, snow from x 100 to 900, columns counted from x 100.
const SnowLedge ledge{0.1, 0.9, 0.5, 0.1, 7, 0, {}};

// Lists one ledge's swept columns in key order, or none if that ledge was never swept.
std::vector<int> columns(const SnowBrush& brush, long long seed) {
    std::vector<int> out;
    if (const auto found = brush.sweepTimes.find(seed); found != brush.sweepTimes.end())
        for (const auto& [column, time] : found->second)
            out.push_back(column);
    return out;
}

std::vector<int> range(int first, int last) {
    std::vector<int> out;
    for (int c = first; c <= last; ++c)
        out.push_back(c);
    return out;
}

struct SweepCase {
    const char* name;
    QPointF from, to;
    std::vector<int> swept;
};

class Sweeping : public ::testing::TestWithParam<SweepCase> {};

TEST_P(Sweeping, ColumnsUnderThePathWidenedByTheRadius) {
    SnowBrush brush;
    // The first sample only sets lastPoint; the second one does the sweeping.
    brush.sweep(GetParam().from, {ledge}, canvas, 1);
    const bool any = brush.sweep(GetParam().to, {ledge}, canvas, 1.5);
    EXPECT_EQ(any, !GetParam().swept.empty());
    EXPECT_EQ(columns(brush, 7), GetParam().swept);
    // Straight down at x 500 the widened span is 482 … 518, giving floor(382 / 6) = 63 to
    // floor(418 / 6) = 69. Past the right end, the span 882 … 968 is clipped to 900, giving
    // columns 130 to 133. Paths that reach only y 365, or start at 419, stay out of the band.
    EXPECT_EQ(brush.lastPoint, GetParam().to);
}

// The band runs from 400 − 16 − 18 = 366 down to 418.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sweeping,
    ::testing::Values(
        // 282 ... 378 from x 100: columns 30 ... 46.
        SweepCase{"levelAlongTheLine", {300, 400}, {360, 400}, range(30, 46)},
        SweepCase{"levelBackwards", {360, 400}, {300, 400}, range(30, 46)},
        SweepCase{"barelyNotLevel", {300, 400}, {360, 400.01}, range(30, 46)},
        // Straight down through the band: 482 ... 518.
        SweepCase{"downThrough", {500, 300}, {500, 500}, range(63, 69)},
        // Diagonal from (400, 300) to (600, 500): crosses 366 at x 466 and 418 at x 518, so 448 ...
        // 536.
        SweepCase{"diagonalOnlyWhereItCrossesTheBand", {400, 300}, {600, 500}, range(58, 72)},
        SweepCase{"aboveTheBand", {300, 360}, {600, 365}, {}},
        SweepCase{"belowTheBand", {300, 419}, {600, 430}, {}},
        // Clipped to the snow span: 882 ... 900.
        SweepCase{"pastTheRightEnd", {900, 400}, {950, 400}, range(130, 133)},
        SweepCase{"beyondTheSpan", {930, 400}, {990, 400}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SnowBrush, TheFirstSampleAndAStillPointerSweepNothing) {
    SnowBrush brush;
    // A first sample has no previous point, and a repeated point makes a path of no length.
    EXPECT_FALSE(brush.sweep(QPointF(300, 400), {ledge}, canvas, 1));
    EXPECT_FALSE(brush.sweep(QPointF(300, 400), {ledge}, canvas, 2));
    // A missing pointer clears lastPoint, so the next sample is again a first sample.
    EXPECT_FALSE(brush.sweep(std::nullopt, {ledge}, canvas, 3)); // left the display
    EXPECT_FALSE(brush.lastPoint);
    EXPECT_FALSE(brush.sweep(QPointF(360, 400), {ledge}, canvas, 4)); // came back
    EXPECT_TRUE(brush.sweepTimes.empty());
    // With no ledges nothing is swept, but lastPoint still moves.
    EXPECT_FALSE(brush.sweep(QPointF(400, 400), {}, canvas, 5));
    EXPECT_EQ(brush.lastPoint, QPointF(400, 400));
}

TEST(SnowBrush, ColumnsFollowTheWindowNotTheScreen) {
    SnowLedge moved = ledge;
    // Shifting the whole window by 100 points shifts origin too, so the path 400 → 460 hits the
    // same columns: 382 − 200 = 182 gives column 30.
    moved.left += 0.1;
    moved.right += 0.1;
    moved.origin += 0.1;
    SnowBrush brush;
    brush.sweep(QPointF(400, 400), {moved}, canvas, 1);
    brush.sweep(QPointF(460, 400), {moved}, canvas, 1);
    EXPECT_EQ(columns(brush, 7), range(30, 46));
}

struct RegrowthCase {
    double since;
    double fraction;
};

class Regrowth : public ::testing::TestWithParam<RegrowthCase> {};

TEST_P(Regrowth, BareForTwoSecondsThenBackOverEight) {
    SnowBrush brush;
    brush.sweep(QPointF(300, 400), {ledge}, canvas, 100);
    brush.sweep(QPointF(360, 400), {ledge}, canvas, 100);
    // The fraction is 0 until 2 seconds after the sweep, then (since − 2) / 8; for example 6
    // seconds gives 4 / 8 = 0.5 and 9.9 gives 0.9875.
    const auto out = brush.snow({ledge}, 100 + GetParam().since);
    ASSERT_EQ(out.size(), 1u);
    // At 10 seconds or more a column has grown back and is removed from sweepTimes as well.
    if (GetParam().since >= 10) {
        EXPECT_TRUE(out[0].swept.empty());
        EXPECT_TRUE(brush.sweepTimes.empty()) << "forgotten once grown back";
        return;
    }
    EXPECT_EQ(out[0].swept.size(), 17u);
    for (const auto& [column, fraction] : out[0].swept)
        EXPECT_NEAR(fraction, GetParam().fraction, 1e-9) << column;
}

INSTANTIATE_TEST_SUITE_P(Cases, Regrowth,
                         ::testing::Values(RegrowthCase{0, 0}, RegrowthCase{1.99, 0},
                                           RegrowthCase{2, 0}, RegrowthCase{6, 0.5},
                                           RegrowthCase{9.9, 0.9875}, RegrowthCase{10, 1},
                                           RegrowthCase{30, 1}));

TEST(SnowBrush, OnlyTheSweptLedgeChanges) {
    const SnowLedge other{0.1, 0.9, 0.2, 0.1, 8, 0, {}};
    SnowBrush brush;
    brush.sweep(QPointF(300, 400), {ledge, other}, canvas, 1);
    brush.sweep(QPointF(360, 400), {ledge, other}, canvas, 1);
    const auto out = brush.snow({ledge, other}, 2);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FALSE(out[0].swept.empty());
    // A ledge with no swept columns comes back equal in every field.
    EXPECT_EQ(out[1], other);
}

TEST(SnowBrush, ASweepRenewsOnlyTheColumnsItCrosses) {
    SnowBrush brush;
    brush.sweep(QPointF(300, 400), {ledge}, canvas, 0);
    brush.sweep(QPointF(360, 400), {ledge}, canvas, 0);
    // A later sweep overwrites times only for the columns it crosses: 40 to 49 now date from time
    // 8, while 30 to 39 keep time 0.
    brush.sweep(QPointF(380, 400), {ledge}, canvas, 8); // 342 ... 398: columns 40 ... 49
    const auto out = brush.snow({ledge}, 10.5);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].swept.begin()->first, 40) << "columns 30 ... 39 are forgotten";
    // At 10.5, the columns from time 0 are past ten seconds and are dropped; column 45 is 2.5
    // seconds old.
    EXPECT_DOUBLE_EQ(out[0].swept.at(45), SnowBrush::regrowth(2.5));
}

} // namespace
} // namespace jubrix
