// Birthday and anniversary numbers, the candle and the birthday decorations.

#include "scenes/NumberCelebrations.h"
#include "render/FrameCanvas.h"
#include "render/RecordingSurface.h"
#include "scenes/BirthdayCandle.h"
#include "scenes/StillPicture.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

using namespace jubrix;

namespace {

using Kind = RecordingSurface::Kind;

// The cases pin the rule by the last two digits: 11, 12 and 13 take "th" even inside larger
// numbers (111, 112), while 21, 122 and 9993 take the suffix of their last digit.
TEST(NumberCelebrations, OrdinalSuffixes) {
    struct Case {
        int n;
        const char* suffix;
    } cases[] = {{1, "st"},  {2, "nd"},  {3, "rd"},   {4, "th"},   {11, "th"},  {12, "th"},
                 {13, "th"}, {21, "st"}, {111, "th"}, {112, "th"}, {122, "nd"}, {9993, "rd"}};
    for (const Case& c : cases)
        EXPECT_EQ(NumberCelebrations::ordinalSuffix(c.n), QString::fromLatin1(c.suffix)) << c.n;
}

TEST(NumberCelebrations, ContourKerning) {
    EXPECT_DOUBLE_EQ(NumberCelebrations::goldContourSpacing(7, 4), -0.24);
    for (int right = 0; right < 10; ++right)
        EXPECT_DOUBLE_EQ(NumberCelebrations::goldContourSpacing(1, right), -0.04);
    EXPECT_DOUBLE_EQ(NumberCelebrations::goldContourSpacing(0, 0), -0.03);
}

// Records one birthday greeting and returns the device bounds of each image drawn outside a
// beginMask/endMask pair, so that only the pieces drawn onto the canvas are counted.
std::vector<QRectF> greetingImages(int value, const QString& name, double scale = 1) {
    RecordingSurface rec;
    NumberCelebrations art;
    art.t = 30; // settled
    MilestoneCaption caption;
    caption.name = name;
    caption.scale = scale;
    // The true flag draws the birthday greeting; the anniversary test below passes false to draw
    // the emblem.
    art.foilGreeting(rec.surface(), value, true, caption);
    std::vector<QRectF> images;
    bool inMask = false;
    for (const auto& op : rec.ops) {
        if (op.kind == Kind::beginMask)
            inMask = true;
        else if (op.kind == Kind::endMask)
            inMask = false;
        else if (op.kind == Kind::image && !inMask)
            images.push_back(op.deviceBounds);
    }
    return images;
}

// The greeting's pieces as drawn; the picture of its shadow is compared with drawing in the
// milestone tests.
class BirthdayGreeting : public ::testing::Test {
protected:
    // Still pictures are a global switch: turning them off makes each piece draw as its own image,
    // and TearDown turns them back on so that later tests see the default.
    void SetUp() override { setStillPicturesEnabled(false); }
    void TearDown() override { setStillPicturesEnabled(true); }
};

// The cases run from one to four digits, with no name, short, 40-character, right-to-left and
// emoji names, and scales up to 5; every piece must fall within 0..960 by 0..550, allowing one
// pixel of slack, and must have a width.
TEST_F(BirthdayGreeting, NumbersOfOneToFourDigitsAndLongNamesStayOnTheCanvas) {
    const QString longName = QString(40, QChar(u'W'));
    const QString rtl = QStringLiteral("אשה ובן חוגגים יום הולדת שמח");
    struct Case {
        int value;
        QString name;
        double scale;
    } cases[] = {{1, QString(), 1},
                 {22, QStringLiteral("Asha"), 1},
                 {888, longName, 5},
                 {9999, rtl, 5},
                 {74, longName, 1},
                 {9999, QString(), 5},
                 {3, QStringLiteral("\U0001F382 Asha \U0001F389"), 2}};
    for (const Case& c : cases) {
        // The trace labels a failing case with its number, name and scale.
        SCOPED_TRACE(::testing::Message()
                     << c.value << " '" << c.name.toStdString() << "' x" << c.scale);
        const auto images = greetingImages(c.value, c.name, c.scale);
        // happy, the digits, the suffix, birthday, and the name when there is one
        const int digits = int(QString::number(c.value).size());
        // Example: 888 with the long name gives 3 + 3 + 1 = 7 images, and 1 with no name gives 3 +
        // 1 + 0 = 4.
        ASSERT_EQ(int(images.size()), 3 + digits + (c.name.isEmpty() ? 0 : 1));
        for (const QRectF& r : images) {
            EXPECT_GE(r.left(), -1);
            EXPECT_LE(r.right(), 961);
            EXPECT_GE(r.top(), -1);
            EXPECT_LE(r.bottom(), 551);
            EXPECT_GT(r.width(), 0);
        }
    }
}

// With 25 and no name the five images are happy, 2, 5, the suffix and birthday, so images[1]
// united with images[2] spans the number: its centre must lie near 0.47 × 550 = 258.5 and its
// height near 0.248 × 550 = 136.4.
TEST_F(BirthdayGreeting, WithoutANameTheNumberSitsAt047OfTheHeight) {
    const auto images = greetingImages(25, QString());
    ASSERT_EQ(images.size(), 5u);
    const QRectF digits = images[1].united(images[2]);
    EXPECT_NEAR(digits.center().y(), 0.47 * 550, 1);
    EXPECT_NEAR(digits.height(), 0.248 * 550, 1) << "full size, not shrunk for a name";
    const auto named = greetingImages(25, QStringLiteral("Asha"));
    // Adding a name must make the first digit shorter than the full-size number.
    EXPECT_LT(named[1].height(), digits.height());
}

// The lambda returns the number of images drawn, which is the flame strip, and the alpha of the
// fill coloured 228/255 red and 130/255 green, or -1 when no such fill is drawn.
TEST(BirthdayCandle, BurnsIsBlownOutAndItsEmberFades) {
    auto candle = [](double t) {
        RecordingSurface rec;
        BirthdayCandle c;
        c.t = t;
        c.birthdayCandle(rec.surface());
        double ember = -1;
        for (const auto& op : rec.ops)
            if (op.kind == Kind::fill && op.shading.kind == Shading::Kind::color &&
                op.shading.flat.r == 228 / 255.0 && op.shading.flat.g == 130 / 255.0)
                ember = op.shading.flat.a;
        return std::pair(rec.count(Kind::image), ember);
    };
    EXPECT_EQ(candle(1), std::pair(1, -1.0)) << "the flame strip burns, no ember";
    EXPECT_EQ(candle(4.84).first, 1);
    // The flame is out from 4.85 s, when the ember starts at full alpha; it reaches 0.5 at 5.6 s
    // and 0 at 6.35 s, a linear fade over 1.5 s.
    EXPECT_EQ(candle(4.85), std::pair(0, 1.0));
    EXPECT_NEAR(candle(5.6).second, 0.5, 1e-9);
    EXPECT_EQ(candle(6.35).second, 0.0);

    // A second frame, recorded on its own surface, counts strokes instead of images.
    RecordingSurface smoke;
    BirthdayCandle c;
    c.t = 4.85 + 1.92; // the seventh wisp starts; the first is already gone
    c.birthdayCandle(smoke.surface());
    EXPECT_EQ(smoke.count(Kind::stroke), 1 + 6) << "the wick and wisps two to seven";
}

// Full-width plain: 2 × 16 + 8 = 40 images. With the blast the 8 are replaced by 14 + 56 more, for
// 102 in all. The 300-wide canvas keeps six per swag: 2 × 6 + 8 = 20.
TEST(BirthdayDecorations, GlowHangsEightBalloonsConfettiRaisesFourteenWithCurls) {
    struct Case {
        QSize canvas;
        bool blast;
        int images;
    } cases[] = {
        {{960, 550}, false, 2 * 16 + 8},
        {{960, 550}, true, 2 * 16 + 14 + 56},
        {{300, 550}, false, 2 * 6 + 8}, // a narrow canvas still carries six pennants a swag
    };
    for (const Case& c : cases) {
        RecordingSurface rec(c.canvas);
        NumberCelebrations art;
        // The art's size is set to the recording canvas, so that the layout and the recorded
        // surface agree.
        art.w = c.canvas.width();
        art.h = c.canvas.height();
        art.t = 3;
        art.birthdayDecorations(rec.surface(), c.blast);
        EXPECT_EQ(rec.count(Kind::image), c.images) << c.canvas.width() << ' ' << c.blast;
    }
}

// The glint is masked and filled only inside its band: every point the gradient lights (its
// parameter strictly between the clear ends) must lie inside, at least the margin from the edges.
TEST(NumberCelebrations, GlintBandHoldsEveryPointTheGradientLights) {
    struct Case {
        const char* what;
        QPointF from, to;
        QRectF box;
        bool lit;    // whether the band meets the box at all
        bool narrow; // a band of the number's slant is well under the box's width
    } cases[] = {
        {"the number's slant", {10, -4}, {36, 4}, {-120, -50, 240, 100}, true, true},
        {"at the left edge", {-130, -4}, {-104, 4}, {-120, -50, 240, 100}, true, true},
        {"past the right edge", {300, -4}, {326, 4}, {-120, -50, 240, 100}, false, false},
        {"reversed", {36, 4}, {10, -4}, {-120, -50, 240, 100}, true, true},
        {"steep", {0, -40}, {6, 40}, {-120, -50, 240, 100}, true, false},
        {"slanting the other way", {0, 10}, {30, -10}, {0, 0, 60, 300}, true, false},
    };
    // The band must reach at least this far past every lit point.
    const double margin = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRectF band = NumberCelebrations::glintBand(c.from, c.to, c.box, margin);
        EXPECT_EQ(band.intersected(c.box).isEmpty(), !c.lit);
        // Shrinking the band by the margin on every side means a lit point inside inner has at
        // least 2 units of clearance from the band's edges.
        const QRectF inner = band.adjusted(margin, margin, -margin, -margin);
        const QPointF d = c.to - c.from;
        const double length2 = QPointF::dotProduct(d, d);
        int lit = 0;
        for (int i = 0; i <= 200; ++i)
            for (int j = 0; j <= 100; ++j) {
                // The box is sampled on a 201 by 101 grid, including its edges.
                const QPointF p(c.box.left() + c.box.width() * i / 200,
                                c.box.top() + c.box.height() * j / 100);
                // s projects p onto the line from c.from to c.to. In the first case d = (26, 8)
                // and length2 = 740; the point (23, 0) gives (13·26 + 4·8) / 740 = 0.5, so it is
                // lit.
                const double s = QPointF::dotProduct(p - c.from, d) / length2;
                // Points at s = 0 or s = 1 are at the clear ends and are not lit, so they are not
                // checked.
                if (!(s > 0 && s < 1))
                    continue;
                ++lit;
                EXPECT_TRUE(inner.contains(p)) << p.x() << ',' << p.y() << " at " << s;
            }
        // In the "past the right edge" case every grid point has s < 0, so no point is lit and the
        // band must miss the box.
        EXPECT_EQ(lit > 0, c.lit);
        // Only bands of the number's own slant must be narrow; the steep and other-way bands may
        // be as wide as the box.
        if (c.narrow) {
            EXPECT_LT(band.width(), 0.5 * c.box.width()) << "the band is narrower than the box";
        }
    }
}

