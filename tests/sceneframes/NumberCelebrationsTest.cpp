// Birthday and anniversary numbers, the candle and the birthday decorations.

#include "scenes/NumberCelebrations.h"
#include "render/RecordingSurface.h"
#include "scenes/BirthdayCandle.h"
#include "scenes/StillPicture.h"

#include <gtest/gtest.h>

using namespace jubrix;

namespace {

using Kind = RecordingSurface::Kind;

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

std::vector<QRectF> greetingImages(int value, const QString& name, double scale = 1) {
    RecordingSurface rec;
    NumberCelebrations art;
    art.t = 30; // settled
    MilestoneCaption caption;
    caption.name = name;
    caption.scale = scale;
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
    void SetUp() override { setStillPicturesEnabled(false); }
    void TearDown() override { setStillPicturesEnabled(true); }
};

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
        SCOPED_TRACE(::testing::Message()
                     << c.value << " '" << c.name.toStdString() << "' x" << c.scale);
        const auto images = greetingImages(c.value, c.name, c.scale);
        // happy, the digits, the suffix, birthday, and the name when there is one
        const int digits = int(QString::number(c.value).size());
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

TEST_F(BirthdayGreeting, WithoutANameTheNumberSitsAt047OfTheHeight) {
    const auto images = greetingImages(25, QString());
    ASSERT_EQ(images.size(), 5u);
    const QRectF digits = images[1].united(images[2]);
    EXPECT_NEAR(digits.center().y(), 0.47 * 550, 1);
    EXPECT_NEAR(digits.height(), 0.248 * 550, 1) << "full size, not shrunk for a name";
    const auto named = greetingImages(25, QStringLiteral("Asha"));
    EXPECT_LT(named[1].height(), digits.height());
}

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
    EXPECT_EQ(candle(4.85), std::pair(0, 1.0));
    EXPECT_NEAR(candle(5.6).second, 0.5, 1e-9);
    EXPECT_EQ(candle(6.35).second, 0.0);

    RecordingSurface smoke;
    BirthdayCandle c;
    c.t = 4.85 + 1.92; // the seventh wisp starts; the first is already gone
    c.birthdayCandle(smoke.surface());
    EXPECT_EQ(smoke.count(Kind::stroke), 1 + 6) << "the wick and wisps two to seven";
}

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
        art.w = c.canvas.width();
        art.h = c.canvas.height();
        art.t = 3;
        art.birthdayDecorations(rec.surface(), c.blast);
        EXPECT_EQ(rec.count(Kind::image), c.images) << c.canvas.width() << ' ' << c.blast;
    }
}

} // namespace
