// The winner's drumroll: the strokes file and its failures, the sticks' swing on the beats, and
// what is drawn before and after the drumroll ends.

#include "scenes/WinnerStrikes.h"
#include "render/FrameCanvas.h"
#include "render/RecordingSurface.h"
#include "scenes/StageCurtain.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace jubrix;

namespace {

using Kind = RecordingSurface::Kind;

// Each case wraps sources in a JSON array and checks how many decode survives. A source whose
// vertex, incoming and outgoing lists differ in length, or that has fewer than two vertices, is
// dropped alone. A missing key, a malformed point, a fractional colour, out-of-range coordinates
// or width, or a negative delay empties the whole result.
TEST(WinnerStrikes, DecodeKeepsWellFormedSourcesAndRejectsBrokenFiles) {
    const QByteArray good = R"({"vertices": [[0,0],[10,0],[10,10]],
        "incoming": [[0,0],[-2,0],[0,-2]], "outgoing": [[2,0],[0,2],[0,0]],
        "color": 3368601, "width": 4, "delay": 0.25})";
    const QByteArray mismatched = R"({"vertices": [[0,0],[10,0]], "incoming": [[0,0]],
        "outgoing": [[0,0],[0,0]], "color": 1, "width": 1, "delay": 0})";
    const QByteArray empty = R"({"vertices": [], "incoming": [], "outgoing": [],
        "color": 1, "width": 1, "delay": 0})";
    const QByteArray oneVertex = R"({"vertices": [[0,0]], "incoming": [[0,0]],
        "outgoing": [[0,0]], "color": 1, "width": 1, "delay": 0})";
    const QByteArray noDelay = R"({"vertices": [[0,0]], "incoming": [[0,0]],
        "outgoing": [[0,0]], "color": 1, "width": 1})";
    struct Case {
        const char* what;
        QByteArray json;
        std::size_t count;
    } cases[] = {
        {"two good sources", "[" + good + "," + good + "]", 2},
        {"a mismatched source is left out", "[" + mismatched + "," + good + "]", 1},
        {"a source without vertices is left out", "[" + empty + "]", 0},
        {"a source of one vertex is left out", "[" + oneVertex + "," + good + "]", 1},
        {"a missing key spoils the file", "[" + good + "," + noDelay + "]", 0},
        {"not an array", good, 0},
        {"not JSON", "winner", 0},
        {"empty data", "", 0},
        {"a point that is not a pair", R"([{"vertices": [[0]], "incoming": [[0,0]],
            "outgoing": [[0,0]], "color": 1, "width": 1, "delay": 0}])",
         0},
        {"a fractional colour", R"([{"vertices": [[0,0]], "incoming": [[0,0]],
            "outgoing": [[0,0]], "color": 1.5, "width": 1, "delay": 0}])",
         0},
        {"a point far off the stage", R"([{"vertices": [[0,0],[1.4e74,3]],
            "incoming": [[0,0],[0,0]], "outgoing": [[0,0],[0,0]], "color": 1, "width": 1,
            "delay": 0}])",
         0},
        {"a handle far off the stage", R"([{"vertices": [[0,0]], "incoming": [[0,-20000]],
            "outgoing": [[0,0]], "color": 1, "width": 1, "delay": 0}])",
         0},
        {"a width no stroke has", R"([{"vertices": [[0,0]], "incoming": [[0,0]],
            "outgoing": [[0,0]], "color": 1, "width": 1e300, "delay": 0}])",
         0},
        {"a negative delay", R"([{"vertices": [[0,0]], "incoming": [[0,0]],
            "outgoing": [[0,0]], "color": 1, "width": 1, "delay": -1}])",
         0},
    };
    // The case's description is streamed into the failure message, so a failing row names itself.
    for (const Case& c : cases)
        EXPECT_EQ(WinnerStrike::decode(c.json).size(), c.count) << c.what;

    const auto strikes = WinnerStrike::decode("[" + good + "]");
    ASSERT_EQ(strikes.size(), 1u);
    // The integer colour in the good source must come out as these three 8-bit channels.
    EXPECT_EQ(strikes[0].color, Color::rgb255(0x33, 0x66, 0x99));
    EXPECT_EQ(strikes[0].width, 4);
    EXPECT_EQ(strikes[0].delay, 0.25);
    // Three vertices give two curve segments. Each cubic adds three elements after the single
    // move, so the count is 1 + 2 × 3 = 7, and the path is left open.
    EXPECT_EQ(strikes[0].path.elementCount(), 1 + 2 * 3); // a move and two cubics
    // The curves stay inside the box of the three vertices, so the bounds are exactly 0..10 on
    // both axes.
    EXPECT_EQ(strikes[0].path.boundingRect(), QRectF(0, 0, 10, 10));
}

