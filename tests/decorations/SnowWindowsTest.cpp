/*
 * Checks SnowWindows, which finds the window top edges on a display that can hold snow and decides
 * which windows and which Dock count. surfaces filters a WindowListing into front-to-back pairs of
 * id and rectangle, putting a Dock surface with dockID first when one is listed or estimated.
 * ledges turns those surfaces into ledge fractions of the display, removing the parts covered by
 * windows in front. update combines both for a listing that may be unreadable. An arrivals map
 * kept across calls gives each ledge's appeared time from the first scan that listed its window.
 */
#include "decorations/SnowWindows.h"

#include <gtest/gtest.h>

namespace jubrix {
namespace {

// Most cases use this display at the origin; ledge fields are fractions of its width and height.
const QRectF display(0, 0, 1000, 800);

struct Expected {
    double left, right, top, origin;
    long long seed;
};

// Each ledge is compared field by field within 1e-9 and must come out with no swept columns.
void expectLedges(const std::vector<SnowLedge>& got, const std::vector<Expected>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].left, want[i].left, 1e-9);
        EXPECT_NEAR(got[i].right, want[i].right, 1e-9);
        EXPECT_NEAR(got[i].top, want[i].top, 1e-9);
        EXPECT_NEAR(got[i].origin, want[i].origin, 1e-9);
        EXPECT_EQ(got[i].seed, want[i].seed);
        EXPECT_TRUE(got[i].swept.empty());
    }
}

struct OcclusionCase {
    const char* name;
    std::vector<SnowWindows::Surface> surfaces; // front to back
    std::vector<Expected> ledges;
    // Surfaces are listed front to back; an earlier one can cover a later one's top edge.
    QRectF display = jubrix::display;
};

class Occlusion : public ::testing::TestWithParam<OcclusionCase> {};

// A window at (100, 200), 400 × 300, gives left (100 + 20) / 1000 = 0.12, right 0.48, top 200 /
// 800 = 0.25 and origin 100 / 1000 = 0.1, with seed 7 taken from its id. A top edge within two
// points of the display top gives no ledge, but the window still covers the windows behind it.
TEST_P(Occlusion, LedgesAreTheUncoveredTopEdgesInsetFromTheCorners) {
    SnowWindows windows;
    // A front window cuts a back ledge only where it spans the back window's top edge: one
    // starting at y 201 cuts nothing, and one covering x 300 … 700 leaves 120 … 300. Pieces under
    // four points, such as 120 … 123 and 478 … 480, are dropped. Snow is clipped to the display
    // but origin is not, so −80 becomes 0 while origin stays −0.1. Coordinates are measured from
    // the display's own left edge.
    expectLedges(windows.ledges(GetParam().surfaces, GetParam().display, 3), GetParam().ledges);
}

