// Frame-time benchmark: for every scene whose canvas draws, the median and 95th-percentile time of
// one frame at 1920x1080 and 3840x2160 on this thread, through the same frame path as the
// overlays, after a warm-up; and a paper-confetti stress of N pieces. Beside each, how much the
// heap grew over the measured frames (playing should not grow it). Not a test: it prints.
//
//   bench_frames --help                      lists the flags

#include "catalog/Scenes.h"
#include "render/OneThreadPainting.h"
#include "render/SceneLayout.h"
#include "render/qpainter/PainterSurface.h"
#include "render/qpainter/SpanBlend.h"
#include "scenes/Blasts.h"
#include "scenes/PlaybackView.h"
#include "scenes/RunWarmup.h"
#include "scenes/SceneRegistry.h"
#include "services/RenderCaches.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <optional>
#include <vector>

using namespace jubrix;

namespace {

const char usage[] =
    "usage: bench_frames [--frames N | --play] [--scene NAME | --stress] [--level LEVEL]\n"
    "       bench_frames --check [--scene NAME] [--save DIR]\n"
    "       bench_frames --scene NAME --minutes M [--preview]\n"
    "\n"
    "  --frames N      measured frames per row (default 240, at least 20); ten more warm up\n"
    "  --scene NAME    only this scene (its raw name, e.g. \"Golden confetti throw\")\n"
    "  --stress        only the paper confetti stress (500 to 10,000 pieces at 1920x1080),\n"
    "                  with pieces drawn per second of frame time\n"
    "  --pieces N      the stress with N pieces only (implies --stress)\n"
    "  --level LEVEL   raster level: reference (QPainter only), portable, sse4.1 or avx2;\n"
    "                  default the best the CPU runs (JUBRIX_RASTER sets it too)\n"
    "  --check         draws the stress and the confetti throws with the fast paths and with\n"
    "                  the reference, and prints the largest difference per channel\n"
    "  --save DIR      with --check: writes each fast-path frame to DIR as PNG\n"
    "  --play          times every frame of each scene's run played at its frame rate, after the\n"
    "                  warm-up a playing overlay does (default: --frames samples spread over\n"
    "                  the run, each drawn right after a jump in time); clip scenes play in\n"
    "                  real time under an event loop, their clip rendered on its worker as in\n"
    "                  an overlay, and \"all p95\" covers a whole frame interval\n"
    "  --trace         with --play: prints every measured frame's time and CPU time\n"
    "  --from S --to S with --play: plays only that stretch of the run (to profile it)\n"
    "  --size WxH      only this size\n"
    "  --minutes M     plays M minutes of --scene at its frame rate (1920x1080) and prints the\n"
    "                  heap after the first second and at the end (memory must stay flat)\n"
    "  --preview       with --minutes: plays the scene as the gallery's preview loops it (a\n"
    "                  timed scene starts over with a new seed each loop)\n"
    "\n"
    "Frame time is the CPU time of the drawing thread; median and 95th percentile. \"all p95\"\n"
    "is the CPU time of every thread of the process over the frame.\n";

// The machine is shared, so frame time is measured as this thread's CPU time (what the frame
// costs on one core); wall time is printed beside it.
// Clip scenes are the exception: rlottie rasterises on helper threads of its own, so for them the
// whole process's CPU time is taken.
bool countAllThreads = false;
// --trace: every measured frame's time, to find the frames that set the 95th percentile.
bool traceFrames = false;
double playFrom = 0, playTo = 1e9;
double clockMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
double cpuMs() {
    return clockMs(countAllThreads ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_THREAD_CPUTIME_ID);
}
// Every thread's: work a frame leaves to other threads (clip rendering, pictures prepared ahead)
// shows only here.
double processMs() {
    return clockMs(CLOCK_PROCESS_CPUTIME_ID);
}
double wallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Bytes the heap holds now (small blocks and mapped large ones, such as pixel buffers).
long long heapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
}

