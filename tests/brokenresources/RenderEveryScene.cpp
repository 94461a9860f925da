// Renders scenes from a resources tree at a few times each and prints one line per frame:
// "frame <scene> <time> <hash>". Used by test_brokenresources against trees with one broken file:
// a fresh process per tree, since the artwork table and the clip and stroke files are read once
// per process. Each frame is drawn twice; the second drawing must not try again to decode or build
// anything that failed in the first (a broken file would otherwise stall every frame).
//
//   broken_resources_render ROOT [--survey] [--sound FILE] [SCENE...]
// Without scenes every built scene is drawn, or none when a sound file is given. --survey empties
// the sample and sprite caches before each scene and first looks for "ROOT/.scene/<scene>", so
// that a trace of the files opened tells which scenes read which files.

#include "platform/audio/AudioDecoder.h"
#include "render/Assets.h"
#include "render/Turntable.h"
#include "scenes/PlaybackView.h"
#include "services/Resources.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

using namespace jubrix;

namespace {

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

QByteArray hashOf(const QImage& image) {
    return QCryptographicHash::hash(QByteArrayView(image.constBits(), image.sizeInBytes()),
                                    QCryptographicHash::Sha1)
        .toHex()
        .left(16);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: broken_resources_render ROOT [--sound FILE] [SCENE...]\n");
        return 2;
    }
    const QString root = args.takeFirst();
    Resources::setRoot(root);
    const bool survey = !args.isEmpty() && args[0] == u"--survey";
    if (survey)
        args.removeFirst();
    const bool sound = args.size() >= 2 && args[0] == u"--sound";
    if (sound) {
        args.removeFirst();
        const auto clip = decodeAudioFile(args.takeFirst());
        std::printf("sound %s\n", clip ? "decoded" : "refused");
    }
    std::vector<SceneID> scenes;
    for (const QString& name : args) {
        const auto scene = Scenes::fromRawValue(name);
        if (!scene) {
            std::fprintf(stderr, "unknown scene %s\n", qPrintable(name));
            return 2;
        }
        scenes.push_back(*scene);
    }
    // A sound file is not drawn: scenes only when named.
    if (args.isEmpty() && !sound)
        for (SceneID scene : Scenes::allCases())
            if (SceneRegistry::isBuilt(scene))
                scenes.push_back(scene);

    int stalls = 0;
    QImage image(QSize(192, 108), QImage::Format_ARGB32_Premultiplied);
    for (SceneID scene : scenes) {
        if (survey) {
            FestivalAssets::samples().clear();
            FestivalAssets::vectorSamples().clear();
            Turntable::clearCache();
            QFileInfo::exists(root + QStringLiteral("/.scene/") + rawValue(scene));
        }
        const Playback run = runOf(scene);
        const double length = run.runLength.value_or(12);
        PlaybackView view;
        for (double share : {0.2, 0.55, 0.9}) {
            const double t = share * length;
            view.render(run.frameAt(t), image);
            const QByteArray first = hashOf(image);
            const int decodes = FestivalAssets::failedDecodes();
            const int builds = Turntable::failedBuilds();
            view.render(run.frameAt(t), image);
            if (FestivalAssets::failedDecodes() != decodes || Turntable::failedBuilds() != builds) {
                std::printf("stall %s %.2f\n", qPrintable(rawValue(scene)), t);
                ++stalls;
            }
            if (hashOf(image) != first)
                std::printf("unsteady %s %.2f\n", qPrintable(rawValue(scene)), t);
            std::printf("frame %s %.2f %s\n", qPrintable(rawValue(scene).replace(u' ', u'_')), t,
                        first.constData());
        }
    }
    std::fflush(stdout);
    return 0;
}
