// Toy-pile benchmark: the frame time of every toy scene through the phases of one run, at
// 1920x1080 and 3840x2160: filling (pieces falling onto the heap), full (the heap holds) and
// bursting (the pile flies apart until it has cleared). A run's frames are played in order after
// the run's warm-up and its first frames, as an overlay plays them. Beside each phase, the share of
// the canvas its last frame covers (so a pile that draws nothing shows up) and how much the heap
// grew over the measured frames, and the mean CPU per frame of this thread and of the whole
// process. Not a test: it prints.
//
//   bench_piles [--frames N] [--scene NAME] [--length SECONDS] [--phase NAME] [--size WxH]
//               [--trace]   (every frame's time, and the pixels our sampler walked)
//               [--until S] (only the first S seconds of each phase: the burst's dense start)
//               [--cold]    (no run warm-up: sprites and pictures are made in measured frames)
//   bench_piles --draws     (one sprite frame drawn many ways: our sampler against QPainter)

#include "catalog/Scenes.h"
#include "render/OneThreadPainting.h"
#include "render/SceneLayout.h"
#include "render/Turntable.h"
#include "render/qpainter/SmallImage.h"
#include "render/qpainter/SpanBlend.h"
#include "scenes/PlaybackView.h"
#include "scenes/RunWarmup.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <string>
#include <vector>

using namespace jubrix;

namespace {

double cpuMs(clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

long long heapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
}

double quantile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

double coverage(const QImage& image) {
    long long covered = 0;
    for (int y = 0; y < image.height(); y += 4) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 4)
            covered += qAlpha(line[x]) != 0;
    }
    return 100.0 * double(covered) / (double((image.height() + 3) / 4) * ((image.width() + 3) / 4));
}

struct Phase {
    const char* name;
    double from, to; // seconds since the start
};