struct Stats {
    double median = 0, p95 = 0, wallP95 = 0;
    double processP95 = 0;    // every thread of the process
    long long heapGrowth = 0; // from the end of warm-up to the last frame
};

Stats stats(std::vector<double> cpu, std::vector<double> wall, std::vector<double> process) {
    auto at = [](std::vector<double>& v, double q) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
    };
    Stats s;
    s.median = at(cpu, 0.5);
    s.p95 = at(cpu, 0.95);
    s.wallP95 = at(wall, 0.95);
    s.processP95 = at(process, 0.95);
    return s;
}

// True when the scene draws anything at some time in its first seconds. Clip scenes are drawn
// headless here, so their time includes rendering the clip (the worker's share in a live view).
bool draws(SceneID scene) {
    // Clips and snow draw through the view; the lamp's canvas row is what previews and the
    // renderer draw.
    QImage probe(480, 275, QImage::Format_ARGB32_Premultiplied);
    PlaybackView view;
    Playback p;
    p.scene = scene;
    p.start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (double t : {0.5, 1.0, 2.0, 3.5, 5.0}) {
        view.render(p.frameAt(t), probe);
        for (int y = 0; y < probe.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(probe.constScanLine(y));
            for (int x = 0; x < probe.width(); ++x)
                if (qAlpha(line[x]) != 0)
                    return true;
        }
    }
    return false;
}

// Times `draw(i)` for ten warm-up frames (i < 0) and then `frames` measured ones; `prepare(i)`
// runs before each, outside the timing.
template <class Prepare, class Draw> Stats measure(int frames, Prepare&& prepare, Draw&& draw) {
    std::vector<double> cpu, wall, process;
    cpu.reserve(size_t(frames));
    wall.reserve(size_t(frames));
    process.reserve(size_t(frames));
    long long heapAfterWarmUp = 0;
    for (int i = -10; i < frames; ++i) {
        if (i == 0)
            heapAfterWarmUp = heapBytes();
        prepare(i);
        const double c0 = cpuMs(), w0 = wallMs(), p0 = processMs();
        draw(i);
        if (i >= 0) {
            cpu.push_back(cpuMs() - c0);
            wall.push_back(wallMs() - w0);
            process.push_back(processMs() - p0);
        }
    }
    if (traceFrames)
        for (std::size_t i = 0; i < cpu.size(); ++i)
            std::printf("frame %4zu  %8.2f ms  all %8.2f ms\n", i, cpu[i], process[i]);
    Stats s = stats(std::move(cpu), std::move(wall), std::move(process));
    s.heapGrowth = heapBytes() - heapAfterWarmUp;
    return s;
}

// The run as an overlay plays it: warmed up before its first frame (sprites cut, textures and
// pictures made, the fade's layer reserved), then every frame at the scene's rate.
Stats playScene(SceneID scene, QSize size) {
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    Playback p;
    p.scene = scene;
    p.start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const double fps = frameRate(scene);
    // Toy runs take the shortest length their scene allows; untimed scenes play 12 seconds.
    if (group(scene) == SceneGroup::rireZizxing)
        p.runLength = std::max(6.0, double(minimumSeconds(scene)));
    const double length =
        group(scene) == SceneGroup::rireZizxing
            ? SceneLayout::fillSeconds(scene, p.pileLength()) + SceneLayout::burstSeconds
            : p.runLength.value_or(duration(scene).value_or(12));
    RunWarmup::warm(p, size, 1);
    PlaybackView view;
    if (p.runLength || duration(scene))
        view.reserveLayers(target, std::max(1, RunWarmup::layersNeeded(scene, size)));
    const int first = int(std::ceil(std::max(playFrom, 0.0) * fps));
    const int frames = std::max(20, int(std::min(length, playTo) * fps) - first);
    PlaybackFrame frame;
    return measure(
        frames, [&](int i) { frame = p.frameAt((first + std::max(i, 0)) / fps); },
        [&](int) { view.render(frame, target); });
}