// Checks the strokes shipped with the program, not a string built in the test, so an empty or
// unreadable shipped file fails here.
TEST(WinnerStrikes, ShippedStrokesLoad) {
    EXPECT_FALSE(WinnerStrike::all().empty());
}

TEST(WinnerStage, SticksSwingOntoTheirBeatsAndTheDrumBouncesAfterThem) {
    struct Case {
        double t;
        double leftAngle;
    } cases[] = {{0.3, 0.48}, {0.68, -0.52}, {0.86, 0.48 - 1.0 / 9}, {0.95, 0.48}, {1.2, 0.48}};
    for (const Case& c : cases)
        EXPECT_NEAR(0.48 - WinnerStage::stickLift(c.t, -1), c.leftAngle, 1e-9) << c.t;
    // Beats alternate between sticks, so the second beat at 1.04 lifts only the right stick, by
    // the full 1.
    EXPECT_GT(WinnerStage::stickLift(1.3, -1), 0) << "third beat (1.4) is the left stick's";
    EXPECT_EQ(WinnerStage::stickLift(1.04, -1), 0) << "second beat belongs to the right stick";
    EXPECT_EQ(WinnerStage::stickLift(1.04, 1), 1);

    // Just before the first beat at 0.68 the drum has not moved. Shortly after, it swings by more
    // than 0.3, and by 2.3 it has almost come to rest.
    EXPECT_EQ(WinnerStage::drumBounce(0.679), 0);
    EXPECT_GT(std::abs(WinnerStage::drumBounce(0.72)), 0.3);
    EXPECT_LT(std::abs(WinnerStage::drumBounce(2.3)), 0.01) << "settled half a second after";
}

TEST(WinnerStage, OnlyDrumAndSticksUntilTheDrumrollEnds) {
    // Returns the number of images and the number of strokes plus fills drawn at time t, on a
    // fresh stage each call.
    auto images = [](double t) {
        RecordingSurface rec;
        WinnerStage stage;
        stage.t = t;
        stage.winnerAnnouncement(rec.surface());
        // Strokes wide enough are filled as their outlines.
        return std::pair(rec.count(Kind::image), rec.count(Kind::stroke) + rec.count(Kind::fill));
    };
    // Before the drumroll ends (still at 1.85) only three images are drawn: the drum and the two
    // sticks, with no strokes or fills.
    EXPECT_EQ(images(0.5), std::pair(3, 0));
    EXPECT_EQ(images(1.85), std::pair(3, 0));
    const auto burst = images(2.5);
    EXPECT_GT(burst.first, 3) << "paper flies";
    EXPECT_GT(burst.second, 0) << "strokes and rings";
    // Every piece has fallen off the canvas long after the last wave.
    EXPECT_EQ(images(30).first, 3);
}

TEST(WinnerStage, StrokesLiveForTheirOneAndAHalfSecondsAfterTheirDelay) {
    // Counts strokes and fills drawn when the strokes are this many seconds old. Delays are
    // counted from age zero.
    auto strokes = [](double age) {
        RecordingSurface rec;
        WinnerStage{}.winnerStrikes(rec.surface(), age);
        return rec.count(Kind::stroke) + rec.count(Kind::fill);
    };
    // Starting at zero is enough, because decode rejects negative delays.
    double lastDelay = 0;
    for (const WinnerStrike& s : WinnerStrike::all())
        lastDelay = std::max(lastDelay, s.delay);
    EXPECT_EQ(strokes(0), 0);
    EXPECT_GT(strokes(0.825), 0);
    // At 0.15 s past the last delay plus 1.5 s, every stroke has ended.
    EXPECT_EQ(strokes(lastDelay + 1.65), 0);
}