// A window at (100, 200) 400 wide: its snow runs from 120 to 480 (5 % in from each corner).
INSTANTIATE_TEST_SUITE_P(
    Cases, Occlusion,
    ::testing::Values(
        OcclusionCase{"alone", {{7, {100, 200, 400, 300}}}, {{0.12, 0.48, 0.25, 0.1, 7}}},
        OcclusionCase{
            "maximisedHidesButHasNoLedge", {{1, {0, 1, 1000, 700}}, {7, {100, 200, 400, 300}}}, {}},
        OcclusionCase{"topWithinTwoPoints", {{7, {100, 2, 400, 300}}}, {}},
        OcclusionCase{"frontCoversRightPart",
                      {{1, {300, 100, 400, 400}}, {7, {100, 200, 400, 300}}},
                      {{0.32, 0.68, 0.125, 0.3, 1}, {0.12, 0.30, 0.25, 0.1, 7}}},
        OcclusionCase{"frontSplitsTheSpan",
                      {{1, {200, 150, 100, 100}}, {7, {100, 200, 400, 300}}},
                      {{0.205, 0.295, 0.1875, 0.2, 1},
                       {0.12, 0.20, 0.25, 0.1, 7},
                       {0.30, 0.48, 0.25, 0.1, 7}}},
        OcclusionCase{"frontBelowTheEdgeCutsNothing",
                      {{1, {200, 201, 100, 100}}, {7, {100, 200, 400, 300}}},
                      {{0.205, 0.295, 0.25125, 0.2, 1}, {0.12, 0.48, 0.25, 0.1, 7}}},
        OcclusionCase{"leftoversUnderFourPointsDropped",
                      {{1, {123, 150, 355, 100}}, {7, {100, 200, 400, 300}}},
                      {{0.14075, 0.46025, 0.1875, 0.123, 1}}},
        OcclusionCase{"sideBySideBothKeepTheirDrifts",
                      {{1, {100, 200, 300, 100}}, {2, {400, 200, 300, 100}}},
                      {{0.115, 0.385, 0.25, 0.1, 1}, {0.415, 0.685, 0.25, 0.4, 2}}},
        OcclusionCase{
            "partlyOffTheDisplay", {{7, {-100, 200, 400, 300}}}, {{0.0, 0.28, 0.25, -0.1, 7}}},
        OcclusionCase{"belowTheDisplayNeitherLedgeNorOccluder",
                      {{1, {0, 900, 1000, 100}}, {7, {100, 200, 400, 300}}},
                      {{0.12, 0.48, 0.25, 0.1, 7}}},
        OcclusionCase{"secondDisplayToTheRight",
                      {{7, {1100, 200, 400, 300}}},
                      {{0.12, 0.48, 0.25, 0.1, 7}},
                      QRectF(1000, 0, 1000, 800)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SnowWindows, SurfacesKeepTheirArrivalUntilTheyLeaveAScan) {
    SnowWindows windows;
    const SnowWindows::Surface a{1, {100, 200, 400, 300}};
    const SnowWindows::Surface hidden{2, {100, 1, 400, 300}}; // no ledge, still recorded
    windows.ledges({a, hidden}, display, 1.0);
    // Every surface is recorded, including one whose top is too high for a ledge.
    EXPECT_EQ(windows.arrivals, (std::map<long long, double>{{1, 1.0}, {2, 1.0}}));
    const auto later = windows.ledges({a, hidden}, display, 4.0);
    ASSERT_EQ(later.size(), 1u);
    // appeared is the time of the first scan that saw window 1, not of this scan.
    EXPECT_EQ(later[0].appeared, 1.0);
    // Window 1 is missing from this scan, so its arrival is dropped.
    windows.ledges({hidden}, display, 5.0);
    const auto back = windows.ledges({a}, display, 6.0);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].appeared, 6.0) << "a window that went away starts over";
}

// visibleFrame is the frame with 30 points off the top and the given amounts off the bottom, left
// and right, standing for room the system reserves.
DisplayInfo displayWithReserve(double bottom, double left = 0, double right = 0) {
    DisplayInfo d;
    d.frame = display;
    d.visibleFrame = display.adjusted(left, 30, -right, -bottom);
    return d;
}

ListedWindow window(long long number, QRectF bounds, WindowLevel level = WindowLevel::normal,
                    std::optional<double> alpha = std::nullopt) {
    return {number, level, bounds, alpha};
}

struct FilterCase {
    const char* name;
    ListedWindow window;
    bool counts;
};

class Filtering : public ::testing::TestWithParam<FilterCase> {};

// A window that does not count yields no ledge and hides nothing of the window behind it.
TEST_P(Filtering, OnlyVisibleOrdinaryAndFloatingWindowsCount) {
    const ListedWindow behind = window(9, {0, 300, 1000, 400});
    WindowListing listing{{GetParam().window, behind}, {}};
    // 42 is the id treated as this program's own overlay, which is never a surface.
    const auto surfaces = SnowWindows::surfaces(displayWithReserve(0), listing, 42);
    std::vector<SnowWindows::Surface> want;
    if (GetParam().counts)
        want.push_back({*GetParam().window.number, *GetParam().window.bounds});
    want.push_back({9, {0, 300, 1000, 400}});
    // The window behind must always come through whole, so a filtered-out front window hides none
    // of it.
    EXPECT_EQ(surfaces, want);
}

