// Paper confetti and blasts, drawn against a small resources tree made here: four of the five
// gold foil pieces (the fifth is missing on purpose) and the six ribbons.

#include "scenes/Blasts.h"
#include "render/FrameCanvas.h"
#include "render/RecordingSurface.h"
#include "render/SceneLayout.h"
#include "scenes/PlaybackView.h"
#include "services/Resources.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace jubrix;

namespace {

class ResourcesEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_scenes";
        static char* argv[] = {name, nullptr};
        app = new QGuiApplication(argc, argv);
        dir = new QTemporaryDir;
        auto png = [&](const QString& name, QSize size) {
            QImage img(size, QImage::Format_ARGB32);
            img.fill(QColor(230, 180, 60));
            img.save(dir->filePath(name + QStringLiteral(".png")), "PNG");
        };
        for (int i = 0; i < 4; ++i) // "anniversary-foil-4" is left out
            png(QStringLiteral("anniversary-foil-%1").arg(i), QSize(20 + i, 20));
        // Ribbons shade across their hues and fade out at both ends, so that greying and
        // overlapping translucent pieces both show in the pixels.
        int n = 0;
        for (const char* ribbon : {"gold-ribbon-2", "gold-ribbon-3", "gold-ribbon-7",
                                   "gold-ribbon-13", "gold-ribbon-24", "gold-ribbon-43"}) {
            QImage img(30 + n, 12, QImage::Format_ARGB32);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const int edge = std::min(x, img.width() - 1 - x);
                    img.setPixelColor(x, y,
                                      QColor::fromHsv((40 * n + 9 * x) % 360, 200, 120 + 10 * y,
                                                      std::min(255, 60 + 40 * edge)));
                }
            img.save(dir->filePath(QString::fromLatin1(ribbon) + QStringLiteral(".png")), "PNG");
            ++n;
        }
        Resources::setRoot(dir->path());
    }
    void TearDown() override {
        delete dir;
        dir = nullptr;
    }
    QGuiApplication* app = nullptr;
    QTemporaryDir* dir = nullptr;
};

const auto* environment = ::testing::AddGlobalTestEnvironment(new ResourcesEnvironment);

Blasts frameAt(double t, double w = 960, double h = 550) {
    Blasts art;
    art.w = w;
    art.h = h;
    art.t = t;
    return art;
}

QImage renderThrow(PlaybackView& view, SceneID scene, double t, QSize size = QSize(480, 275)) {
    Playback p;
    p.scene = scene;
    p.start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    p.runLength = 7;
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    view.render(p.frameAt(t), img);
    return img;
}

TEST(ConfettiThrow, SameTimeSamePixelsAndSeekingEqualsPlaying) {
    for (SceneID scene : {SceneID::colorfulThrow, SceneID::confettiThrow}) {
        PlaybackView seeking;
        const QImage seeked = renderThrow(seeking, scene, 2.5);
        PlaybackView playing;
        QImage played;
        for (int i = 0; i <= 150; ++i) // 60 frames a second up to 2.5 s
            played = renderThrow(playing, scene, i / 60.0);
        EXPECT_EQ(seeked, played) << rawValue(scene).toStdString();
        EXPECT_EQ(seeked, renderThrow(seeking, scene, 2.5));
        // And the frame is not empty.
        int opaque = 0;
        for (int y = 0; y < seeked.height(); ++y)
            for (int x = 0; x < seeked.width(); ++x)
                opaque += qAlpha(seeked.pixel(x, y)) > 0;
        EXPECT_GT(opaque, 500) << rawValue(scene).toStdString();
    }
}