// CPU per destination pixel of one sprite frame drawn the way a falling toy is (rotated, scaled,
// squashed) through our sampler and through QPainter, over a busy background.
void benchDraws() {
    const QImage background = [] {
        QImage img(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        img.fill(qRgba(40, 60, 80, 255));
        return img;
    }();
    struct Case {
        const char* name;
        MaxxingToy toy;
        int framePixels; // 0: full size
        double size;     // drawn width, pixels
        double angle;
        double squash;
    } cases[] = {
        {"button, rotated", MaxxingToy::button, 0, 250, 0.37, 0},
        {"button, upright", MaxxingToy::button, 0, 250, 0, 0},
        {"button, squashed", MaxxingToy::button, 0, 250, 0.37, 0.02},
        {"button, rotated", MaxxingToy::button, 0, 500, 0.37, 0},
        {"button (256 class), rotated", MaxxingToy::button, 256, 180, 0.37, 0},
        {"balloon, rotated", MaxxingToy::balloon, 0, 330, 0.05, 0},
        {"coin, rotated", MaxxingToy::coin, 0, 250, 1.1, 0},
        {"coin, rotated", MaxxingToy::coin, 0, 180, 1.1, 0},
        {"coin (256 class), rotated", MaxxingToy::coin, 256, 180, 1.1, 0},
    };
    std::printf("%-42s %-10s %10s %10s %10s\n", "draw (frame pixels -> drawn width)", "path",
                "per draw", "ns/px", "box px");
    for (const Case& c : cases) {
        const auto table = Turntable::build(c.toy, c.framePixels);
        if (!table || table->variants.empty() || table->variants[0].empty())
            continue;
        const QImage& frame = table->variants[0][0].bitmap();
        const QRectF rect(-c.size / 2, -c.size / 2, c.size, c.size);
        const QRectF source(frame.rect());
        const std::string name = std::string(c.name) + " " + std::to_string(frame.width()) +
                                 " -> " + std::to_string(int(c.size));
        constexpr int draws = 400;
        auto place = [&](int i) {
            // Spread over the canvas so caches see what a pile makes them see.
            const double x = 200 + (i * 397) % 1500, y = 200 + (i * 211) % 700;
            return Affine::translation(x + 0.3, y + 0.6) * Affine::rotation(c.angle + i * 1e-3) *
                   Affine::scale(1 + c.squash, 1 - c.squash);
        };
        for (int path = 0; path < 2; ++path) {
            QImage target = background.copy();
            const QRect clip = target.rect();
            qint64 pixels = 0;
            const double c0 = cpuMs();
            if (path == 0) {
                for (int i = 0; i < draws; ++i)
                    if (auto box = SmallImage::draw(target, frame, source, rect, place(i), clip, 1))
                        pixels += qint64(box->width()) * box->height();
            } else {
                QPainter p(&target);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                for (int i = 0; i < draws; ++i) {
                    const Affine m = place(i);
                    p.setTransform(QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty));
                    p.drawImage(rect, frame, source);
                    pixels += qint64(
                        std::ceil(QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty).mapRect(rect).width() +
                                  2) *
                        std::ceil(
                            QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty).mapRect(rect).height() + 2));
                }
            }
            const double ms = cpuMs() - c0;
            if (pixels == 0) {
                std::printf("%-42s %-10s %10s\n", name.c_str(), "sampler", "not taken");
                continue;
            }
            std::printf("%-42s %-10s %8.1fus %10.2f %10lld\n", name.c_str(),
                        path == 0 ? raster::levelName(raster::level()) : "QPainter",
                        ms * 1e3 / draws, ms * 1e6 / double(pixels), pixels / draws);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int frames = 120;
    double length = 12;
    double until = 0;
    bool trace = false;
    QString only, onlyPhase;
    QSize onlySize;
    const QStringList args = app.arguments();
    trace = args.contains(QStringLiteral("--trace"));
    const bool cold = args.contains(QStringLiteral("--cold"));
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--frames")
            frames = std::max(10, args[i + 1].toInt());
        else if (args[i] == u"--scene")
            only = args[i + 1];
        else if (args[i] == u"--phase")
            onlyPhase = args[i + 1];
        else if (args[i] == u"--size") {
            const QStringList wh = args[i + 1].split(u'x');
            if (wh.size() == 2)
                onlySize = QSize(wh[0].toInt(), wh[1].toInt());
        } else if (args[i] == u"--until")
            until = args[i + 1].toDouble();
        else if (args[i] == u"--length")
            length = std::max(3.0, args[i + 1].toDouble());
    }
    if (args.contains(QStringLiteral("--draws"))) {
        paintOnOneThread(benchDraws);
        return 0;
    }
    // Timed on a thread of Qt's pool, where the overlays paint their frames: this thread's CPU
    // time is then the whole frame, with nothing handed to other threads.
    paintOnOneThread([&] {
        std::printf(
            "frame time = CPU time of this thread, each phase sampled evenly; run of %.0f s\n",
            length);
        std::printf("%-22s %-10s %-8s %9s %9s %9s %7s %6s %9s %9s %9s\n", "scene", "size", "phase",
                    "median", "p95", "budget", "p95/bud", "cover", "heap", "mean", "process");
        const QSize sizes[] = {QSize(1920, 1080), QSize(3840, 2160)};
        for (SceneID scene : Scenes::allCases()) {
            if (group(scene) != SceneGroup::rireZizxing)
                continue;
            if (!only.isEmpty() && rawValue(scene) != only)
                continue;
            Playback p;
            p.scene = scene;
            p.start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
            p.runLength = length;
            const double fill = SceneLayout::fillSeconds(scene, p.pileLength());
            // Pile time runs 0...5.72 over the fill: pieces fall until about 4.6.
            const Phase phases[] = {{"filling", 0.15 * fill, 4.6 / 5.72 * fill},
                                    {"full", 4.7 / 5.72 * fill, fill},
                                    {"burst", fill, fill + SceneLayout::burstSeconds}};
            const double budget = 1000.0 / 60;
            for (QSize size : sizes) {
                if (!onlySize.isEmpty() && size != onlySize)
                    continue;
                QImage target(size, QImage::Format_ARGB32_Premultiplied);
                // As an overlay starts: the run is warmed up before its first frame (sprites
                // decoded, pictures allocated), then its first frames play.
                if (!cold)
                    RunWarmup::warm(p, size, 1);
                PlaybackView view;
                if (!cold)
                    view.reserveLayers(target, std::max(1, RunWarmup::layersNeeded(p.scene, size)));
                for (int i = 0; i < 10; ++i)
                    view.render(p.frameAt(i / 60.0), target);
                for (const Phase& phase : phases) {
                    if (!onlyPhase.isEmpty() && onlyPhase != QLatin1String(phase.name))
                        continue;
                    const double to = until > 0 ? std::min(phase.to, phase.from + until) : phase.to;
                    // An overlay has drawn the frame before the phase: a picture the phase
                    // starts from is made there, not in the first measured frame.
                    view.render(p.frameAt(phase.from - 1 / 60.0), target);
                    std::vector<double> cpu;
                    const long long heap0 = heapBytes();
                    const double process0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
                    for (int i = 0; i < frames; ++i) {
                        const PlaybackFrame frame =
                            p.frameAt(phase.from + (to - phase.from) * i / frames);
                        const std::int64_t walked0 = SmallImage::walkedPixels();
                        const double c0 = cpuMs();
                        view.render(frame, target);
                        cpu.push_back(cpuMs() - c0);
                        if (trace)
                            std::printf("  t %.3f s  %.2f ms  heap %lld  sampled %.2f Mpx\n",
                                        frame.artwork.elapsed, cpu.back(), heapBytes() - heap0,
                                        double(SmallImage::walkedPixels() - walked0) / 1e6);
                    }
                    // Qt's thread pool rasterizes some draws off this thread: the process's CPU per
                    // frame shows what the thread's time leaves out.
                    const double process = (cpuMs(CLOCK_PROCESS_CPUTIME_ID) - process0) / frames;
                    double mean = 0;
                    for (double c : cpu)
                        mean += c / frames;
                    const double p95 = quantile(cpu, 0.95);
                    std::printf("%-22s %4dx%-5d %-8s %7.2fms %7.2fms %7.2fms %7.2f %5.1f%% %9lld "
                                "%7.2fms %7.2fms\n",
                                rawValue(scene).toUtf8().constData(), size.width(), size.height(),
                                phase.name, quantile(cpu, 0.5), p95, budget, p95 / budget,
                                coverage(target), heapBytes() - heap0, mean, process);
                    std::fflush(stdout);
                }
            }
        }
    });
    return 0;
}
