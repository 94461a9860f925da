// The claw machine, drawn from the pile time alone.

#include "scenes/ClawMachine.h"

#include "render/Turntable.h"
#include "scenes/Maxxing.h"
#include "scenes/SceneFamilies.h"
#include "scenes/StillPicture.h"

#include <algorithm>
#include <cmath>

namespace jubrix {

namespace {} // namespace

void ClawMachine::clawMachine(Surface context) const {
    if (!(w > 0) || !(h > 0))
        return;
    const double m = std::min(0.24 * h, 0.2 * w);
    const double haul = smoothstep((t - 5.75) / 1.82);
    if (haul >= 1)
        return;
    // The pile itself never bursts: the claw carries it off instead.
    Maxxing pile{*this};
    pile.t = std::min(t, 5.68);
    auto drawPile = [&](Surface& s) { pile.maxxing(s, MaxxingToy::plush, 0, true); };
    const Affine held = context.transform();
    if (haul > 0 && held.b == 0 && held.c == 0 && held.d > 0) {
        // Carried off whole: the pile is lifted by whole device pixels, so its still picture is
        // copied up pixel for pixel instead of every toy being drawn again each frame. Only what
        // can come into view is kept: the canvas and the toys' reach below its bottom edge.
        context.translateBy(0, -std::round(1.36 * h * haul * held.d) / held.d);
        const QRectF reach(0, 0, w, h + pile.spriteDiameter(MaxxingToy::plush));
        drawStill(context, {}, QStringLiteral("claw pile|%1|%2").arg(w).arg(h), reach, drawPile,
                  held);
    } else {
        context.translateBy(0, -1.36 * h * haul);
        drawPile(context);
    }

    const double g = smoothstep((t - 2.68) / 2.05);
    const double k = smoothstep((t - 4.72) / 0.72);
    const double ox = ((1 - g) * 0.19 + 0.53) * w;
    const double oy = (0.49 * g - 0.2) * h;

    if (t > 3.3) {
        const auto prize = Turntable::load(MaxxingToy::plush, m * devicePixelsPerPoint(context));
        if (prize && !prize->variants.empty() && !prize->variants.front().empty()) {
            const double top = (0.29 * h + 1.56 * m) * smoothstep((t - 3.3) / 1.13) - 1.5 * m;
            context.draw(prize->variants.front().front(), QRectF(0.53 * w - 0.5 * m, top, m, m));
        }
    }

    Surface claw = context;
    claw.translateBy(ox, oy);
    claw.stroke(Path::rect(QRectF(-0.016 * m, -1.5 * h, 0.032 * m, 1.5 * h)),
                Color::rgb255(98, 119, 138), 0.018 * m);

    Path prong;
    prong.moveTo(0, 0);
    prong.addQuadCurve({m * (0.69 - 0.24 * k), 0.39 * m}, {0.54 * m, 0.16 * m});
    prong.addQuadCurve({m * (0.6 - 0.44 * k), 0.76 * m}, {m * (0.78 - 0.29 * k), 0.61 * m});
    const struct {
        double width;
        Color color;
    } passes[] = {{0.083, Color::rgb255(40, 49, 62)},
                  {0.059, Color::rgb255(155, 175, 188)},
                  {0.02, Color::rgb255(245, 255, 255)}};
    for (double side : {-1.0, 1.0}) {
        Surface mirrored = claw;
        mirrored.scaleBy(side, 1);
        for (const auto& pass : passes)
            mirrored.stroke(prong, pass.color,
                            StrokeStyle(pass.width * m, LineCap::round, LineJoin::round));
    }

    const QRectF head(-0.22 * m, -0.14 * m, 0.44 * m, 0.3 * m);
    claw.fill(Path::roundedRect(head, 0.08 * m, true),
              Shading::linearGradient({Color::rgb255(53, 61, 74), Color::rgb255(205, 222, 224),
                                       Color::white(), Color::rgb255(102, 113, 130),
                                       Color::rgb255(40, 48, 60)},
                                      QPointF(head.left(), 0), QPointF(head.right(), 0)));
    const double pivot = 0.064 * m;
    claw.fill(Path::ellipse(QRectF(-pivot, -pivot, 2 * pivot, 2 * pivot)),
              Color::rgb255(179, 30, 56));
}

namespace {

constexpr SceneRow rows[] = {
    {SceneID::clawMachine,
     [](Surface c, const SceneFrame& f) { ClawMachine{f.art}.clawMachine(c); }},
};

} // namespace

std::span<const SceneRow> SceneFamilies::clawMachine() {
    return rows;
}

} // namespace jubrix
