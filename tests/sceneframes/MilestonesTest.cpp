// The staged milestone scenes and the other scenes drawn with foil lettering: deterministic
// frames, the plaque's drop and fit, the winner's name reveal and its clock, and lettering
// textures that stay the same while text animates.

#include "scenes/Milestones.h"
#include "render/FoilLettering.h"
#include "render/FrameCanvas.h"
#include "render/RecordingSurface.h"
#include "render/qpainter/PainterSurface.h"
#include "render/qpainter/SpanBlend.h"
#include "scenes/Blasts.h"
#include "scenes/Maxxing.h"
#include "scenes/NumberCelebrations.h"
#include "scenes/PieceGroups.h"
#include "scenes/PieceStamps.h"
#include "scenes/PlaybackView.h"
#include "scenes/RestingPicture.h"
#include "scenes/SceneRegistry.h"
#include "scenes/StageCurtain.h"
#include "scenes/StillPicture.h"
#include "services/RenderCaches.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace jubrix;

namespace {

using Kind = RecordingSurface::Kind;

const QSize smallCanvas(320, 184);

Playback runOf(SceneID scene) {
    Playback p;
    p.scene = scene;
    p.start = QDateTime(QDate(2026, 12, 31), QTime(23, 59), Qt::UTC);
    p.runLength = duration(scene);
    p.number = 7;
    p.revenue =
        *RevenueAmount::parse(u"1.5M", RevenueCurrency::eur, RevenueFormat::international, u".");
    p.caption.first = QStringLiteral("Employee of the year");
    p.caption.second = QStringLiteral("Asha Rao");
    p.caption.name = QStringLiteral("Asha and Ben");
    return p;
}

QImage frameOf(const Playback& run, double t, PlaybackView& view, QSize size = smallCanvas) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    view.render(run.frameAt(t), image);
    return image;
}

bool hasInk(const QImage& img) {
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(row[x]) != 0)
                return true;
    }
    return false;
}

// Seeking to any of the times equals playing through them, and each frame draws or not as the
// scene's timeline says.
TEST(StageScenes, FramesAreDeterministicAndDrawWhenTheyShould) {
    struct Case {
        SceneID scene;
        double t;
        bool ink;
    } cases[] = {
        {SceneID::revenue, 0.1, true},          {SceneID::revenue, 4.5, true},
        {SceneID::revenue, 7.95, false},        {SceneID::revenue, 7.7, true},
        {SceneID::promotion, 3, true},          {SceneID::promotion, 6.96, false},
        {SceneID::followers, 10, true},         {SceneID::followers, 13.9, false},
        {SceneID::winner, 2.5, true},           {SceneID::anniversary, 3, true},
        {SceneID::numberedBirthday, 5.5, true}, {SceneID::birthdayVibe, 9, true},
        {SceneID::birthdayBlast, 4, true},      {SceneID::foilCountdown, 1, true},
        {SceneID::foilCountdown, 8.6, true},    {SceneID::fluffyCountdown, 7.5, true},
        {SceneID::golden2027, 0, false},        {SceneID::golden2027, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.scene).toStdString() + " at " + std::to_string(c.t));
        ASSERT_TRUE(SceneRegistry::isBuilt(c.scene));
        const Playback run = runOf(c.scene);
        PlaybackView playing;
        for (double t = 0; t < c.t; t += 0.5)
            frameOf(run, t, playing);
        const QImage played = frameOf(run, c.t, playing);
        PlaybackView seeking;
        EXPECT_EQ(frameOf(run, c.t, seeking), played);
        EXPECT_EQ(hasInk(played), c.ink);
    }
}

