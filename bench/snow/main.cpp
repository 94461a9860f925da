// Desktop snow costs. Not a test: it prints.
//
//   bench_snow scan [--windows N] [--passes P]   needs an X server with an EWMH window manager
//                                              (DISPLAY): maps N client windows, then times the
//                                              window scan as the overlay runs it on the GUI thread
//   bench_snow frames [--frames N] [--ledges L]   "Snowfall" at 1920x1080 with L window ledges
//
// Times are CPU time of the measuring thread (the machine is shared), wall time beside them.

#include "decorations/SnowWindows.h"
#include "platform/X11Windows.h"
#include "scenes/PlaybackView.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>
#include <xcb/xcb.h>

using namespace jubrix;

namespace {

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
double wallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

int option(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

int scan(int windows, int passes) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        std::fprintf(stderr, "bench_snow scan needs an X server (QT_QPA_PLATFORM=xcb)\n");
        return 1;
    }
    // The windows belong to a connection of their own: the scan leaves the program's windows out.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    for (int i = 0; i < windows; ++i) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(20 + (i * 37) % 900),
                          int16_t(40 + (i * 53) % 500), 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        xcb_map_window(c, w);
    }
    xcb_flush(c);

    std::size_t listed = 0;
    for (const auto scan : {X11WindowList::Scan::direct, X11WindowList::Scan::background}) {
        X11WindowList list(scan);
        if (list.access() != WindowListAccess::readable) {
            std::fprintf(stderr, "bench_snow scan needs an EWMH window manager\n");
            return 1;
        }
        // Until the window manager lists them all.
        for (int i = 0; i < 200 && listed < std::size_t(windows); ++i) {
            QThread::msleep(50);
            const auto l = list.windows();
            listed = l ? l->windows.size() : 0;
        }
        DisplayInfo display;
        display.number = 1;
        display.frame = display.visibleFrame = QRectF(QGuiApplication::primaryScreen()->geometry());
        SnowWindows snow;
        std::vector<double> cpu, wall;
        std::size_t ledges = 0;
        for (int i = -5; i < passes; ++i) {
            // The overlay scans every 0.3 s; a background scan has finished well before the next.
            if (scan == X11WindowList::Scan::background)
                QThread::msleep(30);
            const double c0 = cpuMs(), w0 = wallMs();
            ledges = snow.update(display, list.windows(), -1, i * 0.3).size();
            if (i >= 0) {
                cpu.push_back(cpuMs() - c0);
                wall.push_back(wallMs() - w0);
            }
        }
        std::printf("%s scan of %zu listed windows (%zu ledges), GUI thread: median %.2f ms, "
                    "p95 %.2f ms CPU; wall median %.2f ms, p95 %.2f ms\n",
                    scan == X11WindowList::Scan::direct ? "direct" : "background", listed, ledges,
                    quantile(cpu, 0.5), quantile(cpu, 0.95), quantile(wall, 0.5),
                    quantile(wall, 0.95));
    }
    xcb_disconnect(c);
    return 0;
}

int frames(int count, int ledgeCount) {
    // Ten windows cascading down the display, each first seen a few seconds into the run.
    std::vector<SnowLedge> ledges;
    for (int i = 0; i < ledgeCount; ++i) {
        const double left = 0.04 + 0.085 * i;
        ledges.push_back({left + 0.01, left + 0.2, 0.12 + 0.07 * i, left, 1000 + i, 0.5 * i, {}});
    }
    if (!ledges.empty())
        ledges.front().swept = {{3, 0.0}, {4, 0.0}, {5, 0.4}, {6, 0.9}};
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    PlaybackView view;
    Playback p;
    p.scene = SceneID::snow;
    p.start = QDateTime(QDate(2026, 12, 24), QTime(18, 0), Qt::UTC);
    std::vector<double> cpu, wall;
    for (int i = -10; i < count; ++i) {
        PlaybackFrame f = p.frameAt(i < 0 ? (i + 10) / 60.0 : 20.0 * (i + 0.5) / count);
        f.artwork.snowLedges = ledges.data();
        f.artwork.snowLedgeCount = ledges.size();
        const double c0 = cpuMs(), w0 = wallMs();
        view.render(f, target);
        if (i >= 0) {
            cpu.push_back(cpuMs() - c0);
            wall.push_back(wallMs() - w0);
        }
    }
    const double budget = 1000.0 / frameRate(SceneID::snow);
    const double p95 = quantile(cpu, 0.95);
    std::printf("Snowfall 1920x1080, %d ledges: median %.2f ms, p95 %.2f ms CPU (%.2f of the "
                "%.1f ms budget); wall p95 %.2f ms\n",
                ledgeCount, quantile(cpu, 0.5), p95, p95 / budget, budget, quantile(wall, 0.95));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool scanning = argc > 1 && std::strcmp(argv[1], "scan") == 0;
    if (!scanning)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (scanning)
        return scan(option(argc, argv, "--windows", 100), option(argc, argv, "--passes", 50));
    if (argc > 1 && std::strcmp(argv[1], "frames") == 0)
        return frames(option(argc, argv, "--frames", 120), option(argc, argv, "--ledges", 10));
    std::fprintf(stderr, "usage: bench_snow scan [--windows N] [--passes P] | frames [--frames N] "
                         "[--ledges L]\n");
    return 2;
}