TEST(StageCurtain, DropsFromAboveAndSettles) {
    // The curtain is drawn as one picture of the canvas, slid into place.
    auto bounds = [](double t) {
        RecordingSurface rec;
        StageCurtain c;
        c.t = t;
        c.stageCurtain(rec.surface());
        QRectF all;
        for (const auto& op : rec.ops)
            if (op.kind == Kind::image || op.kind == Kind::fill) {
                all = op.deviceBounds;
                break;
            }
        return std::pair(int(rec.ops.size()), all);
    };
    // At t = 0 or earlier the curtain is not drawn at all.
    EXPECT_EQ(bounds(0).first, 0);
    EXPECT_EQ(bounds(-1).first, 0);
    const QRectF half = bounds(0.23).second;
    // Halfway through the drop, at 0.23, the picture's top sits half the 550-point height above
    // the canvas.
    EXPECT_NEAR(half.top(), -275, 1);
    const QRectF settled = bounds(0.46).second;
    EXPECT_NEAR(settled.top(), 0, 1);
    // After 0.46 the curtain stays put, so t = 5 gives the same bounds as the settled frame.
    EXPECT_EQ(bounds(5).second, settled);

    // The picture's first fill is the curtain's own shape: a scalloped hem just above the bottom.
    RecordingSurface rec;
    StageCurtain c;
    c.t = 5;
    c.drawCurtain(rec.surface());
    QRectF shape;
    for (const auto& op : rec.ops)
        if (op.kind == Kind::fill) {
            shape = op.deviceBounds;
            break;
        }
    EXPECT_NEAR(shape.top(), 0, 1);
    // The hem ends at 98.9 % of the 550-point height, about 544. The tolerance covers the
    // scallops' rounding.
    EXPECT_NEAR(shape.bottom(), 550 * 0.989, 1.5);
}

} // namespace

namespace {

TEST(StageCurtain, ThePictureLooksLikeTheCurtainDrawnDirectly) {
    auto draw = [](bool picture) {
        // Half of 960 × 550, so the 0.5 scale below maps the design onto every pixel.
        QImage img(480, 275, QImage::Format_ARGB32_Premultiplied);
        FrameCanvas canvas;
        SurfaceEnvironment env;
        Surface root = canvas.begin(img, &env);
        root.scaleBy(0.5, 0.5); // a 960 x 550 design on half-size pixels
        StageCurtain c;
        c.t = 5;
        if (picture)
            c.stageCurtain(root);
        else
            c.drawCurtain(root);
        canvas.end();
        return img;
    };
    // The same curtain is drawn directly and through the picture. Their largest channel
    // difference, over all pixels, must stay within 3.
    const QImage direct = draw(false), cached = draw(true);
    int worst = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x) {
            const QRgb a = direct.pixel(x, y), b = cached.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    EXPECT_LE(worst, 3);
    // Pixel (240, 100) is design point (480, 200), well inside the settled curtain.
    EXPECT_GT(qAlpha(cached.pixel(240, 100)), 250) << "the curtain covers the stage";
}

} // namespace

namespace {

// The alpha two drawings put down in all, and their largest difference at one pixel.
struct InkCompared {
    // first and second sum the alpha of every pixel in the two images. worst is the largest
    // per-pixel alpha gap.
    long long first = 0, second = 0;
    int worst = 0;
};

// Walks a's size only, so b is expected to be at least as large as a.
InkCompared compareInk(const QImage& a, const QImage& b) {
    InkCompared c;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int p = qAlpha(a.pixel(x, y)), q = qAlpha(b.pixel(x, y));
            c.first += p;
            c.second += q;
            c.worst = std::max(c.worst, std::abs(p - q));
        }
    return c;
}