TEST(StageScenes, NothingIsDrawnAtNoOpacity) {
    // Once the centrepiece has faded out (story time past about 6.23) its parts would be drawn,
    // some into a layer of their own, only to be composited at nothing; while it fades they are
    // still drawn.
    for (SceneID scene : {SceneID::revenue, SceneID::promotion, SceneID::followers, SceneID::winner,
                          SceneID::anniversary})
        for (double s : {6.1, 6.4, 7.6}) {
            SCOPED_TRACE(rawValue(scene).toStdString() + " at story time " + std::to_string(s));
            const Playback run = runOf(scene);
            RecordingSurface rec;
            Milestones m;
            m.w = 320;
            m.h = 184;
            m.t = s * duration(scene).value_or(8) / 8;
            m.milestone(rec.surface(), scene, run.number, run.revenue, run.caption, 5, false);
            int faint = 0;
            for (const auto& op : rec.ops)
                faint += op.opacity <= 0;
            EXPECT_EQ(faint, 0);
            if (s < 6.2 && scene != SceneID::revenue)
                EXPECT_GT(std::count_if(rec.ops.begin(), rec.ops.end(),
                                        [](const auto& op) { return op.opacity < 1; }),
                          0)
                    << "the centrepiece fading";
        }
}

struct Plaque {
    QRectF bounds;
    double opacity = 0;
    bool drawn = false;
};

Plaque plaqueAt(double s, const RevenueAmount& amount, bool reduceMotion = false) {
    RecordingSurface rec;
    Milestones m;
    m.t = s;
    m.revenueTotal(rec.surface(), amount, reduceMotion);
    Plaque p;
    // The frame is the plaque's first fill.
    for (const auto& op : rec.ops)
        if (op.kind == Kind::fill) {
            p = {op.deviceBounds, op.opacity, true};
            break;
        }
    return p;
}

// The plaque's geometry as drawn; its picture is compared with drawing in StillPictures.
class RevenuePlaque : public ::testing::Test {
protected:
    void SetUp() override { setStillPicturesEnabled(false); }
    void TearDown() override { setStillPicturesEnabled(true); }
};

TEST_F(RevenuePlaque, DropsOntoTheCentreAndLandsAtFullSize) {
    const RevenueAmount& amount = RevenueAmount::sample();
    EXPECT_FALSE(plaqueAt(4.0, amount).drawn);
    EXPECT_FALSE(plaqueAt(4.06, amount).drawn);
    EXPECT_TRUE(plaqueAt(4.08, amount).drawn);
    const Plaque landed = plaqueAt(4.45, amount);
    ASSERT_TRUE(landed.drawn);
    EXPECT_NEAR(landed.bounds.center().x(), 480, 0.5);
    EXPECT_NEAR(landed.bounds.center().y(), 275, 0.5);
    EXPECT_EQ(landed.opacity, 1);

    const Plaque falling = plaqueAt(4.1, amount);
    EXPECT_LT(falling.bounds.center().y(), 275 - 10) << "drops from higher up";
    EXPECT_GT(falling.bounds.width(), landed.bounds.width()) << "and larger";

    const Plaque still = plaqueAt(4.1, amount, true);
    EXPECT_NEAR(still.bounds.center().y(), 275, 0.5) << "reduce motion: fades in where it rests";
    EXPECT_NEAR(still.bounds.width(), landed.bounds.width(), 0.5);
    EXPECT_LT(still.opacity, 1);
}

TEST_F(RevenuePlaque, LongestAndLargestAmountsStayOnTheCanvas) {
    // Each case builds a large lettering texture: the longest symbols with a long amount at the
    // largest size, the widest cases for the plaque's squeeze.
    for (RevenueCurrency currency :
         {RevenueCurrency::cny, RevenueCurrency::chf, RevenueCurrency::hkd, RevenueCurrency::usd}) {
        const auto amount =
            RevenueAmount::parse(u"999999999999", currency, RevenueFormat::full, u".", 5.0);
        ASSERT_TRUE(amount) << rawValue(currency).toStdString();
        SCOPED_TRACE((symbol(currency) + amount->digits + amount->suffix).toStdString());
        const Plaque p = plaqueAt(4.45, *amount);
        ASSERT_TRUE(p.drawn);
        EXPECT_GE(p.bounds.left(), 0);
        EXPECT_LE(p.bounds.right(), 960);
        EXPECT_GE(p.bounds.top(), 0);
        EXPECT_LE(p.bounds.bottom(), 550);
    }
}

// One image per line: the lines' shadows are applied as the filter here (their pictures are
// compared with the filter in the lettering tests).
class WinnerMessage : public ::testing::Test {
protected:
    void SetUp() override { FoilLettering::setShadowPicturesEnabled(false); }
    void TearDown() override { FoilLettering::setShadowPicturesEnabled(true); }
};

