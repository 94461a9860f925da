// The toy piles and machines against the shipped sprites and cut-outs: how a pile fills, holds and
// bursts on the run's clock, the scripted moments of the machines, and reduce motion.

#include "render/RecordingSurface.h"
#include "render/SceneLayout.h"
#include "render/ToyPile.h"
#include "render/qpainter/PainterSurface.h"
#include "scenes/ClawMachine.h"
#include "scenes/Maxxing.h"
#include "scenes/MaxxingCover.h"
#include "scenes/MoneyMachine.h"
#include "scenes/PlaybackView.h"
#include "scenes/PopcornPremiere.h"
#include "scenes/RestingPicture.h"
#include "scenes/RunWarmup.h"
#include "scenes/StillPicture.h"
#include "scenes/VibeMaxxing.h"
#include "services/RenderCaches.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace jubrix;

namespace {

const SceneID toyScenes[] = {
    SceneID::likeButtons, SceneID::jellyHearts,      SceneID::foilBalloons,
    SceneID::ribbonGifts, SceneID::pastelPlushies,   SceneID::coins,
    SceneID::skullPile,   SceneID::icePile,          SceneID::capsules,
    SceneID::blueFluff,   SceneID::sunglassesSmiley, SceneID::popcornPremiere,
    SceneID::clawMachine, SceneID::moneyMachine,
};

Playback runOf(SceneID scene, bool reduceMotion = false) {
    Playback p;
    p.scene = scene;
    p.start = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    p.runLength = std::max(6.0, double(minimumSeconds(scene)));
    p.reduceMotion = reduceMotion;
    return p;
}

// Seconds after the start at which the pile is being filled, full, bursting, and nearly gone.
struct Moments {
    double filling, full, bursting, cleared;
};

Moments momentsOf(const Playback& run) {
    const double length = run.pileLength();
    const double burst = SceneLayout::fillSeconds(run.scene, length);
    // The money machine fills over F - 2 seconds, the others over the run length.
    const double filled = run.scene == SceneID::moneyMachine ? burst - 2 : length;
    return {0.4 * filled, (filled + burst) / 2, burst + 0.45, burst + 1.75};
}

QImage render(PlaybackView& view, const Playback& run, double since) {
    QImage img(384, 216, QImage::Format_ARGB32_Premultiplied);
    view.render(run.frameAt(since), img);
    return img;
}

// Share of the canvas with any ink on it.
double coverage(const QImage& img) {
    long long inked = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            inked += qAlpha(line[x]) != 0;
    }
    return double(inked) / (double(img.width()) * img.height());
}

class ToyScene : public ::testing::TestWithParam<SceneID> {};

TEST_P(ToyScene, FillsHoldsBurstsAndClearsOnTheRunsClock) {
    const Playback run = runOf(GetParam());
    const Moments at = momentsOf(run);
    PlaybackView view;
    const double filling = coverage(render(view, run, at.filling));
    const double full = coverage(render(view, run, at.full));
    const double bursting = coverage(render(view, run, at.bursting));
    const double cleared = coverage(render(view, run, at.cleared));
    EXPECT_GT(filling, 0.02) << "something has arrived while filling";
    EXPECT_LT(filling, full - 0.1) << "the pile grows";
    EXPECT_GT(full, 0.9) << "a full pile covers the screen";
    EXPECT_LT(bursting, full) << "the burst opens the pile";
    EXPECT_LT(cleared, 0.02) << "1.75 s after the burst the screen is clear";
    EXPECT_EQ(run.frameAt(at.cleared).opacity, 1) << "cleared by the burst, not by the fade";
}

TEST_P(ToyScene, FramesDependOnlyOnTheirTime) {
    const Playback run = runOf(GetParam());
    const Moments at = momentsOf(run);
    // One view draws the moments out of order; each must match a fresh view's picture.
    PlaybackView reused;
    for (double since : {at.cleared, at.full, at.filling, at.bursting, at.full}) {
        PlaybackView fresh;
        EXPECT_EQ(render(reused, run, since), render(fresh, run, since)) << "at " << since << " s";
    }
}

// The overlay makes the fading frame's layer before the run shows: that must leave its target
// clear and change nothing in the fade it later draws.
TEST(PlaybackView, ReservedFadeLayerLeavesTheTargetClearAndTheFadeAsItWas) {
    const Playback run = runOf(SceneID::likeButtons);
    const double fading =
        SceneLayout::fillSeconds(run.scene, run.pileLength()) + 1.95; // 0.3 s before clear
    ASSERT_GT(run.frameAt(fading).opacity, 0);
    ASSERT_LT(run.frameAt(fading).opacity, 1);
    PlaybackView reserved, fresh;
    QImage target(384, 216, QImage::Format_ARGB32_Premultiplied);
    target.fill(qRgba(200, 0, 0, 255));
    reserved.reserveFadeLayer(target);
    QImage clear(target.size(), target.format());
    clear.fill(Qt::transparent);
    EXPECT_EQ(target, clear);
    EXPECT_EQ(render(reserved, run, fading), render(fresh, run, fading));
}