bool isClipScene(SceneID scene) {
    const ArtworkContent c = SceneRegistry::traits(scene).content;
    return c == ArtworkContent::sleighClip || c == ArtworkContent::discoSantaClip ||
           c == ArtworkContent::catClip;
}

// A clip scene as an overlay plays it: the view draws under an event loop, one frame per tick of
// the scene's rate, so the clip renders on its worker while each frame shows the newest finished
// clip frame. Frame time is this thread's CPU; "all" is every thread's CPU from one tick to the
// next (the frame and the worker's render); a clip frame is late when the frame asked for at one
// tick is not finished by the next.
Stats playClipScene(SceneID scene, QSize size, int& late) {
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    Playback p;
    p.scene = scene;
    p.start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const double fps = frameRate(scene);
    const int frames = int(12 * fps);
    PlaybackView view;
    std::vector<double> cpu, wall, process;
    long long heapAfterWarmUp = 0;
    late = 0;
    int tick = -10; // ten warm-up frames at the start, as in the other rows
    double previousProcess = 0;
    std::optional<double> asked;
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const double p0 = processMs();
        if (tick > 0) {
            process.push_back(p0 - previousProcess);
            if (asked && view.clipFrameShown() != asked)
                ++late;
        }
        if (tick == frames) {
            loop.quit();
            return;
        }
        if (tick == 0)
            heapAfterWarmUp = heapBytes();
        const PlaybackFrame frame = p.frameAt(std::max(tick, 0) / fps);
        const double c0 = clockMs(CLOCK_THREAD_CPUTIME_ID), w0 = wallMs();
        view.render(frame, target);
        if (tick >= 0) {
            cpu.push_back(clockMs(CLOCK_THREAD_CPUTIME_ID) - c0);
            wall.push_back(wallMs() - w0);
            asked = frame.artwork.elapsed;
        }
        previousProcess = p0;
        ++tick;
    });
    timer.start(int(std::lround(1000 / fps)));
    loop.exec();
    Stats s = stats(std::move(cpu), std::move(wall), std::move(process));
    s.heapGrowth = heapBytes() - heapAfterWarmUp;
    return s;
}

Stats timeScene(SceneID scene, QSize size, int frames) {
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    PlaybackView view;
    Playback p;
    p.scene = scene;
    p.start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const double fps = frameRate(scene);
    const double length = duration(scene).value_or(12);
    PlaybackFrame frame;
    return measure(
        frames,
        [&](int i) {
            // Warm up on the scene's first frames, as a run starts (its fade-in takes the layers it
            // keeps), then spread the samples over its whole nominal length.
            frame = p.frameAt(i < 0 ? (i + 10) / fps : length * (i + 0.5) / frames);
        },
        [&](int) { view.render(frame, target); });
}

Stats timeStress(int count, QSize size, int frames) {
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    PainterSurface backend;
    SurfaceEnvironment env;
    const double k = std::min(size.width() / 960.0, size.height() / 550.0);
    return measure(
        frames, [](int) {},
        [&](int i) {
            Surface root = backend.begin(target, &env, PainterSurface::Start::clear);
            root.scaleBy(k, k);
            Blasts art;
            art.w = size.width() / k;
            art.h = size.height() / k;
            art.t = 2 + i / 60.0;
            art.paperStress(root, count);
            backend.end();
        });
}

