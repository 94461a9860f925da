// The curtain is a fixed picture that only slides: it is rasterised once per canvas and pixel
// size (sixteen full-height gradient pleats cost tens of milliseconds a frame) and then drawn as
// one image.

#include "scenes/StageCurtain.h"

#include "render/FrameCanvas.h"
#include "services/RenderCaches.h"

#include <QMutex>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace jubrix {

namespace {

constexpr int hemPoints = 192;

Color rgb(int r, int g, int b) {
    return Color::rgb255(r, g, b);
}

// Two pictures are kept (a display and a preview, say); each is keyed by everything it depends on.
struct Picture {
    double w = 0, h = 0, scale = 0;
    QImage image;
    std::uint64_t used = 0;
};

QMutex pictureMutex;
std::array<Picture, 2> pictures;
std::uint64_t pictureClock = 0;

} // namespace

void StageCurtain::stageCurtain(Surface context) const {
    if (!(t > 0) || !(w > 0) || !(h > 0))
        return;
    const double k = std::min(t / settled, 1.0);
    context.translateBy(0, (k * k * (3 - 2 * k) - 1) * h);
    // The picture is used where the canvas is only scaled and moved; anything else draws directly.
    const Affine& m = context.transform();
    const double scale = m.a * context.environment().displayScale;
    const bool upright = m.b == 0 && m.c == 0 && m.a > 0 && m.a == m.d;
    const QSize pixels(int(std::ceil(w * m.a)), int(std::ceil(h * m.a)));
    if (!upright || pixels.isEmpty() || std::int64_t(pixels.width()) * pixels.height() > 64 << 20) {
        drawCurtain(context);
        return;
    }
    static const int registered =
        RenderCaches::addPictures(QStringLiteral("curtain"), 0, pictureMutex, pictures);
    (void)registered;
    QImage image;
    {
        QMutexLocker lock(&pictureMutex);
        Picture* found = nullptr;
        for (Picture& p : pictures)
            if (p.w == w && p.h == h && p.scale == scale && !p.image.isNull())
                found = &p;
        if (!found) {
            found = &*std::min_element(
                pictures.begin(), pictures.end(),
                [](const Picture& a, const Picture& b) { return a.used < b.used; });
            QImage made(pixels, QImage::Format_ARGB32_Premultiplied);
            if (made.isNull()) {
                lock.unlock();
                drawCurtain(context);
                return;
            }
            made.fill(Qt::transparent);
            FrameCanvas canvas;
            SurfaceEnvironment environment = context.environment();
            environment.displayScale = 1;
            Surface root = canvas.begin(made, &environment, false);
            root.scaleBy(m.a, m.a);
            drawCurtain(root);
            canvas.end();
            *found = Picture{w, h, scale, std::move(made), 0};
        }
        found->used = ++pictureClock;
        image = found->image;
    }
    // The curtain fades as one picture, which is what drawing it as an image gives.
    context.draw(Image(image, m.a).interpolation(Image::Interpolation::high), QRectF(0, 0, w, h));
}

void StageCurtain::drawCurtain(Surface context) const {
    const double c = std::max(0.0032 * std::min(w, h), 1.0);

    Path hem, inner, shape;
    hem.moveTo(0, 0.981 * h);
    inner.moveTo(0, 0.981 * h - 3 * c);
    shape.moveTo(0, 0.981 * h);
    for (int i = 1; i <= hemPoints; ++i) {
        const double f = double(i) / hemPoints;
        const double y = h * (0.981 + 0.004 * (1 - std::cos(32 * std::numbers::pi * f)));
        hem.addLine(w * f, y);
        inner.addLine(w * f, y - 3 * c);
        shape.addLine(w * f, y);
    }
    shape.addLine(w, 0);
    shape.addLine(0, 0);
    shape.closeSubpath();

    const Shading trim =
        Shading::linearGradient({rgb(177, 121, 42), rgb(255, 221, 133), rgb(193, 137, 55),
                                 rgb(255, 235, 170), rgb(177, 121, 42)},
                                {0, 0}, {w, 0});
    const Color base = rgb(72, 7, 24);
    auto drawCurtain = [&](Surface& layer) {
        layer.clip(shape);
        layer.fill(shape, base);
        const double strip = w / 16;
        for (int j = 0; j < 16; ++j) {
            const double x = j * strip;
            layer.fill(
                Path::rect(QRectF(x, 0, strip + 0.5, h)),
                Shading::linearGradient({base, rgb(132, 19, 42), rgb(192, 42, 66), rgb(208, 50, 74),
                                         rgb(165, 31, 55), rgb(112, 17, 38), base},
                                        {x, 0}, {x + strip, 0}));
        }
        layer.fill(shape, Shading::linearGradient({Color::black().opacity(0.32), Color::clear(),
                                                   Color::black().opacity(0.14)},
                                                  {0, 0}, {0, h}));
        layer.stroke(hem, rgb(102, 53, 16), 3 * c);
        layer.stroke(hem, trim, 1.9 * c);
        layer.stroke(inner, trim, 0.7 * c);
    };
    // The pleats overlap by half a point and cover the base: drawn straight at full opacity they
    // look the same as the isolated group, which is only needed while the curtain fades.
    if (context.opacity() >= 1 && context.state().filterCount == 0)
        drawCurtain(context);
    else
        context.drawLayer(drawCurtain);
}

} // namespace jubrix
