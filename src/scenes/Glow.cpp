#include "scenes/Glow.h"

#include <algorithm>
#include <cmath>

namespace jubrix {

namespace {

// Large enough that bilinear upscaling of the smooth fade shows no steps at 4K.
constexpr int spritePixels = 96;

} // namespace

double GlowSprite::falloff(double fraction) {
    if (!(fraction < 1))
        return 0;
    const double f = std::max(fraction, 0.0);
    return f < 0.5 ? 1 - 1.28 * f : 0.72 * (1 - f);
}

GlowSprite::GlowSprite(Color color) {
    QImage bits(spritePixels, spritePixels, QImage::Format_ARGB32_Premultiplied);
    const double half = spritePixels / 2.0;
    for (int y = 0; y < spritePixels; ++y) {
        auto* row = reinterpret_cast<QRgb*>(bits.scanLine(y));
        for (int x = 0; x < spritePixels; ++x) {
            const double d = std::hypot(x + 0.5 - half, y + 0.5 - half) / half;
            const double a = falloff(d);
            auto channel = [a](double c) {
                return int(std::lround(255 * std::clamp(c, 0.0, 1.0) * a));
            };
            row[x] = qRgba(channel(color.r), channel(color.g), channel(color.b),
                           int(std::lround(255 * a)));
        }
    }
    sprite = Image(std::move(bits), spritePixels / 2.0);
}

void GlowSprite::draw(Surface context, double x, double y, double radius, double opacity) const {
    if (!(radius > 0) || !(opacity > 0))
        return;
    context.multiplyOpacity(std::min(opacity, 1.0));
    // Light adds to what it falls on: two overlapping glows brighten instead of one hiding the
    // other, and a glow over a coloured shape tints it rather than greying it.
    context.setBlendMode(BlendMode::plusLighter);
    // A glow is round, so under any turn or mirror it is drawn upright in device pixels: an
    // unrotated image draw is several times cheaper than a rotated one.
    const Affine& m = context.transform();
    const double sx = m.scaleX(), sy = m.scaleY();
    if (std::abs(sx - sy) <= 1e-6 * std::max(sx, sy) &&
        std::abs(m.a * m.c + m.b * m.d) <= 1e-9 * sx * sy) {
        const QPointF centre = m.map(QPointF(x, y));
        const double r = radius * sx;
        context.setTransform(Affine());
        context.draw(sprite, QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r));
        return;
    }
    context.draw(sprite, QRectF(x - radius, y - radius, 2 * radius, 2 * radius));
}

} // namespace jubrix