// Plays `minutes` of the scene frame by frame, as a long run does.
void longRun(SceneID scene, double minutes, bool preview) {
    QImage target(QSize(1920, 1080), QImage::Format_ARGB32_Premultiplied);
    PlaybackView view;
    Playback p;
    p.scene = scene;
    p.start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    p.preview = preview;
    const double fps = frameRate(scene);
    const long long frames = static_cast<long long>(minutes * 60 * fps);
    long long start = 0, minute = 0, peak = 0;
    countAllThreads = SceneRegistry::traits(scene).content != ArtworkContent::canvas;
    const double c0 = cpuMs();
    for (long long i = 0; i < frames; ++i) {
        view.render(p.frameAt(double(i) / fps), target);
        const long long heap = heapBytes();
        // Sampled after the frame that completes the first second and the first minute; a
        // one-minute run ends with that frame.
        if (i + 1 == static_cast<long long>(fps))
            start = heap;
        if (i + 1 == static_cast<long long>(60 * fps))
            minute = heap;
        peak = std::max(peak, heap);
    }
    // Read before printing: the first print allocates the output buffer.
    const long long end = heapBytes();
    std::printf(
        "%s%s: %.1f simulated minutes, %lld frames at %.0f/s, 1920x1080, %.2f ms CPU a frame\n",
        rawValue(scene).toUtf8().constData(), preview ? " (preview)" : "", minutes, frames, fps,
        (cpuMs() - c0) / double(std::max(frames, 1LL)));
    // Caches fill during the first loops of a clip; after that the heap must stay put.
    std::printf("heap after 1 s %lld bytes, after 1 min %lld bytes, at the end %lld bytes, peak "
                "%lld bytes\n",
                start, minute, end, peak);
}

// How far the fast paths' pixels are from the reference rasteriser's, per channel.
struct Difference {
    int worst = 0;
    double mean = 0;    // per channel over the whole frame
    long long over = 0; // pixels with a channel more than 4 levels off
    long long drawn = 0;
};

Difference difference(const QImage& a, const QImage& b) {
    Difference d;
    long long sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const quint32*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const quint32*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const int c = std::abs(int((p[x] >> shift) & 0xff) - int((q[x] >> shift) & 0xff));
                worst = std::max(worst, c);
                sum += c;
            }
            d.worst = std::max(d.worst, worst);
            d.over += worst > 4 ? 1 : 0;
            d.drawn += q[x] != 0 ? 1 : 0;
        }
    }
    d.mean = double(sum) / (4.0 * a.width() * a.height());
    return d;
}