TEST_F(WinnerMessage, NameLandsAtItsRevealMoment) {
    struct Case {
        std::int64_t reveal;
        double duration, seconds;
        bool reduced;
        bool nameShown;
    } cases[] = {
        {0, 7, 0.01, false, true},  {2, 7, 1.99, false, false}, {2, 7, 2.01, false, true},
        {10, 7, 5.9, false, false}, {10, 7, 6.01, false, true}, {2, 0.5, 0.01, false, true},
        {2, 7, 2.0, true, true},    {2, 7, 1.9, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "reveal " << c.reveal << " of " << c.duration << " at " << c.seconds);
        MilestoneCaption caption;
        caption.first = QStringLiteral("Winner");
        caption.second = QStringLiteral("Asha");
        caption.winnerRevealSeconds = c.reveal;
        RecordingSurface rec;
        Milestones{}.winnerMessage(rec.surface(), caption, c.seconds, c.duration, c.reduced);
        EXPECT_EQ(rec.count(Kind::image) > 1, c.nameShown);
        EXPECT_GE(rec.count(Kind::image), 1) << "the title always shows";
    }
}

TEST_F(WinnerMessage, LinesStackUnderTheTopEdgeWithoutAGapForAMissingTitle) {
    auto imageTops = [](const QString& first, const QString& second) {
        MilestoneCaption caption;
        caption.first = first;
        caption.second = second;
        caption.winnerRevealSeconds = 0;
        RecordingSurface rec;
        Milestones{}.winnerMessage(rec.surface(), caption, 3, 7, false);
        std::vector<QRectF> images;
        for (const auto& op : rec.ops)
            if (op.kind == Kind::image)
                images.push_back(op.deviceBounds);
        return images;
    };
    const auto both = imageTops(QStringLiteral("Winner"), QStringLiteral("Asha"));
    ASSERT_EQ(both.size(), 2u);
    EXPECT_GT(both[1].center().y(), both[0].center().y());
    const auto nameOnly = imageTops(QString(), QStringLiteral("Asha"));
    ASSERT_EQ(nameOnly.size(), 1u);
    EXPECT_LT(nameOnly[0].center().y(), both[1].center().y() - 0.016 * 550);
    EXPECT_EQ(imageTops(QStringLiteral("Winner"), QString()).size(), 1u);
    EXPECT_TRUE(imageTops(QStringLiteral("  "), QStringLiteral("\n")).empty());
    EXPECT_TRUE(imageTops(QStringLiteral("Winner"), QStringLiteral("Asha")).size() == 2);
}

// Under reduce motion the stage stands at 0.67 of the scene while the name still arrives on the
// real clock.
TEST(WinnerScene, ReducedMotionFreezesTheStageButNotTheMessage) {
    auto ops = [](double t, bool reduce, bool caption) {
        Artwork a;
        a.scene = SceneID::winner;
        a.elapsed = t;
        a.reduceMotion = reduce;
        if (caption) {
            a.caption.first = QStringLiteral("Winner");
            a.caption.second = QStringLiteral("Asha");
            a.caption.winnerRevealSeconds = 2;
        }
        RecordingSurface rec;
        SceneRegistry::paint(rec.surface(), QSizeF(960, 550), a);
        return rec.ops;
    };
    auto same = [](const auto& x, const auto& y) {
        if (x.size() != y.size())
            return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i].deviceBounds != y[i].deviceBounds || x[i].opacity != y[i].opacity)
                return false;
        return true;
    };
    EXPECT_TRUE(same(ops(1, true, false), ops(3, true, false)));
    EXPECT_FALSE(same(ops(1, false, false), ops(3, false, false)));
    EXPECT_LT(ops(1.9, true, true).size(), ops(2.1, true, true).size()) << "the name lands";
}

// A clip path keeps the bank's resting picture out, so every layer is recorded by itself.
Surface piecewise(RecordingSurface& rec) {
    Surface s = rec.surface();
    Path whole;
    whole.addRect(QRectF(QPointF(-10, -10), QSizeF(rec.pixelSize()) + QSizeF(20, 20)));
    s.clip(whole);
    return s;
}