// A layer first needed in the middle of a run is allocated on that frame, tens of milliseconds at
// full screen: the warm-up finds how deep the run nests them and the overlay reserves as many.
TEST(RunWarmup, ViewReservedAsTheWarmUpSawPlaysItsRunWithoutANewLayer) {
    // The birthday stage fades out over its last 0.6 s while its number's glint masks inside
    // the fade.
    Playback run;
    run.scene = SceneID::numberedBirthday;
    run.start = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    const QSize pixels(384, 216);
    RunWarmup::warm(run, pixels, 1);
    const int depth = RunWarmup::layersNeeded(run.scene, pixels);
    EXPECT_GE(depth, 2);
    EXPECT_EQ(RunWarmup::layersNeeded(run.scene, QSize(385, 216)), 0) << "not warmed at that size";
    PlaybackView view;
    QImage target(pixels, QImage::Format_ARGB32_Premultiplied);
    view.reserveLayers(target, depth);
    EXPECT_EQ(view.layersHeld(pixels), depth);
    for (double t = 0; t < 8; t += 0.2)
        view.render(run.frameAt(t), target);
    EXPECT_EQ(view.layersHeld(pixels), depth);
}

TEST_P(ToyScene, ReduceMotionShowsTheFullPileStill) {
    const Playback run = runOf(GetParam(), true);
    const Moments at = momentsOf(run);
    // The artwork alone, without the timeline's fade at the end.
    auto still = [&](double since) {
        PlaybackFrame frame = run.frameAt(since);
        frame.opacity = 1;
        PlaybackView view;
        QImage img(384, 216, QImage::Format_ARGB32_Premultiplied);
        view.render(frame, img);
        return img;
    };
    const QImage early = still(0.2);
    EXPECT_EQ(early, still(at.filling));
    EXPECT_EQ(early, still(at.bursting)) << "no burst motion, only the fade";
    EXPECT_GT(coverage(early), 0.9);
}

std::string nameOf(const ::testing::TestParamInfo<SceneID>& info) {
    std::string out;
    for (QChar c : rawValue(info.param))
        if (c.isLetterOrNumber() && c.unicode() < 128)
            out += char(c.unicode());
    return out;
}

INSTANTIATE_TEST_SUITE_P(ToyScenes, ToyScene, ::testing::ValuesIn(toyScenes), nameOf);

// --- the pile routine, recorded ------------------------------------------------------------------

template <class Art> Art frameAt(double t, double w = 960, double h = 540) {
    Art art;
    art.w = w;
    art.h = h;
    art.t = t;
    return art;
}

std::vector<RecordingSurface::Op> opsOf(const RecordingSurface& rec, RecordingSurface::Kind kind) {
    std::vector<RecordingSurface::Op> out;
    for (const auto& op : rec.ops)
        if (op.kind == kind)
            out.push_back(op);
    return out;
}

// A recording surface under a clip path, which keeps the resting picture out: every piece is
// recorded by itself.
Surface piecewise(RecordingSurface& rec) {
    Surface s = rec.surface();
    Path whole;
    whole.addRect(QRectF(QPointF(0, 0), QSizeF(rec.pixelSize())));
    s.clip(whole);
    return s;
}

QPointF originOf(const RecordingSurface::Op& op) {
    return {op.ctm.tx, op.ctm.ty};
}

TEST(Maxxing, PiecesEnterAtTheirReleasePlusTheEntryDelay) {
    const double w = 960, h = 540, delay = 0.98;
    const auto pile = ToyPile::layout(MaxxingToy::button, w / h);
    // The first piece to enter over the canvas (the grid's outer columns start beside it).
    auto over = [&](const PilePiece& q) {
        const double x = q.x * h + q.drift * h;
        return x > 0 && x < w;
    };
    std::size_t first = pile->pieces.size();
    for (std::size_t i = 0; i < pile->pieces.size(); ++i)
        if (over(pile->pieces[i]) &&
            (first == pile->pieces.size() || pile->pieces[i].release < pile->pieces[first].release))
            first = i;
    ASSERT_LT(first, pile->pieces.size());
    const PilePiece& p = pile->pieces[first];
    const double enters = p.release + delay;

    // Recorded piece by piece: a piece wholly above the canvas draws nothing, and would
    // otherwise be left out.
    RecordingSurface rec(QSize(960, 540));
    frameAt<Maxxing>(enters - 1e-6, w, h).maxxing(piecewise(rec), MaxxingToy::button, delay, true);
    EXPECT_EQ(rec.count(RecordingSurface::Kind::image), 0);

    // A moment in, it is still one size above the top edge, shifted by its whole drift; other
    // pieces of the bottom row may enter within the same moment.
    rec.clear();
    frameAt<Maxxing>(enters + 0.001, w, h).maxxing(piecewise(rec), MaxxingToy::button, delay, true);
    const auto images = opsOf(rec, RecordingSurface::Kind::image);
    ASSERT_FALSE(images.empty());
    const double x = p.x / (w / h) * w + p.drift * h;
    const auto found = std::find_if(images.begin(), images.end(),
                                    [&](const auto& op) { return std::abs(op.ctm.tx - x) < 0.2; });
    ASSERT_NE(found, images.end());
    EXPECT_NEAR(found->ctm.ty, -p.size * h, 0.2);
    EXPECT_GT(found->ctm.ty, -p.size * h);
}