// Thresholds shown here: a width of at least 25 points and a height of at least 12, an alpha above
// 0.05 when one is given, a normal or floating level, an id other than 42, bounds reaching into
// the display (x 1000 starts at its right edge, outside it), and every field readable.
INSTANTIATE_TEST_SUITE_P(
    Cases, Filtering,
    ::testing::Values(
        FilterCase{"ordinary", window(1, {100, 250, 25, 12}), true},
        FilterCase{"narrow", window(1, {100, 250, 24.9, 100}), false},
        FilterCase{"low", window(1, {100, 250, 100, 11.9}), false},
        FilterCase{"transparent", window(1, {100, 250, 100, 100}, WindowLevel::normal, 0.05),
                   false},
        FilterCase{"faint", window(1, {100, 250, 100, 100}, WindowLevel::normal, 0.06), true},
        FilterCase{"floating", window(1, {100, 250, 100, 100}, WindowLevel::floating), true},
        FilterCase{"otherLevel", window(1, {100, 250, 100, 100}, WindowLevel::other), false},
        FilterCase{"ownOverlay", window(42, {100, 250, 100, 100}), false},
        FilterCase{"offTheDisplay", window(1, {1000, 250, 100, 100}), false},
        FilterCase{"unreadableNumber",
                   ListedWindow{std::nullopt, WindowLevel::normal, QRectF(100, 250, 100, 100), {}},
                   false},
        FilterCase{"unreadableLevel", ListedWindow{1, std::nullopt, QRectF(100, 250, 100, 100), {}},
                   false},
        FilterCase{"unreadableBounds", ListedWindow{1, WindowLevel::normal, std::nullopt, {}},
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

struct DockCase {
    const char* name;
    DisplayInfo display;
    WindowListing listing;
    // Empty when no surface may carry dockID.
    std::optional<QRectF> dock; // the dock surface, first in the list when present
};

class DockRules : public ::testing::TestWithParam<DockCase> {};

TEST_P(DockRules, TheDockComesFirstFromTheFirstRuleThatApplies) {
    const auto surfaces = SnowWindows::surfaces(GetParam().display, GetParam().listing, 42);
    if (!GetParam().dock) {
        for (const auto& s : surfaces)
            EXPECT_NE(s.id, SnowWindows::dockID);
        return;
    }
    ASSERT_FALSE(surfaces.empty());
    // Only the first surface is checked, and it must be the Dock.
    EXPECT_EQ(surfaces.front().id, SnowWindows::dockID);
    EXPECT_EQ(surfaces.front().rect, *GetParam().dock);
}

// A 60-point strip on the bottom edge, matching a 60-point bottom reserve.
const QRectF bottomDock(300, 740, 400, 60);
// Matches the 30 points that displayWithReserve always takes off the top.
const QRectF topBar(0, 0, 1000, 30);
// Fills the visible frame below the top reserve.
const ListedWindow maximised = window(5, {0, 30, 1000, 770});

// A listed Dock entry on this display is used as it is, even in front of a maximised window, and
// so is a listed window at Dock level. With only a top bar listed, the reserve yields an estimate
// centred on the display frame: (1000 − 164) / 2 = 418 for a 60-point bottom reserve, (800 − 140)
// / 2 = 330 for a 50-point side one. There is no Dock when the entry has both flags false, a
// window covers the reserved strip, the reserve is only 5 points, or the Dock lies on another
// display.
INSTANTIATE_TEST_SUITE_P(
    Cases, DockRules,
    ::testing::Values(DockCase{"shownDockWindow",
                               displayWithReserve(60),
                               {{}, {{bottomDock, true, true}}},
                               bottomDock},
                      DockCase{"shownDockInFrontOfAMaximisedWindow",
                               displayWithReserve(60),
                               {{maximised}, {{bottomDock, true, false}}},
                               bottomDock},
                      DockCase{"listedDockLevelWindow",
                               displayWithReserve(0),
                               {{window(3, bottomDock, WindowLevel::dock)}, {}},
                               bottomDock},
                      DockCase{"onlyATopBarEstimatesFromTheReserve",
                               displayWithReserve(60),
                               {{}, {{topBar, true, true}}},
                               QRectF(418, 740, 164, 60)},
                      DockCase{
                          "hiddenDockThatReservesRoomIsEstimated",
                          displayWithReserve(60),
                          {{}, {{topBar, true, true}, {QRectF(0, 740, 1000, 60), false, true}}},
                          QRectF(418, 740, 164, 60)},
                      DockCase{"autohiddenDockHasNoLedge",
                               displayWithReserve(60),
                               {{}, {{bottomDock, false, false}}},
                               std::nullopt},
                      DockCase{"coveredBottomHasNoEstimate",
                               displayWithReserve(60),
                               {{window(5, {0, 100, 1000, 700})}, {{topBar, true, true}}},
                               std::nullopt},
                      DockCase{"thinReserveHasNoEstimate",
                               displayWithReserve(5),
                               {{}, {{topBar, true, true}}},
                               std::nullopt},
                      DockCase{"leftReserveGivesAVerticalEstimate",
                               displayWithReserve(0, 50),
                               {{}, {{topBar, true, true}}},
                               QRectF(0, 330, 50, 140)},
                      DockCase{"rightReserve",
                               displayWithReserve(0, 0, 50),
                               {{}, {{topBar, true, true}}},
                               QRectF(950, 330, 50, 140)},
                      DockCase{"noDockAtAll",
                               displayWithReserve(60),
                               {{window(1, {0, 200, 500, 300})}, {}},
                               std::nullopt},
                      DockCase{"dockOfAnotherDisplay",
                               displayWithReserve(60),
                               {{}, {{QRectF(1300, 740, 400, 60), true, true}}},
                               std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SnowWindows, EstimateIsCappedAtTheDisplayLength) {
    const auto dock = SnowWindows::reservedDock(displayWithReserve(500));
    ASSERT_TRUE(dock);
    // Here the estimate's length along the edge is capped at the display's width of 1000 points.
    EXPECT_EQ(*dock, QRectF(0, 300, 1000, 500));
}

struct PanelCase {
    const char* name;
    QRectF rect;
    bool panel;
};

class PanelShape : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PanelShape, DocksSitAlongTheBottomOrASide) {
    EXPECT_EQ(SnowWindows::isDockPanel(GetParam().rect, display), GetParam().panel);
}

// A bottom panel may sit less than 24 points above the display bottom: 717 + 60 = 777 is 23 above
// 800 and counts, while 776 does not. Strips that are too thick or at the top fail. Side strips 60
// points wide pass and one 250 wide fails. A strip whose centre, at y 820, lies below the display
// fails.
INSTANTIATE_TEST_SUITE_P(Cases, PanelShape,
                         ::testing::Values(PanelCase{"bottom", {300, 740, 400, 60}, true},
                                           PanelCase{"liftedUnder24", {300, 717, 400, 60}, true},
                                           PanelCase{"liftedTooFar", {300, 716, 400, 60}, false},
                                           PanelCase{"tooThick", {0, 600, 1000, 200}, false},
                                           PanelCase{"top", {0, 0, 1000, 30}, false},
                                           PanelCase{"left", {0, 200, 60, 400}, true},
                                           PanelCase{"right", {930, 200, 60, 400}, true},
                                           PanelCase{"sideTooWide", {0, 100, 250, 600}, false},
                                           PanelCase{
                                               "centreOffTheDisplay", {300, 790, 400, 60}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SnowWindows, NothingReadableGivesNoLedgesAndKeepsArrivals) {
    SnowWindows windows;
    const WindowListing listing{{window(1, {100, 200, 400, 300})}, {}};
    // A readable listing gives window 1 a ledge and an arrival at time 1.
    EXPECT_EQ(windows.update(displayWithReserve(0), listing, 0, 1).size(), 1u);
    // An unreadable listing gives no ledges but leaves arrivals alone, so window 1 is not treated
    // as gone.
    EXPECT_TRUE(windows.update(displayWithReserve(0), std::nullopt, 0, 2).empty());
    const auto again = windows.update(displayWithReserve(0), listing, 0, 3);
    ASSERT_EQ(again.size(), 1u);
    // appeared stays at 1, the time of the first sighting.
    EXPECT_EQ(again[0].appeared, 1);
}

} // namespace
} // namespace jubrix