TEST(ConfettiBank, SeedShapesTheHeapAndForegroundIsASubset) {
    auto fills = [](int seed, bool foreground) {
        RecordingSurface rec;
        Milestones m;
        m.t = 4;
        m.confettiBank(piecewise(rec), SceneID::revenue, seed, foreground);
        std::vector<QRectF> out;
        for (const auto& op : rec.ops)
            out.push_back(op.deviceBounds);
        return out;
    };
    EXPECT_EQ(fills(1234, false), fills(1234, false));
    EXPECT_NE(fills(1234, false), fills(98765, false));
    const auto all = fills(1234, false);
    const auto front = fills(1234, true);
    ASSERT_FALSE(front.empty());
    QRectF allBounds, frontBounds;
    for (const QRectF& r : all)
        allBounds = allBounds.united(r);
    for (const QRectF& r : front)
        frontBounds = frontBounds.united(r);
    EXPECT_TRUE(allBounds.contains(frontBounds));
    for (const QRectF& r : all)
        EXPECT_TRUE(r.width() <= 256 && r.height() <= 256)
            << "pieces are filled in small groups, not in paths that span the bank";
}

// The landed layers come from a picture that grows a layer at a time: it must show what drawing
// them would, whether the frames come in order, out of order or from another bank.
TEST(ConfettiBank, RestingPictureShowsWhatThePiecesWould) {
    auto bank = [](SceneID scene, double s, int seed, bool foreground, bool direct, QPointF shake,
                   bool curtain) {
        QImage img(480, 275, QImage::Format_ARGB32_Premultiplied);
        FrameCanvas canvas;
        SurfaceEnvironment environment;
        Surface root = canvas.begin(img, &environment);
        root.setTransform(Affine::translation(shake.x(), shake.y()) * Affine::scale(0.5, 0.5));
        Milestones m;
        m.t = s;
        setRestingPicturesEnabled(!direct);
        StageCurtain behind;
        behind.t = s;
        m.confettiBank(root, scene, seed, foreground, curtain ? &behind : nullptr);
        setRestingPicturesEnabled(true);
        canvas.end();
        return img;
    };
    struct Case {
        const char* what;
        SceneID scene;
        double s;
        int seed;
        bool foreground;
        QPointF shake;        // device pixels
        bool curtain = false; // the hanging curtain comes first, in the same picture
    } cases[] = {
        {"early: three layers landed, others falling", SceneID::revenue, 1.6, 7, false, {}},
        {"later: the picture grows", SceneID::revenue, 3.1, 7, false, {}},
        {"all landed", SceneID::revenue, 5.0, 7, false, {}},
        // The picture reaches beyond the canvas: the edges shifted in show the pieces there.
        {"shaken by whole pixels: the picture moves", SceneID::revenue, 5.0, 7, false, {5, -4}},
        {"shaken the other way, growing", SceneID::revenue, 5.2, 7, false, {-6, 6}},
        {"shaken beyond the margin", SceneID::revenue, 5.2, 7, false, {30, 0}},
        {"shaken by part of a pixel", SceneID::revenue, 5.2, 7, false, {2.5, 0.25}},
        {"back earlier: the picture starts again", SceneID::revenue, 2.2, 7, false, {}},
        {"another seed on the same canvas", SceneID::revenue, 5.0, 99, false, {}},
        {"the foreground pass", SceneID::revenue, 5.0, 7, true, {}},
        {"the narrow anniversary bank", SceneID::anniversary, 4.4, 7, false, {}},
        {"the party palette", SceneID::winner, 5.5, 7, false, {}},
        {"bursting: drawn piece by piece", SceneID::winner, 6.0, 7, false, {}},
        {"the curtain behind, layers falling", SceneID::revenue, 1.6, 7, false, {}, true},
        {"the curtain behind, all landed", SceneID::revenue, 5.0, 7, false, {}, true},
        {"the curtain behind, shaken", SceneID::revenue, 5.0, 7, false, {5, -4}, true},
        {"the curtain behind, shaken by part of a pixel",
         SceneID::revenue,
         5.2,
         7,
         false,
         {2.5, 0.25},
         true},
        {"the curtain behind a burst", SceneID::winner, 6.0, 7, false, {}, true},
        {"the curtain behind a burst, a frame later", SceneID::winner, 6.02, 7, false, {}, true},
    };
    for (const Case& c : cases) {
        const QImage cached = bank(c.scene, c.s, c.seed, c.foreground, false, c.shake, c.curtain);
        const QImage direct = bank(c.scene, c.s, c.seed, c.foreground, true, c.shake, c.curtain);
        int most = 0, covered = 0;
        for (int y = 0; y < cached.height(); ++y)
            for (int x = 0; x < cached.width(); ++x) {
                const QRgb p = cached.pixel(x, y), q = direct.pixel(x, y);
                covered += qAlpha(q) > 0;
                most = std::max(most, jubrix::testing::channelDifference(p, q));
            }
        EXPECT_GT(covered, 1000) << c.what;
        EXPECT_LE(most, 2) << c.what;
    }
}