// Frames drawn into one reused image are cleared only where the previous frame drew; whatever
// that frame left, or someone else painted since, must not show in the next one.
TEST(ConfettiThrow, ReusedFrameImageEqualsAFreshOne) {
    for (SceneID scene : {SceneID::colorfulThrow, SceneID::confettiThrow}) {
        Playback p;
        p.scene = scene;
        p.start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        p.runLength = 7;
        PlaybackView reusing;
        QImage reused(480, 275, QImage::Format_ARGB32_Premultiplied);
        reused.fill(Qt::red); // garbage before the first frame
        // Fading in (through a layer), full, and fading out, with gaps so pieces move far.
        const double times[] = {0.1, 0.15, 1.0, 2.5, 2.55, 4.0, 6.9, 6.95, 3.0};
        ASSERT_LT(p.frameAt(0.1).opacity, 1); // the fades are drawn through a layer
        ASSERT_LT(p.frameAt(6.95).opacity, 1);
        for (double t : times) {
            if (t == 3.0) {
                QPainter painter(&reused); // someone else draws between frames
                painter.fillRect(QRect(10, 10, 100, 50), Qt::blue);
            }
            reusing.render(p.frameAt(t), reused);
            PlaybackView fresh;
            QImage expected(480, 275, QImage::Format_ARGB32_Premultiplied);
            fresh.render(p.frameAt(t), expected);
            EXPECT_EQ(reused, expected) << rawValue(scene).toStdString() << " at " << t;
        }
    }
}

TEST(ConfettiThrow, FirstWaveFromTheLeftSecondFromTheRight) {
    RecordingSurface rec;
    frameAt(0).confettiThrow(rec.surface(), true);
    EXPECT_TRUE(rec.ops.empty()); // every piece waits its start delay

    rec.clear();
    frameAt(0.345).confettiThrow(rec.surface(), true);
    int left = 0, right = 0;
    for (const auto& op : rec.ops) {
        const double x = op.ctm.tx;
        EXPECT_TRUE(x < 0.4 * 960 || x > 0.97 * 960) << x;
        (x < 480 ? left : right)++;
    }
    EXPECT_GT(left, 20);
    EXPECT_GT(right, 0);
}

TEST(ConfettiThrow, AtMostTenWavesOfThirtyPieces) {
    for (double t : {3.4, 5.0, 9.99, 60.0}) {
        RecordingSurface rec;
        frameAt(t).confettiThrow(rec.surface(), true);
        EXPECT_LE(rec.ops.size(), 300u) << t;
        EXPECT_GT(rec.ops.size(), 30u) << t;
        // Each fill is a piece at most 36 points across, in its own placement.
        for (const auto& op : rec.ops)
            EXPECT_LE(op.ctm.scaleY(), 36.0 + 1e-9);
    }
}

