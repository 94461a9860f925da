/*
 * Checks the Hanukkah lamp's geometry, its pointer dragging and how Desktop keeps and shares the
 * lamp's position. The position is a pair of fractions of the free range, which is the screen area
 * minus the lamp's scaled size, so a drag in points is divided by that range and clamped to 0 … 1.
 * LampDrag turns successive pointer positions into such deltas. Desktop::moveLamp applies them,
 * writes "hanukkahLampPosition" on every step and passes the result to each open Hanukkah overlay.
 * A stored position is restored at construction only if it is a valid pair.
 */
#include "decorations/HanukkahLamp.h"
#include "support/Doubles.h"

#include <gtest/gtest.h>

namespace jubrix {
namespace {

// Free range: 1440 − 339 = 1101 and 870 − 234 = 636.
const QSizeF area(1440, 870); // scale 1.5: lamp 339 × 234, free range 1101 × 636

TEST(LampLayout, TheLampIsScaledLikeTheScenes) {
    EXPECT_DOUBLE_EQ(LampLayout::scale(area), 1.5);
    EXPECT_EQ(LampLayout::lampSize(area), QSizeF(339, 234));
}

struct MoveCase {
    const char* name;
    QPointF from;
    QSizeF delta;
    QSizeF area;
    QPointF to;
};

class Moving : public ::testing::TestWithParam<MoveCase> {};

TEST_P(Moving, ADragMovesTheLampByItsLengthUntilAnEdge) {
    // New position = old + delta / free range on each axis, clamped to 0 … 1; for example 0.5 + 30
    // / 1101.
    const QPointF got = LampLayout::moved(GetParam().from, GetParam().delta, GetParam().area);
    EXPECT_NEAR(got.x(), GetParam().to.x(), 1e-12);
    EXPECT_NEAR(got.y(), GetParam().to.y(), 1e-12);
}

// A NaN delta collapses that axis to 0. An empty or tiny area uses a free range of one point, so
// 0.5 + 1 = 1.5 clamps to 1. A position at an edge moves straight back on an inward delta, because
// clamping keeps no overshoot.
INSTANTIATE_TEST_SUITE_P(
    Cases, Moving,
    ::testing::Values(
        MoveCase{"byThirtyAndTwenty",
                 {0.5, 0.61},
                 {30, 20},
                 area,
                 {0.5 + 30.0 / 1101, 0.61 + 20.0 / 636}},
        MoveCase{"pastTheRightAndBottom", {0.9, 0.9}, {500, 500}, area, {1, 1}},
        MoveCase{"pastTheLeftAndTop", {0.1, 0.1}, {-500, -500}, area, {0, 0}},
        MoveCase{"backFromAnEdgeAtOnce", {1, 0}, {-11.01, 6.36}, area, {0.99, 0.01}},
        // A free range under one point counts as one: no division by zero.
        MoveCase{"tinyArea", {0.5, 0.5}, {0.25, -0.25}, {1, 0.5}, {0.75, 0.25}},
        MoveCase{"notANumber", {0.5, 0.5}, {std::nan(""), 10}, area, {0, 0.5 + 10.0 / 636}},
        MoveCase{"emptyArea", {0.5, 0.5}, {1, 1}, {0, 0}, {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LampLayout, ThePositionIsAShareOfTheFreeRange) {
    const QRectF screenArea(1920, 40, 1440, 870); // a second display, below a 40-point band
    // Top-left corner = area origin + position × free range, and the size is the lamp size; at {1,
    // 1} the lamp's far corner meets the area's: 1920 + 1101 + 339 = 3360.
    EXPECT_EQ(LampLayout::rect({0, 0}, screenArea), QRectF(1920, 40, 339, 234));
    EXPECT_EQ(LampLayout::rect({1, 1}, screenArea), QRectF(1920 + 1101, 40 + 636, 339, 234));
    const QRectF first = LampLayout::rect({0.5, 0.61}, screenArea);
    EXPECT_DOUBLE_EQ(first.left(), 1920 + 550.5);
    EXPECT_DOUBLE_EQ(first.top(), 40 + 0.61 * 636);
}

TEST(LampDrag, DeltasBetweenSuccessivePointerPositionsWhileDragging) {
    LampDrag drag;
    // Before a press there is no last point, so moveTo yields nothing.
    EXPECT_FALSE(drag.moveTo({10, 10})) << "moving without a press drags nothing";
    drag.press({100, 100});
    EXPECT_EQ(drag.moveTo({130, 120}), QSizeF(30, 20));
    // Each delta is measured from the previous moveTo, not from the press: (125 − 130, 140 − 120).
    EXPECT_EQ(drag.moveTo({125, 140}), QSizeF(-5, 20));
    drag.release();
    EXPECT_FALSE(drag.dragging());
    // After release, moves are ignored until the next press.
    EXPECT_FALSE(drag.moveTo({0, 0}));
}

struct StoredCase {
    const char* name;
    QVariant stored;
    QPointF position;
};

class StoredPosition : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredPosition, OnlyTwoNumbersInsideTheUnitSquareAreRestored) {
    testing::DesktopFixture fixture;
    // An invalid QVariant stands for nothing stored, which leaves the default.
    if (GetParam().stored.isValid())
        fixture.settings.setValue("hanukkahLampPosition", GetParam().stored);
    Desktop desktop(fixture.services());
    EXPECT_EQ(desktop.lampPosition(), GetParam().position);
}

// Accepted: exactly two values, each a number in 0 … 1 inclusive, with text such as INI strings
// parsed. A wrong count, a value out of range, non-numbers, plain text and NaN all fall back to
// (0.5, 0.61).
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredPosition,
    ::testing::Values(StoredCase{"absent", QVariant(), {0.5, 0.61}},
                      StoredCase{"stored", QVariantList{0.2, 0.9}, {0.2, 0.9}},
                      StoredCase{"asIniText", QStringList{"0.25", "1"}, {0.25, 1}},
                      StoredCase{"oneOutOfRange", QVariantList{0.2, 1.5}, {0.5, 0.61}},
                      StoredCase{"negative", QVariantList{-0.1, 0.5}, {0.5, 0.61}},
                      StoredCase{"three", QVariantList{0.2, 0.3, 0.4}, {0.5, 0.61}},
                      StoredCase{"one", QVariantList{0.2}, {0.5, 0.61}},
                      StoredCase{"notAList", QVariant(0.3), {0.5, 0.61}},
                      StoredCase{"text", QVariant(QStringLiteral("0.2, 0.3")), {0.5, 0.61}},
                      StoredCase{"notNumbers", QStringList{"left", "top"}, {0.5, 0.61}},
                      StoredCase{"notANumber", QVariantList{std::nan(""), 0.5}, {0.5, 0.61}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MoveLamp, EveryStepIsStoredAndEveryDisplaysLampFollows) {
    testing::DesktopFixture fixture;
    const DisplayInfo left = testing::FakeDisplays::make(1, QRectF(0, 0, 1920, 1080));
    const DisplayInfo right = testing::FakeDisplays::make(2, QRectF(1920, 0, 1440, 900));
    fixture.displays.all = {left, right};
    fixture.displays.main = left;
    // With this flag, playing a scene opens an overlay on each of the two displays.
    fixture.settings.setValue("animationsOnAllDisplays", true);
    Desktop desktop(fixture.services());
    desktop.play(SceneID::hanukkah, std::nullopt, std::nullopt, RevenueAmount::sample(), {});
    ASSERT_EQ(fixture.overlays.openCount(), 2);

    desktop.moveLamp({30, 20}, area);
    const QPointF once(0.5 + 30.0 / 1101, 0.61 + 20.0 / 636);
    EXPECT_NEAR(desktop.lampPosition().x(), once.x(), 1e-12);
    EXPECT_NEAR(desktop.lampPosition().y(), once.y(), 1e-12);
    // Each Hanukkah overlay gets exactly one lamp update per move.
    for (const auto& panel : fixture.overlays.created)
        EXPECT_EQ(panel->lampPositions, std::vector<QPointF>{desktop.lampPosition()});

    // Pinned at the edges: the position stays, and it is still written on every step.
    desktop.moveLamp({5000, 5000}, area);
    // Removing the stored value shows that the next move writes it again, even though the
    // position, pinned at (1, 1), does not change.
    fixture.settings.remove("hanukkahLampPosition");
    desktop.moveLamp({10, 10}, area);
    EXPECT_EQ(desktop.lampPosition(), QPointF(1, 1));
    EXPECT_EQ(fixture.settings.doubleList("hanukkahLampPosition"), (std::vector<double>{1, 1}));

    // A new controller (the next launch) starts where the lamp was left.
    Desktop next(fixture.services());
    // Construction reads the position that the earlier controller wrote.
    EXPECT_EQ(next.lampPosition(), QPointF(1, 1));
}

TEST(MoveLamp, OtherScenesPanelsAreNotMoved) {
    testing::DesktopFixture fixture;
    Desktop desktop(fixture.services());
    desktop.play(SceneID::snow, std::nullopt, std::nullopt, RevenueAmount::sample(), {});
    ASSERT_EQ(fixture.overlays.openCount(), 1);
    desktop.moveLamp({-30, -20}, area);
    // A snow overlay gets no lamp update, yet the position still moves and is stored.
    EXPECT_TRUE(fixture.overlays.created.front()->lampPositions.empty());
    EXPECT_NEAR(desktop.lampPosition().x(), 0.5 - 30.0 / 1101, 1e-12);
    EXPECT_TRUE(fixture.settings.contains("hanukkahLampPosition"));
}

} // namespace
} // namespace jubrix