TEST(CashPile, PicturesFollowTheShakenStage) {
    // The revenue stage shakes by whole device pixels when the plaque lands: the cash pile's
    // resting pictures, made before the shake, are moved with it instead of being drawn again. A
    // shaken frame shows what drawing every piece would (to a level: a picture reaching past the
    // canvas rounds its pieces' places a little differently); a shake by part of a pixel draws the
    // pictures again.
    struct Case {
        const char* what;
        double t; // pile time
        QPointF shake;
    } cases[] = {
        {"resting, not shaken", 5.5, {}},
        {"resting, shaken", 5.5, {5, -4}},
        {"resting, shaken to the margin", 5.5, {-11, 11}},
        {"last pieces settling, shaken", 4.5, {-6, 3}},
        {"shaken by part of a pixel", 5.5, {2.5, 0.25}},
    };
    auto pile = [](double t, QPointF shake, bool pictures) {
        QImage img(480, 270, QImage::Format_ARGB32_Premultiplied);
        FrameCanvas canvas;
        SurfaceEnvironment environment;
        Surface root = canvas.begin(img, &environment);
        root.setTransform(Affine::translation(shake.x(), shake.y()) * Affine::scale(0.5, 0.5));
        Maxxing m;
        m.w = 960;
        m.h = 540;
        m.t = t;
        setRestingPicturesEnabled(pictures);
        m.maxxing(root, MaxxingToy::cash, 0, false, true);
        setRestingPicturesEnabled(true);
        canvas.end();
        return img;
    };
    for (const Case& c : cases) {
        pile(c.t, {}, true); // the pictures as they stand before the shake
        const QImage shaken = pile(c.t, c.shake, true);
        const QImage direct = pile(c.t, c.shake, false);
        ASSERT_GT(jubrix::testing::inkedPixels(direct), 480 * 270 / 2) << c.what;
        EXPECT_LE(jubrix::testing::difference(shaken, direct).most, 1) << c.what;
    }
}

std::int64_t stampBytes() {
    for (const RenderCaches::Report& r : RenderCaches::report())
        if (r.name == QStringLiteral("piece stamps"))
            return r.cost;
    return 0;
}

