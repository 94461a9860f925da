/*
 * Draws falling snowflakes and the drifts that build up on ledges, each from a fixed hash of its
 * index and the current time, so any frame can be drawn on its own. Flakes wrap down the canvas,
 * and most of them stop at the top of the first ledge they fall over. Each drift is traced from
 * samples along its ledge, grows toward full height from the moment the ledge appeared, and is
 * lowered where its swept map says. `snowLayer` fills in the canvas size and time from an
 * `Artwork` and picks its ledges, or the floor when there are none.
 */
#include "scenes/ChristmasSnow.h"

#include "scenes/Glow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace jubrix {

namespace {

constexpr double stillTime = 12; // the frozen frame under reduce motion
// The drift height used while motion is reduced, in place of the time-based growth.
constexpr double stillGrowth = 0.7;

} // namespace

void ChristmasSnow::christmasSnow(Surface context, std::span<const SnowLedge> ledges,
                                  bool heavy) const {
    static const GlowSprite haloSprite(Color::white(1));
    // The flake count scales with the aspect ratio, with a floor of 20. Heavy snow on a 16:9
    // canvas gives 177 flakes.
    const int count = std::max(20, static_cast<int>((heavy ? 100.0 : 44.0) * w / h));
    for (int i = 0; i < count; ++i) {
        const double g = unitHash(113LL * i + 395);
        const double x =
            unitHash(113LL * i + 237) * w + 0.018 * h * std::sin((0.2 * g + 0.35) * t + i);
        double landing = 1;
        // Every third flake ignores the ledges and falls to the bottom of the canvas.
        if (i % 3 != 0)
            for (const SnowLedge& l : ledges)
                if (l.left * w <= x && x <= l.right * w)
                    landing = std::min(landing, l.top);
        const double rho = (0.0051 * g * g + 0.0019) * h;
        // The distance to the flake's landing line, never less than twice its radius.
        const double fall = std::max(2 * rho, rho + landing * h);
        // Dividing the speed by `fall` keeps the rate in pixels the same whatever the drop. The
        // wrap takes y from -ρ down to `fall` - ρ.
        const double y =
            fall * fract(unitHash(113LL * i + 79) + h * t * (0.081 * g + 0.042) / fall) - rho;
        const double a = 0.22 * g + 0.24;
        // The flake's halo from a baked sprite: the same fade as a gradient fill, at a fraction of
        // its cost for the dozens of flakes of every frame.
        Surface glow = context;
        glow.multiplyOpacity(a);
        const double r = 1.7 * rho;
        glow.draw(haloSprite.image(), QRectF(x - r, y - r, 2 * r, 2 * r));
        context.fill(Path::ellipse(QRectF(x - rho, y - 0.93 * rho, 2 * rho, 1.86 * rho)),
                     Color::white(1, 0.45 * g + 0.48));
    }

    if (ledges.empty())
        return;
    const bool still = context.environment().reduceMotion;
    const double step = std::max(0.004 * h, 3.0);
    const double glow = std::max(0.0032 * h, 1.0);
    const double tau = heavy ? 8 : 12;
    Path outline;
    for (const SnowLedge& l : ledges) {
        double growth = stillGrowth;
        if (!still) {
            const double age = t - l.appeared;
            if (age <= 0)
                continue;
            // Growth approaches 1 exponentially, reaching 63% after τ seconds: 8 s for heavy snow
            // and 12 s otherwise.
            growth = 1 - std::exp(-age / tau);
        }
        const double x0 = l.left * w, x1 = l.right * w, span = x1 - x0;
        if (!(span > 0))
            continue;
        const double base = l.top * h, ox = l.origin * w;
        // The width over which the drift's ends taper, capped so that short ledges keep a flat
        // middle.
        const double taper = std::min(0.043 * h, 0.18 * span);
        // At least two segments, each roughly `step` pixels wide.
        const int n = std::max(2, static_cast<int>(std::ceil(span / step)));
        const double phase = unitHash(113LL * l.seed + 2449) * 2 * std::numbers::pi;
        auto point = [&](int k) {
            const double X = x0 + span * k / n;
            const double u = (X - ox) / h;
            const double O = std::cos(phase + 36 * u + std::sin(14 * u));
            const double S = std::sin(phase + 105 * u + 0.9 * std::sin(39 * u));
            // The ends are eased with a smoothstep, so the height falls to zero exactly at x0 and
            // x1.
            const double e = std::min(std::min(x1 - X, X - x0) / taper, 1.0);
            const double s = e * e * (3 - 2 * e);
            double q = 1;
            if (!l.swept.empty()) {
                // Swept amounts are keyed by 6-pixel cells measured from the ledge's origin. A
                // missing entry leaves the height whole.
                const auto found = l.swept.find(static_cast<int>(std::floor((X - ox) / 6)));
                if (found != l.swept.end())
                    q = found->second;
            }
            const double height =
                s * (0.004 + 0.01 * (0.5 + 0.5 * O) + 0.006 * (0.5 + 0.5 * S)) * h * growth * q;
            return QPointF(X, base - height);
        };
        outline.clear();
        outline.moveTo(x0, base);
        QPointF previous = point(0);
        for (int k = 1; k <= n; ++k) {
            const QPointF current = point(k);
            // Uses each sample as a control point and the midpoints as endpoints, which gives a
            // smooth curve without corners.
            outline.addQuadCurve((previous + current) / 2, previous);
            previous = current;
        }
        outline.addQuadCurve(QPointF(x1, base), previous);
        outline.closeSubpath();

        Surface drift = context;
        // Clips the drift and its white glow to a band just around the ledge line.
        drift.clipToRect(QRectF(x0, base - 0.042 * h, span, 0.049 * h));
        drift.addFilter(Filter::shadow(Color::white(1, 0.65), glow));
        drift.fill(outline, Shading::linearGradient(
                                {Color::white(1), Color::white(1), Color::rgb255(220, 232, 242)},
                                QPointF(x0, base - 0.012 * h * growth), QPointF(x0, base + 0.6)));
    }
}

void ChristmasSnow::snowLayer(Surface& surface, QSizeF size, const Artwork& artwork) {
    if (!(size.width() > 0) || !(size.height() > 0))
        return;
    ChristmasSnow snow;
    snow.w = size.width();
    snow.h = size.height();
    // Under reduce motion the time is fixed, so every frame is the same still picture.
    snow.t = artwork.reduceMotion ? stillTime : artwork.elapsed;
    // With no ledges handed down, the snow falls onto the single floor ledge.
    const std::span<const SnowLedge> ledges =
        artwork.snowLedges ? std::span<const SnowLedge>(artwork.snowLedges, artwork.snowLedgeCount)
                           : std::span<const SnowLedge>(&SnowLedge::floor, 1);
    snow.christmasSnow(surface, ledges, artwork.scene == SceneID::snow);
}

} // namespace jubrix
