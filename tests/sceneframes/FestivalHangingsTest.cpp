// Festival hangings and the family's shared checks: frames are the same however they are reached
// and draw at every time, reduce motion holds one drawn still frame, the bell row and garlands
// count their items by width, Santas clear the reserved top band, stars wait for their start.

#include "scenes/FestivalHangings.h"
#include "FestivalScenesSupport.h"
#include "render/RecordingSurface.h"

#include <gtest/gtest.h>

using namespace jubrix;
using namespace jubrix::festivaltest;

namespace {

// Each scene first plays 0, 1.7 and 33 on one reused view. Each listed time is then drawn on a
// fresh view, which must show ink and match the reused view. Going from 33 back to 4.2 also covers
// seeking backwards on a view that has state.
TEST(FestivalScenes, SameFrameWhateverCameBeforeAndAlwaysDrawn) {
    const QSize size(320, 184);
    const double times[] = {4.2, 9.6, 61.3, 300.45};
    for (SceneID scene : scenes) {
        const Playback run = runOf(scene);
        PlaybackView reused;
        for (double t : {0.0, 1.7, 33.0})
            render(reused, run, t, size);
        for (double t : times) {
            PlaybackView fresh;
            const QImage expected = render(fresh, run, t, size);
            EXPECT_TRUE(hasInk(expected)) << rawValue(scene).toStdString() << " at " << t;
            EXPECT_EQ(render(reused, run, t, size), expected)
                << rawValue(scene).toStdString() << " at " << t;
        }
    }
}

// On one view with reduce motion, the frames at 0.2 and 42.5 must be pixel-identical, and the
// still must not be blank.
TEST(FestivalScenes, ReduceMotionHoldsOneDrawnFrame) {
    const QSize size(320, 184);
    for (SceneID scene : scenes) {
        const Playback run = runOf(scene, true);
        PlaybackView view;
        const QImage still = render(view, run, 0.2, size);
        EXPECT_TRUE(hasInk(still)) << rawValue(scene).toStdString();
        EXPECT_EQ(render(view, run, 42.5, size), still) << rawValue(scene).toStdString();
    }
}

// Item counts follow width ÷ 106, rounded down, with a minimum of one. 1000 / 106 ≈ 9.4 gives 9
// cords, and 1920 / 106 ≈ 18.1 gives 18, while 60 still gets 1. Images exceed cords by one per
// full row of nine, for the spruce pair: 10 and 20.
TEST(JingleBells, HangsOneItemPer106PointsTheSpruceBellsAsAPair) {
    struct Case {
        double width;
        int cords, images;
    } cases[] = {
        {60, 1, 1},     // at least one item
        {1000, 9, 10},  // one of each row entry; the spruce bells are two
        {1920, 18, 20}, // the row repeats
    };
    for (const Case& c : cases) {
        RecordingSurface rec(QSize(int(c.width), 400));
        FestivalHangings art;
        art.w = c.width;
        art.h = 400;
        art.t = 7.3;
        art.jingleBells(rec.surface());
        int cords = 0, ribbons = 0;
        for (const auto& op : rec.ops) {
            if (op.kind != RecordingSurface::Kind::stroke)
                continue;
            // Strokes exactly 1.5 wide count as ribbons and every other stroke as a cord. The
            // exact float match holds only if the width is recorded as set.
            if (op.lineWidth == 1.5) {
                ++ribbons;
            } else {
                ++cords;
                EXPECT_LT(op.deviceBounds.top(), 0.5) << "cords hang from the top edge";
            }
        }
        EXPECT_EQ(cords, c.cords) << c.width;
        // Ribbons come two per full row of nine: 1000 gives 2, 1920 gives 4, and canvases under
        // 1000 wide expect none.
        EXPECT_EQ(ribbons, c.width >= 1000 ? 2 * (c.cords / 9) : 0) << c.width;
        EXPECT_EQ(rec.count(RecordingSurface::Kind::image), c.images) << c.width;
    }
}

// Three headrooms and three times are crossed on a 1440 × 900 canvas. Every Santa image's top must
// sit more than 3 points below the headroom.
TEST(ChristmasOrnaments, SantasHangBelowTheReservedTopBand) {
    for (double headroom : {0.0, 60.0, 140.0}) {
        for (double t : {0.0, 2.4, 18.9}) {
            RecordingSurface rec(QSize(1440, 900));
            FestivalHangings art;
            art.w = 1440;
            art.h = 900;
            art.t = t;
            art.headroom = headroom;
            art.christmasOrnaments(rec.surface(), SceneID::santaHats);
            EXPECT_EQ(rec.count(RecordingSurface::Kind::image), 7); // 1440 / 192
            for (const auto& op : rec.ops) {
                if (op.kind == RecordingSurface::Kind::image) {
                    EXPECT_GT(op.deviceBounds.top(), headroom + 3) << headroom << " at " << t;
                }
            }
        }
    }
}

// Cords are the 1.3-wide strokes, one per item. 1920 / 192 gives 10 Santa hats, and even a 90-wide
// canvas keeps one stocking. Each cord's top must lie between 1 and `sag` + 3.5.
TEST(ChristmasOrnaments, ItemsHangFromTheGarland) {
    struct Case {
        SceneID scene;
        double width;
        int items;
        double sag;
    } cases[] = {{SceneID::stockings, 1440, 9, 18},
                 {SceneID::stockings, 90, 1, 18},
                 {SceneID::santaHats, 1920, 10, 7}};
    for (const Case& c : cases) {
        RecordingSurface rec(QSize(int(c.width), 900));
        FestivalHangings art;
        art.w = c.width;
        art.h = 900;
        art.t = 5.5;
        art.christmasOrnaments(rec.surface(), c.scene);
        int cords = 0;
        for (const auto& op : rec.ops) {
            if (op.kind != RecordingSurface::Kind::stroke || op.lineWidth != 1.3)
                continue;
            ++cords;
            // Each cord starts on the garland, which sags at most `sag` below its ends.
            EXPECT_GE(op.deviceBounds.top(), 3 - 2);
            EXPECT_LE(op.deviceBounds.top(), c.sag + 3 + 0.5);
        }
        EXPECT_EQ(cords, c.items) << rawValue(c.scene).toStdString() << ' ' << c.width;
        EXPECT_EQ(rec.count(RecordingSurface::Kind::image), c.items);
    }
}

// The same object is drawn at two times. No star fills may appear at t 0, and by t 12 there must
// be 10 … 27 fills.
TEST(FloatingStars, NothingBeforeTheFirstStarRises) {
    FestivalHangings art;
    RecordingSurface before;
    art.t = 0;
    art.eidFloatingStars(before.surface());
    EXPECT_EQ(before.count(RecordingSurface::Kind::fill), 0);
    RecordingSurface later;
    art.t = 12;
    art.eidFloatingStars(later.surface());
    EXPECT_GE(later.count(RecordingSurface::Kind::fill), 10);
    EXPECT_LE(later.count(RecordingSurface::Kind::fill), 27); // 15 w / h stars at most
}

} // namespace