TEST(Maxxing, BalloonsFloatUpToTheirMirroredPlace) {
    const double w = 960, h = 540;
    const auto pile = ToyPile::layout(MaxxingToy::balloon, w / h);
    const std::size_t last = pile->pieces.size() - 1; // the last loose balloon, drawn on top
    const PilePiece& p = pile->pieces[last];
    const double t = p.release + 1.16;
    RecordingSurface rec(QSize(960, 540));
    frameAt<Maxxing>(t, w, h).maxxing(rec.surface(), MaxxingToy::balloon, 0, false);
    const auto images = opsOf(rec, RecordingSurface::Kind::image);
    ASSERT_FALSE(images.empty());
    const auto& op = images.back();
    EXPECT_NEAR(op.ctm.ty, (1 - p.y) * h, 1e-6);
    EXPECT_NEAR(op.ctm.tx, p.x / (w / h) * w, 1e-6);
    const double angle = std::atan2(op.ctm.b, op.ctm.a);
    EXPECT_NEAR(angle, p.tilt + 0.042 * std::sin(1.7 * t + double(last)), 1e-9);
}

// One frame drawn through the painter; `direct` makes every piece draw by itself (a clip path
// keeps the resting picture out) so the two ways can be compared.
template <class Draw> QImage picture(Draw&& draw, bool direct = false) {
    QImage img(480, 270, QImage::Format_ARGB32_Premultiplied);
    PainterSurface painter;
    SurfaceEnvironment environment;
    Surface s = painter.begin(img, &environment, PainterSurface::Start::clear);
    if (direct) {
        Path whole;
        whole.addRect(QRectF(-10, -10, 500, 290));
        s.clip(whole);
    }
    s.scaleBy(0.5, 0.5);
    draw(s);
    painter.end();
    return img;
}

QImage pilePicture(MaxxingToy toy, double t, bool bursts, bool direct = false) {
    return picture([&](Surface s) { frameAt<Maxxing>(t).maxxing(s, toy, 0, bursts); }, direct);
}

int largestDifference(const QImage& a, const QImage& b) {
    return jubrix::testing::difference(a, b).most;
}

TEST(Maxxing, WithoutBurstsTheFullPileStaysPut) {
    const QImage held = pilePicture(MaxxingToy::ice, 5.68, false);
    EXPECT_EQ(pilePicture(MaxxingToy::ice, 9, false), held);
    EXPECT_EQ(pilePicture(MaxxingToy::ice, 30, false), held);
    EXPECT_EQ(pilePicture(MaxxingToy::ice, 5.68, true), held) << "the burst has not begun";
    EXPECT_NE(pilePicture(MaxxingToy::ice, 6.2, true), held) << "with bursts on it flies apart";
}