TEST(ConfettiThrow, GoldenPieceWithAMissingImageDrawsNothingOthersStillDraw) {
    RecordingSurface rec;
    frameAt(3).confettiThrow(rec.surface(), false);
    ASSERT_EQ(rec.count(RecordingSurface::Kind::image), int(rec.ops.size()));
    bool seen[5] = {};
    for (const auto& op : rec.ops) {
        const int i = op.imageSize.width() - 20;
        ASSERT_GE(i, 0);
        ASSERT_LT(i, 5);
        seen[i] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
    EXPECT_FALSE(seen[4]);
}

TEST(Blast, PromotionFadesInAndOut) {
    struct Case {
        double t, opacity;
    } cases[] = {{0, 0}, {0.125, 0.5}, {0.25, 1}, {3, 1}, {6.13, 1}, {6.5, 0.575}, {7, 0}, {8, 0}};
    for (const Case& c : cases) {
        RecordingSurface rec;
        frameAt(c.t).blast(rec.surface(), SceneID::promotion);
        if (c.opacity == 0) {
            EXPECT_TRUE(rec.ops.empty()) << c.t;
            continue;
        }
        ASSERT_FALSE(rec.ops.empty()) << c.t;
        for (const auto& op : rec.ops)
            EXPECT_NEAR(op.opacity, c.opacity, 1e-3) << c.t;
    }
}

TEST(Blast, PromotionRibbonsUseTheFourRibbonImagesAndAllFly) {
    RecordingSurface rec;
    frameAt(2.5).promotionRibbons(rec.surface());
    EXPECT_GT(rec.ops.size(), 100u);
    EXPECT_LE(rec.ops.size(), 144u);
    for (const auto& op : rec.ops) {
        const int w = op.imageSize.width();
        // gold-ribbon-7, -3, -13, -24 are 32, 31, 33 and 34 pixels wide here.
        EXPECT_TRUE(w >= 31 && w <= 34) << w;
    }
}

TEST(SilverShower, NeverEndsAndDrawsWithoutLayerOrFilterUnlessFading) {
    struct Case {
        double t;
        double opacity;
        bool layer;
    };
    for (const Case& c :
         {Case{2.5, 1, false}, Case{30, 1, false}, Case{600, 1, false}, Case{30, 0.5, true}}) {
        RecordingSurface rec;
        Surface surface = rec.surface();
        surface.setOpacity(c.opacity);
        frameAt(c.t).silverShower(surface);
        EXPECT_EQ(rec.count(RecordingSurface::Kind::image), 152) << c.t;
        EXPECT_EQ(rec.count(RecordingSurface::Kind::endLayer), c.layer ? 1 : 0) << c.t;
        for (const auto& op : rec.ops)
            EXPECT_EQ(op.filterCount, 0) << c.t;
    }
}

// The shower drawn from grey ribbons against the whole shower drawn in colour on one layer and
// greyed there, over a coloured backdrop: the same picture within rounding.
TEST(SilverShower, GreyRibbonsMatchGreyingTheWholeShower) {
    const QSize size(480, 276);
    auto render = [&](double t, double opacity, bool greyLayer) {
        QImage target(size, QImage::Format_ARGB32_Premultiplied);
        SurfaceEnvironment env;
        FrameCanvas canvas;
        Surface root = canvas.begin(target, &env);
        Path backdrop = Path::rect(QRectF(0, 0, size.width(), size.height() / 2));
        root.fill(backdrop, Color::rgb255(40, 90, 160));
        Surface content = root;
        content.multiplyOpacity(opacity);
        const Blasts art = frameAt(t, size.width(), size.height());
        if (greyLayer) {
            content.addFilter(Filter::saturation(0));
            content.drawLayer([&](Surface& layer) { art.silverRibbons(layer, false); });
        } else {
            art.silverShower(content);
        }
        canvas.end();
        return target;
    };
    for (double t : {1.5, 3.1, 47.25}) {
        for (double opacity : {1.0, 0.55}) {
            const QImage expected = render(t, opacity, true);
            const QImage actual = render(t, opacity, false);
            const QImage background = render(-10, opacity, false); // before any ribbon starts
            int worst = 0, covered = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb e = expected.pixel(x, y), a = actual.pixel(x, y);
                    worst = std::max(
                        {worst, std::abs(qRed(e) - qRed(a)), std::abs(qGreen(e) - qGreen(a)),
                         std::abs(qBlue(e) - qBlue(a)), std::abs(qAlpha(e) - qAlpha(a))});
                    if (a != background.pixel(x, y))
                        ++covered;
                }
            EXPECT_LE(worst, 2) << t << " " << opacity;
            // Enough ribbons fall at every time for the comparison to mean something.
            EXPECT_GT(covered, 500) << t << " " << opacity;
        }
    }
}

// Flakes are filled in small groups (the small-shape filler takes them), none for no flakes.
TEST(GoldShower, SmallFillsAndNoneForNoFlakes) {
    RecordingSurface rec;
    frameAt(4).goldShower(rec.surface(), 0, 1, 1);
    EXPECT_TRUE(rec.ops.empty());
    frameAt(4).goldShower(rec.surface(), 400, 1, 1);
    EXPECT_GE(rec.ops.size(), 100u);
    EXPECT_LE(rec.ops.size(), 400u);
    for (const auto& op : rec.ops) {
        EXPECT_LE(op.deviceBounds.width(), 64);
        EXPECT_LE(op.deviceBounds.height(), 64);
        // Flakes stay within the canvas margins.
        EXPECT_GE(op.deviceBounds.left(), -26 - 22 - 6);
        EXPECT_LE(op.deviceBounds.right(), 960 + 26 + 22 + 6);
    }
}

TEST(UnitHash, FractionalPartOfScaledSine) {
    EXPECT_EQ(unitHash(0), 0);
    for (long long n : {1LL, 2LL, 113LL, 1343LL, 99991LL, -7LL}) {
        const double u = unitHash(n);
        EXPECT_GE(u, 0);
        EXPECT_LT(u, 1);
    }
    // sin(1) × 43758.5453 = 36821.5462..., whose fractional part is 0.5462...
    EXPECT_NEAR(unitHash(1), 0.54621, 1e-4);
}

} // namespace