TEST(CashPile, FadingPileFromStampsShowsWhatSamplingWould) {
    // As the revenue stage fades, every cash bundle is drawn at the fade's opacity, each over the
    // ones below; while the pile fills, pieces at rest behind a falling one are drawn by
    // themselves. Blended from the pixels each sampled once, they must give exactly what sampling
    // them again gives, at any opacity (the blit's and the sampler's opacity scales differ), on a
    // moved stage, and with pieces still settling drawn over the stamped ones.
    struct Case {
        const char* what;
        double t; // pile time
        double opacity;
        QPointF shift; // device pixels
    } cases[] = {
        {"resting, nearly opaque", 7.5, 0.999, {}},
        {"resting, half faded", 7.5, 0.5, {}},
        {"resting, faint", 7.5, 0.1, {}},
        {"resting, at the faintest level", 7.5, 0.003, {}},
        {"resting, below a level", 7.5, 0.001, {}},
        {"on a stage moved by whole pixels", 7.5, 0.6, {3, -2}},
        {"last pieces still settling", 4.5, 0.7, {}},
        // Filling: pieces at rest behind one still falling are drawn by themselves, from their
        // stamps, cut into the bands the pieces above leave showing.
        {"filling", 2.5, 1, {}},
        {"filling, faded", 2.5, 0.6, {}},
    };
    auto pile = [](double t, double opacity, QPointF shift, bool stamps, double scale = 0.5) {
        QImage img(int(960 * scale), int(540 * scale), QImage::Format_ARGB32_Premultiplied);
        FrameCanvas canvas;
        SurfaceEnvironment environment;
        Surface root = canvas.begin(img, &environment);
        // Over something, so that what each translucent piece lets through shows.
        root.fill(Path::rect(QRectF(img.rect())), Color::rgb255(40, 90, 160));
        root.setTransform(Affine::translation(shift.x(), shift.y()) * Affine::scale(scale, scale));
        root.multiplyOpacity(opacity);
        Maxxing m;
        m.w = 960;
        m.h = 540;
        m.t = t;
        setPieceStampsEnabled(stamps);
        m.maxxing(root, MaxxingToy::cash, 0, false, true);
        setPieceStampsEnabled(true);
        canvas.end();
        return img;
    };
    for (const Case& c : cases) {
        RenderCaches::trim();
        pile(7.5, 0.9, c.shift, true); // stamps made on a fading frame, as a run warms up
        ASSERT_GT(stampBytes(), 480 * 270 * 4) << c.what;
        const QImage stamped = pile(c.t, c.opacity, c.shift, true);
        const QImage sampled = pile(c.t, c.opacity, c.shift, false);
        if (c.opacity < 1)
            EXPECT_NE(sampled, pile(c.t, 1, c.shift, false)) << c.what;
        const auto diff = jubrix::testing::difference(stamped, sampled);
        EXPECT_EQ(diff.most, 0) << c.what << ": mean " << diff.mean;
    }
    // Screens of two sizes fading at once each keep their own stamps.
    RenderCaches::trim();
    for (int round = 0; round < 2; ++round)
        for (double scale : {0.5, 0.3}) {
            const QImage stamped = pile(7.5, 0.4, {}, true, scale);
            const QImage sampled = pile(7.5, 0.4, {}, false, scale);
            EXPECT_EQ(jubrix::testing::difference(stamped, sampled).most, 0) << scale;
        }
}

TEST(StageScenes, RevenueFadeFromStampsShowsWhatSamplingWould) {
    // The whole stage as it fades out, played with the stamps and drawn without them.
    const Playback run = runOf(SceneID::revenue);
    PlaybackView playing;
    for (double t = 7.0; t < 7.4; t += 0.2)
        frameOf(run, t, playing, QSize(640, 360));
    for (double t : {7.5, 7.7, 7.9}) {
        const QImage played = frameOf(run, t, playing, QSize(640, 360));
        setPieceStampsEnabled(false);
        PlaybackView direct;
        const QImage sampled = frameOf(run, t, direct, QSize(640, 360));
        setPieceStampsEnabled(true);
        ASSERT_TRUE(hasInk(sampled)) << t;
        EXPECT_EQ(jubrix::testing::difference(played, sampled).most, 0) << t;
    }
}

