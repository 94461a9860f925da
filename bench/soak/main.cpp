// Soak: endless scenes played through the playback view (the overlays' frame path) for hours of
// scene time on a driven clock at a small canvas, frame after frame at the scene's frame rate. The
// heap (mallinfo2) and the resident set are sampled as it goes; a long run must keep both flat
// once the caches have filled. Not a test: it prints.
//
//   bench_soak [--scene NAME]... [--hours H] [--size WxH] [--fps F] [--sample-minutes M]
//
// Defaults: "Diwali" (canvas), "Snowfall" (snow layer) and "Tuxedo cat" (vector clip), 8 hours,
// 320x184, the scene's own frame rate, a sample every 30 minutes. --fps draws fewer frames over
// the same hours (a quicker look; the scene times still reach the end).

#include "catalog/Scenes.h"
#include "render/SceneLayout.h"
#include "scenes/PlaybackView.h"

#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <unistd.h>
#include <vector>

using namespace jubrix;

namespace {

// Bytes the heap holds now (small blocks and mapped large ones, such as pixel buffers).
long long heapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
}

long long residentBytes() {
    long long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double mib(long long bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}

struct Sample {
    double hours;
    long long heap, rss;
};

void soak(SceneID scene, double hours, QSize size, double fps, double sampleMinutes) {
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    PlaybackView view;
    Playback p;
    p.scene = scene;
    p.start = QDateTime(QDate(2026, 12, 24), QTime(18, 0), Qt::UTC);
    if (fps <= 0)
        fps = frameRate(scene);
    const long long frames = static_cast<long long>(hours * 3600 * fps);
    const long long sampleEvery = std::max(1LL, static_cast<long long>(sampleMinutes * 60 * fps));
    // The first sample is taken after a minute, once the caches hold what the scene draws.
    const long long warm = std::min(frames - 1, static_cast<long long>(60 * fps));
    std::vector<Sample> samples;
    long long peakHeap = 0, peakRss = 0;
    const double c0 = cpuSeconds();
    for (long long i = 0; i < frames; ++i) {
        view.render(p.frameAt(double(i) / fps), target);
        if (i == warm || (i > warm && i % sampleEvery == 0) || i == frames - 1) {
            const Sample s{double(i) / fps / 3600, heapBytes(), residentBytes()};
            peakHeap = std::max(peakHeap, s.heap);
            peakRss = std::max(peakRss, s.rss);
            samples.push_back(s);
        }
    }
    const double cpu = cpuSeconds() - c0;
    std::printf("%s: %.2f simulated hours, %lld frames at %.0f/s, %dx%d, %.3f ms CPU a frame\n",
                rawValue(scene).toUtf8().constData(), hours, frames, fps, size.width(),
                size.height(), 1000 * cpu / double(std::max(frames, 1LL)));
    std::printf("  %8s %12s %12s\n", "hours", "heap MiB", "RSS MiB");
    for (const Sample& s : samples)
        std::printf("  %8.2f %12.2f %12.2f\n", s.hours, mib(s.heap), mib(s.rss));
    if (!samples.empty())
        std::printf("  start %.2f MiB heap / %.2f MiB RSS, end %.2f / %.2f, peak %.2f / %.2f; "
                    "heap change %+lld bytes\n",
                    mib(samples.front().heap), mib(samples.front().rss), mib(samples.back().heap),
                    mib(samples.back().rss), mib(peakHeap), mib(peakRss),
                    samples.back().heap - samples.front().heap);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    double hours = 8, fps = 0, sampleMinutes = 30;
    QSize size(320, 184);
    QStringList names;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& key = args[i];
        const QString& value = args[i + 1];
        if (key == u"--scene")
            names << value;
        else if (key == u"--hours")
            hours = value.toDouble();
        else if (key == u"--fps")
            fps = value.toDouble();
        else if (key == u"--sample-minutes")
            sampleMinutes = value.toDouble();
        else if (key == u"--size") {
            const QStringList wh = value.split(u'x');
            size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
        } else {
            std::fprintf(stderr, "bench_soak: unknown option %s\n", qPrintable(key));
            return 2;
        }
    }
    if (!(hours > 0) || size.isEmpty() || !(sampleMinutes > 0) || fps < 0) {
        std::fprintf(stderr, "bench_soak: --hours, --size, --fps and --sample-minutes must be "
                             "positive\n");
        return 2;
    }
    if (names.isEmpty())
        names = {QStringLiteral("Diwali"), QStringLiteral("Snowfall"),
                 QStringLiteral("Tuxedo cat")};
    std::vector<SceneID> scenes;
    for (const QString& name : names) {
        const auto scene = Scenes::fromRawValue(name);
        if (!scene) {
            std::fprintf(stderr, "bench_soak: no scene named \"%s\"\n", qPrintable(name));
            return 2;
        }
        if (duration(*scene)) {
            std::fprintf(stderr,
                         "bench_soak: \"%s\" ends by itself; pick a scene that plays "
                         "until stopped\n",
                         qPrintable(name));
            return 2;
        }
        scenes.push_back(*scene);
    }
    for (SceneID scene : scenes)
        soak(scene, hours, size, fps, sampleMinutes);
    return 0;
}
