// One-off costs of the cached rendering pieces, in thread CPU milliseconds:
//   QT_QPA_PLATFORM=offscreen bench_sprites [RESOURCES_DIR]
// 1. Foil lettering textures at the pixel ems a 1080p and a 2160p display ask for, and at the
//    six-million-pixel ceiling.
// 2. Turntable builds (decode, colour variants, cutting) for every toy at 128-pixel cells.
// 3. Pile layouts for every toy at 16:9.
// 4. One clip frame of each character at 1920 x 1080 (on the worker in the app).
// With JUBRIX_DUMP=DIR set, the 256-pixel-em textures are also written there as PNG to look at.
// Without RESOURCES_DIR the resources tree beside the executable is used; missing sheets and
// clips are reported and skipped.

#include "render/FoilLettering.h"
#include "render/LottiePlayer.h"
#include "render/ToyPile.h"
#include "render/Turntable.h"
#include "services/Resources.h"

#include <QGuiApplication>
#include <cstdio>
#include <ctime>

using namespace jubrix;

static double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc > 1)
        Resources::setRoot(QString::fromLocal8Bit(argv[1]));

    std::printf("Foil lettering textures (built once per pixel em, style and text)\n");
    std::printf("%-14s %-12s %8s %12s %10s\n", "text", "style", "em px", "pixels", "ms");
    struct Text {
        const char* text;
        FoilLettering::Style style;
    };
    const Text texts[] = {{"$1,500,000", FoilLettering::Style::rounded},
                          {"2027", FoilLettering::Style::impact},
                          {"Happy Anniversary", FoilLettering::Style::anniversary}};
    for (const Text& t : texts) {
        const auto layout = FoilLettering::layout(QString::fromUtf8(t.text), t.style);
        if (!layout)
            continue;
        // 96 pt lettering: 1.25 x 96 x scale 1 (1080p) and x 2 (2160p); then the ceiling.
        for (double requested : {1.25 * 96, 1.25 * 96 * 2, 1e9}) {
            const int em = FoilLettering::pixelEmFor(*layout, requested);
            const double start = threadMs();
            const QImage img = FoilLettering::texture(*layout, em);
            const double ms = threadMs() - start;
            const QString dump = qEnvironmentVariable("JUBRIX_DUMP");
            if (!dump.isEmpty() && em == 256)
                img.save(dump + "/" + FoilLettering::keyName(t.style) + ".png");
            std::printf("%-14.14s %-12s %8d %12lld %10.1f\n", t.text,
                        qPrintable(FoilLettering::keyName(t.style)), em,
                        static_cast<long long>(img.width()) * img.height(), ms);
        }
    }

    std::printf("\nTurntables at 128-pixel cells (decode, colour variants, cut)\n");
    for (MaxxingToy toy : allMaxxingToys()) {
        const double start = threadMs();
        const auto t = Turntable::build(toy, 128, false);
        const double ms = threadMs() - start;
        if (!t) {
            std::printf("%-16s missing\n", qPrintable(rawValue(toy)));
            continue;
        }
        std::printf("%-16s %2zu variants %10.1f ms\n", qPrintable(rawValue(toy)),
                    t->variants.size(), ms);
    }

    std::printf("\nPile layouts at 16:9\n");
    for (MaxxingToy toy : allMaxxingToys()) {
        const double start = threadMs();
        const ToyPile pile = ToyPile::build(toy, 16.0 / 9);
        std::printf("%-16s %4zu pieces %8.2f ms\n", qPrintable(rawValue(toy)), pile.pieces.size(),
                    threadMs() - start);
    }

    std::printf("\nClip frames at 1920 x 1080 (mean of 30 frames)\n");
    for (LottieClip clip : {LottieClip::sleigh, LottieClip::orangeCat, LottieClip::tuxedoCat,
                            LottieClip::hangingSanta}) {
        auto animation = ClipAnimation::load(clip);
        if (!animation) {
            std::printf("%-14s missing\n", qPrintable(rawValue(clip)));
            continue;
        }
        const double start = threadMs();
        for (int i = 0; i < 30; ++i)
            animation->render({i / 30.0, 0.045, {1920, 1080}}, discoLook(clip));
        std::printf("%-14s %8.1f ms per frame%s\n", qPrintable(rawValue(clip)),
                    (threadMs() - start) / 30, discoLook(clip) ? " (with disco light)" : "");
    }
    return 0;
}