int checkAgainstReference(const QString& only, const QString& saveDir) {
    const raster::Level fast = raster::level() == raster::Level::reference
                                   ? raster::forceLevel(raster::bestLevel())
                                   : raster::level();
    std::printf("fast path (%s) against the reference rasteriser (QPainter)\n",
                raster::levelName(fast));
    std::printf("%-36s %-10s %7s %8s %10s %10s\n", "frame", "size", "worst", "mean", ">4 levels",
                "drawn");
    int worst = 0;
    auto row = [&](const char* name, QSize size, const std::function<void(QImage&)>& draw) {
        QImage a(size, QImage::Format_ARGB32_Premultiplied), b(size, a.format());
        raster::forceLevel(fast);
        draw(a);
        if (!saveDir.isEmpty()) {
            QString file = QString::fromUtf8(name) +
                           QStringLiteral(" %1x%2.png").arg(size.width()).arg(size.height());
            file.replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(','));
            a.save(saveDir + QLatin1Char('/') + file);
        }
        raster::forceLevel(raster::Level::reference);
        draw(b);
        raster::forceLevel(fast);
        const Difference d = difference(a, b);
        worst = std::max(worst, d.worst);
        // An empty reference compares nothing: say so rather than print a clean zero.
        std::printf("%-36s %4dx%-5d %7d %8.3f %10lld %10lld%s\n", name, size.width(), size.height(),
                    d.worst, d.mean, d.over, d.drawn,
                    d.drawn == 0 ? "  (nothing drawn: resources missing beside the program?)" : "");
        std::fflush(stdout);
    };
    const QSize hd(1920, 1080);
    if (only.isEmpty()) {
        for (int n : {500, 2000, 5000, 10000}) {
            const QByteArray name = "paper stress, " + QByteArray::number(n) + " pieces";
            row(name.constData(), hd, [&](QImage& target) {
                target.fill(Qt::transparent);
                PainterSurface backend;
                SurfaceEnvironment env;
                const double k = std::min(hd.width() / 960.0, hd.height() / 550.0);
                Surface root = backend.begin(target, &env);
                root.scaleBy(k, k);
                Blasts art;
                art.w = hd.width() / k;
                art.h = hd.height() / k;
                art.t = 3.7;
                art.paperStress(root, n);
                backend.end();
            });
        }
    }
    for (SceneID scene : Scenes::allCases()) {
        const QString name = rawValue(scene);
        if (only.isEmpty() ? scene != SceneID::confettiThrow && scene != SceneID::colorfulThrow
                           : name != only)
            continue;
        for (QSize size : {hd, QSize(3840, 2160)})
            for (double t : {1.0, 2.5, 4.0}) {
                const QByteArray label = name.toUtf8() + " at " + QByteArray::number(t) + " s";
                row(label.constData(), size, [&](QImage& target) {
                    PlaybackView view;
                    Playback p;
                    p.scene = scene;
                    p.start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
                    view.render(p.frameAt(t), target);
                });
            }
    }
    std::printf("largest difference: %d levels\n", worst);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int frames = 240;
    QString only;
    double minutes = 0;
    bool stressOnly = false, check = false, play = false, preview = false;
    QSize onlySize;
    int pieces = 0;
    QString saveDir;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == u"--help" || a == u"-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (a == u"--stress") {
            stressOnly = true;
        } else if (a == u"--check") {
            check = true;
        } else if (a == u"--save" && hasValue) {
            saveDir = args[++i];
        } else if (a == u"--pieces" && hasValue) {
            pieces = std::max(1, args[++i].toInt());
            stressOnly = true;
        } else if (a == u"--play") {
            play = true;
        } else if (a == u"--from" && hasValue) {
            playFrom = args[++i].toDouble();
        } else if (a == u"--to" && hasValue) {
            playTo = args[++i].toDouble();
        } else if (a == u"--size" && hasValue) {
            const QStringList wh = args[++i].split(u'x');
            onlySize = wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
        } else if (a == u"--trace") {
            traceFrames = true;
        } else if (a == u"--preview") {
            preview = true;
        } else if (a == u"--frames" && hasValue) {
            frames = std::max(20, args[++i].toInt());
        } else if (a == u"--scene" && hasValue) {
            only = args[++i];
        } else if (a == u"--minutes" && hasValue) {
            minutes = args[++i].toDouble();
        } else if (a == u"--level" && hasValue) {
            const QString name = args[++i];
            std::optional<raster::Level> level;
            for (raster::Level l : {raster::Level::reference, raster::Level::portable,
                                    raster::Level::sse41, raster::Level::avx2})
                if (name == QLatin1String(raster::levelName(l)))
                    level = l;
            if (!level) {
                std::fprintf(stderr, "bench_frames: unknown level %s\n%s",
                             name.toUtf8().constData(), usage);
                return 1;
            }
            if (raster::forceLevel(*level) != *level)
                std::fprintf(stderr, "bench_frames: this CPU runs only up to %s\n",
                             raster::levelName(raster::bestLevel()));
        } else {
            std::fprintf(stderr, "bench_frames: unknown argument %s\n%s", a.toUtf8().constData(),
                         usage);
            return 1;
        }
    }
    // Timed on a thread of Qt's pool, where the overlays paint their frames: this thread's CPU
    // time is then the whole frame, with nothing handed to other threads.
    int status = 0;
    paintOnOneThread([&] {
        status = [&]() -> int {
            if (check)
                return checkAgainstReference(only, saveDir);
            if (minutes > 0) {
                for (SceneID scene : Scenes::allCases())
                    if (rawValue(scene) == only) {
                        longRun(scene, minutes, preview);
                        return 0;
                    }
                std::fprintf(stderr, "bench_frames: --minutes needs --scene NAME\n");
                return 1;
            }

            const CacheBudgets& b = RenderCaches::budgets;
            auto mib = [&](auto bytes) { return static_cast<long long>(bytes / b.MiB); };
            std::printf(
                "cache budgets (MiB): images %lld, vector images %lld, lettering %lld, sprites "
                "%lld, clips %lld, layers %lld, resting pictures %lld, stills %lld, grey images "
                "%lld, "
                "sound %lld; total %lld\n",
                mib(b.images), mib(b.vectorImages), mib(b.lettering), mib(b.sprites), mib(b.clips),
                mib(b.layers), mib(b.resting), mib(b.stills), mib(b.greyImages), mib(b.sound),
                mib(RenderCaches::totalBudget()));
            std::printf("raster level %s (this CPU runs up to %s)\n",
                        raster::levelName(raster::level()), raster::levelName(raster::bestLevel()));
            std::printf(
                "frame time = CPU time of this thread; wall p95 depends on the machine's load\n");
            std::printf(
                "all p95 = CPU time of every thread of the process over the frame (work left to\n"
                "          other threads, such as clip rendering, counts too)\n");
            std::printf("heap = bytes the heap gained from the end of warm-up to the last frame\n");
            std::printf("%-28s %-10s %9s %9s %9s %7s %10s %10s %9s\n", "scene", "size", "median",
                        "p95", "budget", "p95/bud", "all p95", "wall p95", "heap");
            const QSize sizes[] = {QSize(1920, 1080), QSize(3840, 2160)};
            for (SceneID scene : Scenes::allCases()) {
                if (stressOnly || (!only.isEmpty() && rawValue(scene) != only))
                    continue;
                if (!draws(scene))
                    continue;
                const double budget = 1000.0 / frameRate(scene);
                const bool liveClip = play && isClipScene(scene);
                countAllThreads =
                    !liveClip && SceneRegistry::traits(scene).content != ArtworkContent::canvas;
                for (QSize size : sizes) {
                    if (!onlySize.isEmpty() && size != onlySize)
                        continue;
                    int late = 0;
                    const Stats s = liveClip ? playClipScene(scene, size, late)
                                    : play   ? playScene(scene, size)
                                             : timeScene(scene, size, frames);
                    QByteArray note;
                    if (liveClip)
                        note = QStringLiteral("  (clip on its worker: %1 of %2 frames late)")
                                   .arg(late)
                                   .arg(int(12 * frameRate(scene)))
                                   .toUtf8();
                    else if (countAllThreads)
                        note = "  (clip: all threads)";
                    std::printf(
                        "%-28s %4dx%-5d %7.2fms %7.2fms %7.2fms %7.2f %8.2fms %8.2fms %9lld%s\n",
                        rawValue(scene).toUtf8().constData(), size.width(), size.height(), s.median,
                        s.p95, budget, s.p95 / budget, s.processP95, s.wallP95, s.heapGrowth,
                        note.constData());
                    std::fflush(stdout);
                }
            }
            if (only.isEmpty()) {
                std::printf("\npaper confetti stress at 1920x1080 (budget 16.67 ms)\n");
                std::printf("%-10s %9s %9s %10s %9s %14s\n", "pieces", "median", "p95", "wall p95",
                            "heap", "pieces/s");
                const std::vector<int> counts = pieces > 0
                                                    ? std::vector<int>{pieces}
                                                    : std::vector<int>{500, 2000, 5000, 10000};
                for (int n : counts) {
                    const Stats s = timeStress(n, QSize(1920, 1080), std::max(60, frames / 2));
                    // Pieces a second of drawing at the median frame: the throughput one core
                    // reaches.
                    std::printf("%-10d %7.2fms %7.2fms %8.2fms %9lld %14.0f\n", n, s.median, s.p95,
                                s.wallP95, s.heapGrowth, n / s.median * 1000);
                    std::fflush(stdout);
                }
            }
            std::printf("\ncaches held at the end:");
            for (const auto& r : RenderCaches::report())
                std::printf(" %s %.1f MiB;", r.name.toUtf8().constData(), double(r.cost) / b.MiB);
            std::printf("\n");
            return 0;
        }();
    });
    return status;
}