TEST(Maxxing, RestingPictureShowsWhatThePiecesWould) {
    // Filling (some pieces rest, others fall over them), full, filling again (the picture shrinks
    // back), other toys and the cut-out piles on the same canvas.
    struct Case {
        const char* name;
        std::function<void(Surface)> draw;
    } cases[] = {
        {"skulls filling",
         [](Surface s) { frameAt<Maxxing>(4.6).maxxing(s, MaxxingToy::skull, 0, true); }},
        {"skulls full",
         [](Surface s) { frameAt<Maxxing>(5.72).maxxing(s, MaxxingToy::skull, 0, true); }},
        {"skulls while the heap falls in",
         [](Surface s) { frameAt<Maxxing>(3.6).maxxing(s, MaxxingToy::skull, 0, true); }},
        {"skulls earlier",
         [](Surface s) { frameAt<Maxxing>(4.2).maxxing(s, MaxxingToy::skull, 0, true); }},
        {"hearts full",
         [](Surface s) { frameAt<Maxxing>(5.72).maxxing(s, MaxxingToy::heart, 0, true); }},
        {"balloons full",
         [](Surface s) { frameAt<Maxxing>(5.72).maxxing(s, MaxxingToy::balloon, 0, true); }},
        {"skulls again",
         [](Surface s) { frameAt<Maxxing>(5.72).maxxing(s, MaxxingToy::skull, 0, true); }},
        // The burst takes pieces from the held picture (drawn directly while the count falls,
        // redrawn once it holds), then the pile starts over: emptied once few rest, it grows
        // again.
        {"skulls as the burst begins",
         [](Surface s) { frameAt<Maxxing>(5.8).maxxing(s, MaxxingToy::skull, 0, true); }},
        {"skulls as the burst begins, the same moment again",
         [](Surface s) { frameAt<Maxxing>(5.8).maxxing(s, MaxxingToy::skull, 0, true); }},
        {"skulls bursting",
         [](Surface s) { frameAt<Maxxing>(5.86).maxxing(s, MaxxingToy::skull, 0, true); }},
        {"skulls filling anew",
         [](Surface s) { frameAt<Maxxing>(4.2).maxxing(s, MaxxingToy::skull, 0, true); }},
        {"skulls full anew",
         [](Surface s) { frameAt<Maxxing>(5.72).maxxing(s, MaxxingToy::skull, 0, true); }},
        {"skulls early in a new run",
         [](Surface s) { frameAt<Maxxing>(1.6).maxxing(s, MaxxingToy::skull, 0, true); }},
        {"skulls filling in the new run",
         [](Surface s) { frameAt<Maxxing>(4.2).maxxing(s, MaxxingToy::skull, 0, true); }},
        {"fluff filling", [](Surface s) { frameAt<VibeMaxxing>(4.4).blueFluff(s); }},
        {"fluff full", [](Surface s) { frameAt<VibeMaxxing>(5.72).blueFluff(s); }},
        {"smiley full", [](Surface s) { frameAt<VibeMaxxing>(5.72).sunglassesSmiley(s); }},
        {"smiley shades up", [](Surface s) { frameAt<VibeMaxxing>(4.7).sunglassesSmiley(s); }},
        {"smiley shades on", [](Surface s) { frameAt<VibeMaxxing>(5.6).sunglassesSmiley(s); }},
        {"popcorn full", [](Surface s) { frameAt<PopcornPremiere>(5.72).popcornPremiere(s, 4); }},
    };
    for (const Case& c : cases) {
        // Under the clip the images are sampled by another filter: a level apart on average and
        // a few at most (more at the edges of sprites shrunk twice or more, drawn from a halved
        // copy whose edge texels are as wide as a pixel, where the two filters treat the edge
        // differently), where a missing, misplaced or misordered piece is off by a hundred or
        // more.
        const auto d = jubrix::testing::difference(picture(c.draw), picture(c.draw, true));
        EXPECT_LE(d.most, 48) << c.name;
        EXPECT_LE(d.mean, 1.5) << c.name;
    }
}

TEST(Maxxing, SwayingBalloonsGoIntoAPictureOnlyWhileThePileHolds) {
    // From the burst on the pile clock runs again and the balloons sway on: a picture of them
    // would serve one frame. The held pile (the control) does go into one.
    auto drawAt = [](double t) {
        return picture(
            [&](Surface s) { frameAt<Maxxing>(t).maxxing(s, MaxxingToy::balloon, 0, true); });
    };
    std::int64_t before = restingPiecesDrawn();
    drawAt(5.72);
    EXPECT_GT(restingPiecesDrawn(), before) << "the held pile";
    for (double t : {5.75, 5.76, 5.9, 6.5}) {
        before = restingPiecesDrawn();
        drawAt(t);
        EXPECT_EQ(restingPiecesDrawn(), before) << "burst at pile time " << t;
    }
}

