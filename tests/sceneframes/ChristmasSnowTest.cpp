/*
 * Checks the snow scene by rendering single frames through a PlaybackView onto an 800 × 500 canvas
 * and measuring how much of chosen pixel rows carries ink. `snowfall` builds the frame for time t
 * and, when handed a ledge list, points the frame's artwork at it; with nullptr the frame's own
 * ledge fields stay as `frameAt` made them. The tests cover where drifts lie, how they grow from
 * when a surface appeared, swept columns, the reduce-motion still, and seeking against playing.
 */
#include "scenes/ChristmasSnow.h"
#include "FestivalScenesSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace jubrix {
namespace {

using festivaltest::render;
using festivaltest::runOf;

// The fractions in `middle` are read against this size: 0.5 × 500 gives the ledge line at y 250,
// and 0.25 … 0.75 × 800 gives x 200 … 600.
const QSize size(800, 500);

// The share of pixels of row `y` in [x0, x1) that carry ink.
double inkShare(const QImage& img, int y, int x0, int x1) {
    // Only alpha is tested, so snow of any colour counts. The span must be non-empty, since its
    // width is the divisor.
    int inked = 0;
    // Reading the row as QRgb needs a 32-bit format, which every image here has. In premultiplied
    // data, alpha 0 means a fully clear pixel.
    const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = x0; x < x1; ++x)
        inked += qAlpha(row[x]) != 0;
    return double(inked) / (x1 - x0);
}

QImage snowfall(double t, const std::vector<SnowLedge>* ledges, bool reduceMotion = false) {
    PlaybackView view;
    const Playback run = runOf(SceneID::snow, reduceMotion);
    PlaybackFrame frame = run.frameAt(t);
    // For an empty list the frame still gets a non-null address, with count 0. That keeps it apart
    // from the untouched fields of a preview, which is the nullptr path.
    static const SnowLedge none{};
    if (ledges) {
        frame.artwork.snowLedges = ledges->empty() ? &none : ledges->data();
        frame.artwork.snowLedgeCount = ledges->size();
    }
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    view.render(frame, img);
    return img;
}

// A ledge across the middle of the canvas: its line at y 250, snow from x 200 to 600.
const SnowLedge middle{0.25, 0.75, 0.5, 0.2, 11, 0, {}};

// Row 248 lies two pixels above the ledge line at 250. Columns 260 … 540 sit well inside the 200 …
// 600 span, columns 620 … 780 lie past it, and row 498 sits at the bottom edge where a floor drift
// would be.
TEST(ChristmasSnow, DriftsLieOnTheLedgesTheyAreGiven) {
    const std::vector<SnowLedge> ledges{middle};
    const QImage withLedge = snowfall(20, &ledges);
    EXPECT_GT(inkShare(withLedge, 248, 260, 540), 0.95);
    EXPECT_LT(inkShare(withLedge, 248, 620, 780), 0.2) << "no drift beyond the span";
    EXPECT_LT(inkShare(withLedge, 498, 0, 800), 0.2) << "no floor when ledges are handed down";

    const std::vector<SnowLedge> empty;
    const QImage noLedges = snowfall(20, &empty);
    EXPECT_LT(inkShare(noLedges, 248, 260, 540), 0.2);
}

// With nullptr no ledges are set on the frame, and row 497, three pixels above the bottom edge,
// must be almost fully covered.
TEST(ChristmasSnow, PreviewsPileSnowOnTheFloor) {
    const QImage img = snowfall(20, nullptr);
    EXPECT_GT(inkShare(img, 497, 60, 740), 0.95);
}

TEST(ChristmasSnow, ADriftGrowsFromWhenItsSurfaceAppeared) {
    SnowLedge fresh = middle;
    fresh.appeared = 20;
    const std::vector<SnowLedge> ledges{fresh};
    // At t 20 the surface has only just appeared, so no drift has built up yet.
    EXPECT_LT(inkShare(snowfall(20, &ledges), 248, 260, 540), 0.2);
    // After 8 seconds of heavy snow the drift is at 63 % of its height.
    EXPECT_GT(inkShare(snowfall(28, &ledges), 248, 260, 540), 0.95);
}

// Row 246 is read, four pixels above the line. The bare span 286 … 334 keeps a six-pixel margin
// inside the swept 280 … 340, while 360 … 520 is unswept and must stay covered. Every swept entry
// holds 0.0, and the columns must still be bare at t 20.
TEST(ChristmasSnow, SweptColumnsAreBareUntilTheyRegrow) {
    SnowLedge swept = middle;
    // Columns of 6 points from x 160: 20 ... 29 cover x 280 ... 340.
    for (int c = 20; c < 30; ++c)
        swept.swept.emplace(c, 0.0);
    const std::vector<SnowLedge> ledges{swept};
    const QImage img = snowfall(20, &ledges);
    EXPECT_LT(inkShare(img, 246, 286, 334), 0.2);
    EXPECT_GT(inkShare(img, 246, 360, 520), 0.8);
}

// Times 2 and 40 must give identical pixels. Although `appeared` is 1000, the drift must already
// cover row 248.
TEST(ChristmasSnow, ReduceMotionFreezesTheSnowWithDriftsAtSevenTenths) {
    SnowLedge fresh = middle;
    fresh.appeared = 1000; // would not have grown yet without reduce motion
    const std::vector<SnowLedge> ledges{fresh};
    const QImage early = snowfall(2, &ledges, true);
    EXPECT_EQ(early, snowfall(40, &ledges, true));
    EXPECT_GT(inkShare(early, 248, 260, 540), 0.95);
}

// One view renders every half second from 0 to 5 into the same image. A fresh view in `snowfall`
// then renders t 5 alone, and the two pictures must match.
TEST(ChristmasSnow, SeekingGivesTheSamePictureAsPlaying) {
    const std::vector<SnowLedge> ledges{middle};
    PlaybackView view;
    const Playback run = runOf(SceneID::snow);
    QImage played(size, QImage::Format_ARGB32_Premultiplied);
    // 0.5 is exact in binary, so the eleventh step lands exactly on 5 and the last played frame
    // has the seek's time.
    for (double t = 0; t <= 5; t += 0.5) {
        PlaybackFrame f = run.frameAt(t);
        f.artwork.snowLedges = ledges.data();
        f.artwork.snowLedgeCount = ledges.size();
        view.render(f, played);
    }
    EXPECT_EQ(played, snowfall(5, &ledges));
}

} // namespace
} // namespace jubrix
