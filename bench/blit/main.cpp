// The cost of drawing one canvas-sized picture at a whole-pixel place, the way resting and still
// pictures are drawn every frame, in thread CPU milliseconds (median and 95th percentile of 60
// draws, on a thread of Qt's pool so that QPainter draws it all itself; "all p95" is the CPU of
// every thread):
//   QT_QPA_PLATFORM=offscreen bench_blit
// Pictures: opaque everywhere; a pile in the lower third with clear space above; pieces
// scattered over a tenth of the canvas. Each is drawn from clear, as the pictures are, so the
// blit knows its drawn tiles (BLIT_FORGET=1 forgets them before every draw, to see what skipping
// the clear tiles saves). "reference" is QPainter, the others the blit's kernels.

#include "render/FrameCanvas.h"
#include "render/OneThreadPainting.h"
#include "render/qpainter/ImageBlit.h"
#include "render/qpainter/PainterSurface.h"
#include "render/qpainter/SpanBlend.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

using namespace jubrix;

namespace {

double cpuMs(clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
    timespec t{};
    clock_gettime(clock, &t);
    return 1e3 * double(t.tv_sec) + 1e-6 * double(t.tv_nsec);
}

QImage picture(QSize size, const char* kind) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    FrameCanvas canvas;
    SurfaceEnvironment env;
    Surface s = canvas.begin(img, &env, true);
    const double w = size.width(), h = size.height();
    const std::string k = kind;
    if (k == "opaque") {
        s.fill(Path::rect(QRectF(0, 0, w, h)), Color::rgb255(120, 20, 40));
    } else if (k == "pile") {
        for (int i = 0; i < 400; ++i) {
            const double x = (i * 97 % 1000) / 1000.0 * w, y = h * (0.66 + (i * 31 % 100) / 320.0);
            s.fill(Path::ellipse(QRectF(x, y, w / 18, h / 12)),
                   Color::rgb255(40 + i % 200, 180, 90, i % 3 ? 255 : 160));
        }
    } else {
        for (int i = 0; i < 300; ++i) {
            const double x = (i * 137 % 1000) / 1000.0 * w, y = (i * 251 % 1000) / 1000.0 * h;
            s.fill(Path::rect(QRectF(x, y, w / 90, h / 60)), Color::rgb255(250, 200, 40));
        }
    }
    canvas.end();
    return img;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    std::printf("%-10s %-10s %-10s %9s %9s %9s\n", "size", "picture", "level", "median", "p95",
                "all p95");
    for (QSize size : {QSize(1920, 1080), QSize(3840, 2160)})
        for (const char* kind : {"opaque", "pile", "scattered"}) {
            const QImage art = picture(size, kind);
            for (raster::Level level : {raster::Level::reference, raster::Level::portable,
                                        raster::Level::sse41, raster::Level::avx2}) {
                if (level > raster::bestLevel())
                    continue;
                raster::forceLevel(level);
                QImage target(size, QImage::Format_ARGB32_Premultiplied);
                PainterSurface backend;
                SurfaceEnvironment env;
                std::vector<double> ms, all;
                paintOnOneThread([&] {
                    for (int i = 0; i < 70; ++i) {
                        Surface s = backend.begin(target, &env, PainterSurface::Start::clear);
                        if (std::getenv("BLIT_FORGET"))
                            ImageBlit::forgetDrawn();
                        const double t0 = cpuMs(), p0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
                        s.draw(Image(art), QRectF(QPointF(0, 0), QSizeF(size)));
                        if (i >= 10) { // after a warm-up
                            ms.push_back(cpuMs() - t0);
                            all.push_back(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - p0);
                        }
                        backend.end();
                    }
                });
                std::sort(ms.begin(), ms.end());
                std::sort(all.begin(), all.end());
                std::printf("%4dx%-5d %-10s %-10s %7.2fms %7.2fms %7.2fms\n", size.width(),
                            size.height(), kind, raster::levelName(level), ms[ms.size() / 2],
                            ms[ms.size() * 95 / 100], all[all.size() * 95 / 100]);
                std::fflush(stdout);
            }
        }
    return 0;
}
