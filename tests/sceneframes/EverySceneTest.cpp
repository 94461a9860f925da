// Every built scene, drawn from the shipped resources through the playback view: seeking to a time
// gives the same pixels as playing up to it on a reused view, the canvas draws something, and every
// image the routine asks for ships. A scene is covered the moment its row is built; scenes not
// built yet are skipped and named.

#include "render/Assets.h"
#include "scenes/PlaybackView.h"
#include "services/Resources.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace jubrix;

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_sceneframes";
        static char* argv[] = {name, nullptr};
        app = new QGuiApplication(argc, argv);
        Resources::setRoot(QStringLiteral(JUBRIX_TEST_RESOURCES));
    }
    // Gone before the leak check, so that the font caches it owns are released.
    void TearDown() override {
        delete app;
        app = nullptr;
    }
    QGuiApplication* app = nullptr;
};

const auto* environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

Playback runOf(SceneID scene) {
    Playback p;
    p.scene = scene;
    p.start = QDateTime(QDate(2026, 12, 24), QTime(18, 0), Qt::UTC);
    p.runLength =
        isAdjustable(scene) ? std::optional<double>(duration(scene).value_or(12)) : std::nullopt;
    p.number = 42;
    p.revenue = RevenueAmount::sample();
    return p;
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

} // namespace

namespace jubrix {
void PrintTo(SceneID scene, std::ostream* os) {
    *os << rawValue(scene).toStdString();
}
} // namespace jubrix

namespace {

class EveryScene : public ::testing::TestWithParam<SceneID> {};

TEST_P(EveryScene, SeekingEqualsPlayingDrawsAndFindsItsArtwork) {
    const SceneID scene = GetParam();
    if (!SceneRegistry::isBuilt(scene))
        GTEST_SKIP() << rawValue(scene).toStdString() << " is not built yet";
    if (SceneRegistry::traits(scene).content != ArtworkContent::canvas &&
        SceneRegistry::traits(scene).content != ArtworkContent::lamp)
        GTEST_SKIP() << "drawn by a clip, not the canvas (the clip tests cover it)";

    FestivalAssets::takeMissingNames();
    const Playback run = runOf(scene);
    const QSize size(320, 184);
    const double seekTo = 2.75;

    PlaybackView playing;
    QImage played(size, QImage::Format_ARGB32_Premultiplied);
    bool inked = false;
    for (double t = 0; t <= seekTo + 1e-9; t += 0.25) {
        playing.render(run.frameAt(t), played);
        inked = inked || hasInk(played);
    }
    PlaybackView seeking;
    QImage seeked(size, QImage::Format_ARGB32_Premultiplied);
    seeking.render(run.frameAt(seekTo), seeked);
    EXPECT_EQ(seeked, played) << "seeking to " << seekTo << " s differs from playing to it";
    EXPECT_TRUE(inked) << "a built scene draws nothing in its first seconds";

    const QStringList missing = FestivalAssets::takeMissingNames();
    EXPECT_TRUE(missing.isEmpty()) << "asked for images that do not ship: "
                                   << missing.join(QStringLiteral(", ")).toStdString();
}

std::string nameOf(const ::testing::TestParamInfo<SceneID>& info) {
    std::string out;
    for (QChar c : rawValue(info.param))
        if (c.isLetterOrNumber() && c.unicode() < 128)
            out += char(c.unicode());
    return std::to_string(index(info.param)) + "_" + out;
}

INSTANTIATE_TEST_SUITE_P(AllScenes, EveryScene, ::testing::ValuesIn(Scenes::allCases()), nameOf);

} // namespace
