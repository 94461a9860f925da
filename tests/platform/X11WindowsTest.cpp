/*
 * Checks how raw X11 window readings become a window listing. It also covers the property reader
 * `cardinals` and an `X11WindowList` built without a display. Readings are given bottom to top, as
 * the server stacks them, and pass through `windowListing` with the fixed atom table, `ownPid`, a
 * list of own window ids and the display scale. The listing they are checked against runs front to
 * back, with docks collected apart from ordinary windows. Two parameter suites cover how types and
 * states choose a level, and which property replies `cardinals` accepts.
 */
#include "platform/X11Windows.h"

#include <gtest/gtest.h>

namespace jubrix {
namespace {

// Atom numbers as a server might hand them out.
const X11Atoms atoms{.typeDock = 301,
                     .typeDesktop = 302,
                     .typeNormal = 303,
                     .typeDialog = 304,
                     .typeUtility = 305,
                     .typeToolbar = 306,
                     .typeMenu = 307,
                     .typeSplash = 308,
                     .stateHidden = 401,
                     .stateAbove = 402};
// Process id treated as this program's own. `reading()` gives each window pid 100 plus its id, so
// only a test that sets the pid itself hits this value.
constexpr std::uint32_t ownPid = 999;

// Builds a viewable window of the normal type (303) by default, with a client rectangle and with
// no frame extents, states or opacity set.
X11WindowReading reading(std::uint32_t id, QRectF client,
                         std::vector<std::uint32_t> types = {303}) {
    X11WindowReading r;
    r.id = id;
    r.client = client;
    r.viewable = true;
    r.types = std::move(types);
    r.pid = 100 + id;
    return r;
}

// `scale` is the display scale: bounds come back divided by it, in points. `own` holds window ids
// to leave out.
WindowListing list(const std::vector<X11WindowReading>& bottomToTop,
                   std::vector<std::uint32_t> own = {}, double scale = 1) {
    return windowListing(bottomToTop, atoms, ownPid, own, scale);
}

// The bottom-to-top input 1, 2, 3 comes back as 3, 2, 1. With no opacity property, alpha stays
// unset.
TEST(X11Windows, StackingFromTheBottomBecomesFrontToBack) {
    const auto l = list({reading(1, {0, 0, 100, 100}), reading(2, {10, 10, 100, 100}),
                         reading(3, {20, 20, 100, 100})});
    ASSERT_EQ(l.windows.size(), 3u);
    EXPECT_EQ(l.windows[0].number, 3);
    EXPECT_EQ(l.windows[2].number, 1);
    EXPECT_FALSE(l.windows[0].alpha);
}

TEST(X11Windows, OuterFrameAddsTheWindowManagersFrameAndDropsClientSideShadows) {
    X11WindowReading framed = reading(1, {100, 130, 400, 300});
    framed.frameExtents = std::vector<std::uint32_t>{2, 2, 30, 2}; // left, right, top, bottom
    X11WindowReading csd = reading(2, {500, 100, 440, 340});
    csd.gtkFrameExtents = std::vector<std::uint32_t>{20, 20, 14, 26};
    // The framed client 100,130,400,300 grows by 2 left, 2 right, 30 top and 2 bottom to
    // 98,100,404,332, which halves to 49,50,202,166. The client-side window 500,100,440,340
    // shrinks by 20,20,14,26 to 520,114,400,300, which halves to 260,57,200,150. Index 1 holds the
    // framed window because the order is reversed.
    const auto l = list({framed, csd}, {}, 2);
    ASSERT_EQ(l.windows.size(), 2u);
    EXPECT_EQ(*l.windows[1].bounds, QRectF(49, 50, 202, 166)); // in points at scale 2
    EXPECT_EQ(*l.windows[0].bounds, QRectF(260, 57, 200, 150));
}

struct LevelCase {
    const char* name;
    std::vector<std::uint32_t> types, states;
    std::optional<WindowLevel> level; // none: not listed at all
    // Whether the window should also appear in the docks list, apart from whether it is listed as
    // a window.
    bool dock = false;
};

class Levels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(Levels, TypesAndStatesGiveTheLevel) {
    X11WindowReading r = reading(1, {0, 0, 300, 200}, GetParam().types);
    r.states = GetParam().states;
    const auto l = list({r});
    if (GetParam().level) {
        ASSERT_EQ(l.windows.size(), 1u);
        EXPECT_EQ(l.windows[0].level, GetParam().level);
    } else {
        EXPECT_TRUE(l.windows.empty());
    }
    // Docks are counted even when the window itself is left out, as the hidden dock case shows.
    EXPECT_EQ(l.docks.size(), GetParam().dock ? 1u : 0u);
}

// Type 999 is no known atom, so the first recognised entry (desktop) decides the level. The hidden
// state (401) drops a window from the list, but a dock keeps its docks entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, Levels,
    ::testing::Values(LevelCase{"normal", {303}, {}, WindowLevel::normal},
                      LevelCase{"untyped", {}, {}, WindowLevel::normal},
                      LevelCase{"dialog", {304}, {}, WindowLevel::normal},
                      LevelCase{"keptAbove", {303}, {402}, WindowLevel::floating},
                      LevelCase{"firstKnownTypeWins", {999, 302, 303}, {}, WindowLevel::other},
                      LevelCase{"desktopIcons", {302}, {}, WindowLevel::other},
                      LevelCase{"dock", {301}, {}, WindowLevel::dock, true},
                      LevelCase{"minimised", {303}, {401}, std::nullopt},
                      LevelCase{"hiddenDockStillKnown", {301}, {401}, std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(X11Windows, UnmappedWindowsAndDocks) {
    X11WindowReading window = reading(1, {0, 0, 300, 200});
    window.viewable = false;
    X11WindowReading dock = reading(2, {0, 740, 1000, 60}, {301});
    dock.viewable = false;
    // Neither window is viewable. The window vanishes from the list, while the dock is still
    // recorded as unmapped and, with no strut property set, as reserving none.
    const auto l = list({window, dock});
    EXPECT_TRUE(l.windows.empty());
    ASSERT_EQ(l.docks.size(), 1u);
    EXPECT_FALSE(l.docks[0].mapped);
    EXPECT_FALSE(l.docks[0].reservesStrut);
}

TEST(X11Windows, OpacityIsTheAlpha) {
    X11WindowReading r = reading(1, {0, 0, 300, 200});
    // Opacity is a 32-bit fraction of 0xFFFFFFFF, so 0x80000000 reads as about 0.5.
    r.opacity = 0x80000000u;
    const auto l = list({r});
    ASSERT_EQ(l.windows.size(), 1u);
    EXPECT_NEAR(*l.windows[0].alpha, 0.5, 1e-6);
}

TEST(X11Windows, OwnWindowsAndVanishedWindowsNeverCount) {
    X11WindowReading mine = reading(1, {0, 0, 300, 200});
    mine.pid = ownPid;
    X11WindowReading vanished = reading(3, {0, 0, 300, 200});
    vanished.client.reset();
    // Window 1 is dropped for carrying `ownPid`, window 2 for its id being in the own list, and
    // window 3 for having no client rectangle, so only window 4 is left.
    const auto l =
        list({mine, reading(2, {0, 0, 300, 200}), vanished, reading(4, {0, 0, 300, 200})}, {2});
    ASSERT_EQ(l.windows.size(), 1u);
    EXPECT_EQ(l.windows[0].number, 4);
}

// `format`, `type`, `count`, `minimum` and `exact` go to `cardinals` against an expected type of
// 6. `accepted` says whether a value should come back.
struct PropertyCase {
    const char* name;
    std::uint8_t format;
    std::uint32_t type;
    int count;
    int minimum;
    std::optional<int> exact;
    bool accepted;
};

class Properties : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(Properties, MalformedValuesReadAsAbsent) {
    const std::uint32_t data[4] = {1, 2, 3, 4};
    // A value comes back only with 32-bit format, the matching type, at least `minimum` items and,
    // when `exact` is set, exactly that many. An empty list passes when zero items are allowed.
    const auto got = cardinals(GetParam().format, GetParam().type, 6, data, GetParam().count,
                               GetParam().minimum, GetParam().exact);
    ASSERT_EQ(got.has_value(), GetParam().accepted);
    if (got)
        EXPECT_EQ(*got, std::vector<std::uint32_t>(data, data + GetParam().count));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Properties,
    ::testing::Values(PropertyCase{"fourCardinals", 32, 6, 4, 4, 4, true},
                      PropertyCase{"wrongType", 32, 4, 4, 4, 4, false},
                      PropertyCase{"eightBit", 8, 6, 4, 4, 4, false},
                      PropertyCase{"tooShort", 32, 6, 3, 4, 4, false},
                      PropertyCase{"tooLongForExact", 32, 6, 4, 1, 1, false},
                      PropertyCase{"atLeastOne", 32, 6, 3, 1, std::nullopt, true},
                      PropertyCase{"emptyList", 32, 6, 0, 0, std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(X11Windows, NullDataIsAbsent) {
    // Null data reads as absent even when zero items are asked for, unlike the empty list case.
    EXPECT_FALSE(cardinals(32, 6, 6, nullptr, 0, 0));
}

} // namespace
} // namespace jubrix

namespace jubrix {
namespace {

// Without a display, the list reports `noX11` as its access and yields no windows rather than
// failing.
TEST(X11WindowList, WithoutAnXConnectionNothingIsReadAndNothingFails) {
    X11WindowList list; // the tests run without X
    EXPECT_EQ(list.access(), WindowListAccess::noX11);
    EXPECT_FALSE(list.windows());
}

} // namespace
} // namespace jubrix