// The spreading ring is filled part by part through the direct rasteriser: it must ink what
// stroking the circle inks, with no part left out.
TEST(WinnerStage, ARingFilledInPartsMatchesTheStrokedCircle) {
    struct Case {
        double scale, cx, cy, radius, width;
        // Only rings wholly on the canvas can be checked against their exact band area.
        bool whole = true; // the ring lies on the canvas
    };
    const Case cases[] = {
        {1.96, 180, 170, 120, 2.0},        // a 1080-line stage, the ring over several tiles
        {1.96, 180, 170, 160, 0.6},        // thin, still over a device pixel
        {3.93, 90, 85, 70, 1.2},           // a 2160-line stage
        {1.96, 20, 330, 150, 1.5, false},  // centred near a corner, mostly off the canvas
        {1.25, 180, 170, 200, 1.0, false}, // reaching past every edge
    };
    const Color color = Color::rgb255(255, 205, 103).opacity(0.6);
    for (const Case& c : cases) {
        auto draw = [&](bool tiled) {
            QImage img(700, 660, QImage::Format_ARGB32_Premultiplied);
            FrameCanvas canvas;
            SurfaceEnvironment env;
            Surface root = canvas.begin(img, &env);
            root.scaleBy(c.scale, c.scale);
            if (tiled) {
                // ring fills the band in parts. The other branch strokes the same circle with
                // QPainter for comparison.
                WinnerStage::ring(root, QPointF(c.cx, c.cy), c.radius, c.width, color);
            } else {
                Path circle;
                circle.addEllipse(
                    QRectF(c.cx - c.radius, c.cy - c.radius, 2 * c.radius, 2 * c.radius));
                root.stroke(circle, color, c.width);
            }
            canvas.end();
            return img;
        };
        // first is the stroked circle's ink, second the ring's.
        const InkCompared ink = compareInk(draw(false), draw(true));
        SCOPED_TRACE(testing::Message()
                     << "scale " << c.scale << " radius " << c.radius << " width " << c.width);
        ASSERT_GT(ink.first, 0);
        // QPainter's stroke inks about 3 % less than the band's area; the parts come closer.
        EXPECT_NEAR(double(ink.second) / double(ink.first), 1.0, 0.04);
        if (c.whole) {
            // The band's area in device pixels. For radius 120, width 2 and scale 1.96: 2π × 120 ×
            // 2 × 1.96² ≈ 5793 pixels, so about 5793 × 153 alpha in all.
            const double area = 2 * std::numbers::pi * c.radius * c.width * c.scale * c.scale;
            EXPECT_NEAR(double(ink.second) / (area * 255 * color.a), 1.0, 0.015);
        }
        // The two rasterisers place an edge a little differently; a part left out would take a
        // whole line's alpha (153) from its pixels.
        EXPECT_LE(ink.worst, 64);
    }
}

// With a shadow filter on the surface, ring must stroke the circle, giving pixel-for-pixel the
// same image as a direct stroke.
TEST(WinnerStage, ARingUnderAFilterIsStrokedAsBefore) {
    auto draw = [](bool ring) {
        QImage img(400, 400, QImage::Format_ARGB32_Premultiplied);
        FrameCanvas canvas;
        SurfaceEnvironment env;
        Surface root = canvas.begin(img, &env);
        root.scaleBy(1.96, 1.96);
        root.addFilter(Filter::shadow(Color::black().opacity(0.5), 2, 0, 2));
        if (ring) {
            WinnerStage::ring(root, QPointF(100, 100), 60, 2, Color::white(1));
        } else {
            Path circle;
            circle.addEllipse(QRectF(40, 40, 120, 120));
            root.stroke(circle, Color::white(1), 2);
        }
        canvas.end();
        return img;
    };
    EXPECT_EQ(draw(true), draw(false));
}

// The golden strokes are filled the same way; under a clip path they are stroked as before, which
// is what they are compared with.
TEST(WinnerStrikes, StrokesFilledInPartsMatchTheStrokedOnes) {
    // The image grows with the scale, so the same 700 × 480-point region of the design is always
    // covered.
    for (double scale : {1.96, 3.93})
        for (double age : {0.4, 0.9, 1.5}) {
            auto draw = [&](bool stroked) {
                QImage img(int(700 * scale / 1.96), int(480 * scale / 1.96),
                           QImage::Format_ARGB32_Premultiplied);
                FrameCanvas canvas;
                SurfaceEnvironment env;
                Surface root = canvas.begin(img, &env);
                root.scaleBy(scale, scale);
                if (stroked) {
                    Path whole;
                    // This rectangle covers the whole image, so the clip removes nothing. It only
                    // forces the stroked path that the filled one is compared against.
                    whole.addRect(QRectF(-10, -10, 800, 600));
                    root.clip(whole);
                }
                // Moves the strokes' origin to design point (340, 250) so they land inside the
                // image.
                root.translateBy(340, 250);
                WinnerStrike::draw(root, age, WinnerStrike::all());
                canvas.end();
                return img;
            };
            SCOPED_TRACE(testing::Message() << "scale " << scale << " age " << age);
            const InkCompared ink = compareInk(draw(true), draw(false));
            // Requires real ink at every scale and age, so the ratio below is not a comparison of
            // near-empty images.
            ASSERT_GT(ink.first, 10000);
            EXPECT_NEAR(double(ink.second) / double(ink.first), 1.0, 0.04);
            EXPECT_LE(ink.worst, 64);
        }
}

} // namespace