TEST(PileCover, LeavingOutHiddenPartsDrawsWhatWholePiecesWould) {
    // Falling pieces over resting pictures, the held pile, the burst (every piece drawn by
    // itself), the swaying balloons, the smiley's shades dropping (a face and its shades per
    // piece), the fluff's mirrored cut-outs, kernels (shapes) among popcorn, the claw's pile
    // lifted away and the money machine's notes and bundles: covered or whole,
    // the same pixels, and less drawn where pieces are drawn by themselves.
    struct Case {
        const char* name;
        std::function<void(Surface)> draw;
        bool direct; // pieces drawn by themselves even with pictures on
    } cases[] = {
        {"buttons filling",
         [](Surface s) { frameAt<Maxxing>(3.6).maxxing(s, MaxxingToy::button, 0, true); }, true},
        {"gifts full",
         [](Surface s) { frameAt<Maxxing>(5.72).maxxing(s, MaxxingToy::gift, 0, true); }, false},
        {"gifts as the burst begins",
         [](Surface s) { frameAt<Maxxing>(5.8).maxxing(s, MaxxingToy::gift, 0, true); }, true},
        {"plushies bursting",
         [](Surface s) { frameAt<Maxxing>(6.0).maxxing(s, MaxxingToy::plush, 0, true); }, true},
        {"balloons swaying",
         [](Surface s) { frameAt<Maxxing>(5.2).maxxing(s, MaxxingToy::balloon, 0, true); }, true},
        {"balloons rising",
         [](Surface s) { frameAt<Maxxing>(2.9).maxxing(s, MaxxingToy::balloon, 0, true); }, true},
        {"smiley shades dropping",
         [](Surface s) { frameAt<VibeMaxxing>(5.17).sunglassesSmiley(s); }, true},
        {"smiley parting", [](Surface s) { frameAt<VibeMaxxing>(5.95).sunglassesSmiley(s); }, true},
        {"fluff bursting", [](Surface s) { frameAt<VibeMaxxing>(5.9).blueFluff(s); }, true},
        // The held pile lifted away: all of it one picture.
        {"popcorn popping", [](Surface s) { frameAt<PopcornPremiere>(2.2).popcornPremiere(s, 4); },
         true},
        {"popcorn bursting", [](Surface s) { frameAt<PopcornPremiere>(5.9).popcornPremiere(s, 4); },
         true},
        {"claw hauling", [](Surface s) { frameAt<ClawMachine>(6.2).clawMachine(s); }, false},
        // Round coins hide by their outlines as they fly.
        {"coins bursting",
         [](Surface s) { frameAt<Maxxing>(6.0).maxxing(s, MaxxingToy::coin, 0, true); }, true},
        // Notes in flight over landed bundles, the notes lying on bundles, and the scatter.
        {"money printing",
         [](Surface s) { frameAt<MoneyMachine>(4.0).moneyMachine(s, 9, 14, std::nullopt); }, true},
        {"money scattering",
         [](Surface s) { frameAt<MoneyMachine>(6.5).moneyMachine(s, 9, 14, 0.15); }, true},
    };
    // The frame, and the device pixels its image draws reach.
    auto draw = [](const Case& c, bool covered, double& reach, double scale = 0.5) {
        QImage img(int(960 * scale), int(540 * scale), QImage::Format_ARGB32_Premultiplied);
        PainterSurface painter;
        SurfaceEnvironment environment;
        RecordingSurface recorded(img.size());
        setPileCoverEnabled(covered);
        Surface s = painter.begin(img, &environment, PainterSurface::Start::clear);
        s.scaleBy(scale, scale);
        c.draw(s);
        painter.end();
        Surface r = recorded.surface();
        r.scaleBy(scale, scale);
        c.draw(r);
        setPileCoverEnabled(true);
        reach = 0;
        for (const auto& op : recorded.ops) {
            if (op.kind != RecordingSurface::Kind::image)
                continue;
            const QRectF drawn = op.deviceBounds.intersected(
                op.clipped ? op.clipRect : QRectF(QPointF(0, 0), QSizeF(img.size())));
            reach += drawn.width() * drawn.height();
        }
        return img;
    };
    for (bool pictures : {true, false}) {
        setRestingPicturesEnabled(pictures);
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + (pictures ? "" : " (no pictures)");
            double coveredReach = 0, wholeReach = 0;
            const QImage covered = draw(c, true, coveredReach);
            const QImage whole = draw(c, false, wholeReach);
            ASSERT_GT(jubrix::testing::inkedPixels(whole), 1000) << name;
            EXPECT_EQ(largestDifference(covered, whole), 0) << name;
            // Without pictures the pieces they would hold are drawn whole, hiding what is under
            // them.
            if (c.direct)
                EXPECT_LT(coveredReach, wholeReach) << name;
            else
                EXPECT_EQ(coveredReach, wholeReach) << name;
        }
    }
    setRestingPicturesEnabled(true);
    // On a large canvas (coarser tiles) the cut-outs are large draws, which the painter may
    // filter: their bands are cut only top and bottom, and still give the same pixels.
    double coveredReach = 0, wholeReach = 0;
    const Case& smiley = cases[6];
    ASSERT_EQ(std::string(smiley.name), "smiley shades dropping");
    const QImage covered = draw(smiley, true, coveredReach, 3);
    const QImage whole = draw(smiley, false, wholeReach, 3);
    EXPECT_EQ(largestDifference(covered, whole), 0);
    EXPECT_LT(coveredReach, wholeReach);
    // Balloons hide by their round outlines: at full size, where a tile is a few pixels of the
    // sprite, an outline reaching a pixel too far shows.
    const Case& balloons = cases[4];
    ASSERT_EQ(std::string(balloons.name), "balloons swaying");
    EXPECT_EQ(largestDifference(draw(balloons, true, coveredReach, 2),
                                draw(balloons, false, wholeReach, 2)),
              0);
    EXPECT_LT(coveredReach, wholeReach);
}