// The confetti bank, the gold shower and the floating ribbons fill their pieces in groups that
// share no pixel. Through one rasteriser that must give what one fill per colour gives: a fault in
// the grouping (overlapping highlights filled apart, so drawn twice, or pieces out of their
// colour's turn) shows as tens of levels. With the small-shape filler taking the groups only
// antialiased edges may differ.
TEST(PieceGroups, FilledApartShowWhatOneFillPerColourWould) {
    auto paint = [](const std::function<void(Surface&)>& draw, raster::Level level, bool apart) {
        QImage img(960, 550, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        const raster::Level before = raster::level();
        raster::forceLevel(level);
        setRestingPicturesEnabled(false);
        PieceGroups::setApart(apart);
        PainterSurface backend;
        SurfaceEnvironment environment;
        Surface root = backend.begin(img, &environment);
        draw(root);
        backend.end();
        PieceGroups::setApart(true);
        setRestingPicturesEnabled(true);
        raster::forceLevel(before);
        return img;
    };
    auto bank = [](SceneID scene, double s, bool foreground) {
        return [=](Surface& root) {
            Milestones m;
            m.t = s;
            m.confettiBank(root, scene, 7, foreground);
        };
    };
    auto shower = [](double t, double sizeScale) {
        return [=](Surface& root) {
            Blasts b;
            b.t = t;
            b.goldShower(root, 390, 1, sizeScale);
        };
    };
    auto ribbons = [](double t) {
        return [=](Surface& root) {
            NumberCelebrations n;
            n.t = t;
            n.floatingBirthdayRibbons(root);
        };
    };
    struct Case {
        const char* what;
        std::function<void(Surface&)> draw;
    } cases[] = {
        {"bank layers falling", bank(SceneID::revenue, 1.6, false)},
        {"bank heaped", bank(SceneID::revenue, 4.0, false)},
        {"the bank's foreground pass", bank(SceneID::revenue, 5.0, true)},
        {"the narrow anniversary bank", bank(SceneID::anniversary, 4.4, false)},
        {"bank bursting", bank(SceneID::winner, 5.95, false)},
        {"gold shower", shower(2.5, 1)},
        {"fine gold shower", shower(6, 0.35)},
        {"floating ribbons", ribbons(2)},
        {"floating ribbons, later", ribbons(5.5)},
    };
    for (const Case& c : cases) {
        const QImage one = paint(c.draw, raster::Level::reference, false);
        ASSERT_TRUE(hasInk(one)) << c.what;
        const QImage apart = paint(c.draw, raster::Level::reference, true);
        EXPECT_LE(jubrix::testing::difference(apart, one).most, 1) << c.what;
        const jubrix::testing::ImageDifference d =
            jubrix::testing::difference(paint(c.draw, raster::bestLevel(), true), one);
        // Each rasteriser's edge differs by up to about twenty levels; stacked layers add up.
        EXPECT_LE(d.most, 44) << c.what;
        EXPECT_LT(d.mean, 0.4) << c.what;
    }
}

// Still content (the revenue plaque with its shadows, the birthday greeting's and the year's
// shadows, the birthday shade, the countdown header) comes from pictures: settled, they give the
// pixels drawing gives; while they settle in, the shadow is the resting one resampled, which stays
// close.
TEST(StillPictures, ShowWhatDrawingWould) {
    struct Case {
        const char* what;
        SceneID scene;
        double t;
        int most;          // largest difference in a channel
        double mean = 0.5; // its mean over the frame
    } cases[] = {
        // Revenue times are on its eight-second story clock: the plaque lands at 4.45.
        // Popping in, the plaque's body is its picture made once and scaled down to fit; the
        // amount is drawn as it is.
        {"revenue plaque popping in", SceneID::revenue, 4.2, 48},
        {"revenue plaque wobbling", SceneID::revenue, 4.6, 48},
        {"revenue plaque settled", SceneID::revenue, 5.3, 2},
        {"birthday greeting fading in", SceneID::numberedBirthday, 0.15, 48},
        {"birthday greeting settling", SceneID::numberedBirthday, 0.5, 48},
        // The shade behind it still fades in, its picture composited at the fade: a level of
        // rounding over most of the frame.
        {"birthday greeting settled", SceneID::numberedBirthday, 3.0, 2, 0.75},
        {"birthday greeting and shade settled", SceneID::numberedBirthday, 4.5, 2},
        {"countdown year bouncing", SceneID::foilCountdown, 8.3, 48},
        {"countdown year settled", SceneID::foilCountdown, 10.0, 2},
        // The clouds' picture follows their drift, sampled once more than drawing them: their
        // crisp edges differ by up to a sixth, the frame on average by under half a level.
        {"fluffy clouds drifting", SceneID::fluffyCountdown, 1.0, 64},
        {"fluffy number popping", SceneID::fluffyCountdown, 3.1, 64},
        {"fluffy greeting settled, clouds drifted in", SceneID::fluffyCountdown, 10.0, 64},
    };
    const QSize size(480, 275);
    for (const Case& c : cases) {
        const Playback run = runOf(c.scene);
        const double t =
            c.scene == SceneID::revenue ? c.t * duration(c.scene).value_or(8) / 8 : c.t;
        PlaybackView pictured, direct;
        const QImage a = frameOf(run, t, pictured, size);
        setStillPicturesEnabled(false);
        const QImage b = frameOf(run, t, direct, size);
        setStillPicturesEnabled(true);
        ASSERT_TRUE(hasInk(b)) << c.what;
        const jubrix::testing::ImageDifference d = jubrix::testing::difference(a, b);
        EXPECT_LE(d.most, c.most) << c.what;
        EXPECT_LT(d.mean, c.mean) << c.what;
        // Seeking there again through the pictures gives the same frame.
        PlaybackView again;
        EXPECT_EQ(frameOf(run, t, again, size), a) << c.what;
    }
}

// The balloon and its shadow come from one picture: at rest it must land on the pixels drawing it
// would give; while it bounces it is squashed as a whole and while it rises it moves by whole
// pixels, so there only its coverage and place are compared.
TEST(ChristmasPile, BalloonPictureShowsWhatDrawingItWould) {
    auto balloon = [](double t, bool asPicture) {
        QImage img(480, 275, QImage::Format_ARGB32_Premultiplied);
        FrameCanvas canvas;
        SurfaceEnvironment environment;
        Surface root = canvas.begin(img, &environment);
        root.scaleBy(0.5, 0.5);
        Milestones m;
        m.t = t;
        m.christmasBalloon(root, asPicture);
        canvas.end();
        return img;
    };
    struct Measure {
        int most = 0;
        double alpha[2] = {0, 0}, centreY[2] = {0, 0};
    };
    auto compare = [](const QImage& a, const QImage& b) {
        Measure r;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                r.most = std::max(r.most, jubrix::testing::channelDifference(p, q));
                r.alpha[0] += qAlpha(p);
                r.alpha[1] += qAlpha(q);
                r.centreY[0] += qAlpha(p) * y;
                r.centreY[1] += qAlpha(q) * y;
            }
        for (int i = 0; i < 2; ++i)
            r.centreY[i] /= std::max(r.alpha[i], 1.0);
        return r;
    };
    struct Case {
        const char* what;
        double t;
        int most; // largest channel difference allowed
    } cases[] = {
        {"bouncing", 0.3, 255},
        {"settled (its last hundred-thousandth of a bounce aside)", 2.0, 3},
        {"settled, later", 5.5, 2},
        {"rising and fading", 6.1, 255},
    };
    for (const Case& c : cases) {
        const Measure r = compare(balloon(c.t, true), balloon(c.t, false));
        EXPECT_GT(r.alpha[1], 255.0 * 5000) << c.what << ": the balloon is drawn";
        EXPECT_LE(r.most, c.most) << c.what;
        EXPECT_NEAR(r.alpha[0], r.alpha[1], 0.01 * r.alpha[1]) << c.what;
        EXPECT_NEAR(r.centreY[0], r.centreY[1], 0.5) << c.what;
    }
}

// A playing overlay must not build lettering textures after its first frame: animated text keeps
// one texture resolution per run.
TEST(StageScenes, AnimatedLetteringKeepsItsTextures) {
    struct Case {
        SceneID scene;
        double from, to;
    } cases[] = {
        {SceneID::revenue, 4.08, 4.9},        // the plaque drops, squashes and wobbles
        {SceneID::numberedBirthday, 0.05, 1}, // the greeting settles in
        {SceneID::foilCountdown, 3.0, 3.9},   // one number pops and settles
        {SceneID::winner, 2.0, 2.8},          // the name lands like a stamp
        {SceneID::promotion, 0.3, 1.2},       // the caption rises in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.scene).toStdString());
        const Playback run = runOf(c.scene);
        PlaybackView view;
        FoilLettering::clearCaches();
        frameOf(run, c.from, view, QSize(960, 550));
        const auto cost = FoilLettering::textureCacheCost();
        ASSERT_GT(cost, 0);
        for (double t = c.from; t <= c.to; t += 0.1)
            frameOf(run, t, view, QSize(960, 550));
        EXPECT_EQ(FoilLettering::textureCacheCost(), cost);
    }
}

} // namespace