// A number at rest draws its digits from one picture and its glint over them: the same pixels,
// within the rounding of overlapping digits composited as one, as drawing every digit each frame.
TEST(NumberCelebrations, DigitsAtRestFromAPictureMatchDrawingThem) {
    // Renders one number into a 480 by 275 image, with its origin between pixels, and turns still
    // pictures on or off just for the draw.
    auto number = [](int value, const char* prefix, double t, bool pictures) {
        QImage img(480, 275, QImage::Format_ARGB32_Premultiplied);
        FrameCanvas canvas;
        SurfaceEnvironment environment;
        Surface root = canvas.begin(img, &environment);
        root.translateBy(240.3, 140.6);
        NumberCelebrations art;
        art.t = t;
        setStillPicturesEnabled(pictures);
        // "gold-digit-" numbers use the gold contour kerning; the countdown numbers use the
        // default spacing.
        art.metallicNumber(root, value, QString::fromLatin1(prefix), 110, 440,
                           std::string_view(prefix) == "gold-digit-"
                               ? NumberCelebrations::goldContourSpacing
                               : NumberCelebrations::defaultSpacing,
                           std::nullopt, root.transform());
        setStillPicturesEnabled(true);
        canvas.end();
        return img;
    };
    struct Case {
        int value;
        const char* prefix;
        double t; // the glint's place: off the digits, at an edge, in the middle
    } cases[] = {{2027, "countdown-gold-", 0.2}, {2027, "countdown-gold-", 1.1},
                 {2027, "countdown-gold-", 1.7}, {47, "gold-digit-", 0.9},
                 {1, "gold-digit-", 1.7},        {9999, "gold-digit-", 2.6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << ' ' << c.prefix << " t=" << c.t);
        const QImage direct = number(c.value, c.prefix, c.t, false);
        // Requiring ink keeps two blank images from matching.
        ASSERT_GT(jubrix::testing::inkedPixels(direct), 2000) << "the digits are drawn";
        const auto d = jubrix::testing::difference(number(c.value, c.prefix, c.t, true), direct);
        // Both renders may differ by 2 at most at any pixel and by under 0.05 on average.
        EXPECT_LE(d.most, 2);
        EXPECT_LT(d.mean, 0.05);
    }
    // The glint is there: it moves between the two times, and the pictures follow it.
    const auto moved = jubrix::testing::difference(number(2027, "countdown-gold-", 1.7, true),
                                                   number(2027, "countdown-gold-", 1.1, true));
    EXPECT_GT(moved.most, 40);
}