TEST(RestingPicture, PictureTakingOverAnotherBufferShowsOnlyItsOwnPieces) {
    // Three pictures of this size do not fit the budget together: the third key takes over the
    // buffer of the least recently used one, which still holds that key's pieces.
    const QSize size(3600, 3600);
    ASSERT_GT(3 * std::int64_t(size.width()) * size.height() * 4, RenderCaches::budgets.resting);
    ASSERT_LE(2 * std::int64_t(size.width()) * size.height() * 4, RenderCaches::budgets.resting);
    const int pieces = 40;
    auto drawKey = [&](QImage& target, int key, bool direct) {
        PainterSurface painter;
        SurfaceEnvironment environment;
        Surface s = painter.begin(target, &environment, PainterSurface::Start::clear);
        // Each key fills its own squares: a stale square of another key shows up as a wrong
        // colour where this key drew nothing.
        auto piece = [&](Surface& surface, std::size_t n) {
            const double x = 60 * double(n) + 700 * key, y = 70 * double(n % 7) + 900 * key;
            surface.fill(Path::rect(QRectF(x, y, 50, 50)),
                         Color(key == 0 ? 1 : 0, key == 1 ? 1 : 0, key == 2 ? 1 : 0));
        };
        const RestingKey restingKey{900 + key, 0, 0, Affine(), 0, QSizeF(size)};
        setRestingPicturesEnabled(!direct);
        if (!drawResting(s, restingKey, pieces, piece, minimumResting))
            for (int n = 0; n < pieces; ++n)
                piece(s, std::size_t(n));
        setRestingPicturesEnabled(true);
        painter.end();
    };
    QImage viaPicture(size, QImage::Format_ARGB32_Premultiplied);
    QImage direct(size, QImage::Format_ARGB32_Premultiplied);
    for (int key : {0, 1, 2, 0}) {
        drawKey(viaPicture, key, false);
        drawKey(direct, key, true);
        EXPECT_EQ(viaPicture, direct) << "key " << key;
    }
    for (const auto& cache : RenderCaches::report()) {
        if (cache.name == u"resting pictures") {
            EXPECT_LE(cache.cost, cache.budget);
        }
    }
    RenderCaches::trim();
}

TEST(Maxxing, BurstFlashRingLastsAboutHalfASecond) {
    struct Case {
        double u;
        bool ring;
    } cases[] = {{-0.01, false}, {0, true}, {0.29, true}, {0.57, true}, {0.58, false}};
    const double w = 960, h = 540;
    for (const Case& c : cases) {
        RecordingSurface rec(QSize(960, 540));
        frameAt<Maxxing>(5.75 + c.u, w, h).maxxing(rec.surface(), MaxxingToy::heart, 0, true);
        const auto strokes = opsOf(rec, RecordingSurface::Kind::stroke);
        ASSERT_EQ(strokes.size(), c.ring ? 1u : 0u) << "u = " << c.u;
        if (!c.ring)
            continue;
        const double E = 1 - c.u / 0.58;
        const double R = std::min(w, h) * (1 - E * E) * 0.52 + 10;
        EXPECT_NEAR(strokes[0].deviceBounds.width(), 2 * R, 1e-6);
        EXPECT_NEAR(strokes[0].deviceBounds.center().x(), 0.51 * w, 1e-6);
        EXPECT_NEAR(strokes[0].deviceBounds.center().y(), 0.58 * h, 1e-6);
        EXPECT_NEAR(strokes[0].shading.flat.a, 0.75 * E * E, 1e-9);
    }
    // The documented moment: at u = 0.29 the ring is 0.39 min(w, h) + 10 across its radius.
    RecordingSurface rec(QSize(960, 540));
    frameAt<Maxxing>(6.04, w, h).maxxing(rec.surface(), MaxxingToy::heart, 0, true);
    EXPECT_NEAR(opsOf(rec, RecordingSurface::Kind::stroke).at(0).deviceBounds.width() / 2,
                0.39 * h + 10, 1e-6);
}

// --- the cut-out scenes
// ---------------------------------------------------------------------------

