/*
 * Draws the birthday candle at the bottom centre of the canvas in a fixed local unit space, timed
 * by the shared `t` against `blowOut`. Before blow-out it draws a haloed flame that tilts and
 * shrinks over its last 0.38 s. After blow-out it draws a fading ember and up to seven smoke wisps
 * that rise, sway, widen and blur as they age.
 */
#include "scenes/BirthdayCandle.h"

#include "scenes/Flame.h"

#include <algorithm>
#include <cmath>

namespace jubrix {

namespace {

Color rgb(int r, int g, int b, double a = 1) {
    return Color::rgb255(r, g, b, a);
}

} // namespace

void BirthdayCandle::birthdayCandle(Surface context) const {
    // The origin sits on the bottom centre, and the smaller of the two scales makes the candle fit
    // both dimensions. For example, at 1000×1000 it is min(3.8, 1.72) = 1.72, so the height limits
    // it.
    context.translateBy(0.5 * w, 0.977 * h);
    context.scaleBy(std::min(0.0038 * w, 0.00172 * h));

    const Path body = Path::roundedRect(QRectF(-13, -65, 26, 65), 4, true);
    context.fill(body,
                 Shading::linearGradient({rgb(197, 167, 140), rgb(255, 248, 229), Color::white(),
                                          rgb(243, 219, 186), rgb(195, 161, 132)},
                                         {-13, 0}, {13, 0}));
    {
        // The copy carries the clip, so only the stripes are cut to the body and later drawing on
        // `context` stays unclipped.
        Surface stripes = context;
        stripes.clip(body);
        // Five bands 18 units apart. The first and last start above the top and below the bottom
        // of the body and are cut by the clip.
        for (double y0 : {-70.0, -52.0, -34.0, -16.0, 2.0}) {
            Path band;
            band.moveTo(-15, y0 + 13);
            band.addQuadCurve({15, y0 - 6}, {2, y0 + 10});
            band.addLine(15, y0);
            band.addQuadCurve({-15, y0 + 19}, {2, y0 + 16});
            band.closeSubpath();
            stripes.fill(band, Shading::linearGradient(
                                   {rgb(158, 101, 29), rgb(255, 221, 120), rgb(184, 122, 42)},
                                   {-13, y0}, {13, y0}));
        }
    }
    context.fill(Path::ellipse(QRectF(-13, -67.4, 26, 6.8)), rgb(255, 238, 212));
    context.fill(Path::ellipse(QRectF(-4.5, -65.5, 11, 3)), rgb(210, 171, 134));

    Path wick;
    wick.moveTo(0, -64);
    wick.addCurve({1, -72}, {-1, -68}, {0, -71});
    context.stroke(wick, rgb(97, 66, 56), StrokeStyle(2.2, LineCap::round, LineJoin::miter));

    const double o = t - blowOut;
    if (o < 0) {
        // The flame is full-size until 0.38 s before blow-out, then k ramps from 0 to 1. At o =
        // -0.19, k = 0.5, so the flame tilts about 0.49 rad and scales to 74% by 73%.
        const double k = std::max(o / 0.38 + 1, 0.0);
        Surface flame = context;
        flame.translateBy(1, -72);
        flame.rotate(0.05 * std::sin(9 * t) + 0.98 * k);
        flame.scaleBy(1 - 0.52 * k, 1 - 0.54 * k);
        flame.halo(0, -9, 32, rgb(255, 184, 63, 0.45));
        Flame{*this}.lottieFlame(flame, 30, 0);
        // Returning early keeps the ember and the smoke out of every frame before blow-out.
        return;
    }

    // The ember's alpha falls linearly from 1 to 0 over the first 1.5 s after blow-out.
    context.fill(Path::ellipse(QRectF(-0.55, -73.35, 3.1, 2.7)),
                 rgb(228, 130, 72, std::max(1 - o / 1.5, 0.0)));
    Path wisp;
    // Wisps start 0.32 s apart and each lives 2.1 s, so the last one is gone 4.02 s after
    // blow-out. The negated range test also rejects NaN.
    for (int i = 0; i < 7; ++i) {
        const double a = o - 0.32 * i;
        if (!(a >= 0 && a < 2.1))
            continue;
        const double u = a / 2.1;
        wisp.clear();
        for (int n = 0; n <= 24; ++n) {
            // Points toward the tail lag the head by up to 0.3 and are held at 0. The tail
            // therefore stays at the wick until the head has risen, and at n = 24, v equals u.
            const double v = std::max(u - 0.3 * (1 - n / 24.0), 0.0);
            // The sway amplitude is scaled by min(5v, 1), so it is zero at the wick and full once
            // v reaches 0.2.
            const QPointF p(1 + 15 * v +
                                std::min(5 * v, 1.0) * (4 + 17 * v) *
                                    std::sin(0.53 * i + 2.8 * n / 24 + 8 * v),
                            -72 - 92 * v);
            if (n == 0)
                wisp.moveTo(p);
            else
                wisp.addLine(p);
        }
        Surface smoke = context;
        // Older wisps are blurrier, wider and fainter, since blur and width grow with u while
        // alpha falls with 1 - u.
        smoke.addFilter(Filter::blur(0.5 + 1.9 * u));
        smoke.stroke(wisp, rgb(231, 236, 237, 0.66 * (1 - u)),
                     StrokeStyle(1.8 + 3.5 * u, LineCap::round, LineJoin::miter));
    }
}

} // namespace jubrix