// The anniversary emblem comes from one still picture: the same pixels, within the rounding of its
// overlapping parts composited as one, as drawing it every frame, whatever its name and canvas.
TEST(NumberCelebrations, AnniversaryEmblemFromAPictureMatchesDrawingIt) {
    // Draws the anniversary emblem (false) at t = 3, with the art sized to the image and pictures
    // switched for this draw only.
    auto emblem = [](QSize size, int value, const QString& name, double scale, bool pictures) {
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        FrameCanvas canvas;
        SurfaceEnvironment environment;
        Surface root = canvas.begin(img, &environment);
        NumberCelebrations art;
        art.w = size.width();
        art.h = size.height();
        art.t = 3;
        MilestoneCaption caption;
        caption.name = name;
        caption.scale = scale;
        setStillPicturesEnabled(pictures);
        art.foilGreeting(root, value, false, caption);
        setStillPicturesEnabled(true);
        canvas.end();
        return img;
    };
    struct Case {
        QSize size;
        int value;
        const char* name;
        double scale;
    } cases[] = {{{480, 275}, 25, "", 1},
                 {{480, 275}, 1, "Asha and Ben", 1},
                 {{480, 275}, 9999, "Margarethe-Luise and Bartholomew Fitzgerald", 1.7},
                 {{275, 480}, 40, "Asha and Ben", 1.3},
                 {{640, 200}, 3, "Ana", 0.6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " '" << c.name << "' " << c.size.width()
                                          << 'x' << c.size.height());
        // An empty C string yields an empty name.
        const QString name = QString::fromUtf8(c.name);
        const QImage direct = emblem(c.size, c.value, name, c.scale, false);
        ASSERT_GT(jubrix::testing::inkedPixels(direct), 2000) << "the emblem is drawn";
        const auto d =
            jubrix::testing::difference(emblem(c.size, c.value, name, c.scale, true), direct);
        EXPECT_LE(d.most, 2);
        EXPECT_LT(d.mean, 0.05);
    }
    // The picture follows its content: another number or name is another picture.
    const QImage first = emblem({480, 275}, 25, QStringLiteral("Asha"), 1, true);
    // Changing only the number (25 to 26) or only the name (Asha to Ben) must change some pixel by
    // more than 100, so one picture is not shown for another content.
    EXPECT_GT(
        jubrix::testing::difference(emblem({480, 275}, 26, QStringLiteral("Asha"), 1, true), first)
            .most,
        100);
    EXPECT_GT(
        jubrix::testing::difference(emblem({480, 275}, 25, QStringLiteral("Ben"), 1, true), first)
            .most,
        100);
}

} // namespace