TEST(SunglassesSmiley, ShadesDropOntoEveryFaceBeforeTheBurst) {
    // (pile time, drop progress k): the shades sit (0.176 k - 0.054) x side below the face centre.
    struct Case {
        double t, k;
    } cases[] = {{4.0, 0}, {5.17, 0.5}, {5.6, 1}};
    const double w = 960, h = 540;
    const auto pile = ToyPile::layout(MaxxingToy::button, w / h);
    for (const Case& c : cases) {
        RecordingSurface rec(QSize(960, 540));
        frameAt<VibeMaxxing>(c.t, w, h).sunglassesSmiley(piecewise(rec));
        const auto images = opsOf(rec, RecordingSurface::Kind::image);
        ASSERT_FALSE(images.empty());
        ASSERT_EQ(images.size() % 2, 0u) << "a face, then its shades";
        // Every piece has been released by 4.0 and none is skipped: the pairs follow the pile.
        ASSERT_EQ(images.size(), 2 * pile->pieces.size());
        for (std::size_t i = 0; i < pile->pieces.size(); ++i) {
            const QPointF face = originOf(images[2 * i]), shades = originOf(images[2 * i + 1]);
            const double offset = std::hypot(shades.x() - face.x(), shades.y() - face.y());
            const double side = pile->pieces[i].size * h;
            ASSERT_NEAR(offset, std::abs(0.176 * c.k - 0.054) * side, 1e-6)
                << "piece " << i << " at " << c.t;
        }
    }
}

