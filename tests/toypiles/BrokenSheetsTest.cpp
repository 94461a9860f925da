// Toy scenes over a resources tree with broken sprite sheets: a missing sheet, a truncated one and
// one whose size does not fit its columns. The toy is left out, the rest of the scene draws, and
// nothing is cached for the broken toy. One sound sheet proves the tree itself works.

#include "render/RecordingSurface.h"
#include "render/Turntable.h"
#include "scenes/ClawMachine.h"
#include "scenes/Maxxing.h"
#include "scenes/MoneyMachine.h"
#include "scenes/PlaybackView.h"
#include "services/Resources.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <webp/encode.h>

using namespace jubrix;

namespace {

QByteArray webpOf(QSize size) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(QColor(120, 200, 90));
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeLosslessBGRA(img.constBits(), img.width(), img.height(),
                                            int(img.bytesPerLine()), &out);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(n));
    WebPFree(out);
    return bytes;
}

class BrokenTree : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_toypiles";
        static char* argv[] = {name, nullptr};
        app = new QGuiApplication(argc, argv);
        dir = new QTemporaryDir;
        ASSERT_TRUE(dir->isValid());
        QDir(dir->path()).mkpath(QStringLiteral("Turntables"));
        auto sheet = [&](const char* name, const QByteArray& bytes) {
            QFile f(dir->path() + "/Turntables/" + name + ".webp");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        const QByteArray whole = webpOf(QSize(128, 64)); // four columns of 32-pixel cells
        // "like-button" is missing altogether.
        sheet("jelly-heart", webpOf(QSize(256, 128)).left(40)); // truncated
        sheet("gold-balloon", webpOf(QSize(250, 128)));         // 250 is no 8 x cell
        sheet("ivory-skull", whole);                            // sound
        sheet("plush-rose-bunny", whole);                       // two of the three plushies
        sheet("plush-lilac-bear", whole);
        sheet("cash-bundle", whole.left(whole.size() / 2)); // truncated
        // The money machine's cut-outs ship, so only its sheet can stop it.
        for (const char* cutout : {"cash-printer", "arcade-banknote"}) {
            QImage img(40, 24, QImage::Format_ARGB32);
            img.fill(QColor(30, 90, 40));
            ASSERT_TRUE(img.save(dir->filePath(QString::fromLatin1(cutout) + ".png"), "PNG"));
        }
        Resources::setRoot(dir->path());
    }
    void TearDown() override {
        Resources::setRoot({});
        delete dir;
        dir = nullptr;
    }
    QGuiApplication* app = nullptr;
    QTemporaryDir* dir = nullptr;
};

const auto* environment = ::testing::AddGlobalTestEnvironment(new BrokenTree);

template <class Art> Art frameAt(double t) {
    Art art;
    art.w = 960;
    art.h = 540;
    art.t = t;
    return art;
}

TEST(BrokenSheets, BrokenToysAreLeftOutAndNotCached) {
    struct Case {
        MaxxingToy toy;
        bool draws;
    } cases[] = {{MaxxingToy::button, false},  {MaxxingToy::heart, false},
                 {MaxxingToy::balloon, false}, {MaxxingToy::plush, false},
                 {MaxxingToy::cash, false},    {MaxxingToy::skull, true}};
    for (const Case& c : cases) {
        Turntable::clearCache();
        for (double t : {2.0, 5.72, 5.9}) {
            RecordingSurface rec(QSize(960, 540));
            frameAt<Maxxing>(t).maxxing(rec.surface(), c.toy, 0, true);
            EXPECT_EQ(rec.count(RecordingSurface::Kind::image) > 0, c.draws)
                << rawValue(c.toy).toStdString() << " at " << t;
        }
        EXPECT_EQ(Turntable::cachedCount(), c.draws ? 1 : 0) << rawValue(c.toy).toStdString();
    }
}

TEST(BrokenSheets, ClawStillComesDownWithoutItsPlushies) {
    RecordingSurface rec(QSize(960, 540));
    frameAt<ClawMachine>(5.0).clawMachine(rec.surface());
    EXPECT_EQ(rec.count(RecordingSurface::Kind::image), 0) << "no pile and no prize";
    EXPECT_EQ(rec.count(RecordingSurface::Kind::stroke), 7) << "cable and prongs";
    EXPECT_EQ(rec.count(RecordingSurface::Kind::fill), 2) << "head and pivot";
}

TEST(BrokenSheets, MoneyMachineNeedsItsBundles) {
    RecordingSurface rec(QSize(960, 540));
    frameAt<MoneyMachine>(4.0).moneyMachine(rec.surface(), 9, 14, std::nullopt);
    EXPECT_TRUE(rec.ops.empty());
}

TEST(BrokenSheets, ScenesPlayThroughDrawingOnlyWhatTheyCan) {
    // Through the real frame path, from the first frame past the burst: the piles of broken toys
    // stay blank, the claw still shows.
    struct Case {
        SceneID scene;
        bool inks;
    } cases[] = {{SceneID::likeButtons, false},  {SceneID::jellyHearts, false},
                 {SceneID::foilBalloons, false}, {SceneID::pastelPlushies, false},
                 {SceneID::moneyMachine, false}, {SceneID::clawMachine, true},
                 {SceneID::skullPile, true}};
    for (const Case& c : cases) {
        Playback run;
        run.scene = c.scene;
        run.start = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
        run.runLength = minimumSeconds(c.scene);
        PlaybackView view;
        QImage img(192, 108, QImage::Format_ARGB32_Premultiplied);
        bool inked = false;
        const double end = run.pileLength() + 4.25;
        for (double since = 0; since < end; since += 0.5) {
            view.render(run.frameAt(since), img);
            for (int y = 0; y < img.height() && !inked; ++y)
                for (int x = 0; x < img.width() && !inked; ++x)
                    inked = qAlpha(img.pixel(x, y)) != 0;
        }
        EXPECT_EQ(inked, c.inks) << rawValue(c.scene).toStdString();
    }
}

} // namespace