TEST(SunglassesSmiley, CameraFlashAtTheBurstAndNoFacesAfterThePart) {
    RecordingSurface rec(QSize(960, 540));
    frameAt<VibeMaxxing>(5.9).sunglassesSmiley(rec.surface());
    const auto fills = opsOf(rec, RecordingSurface::Kind::fill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_NEAR(fills[0].shading.flat.a, 0.78 * 0.25, 1e-9);
    EXPECT_EQ(fills[0].deviceBounds, QRectF(0, 0, 960, 540));

    rec.clear();
    frameAt<VibeMaxxing>(6.55).sunglassesSmiley(rec.surface());
    EXPECT_TRUE(rec.ops.empty());
}

// --- the machines
// ---------------------------------------------------------------------------------

TEST(PopcornPremiere, KernelsBeforeTheyPopAndNothingAfterTheBurst) {
    RecordingSurface rec(QSize(960, 540));
    // The first kernels start at about 0.1; none has popped by 0.2.
    frameAt<PopcornPremiere>(0.2).popcornPremiere(rec.surface(), 7);
    EXPECT_GT(rec.count(RecordingSurface::Kind::fill), 0);
    EXPECT_EQ(rec.count(RecordingSurface::Kind::image), 0);

    rec.clear();
    frameAt<PopcornPremiere>(5).popcornPremiere(piecewise(rec), 7);
    EXPECT_GT(rec.count(RecordingSurface::Kind::image), 100);

    for (double t : {7.25, 9.0}) {
        rec.clear();
        frameAt<PopcornPremiere>(t).popcornPremiere(rec.surface(), 7);
        EXPECT_TRUE(rec.ops.empty()) << t;
    }
}

TEST(PopcornPremiere, PoppedPiecesAreMirroredByTurns) {
    const double w = 960, h = 540;
    RecordingSurface rec(QSize(960, 540));
    frameAt<PopcornPremiere>(5.7, w, h).popcornPremiere(piecewise(rec), 3);
    const auto images = opsOf(rec, RecordingSurface::Kind::image);
    const auto pile = ToyPile::layout(MaxxingToy::heart, w / h);
    ASSERT_GT(images.size(), pile->pieces.size() / 2);
    // Everything has popped and rests where its pile piece rests: find each image's piece.
    for (const auto& op : images) {
        std::size_t found = pile->pieces.size();
        for (std::size_t i = 0; i < pile->pieces.size(); ++i) {
            const PilePiece& p = pile->pieces[i];
            if (std::abs(op.ctm.tx - p.x * w / pile->aspect) < 1e-6 &&
                std::abs(op.ctm.ty - p.y * h) < 1e-6)
                found = i;
        }
        ASSERT_LT(found, pile->pieces.size()) << "popcorn away from every pile place";
        const Affine& m = op.ctm;
        EXPECT_EQ(m.a * m.d - m.b * m.c < 0, found % 2 == 0) << "piece " << found;
    }
}

TEST(ClawMachine, ClawComesDownGripsAndHaulsTheScreenAway) {
    const double w = 960, h = 540, m = std::min(0.24 * h, 0.2 * w);
    auto pivot = [&](double t) {
        RecordingSurface rec(QSize(960, 540));
        frameAt<ClawMachine>(t, w, h).clawMachine(rec.surface());
        const auto fills = opsOf(rec, RecordingSurface::Kind::fill);
        return fills.empty() ? QPointF(-1e9, -1e9) : fills.back().deviceBounds.center();
    };
    struct Case {
        double t;
        QPointF at;
    } cases[] = {
        {1.0, {0.72 * w, -0.2 * h}},
        {2.68, {0.72 * w, -0.2 * h}},
        {4.73, {0.53 * w, 0.29 * h}},
        {5.75, {0.53 * w, 0.29 * h}},
        // Half-way through the haul the whole picture has risen by 0.68 h (to the whole pixel).
        {5.75 + 0.91, {0.53 * w, 0.29 * h - 0.68 * h}},
    };
    for (const Case& c : cases) {
        const QPointF p = pivot(c.t);
        EXPECT_NEAR(p.x(), c.at.x(), 1e-6) << c.t;
        EXPECT_NEAR(p.y(), c.at.y(), 0.5) << c.t;
    }

    RecordingSurface rec(QSize(960, 540));
    frameAt<ClawMachine>(7.57, w, h).clawMachine(rec.surface());
    EXPECT_TRUE(rec.ops.empty());

    // The prongs are mirror images about the cable.
    rec.clear();
    frameAt<ClawMachine>(5.5, w, h).clawMachine(rec.surface());
    const auto strokes = opsOf(rec, RecordingSurface::Kind::stroke);
    ASSERT_EQ(strokes.size(), 7u) << "the cable and two prongs in three passes";
    for (std::size_t pass = 1; pass <= 3; ++pass) {
        const QRectF left = strokes[pass].deviceBounds, right = strokes[pass + 3].deviceBounds;
        EXPECT_NEAR(left.right(), 0.53 * w, 1e-6);
        EXPECT_NEAR(right.left(), 0.53 * w, 1e-6);
        EXPECT_NEAR(left.width(), right.width(), 1e-6);
        EXPECT_NEAR(left.height(), right.height(), 1e-6);
        EXPECT_NEAR(left.height(), 0.76 * m, 1e-6) << "tips 0.76 m below the pivot";
    }
}

TEST(ClawMachine, HauledPileCopiedFromItsPictureShowsWhatItsToysWould) {
    // From the start of the haul to near its end, where the toys that lay below the canvas edge
    // have come up into view.
    for (double t : {5.76, 6.2, 6.66, 6.95}) {
        auto draw = [&](Surface s) { frameAt<ClawMachine>(t).clawMachine(s); };
        const QImage copied = picture(draw);
        setStillPicturesEnabled(false);
        const QImage drawn = picture(draw);
        setStillPicturesEnabled(true);
        ASSERT_GT(jubrix::testing::inkedPixels(drawn), 1000) << t;
        EXPECT_LE(largestDifference(copied, drawn), 1) << t;
    }
}

TEST(MoneyMachine, BackdropDarkensAtTheEndOfTheFillingAndLiftsAtTheBurst) {
    struct Case {
        double t;
        std::optional<double> burst;
        double opacity;
    } cases[] = {
        {5.9, std::nullopt, 0}, {6.35, std::nullopt, 1}, {6.55, 0.2, 0.46}, {6.35 + 0.4, 0.4, 0}};
    for (const Case& c : cases) {
        RecordingSurface rec(QSize(960, 540));
        frameAt<MoneyMachine>(c.t).moneyMachine(rec.surface(), 11, 14, c.burst);
        const auto fills = opsOf(rec, RecordingSurface::Kind::fill);
        const double drawn = fills.empty() ? 0 : fills.front().shading.flat.a;
        EXPECT_NEAR(drawn, c.opacity, 1e-9) << c.t;
        if (c.opacity > 0) {
            EXPECT_EQ(fills.front().deviceBounds, QRectF(0, 0, 960, 540));
        }
    }
}

TEST(MoneyMachine, NotesStreamAtTheRateOfTheAspect) {
    // Half a second into printing, none of the stream has landed: floor(rate x 0.5) + 1 notes fly.
    struct Case {
        double w, h, rate;
    } cases[] = {{960, 540, 4 * 960 / 540.0 + 12}, {2025, 540, 27}, {3000, 540, 27}};
    for (const Case& c : cases) {
        RecordingSurface rec(QSize(int(c.w), int(c.h)));
        const double printing = 0.5 + 0.25 / c.rate;
        frameAt<MoneyMachine>(0.22 + printing, c.w, c.h)
            .moneyMachine(rec.surface(), 5, 14, std::nullopt);
        const auto images = opsOf(rec, RecordingSurface::Kind::image);
        // The stream is drawn over the printer, the one image as wide as the printer.
        const double printerWidth = std::min(0.57 * c.h, 0.48 * c.w);
        const auto printer = std::find_if(images.begin(), images.end(), [&](const auto& op) {
            return std::abs(op.deviceBounds.width() - printerWidth) < 1e-6 && op.ctm.b == 0 &&
                   op.ctm.c == 0;
        });
        ASSERT_NE(printer, images.end()) << c.w;
        EXPECT_EQ(int(images.end() - printer) - 1, int(std::floor(c.rate * printing)) + 1) << c.w;
    }
}

} // namespace
