// Calm ambient and weather scenes: fireworks, Holi, jungles, the sloth and bats, rain,
// storm, leaves and the forest canopy. These stay on screen for hours, so every frame is a pure
// function of w, h, t and fixed seeds, and particles are kept to small fills and baked glows.

#include "scenes/AmbientArtwork.h"

#include "render/Assets.h"
#include "scenes/SceneFamilies.h"

#include <QImage>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <mutex>
#include <numbers>
#include <optional>
#include <vector>

namespace jubrix {

namespace {

// AmbientArtwork's scene methods take their Surface by value and then change its transform, clip
// and opacity freely. Each placement, size and phase comes from r() of a fixed integer key plus
// sines of t, so the same time always gives the same picture. Function statics cache the image
// table and one glow sprite per colour. GlowField gathers many soft puffs into a half-resolution
// buffer that is drawn once. The rows table at the end binds each scene ID to a lambda that builds
// an AmbientArtwork from the frame's art and calls one method, and SceneFamilies::ambientArtwork
// hands that table out as a span.
constexpr double pi = std::numbers::pi;

// Short alias so the many hash lookups below read compactly; callers build the key n from small
// primes times loop indices plus per-field offsets, so each field of each particle reads its own
// value.
double r(long long n) {
    return unitHash(n);
}

// Splits a 0xRRGGBB literal into its three bytes, each masked to 0–255, for the fixed palettes
// below.
Color hex(unsigned rgb) {
    return Color::rgb255(int(rgb >> 16) & 0xff, int(rgb >> 8) & 0xff, int(rgb) & 0xff);
}

// Looks an artwork up by its Latin-1 name; the result may be null, and every drawing helper below
// checks for that before use.
const ArtworkAsset* asset(const char* name) {
    return FestivalAssets::find(QString::fromLatin1(name));
}

// Image table entries are looked up once: the table never changes after it is built.
struct AmbientImages {
    const ArtworkAsset* palm = asset("canopy-palm");
    const ArtworkAsset* feather = asset("canopy-feather");
    const ArtworkAsset* monstera = asset("canopy-monstera");
    std::array<const ArtworkAsset*, 4> jungle{asset("jungle-amazon"), asset("jungle-congo"),
                                              asset("jungle-ghats"), asset("jungle-borneo")};
    std::array<const ArtworkAsset*, 5> leaves{asset("autumn-leaf-1"), asset("autumn-leaf-2"),
                                              asset("autumn-leaf-3"), asset("autumn-leaf-4"),
                                              asset("autumn-leaf-5")};
    const ArtworkAsset* sloth = asset("sleeping-sloth");
    std::array<const ArtworkAsset*, 3> sleepMarks{asset("sleep-z-0"), asset("sleep-z-1"),
                                                  asset("sleep-z-2")};
    const ArtworkAsset* bat = asset("roosting-bat");
};

// A function-local static is built once, on first call, and C++ makes that first construction
// thread-safe, so concurrent renders share one table.
const AmbientImages& images() {
    static const AmbientImages table;
    return table;
}

// Width over height; 0 when the image is absent or has no height.
double aspect(const ArtworkAsset* image) {
    // The negated comparisons also reject NaN sizes, which a plain `<= 0` test would let through.
    if (!image || !(image->size.height() > 0) || !(image->size.width() > 0))
        return 0;
    return image->size.width() / image->size.height();
}

void drawInRect(Surface& context, const ArtworkAsset* image, const QRectF& rect) {
    // Empty or NaN rects are skipped, and nothing is drawn when the asset yields no bitmap at the
    // requested size.
    if (!image || !(rect.width() > 0) || !(rect.height() > 0))
        return;
    if (auto bitmap = image->image(context, rect.size()))
        context.draw(*bitmap, rect);
}

// Bernstein form of a cubic Bézier with start p0, controls p1 and p2, and end p3; at s = 0.5 it
// gives (p0 + 3·p1 + 3·p2 + p3) / 8.
QPointF cubicPoint(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double s) {
    const double u = 1 - s;
    return u * u * u * p0 + 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s * p3;
}

StrokeStyle roundStroke(double width) {
    return StrokeStyle(width, LineCap::round, LineJoin::round);
}

// The halo's falloff (colour, then 0.36 of it at half the radius, then clear) baked once per
// colour into a small sprite: a hundred soft puffs a frame cost far less as scaled images than
// as radial gradients.
const Image& glowSprite(Color color) {
    static std::mutex mutex;
    // A few palette colours, never more; a deque keeps handed-out references valid.
    static std::deque<std::pair<Color, Image>> sprites;
    // The cache is keyed on the colour with alpha forced to 1, because glow() applies the alpha as
    // surface opacity; two colours differing only in alpha share one sprite.
    const Color opaque(color.r, color.g, color.b, 1);
    // The lock covers both the search and the insertion, so two threads cannot bake the same
    // colour twice or race on the deque.
    std::lock_guard lock(mutex);
    for (const auto& [c, image] : sprites)
        if (c == opaque)
            return image;
    constexpr int n = 128;
    QImage bitmap(n, n, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < n; ++y) {
        auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < n; ++x) {
            // d is the distance from the pixel centre to the sprite centre in units of the
            // half-width: 0 in the middle, 1 at the edge of the inscribed circle, above 1 in the
            // corners.
            const double d = std::hypot(x + 0.5 - n / 2.0, y + 0.5 - n / 2.0) / (n / 2.0);
            // The two pieces meet at d = 0.5, where both give 0.36, and reach 0 at d = 1; corners
            // past d = 1 are clamped to fully clear.
            const double a = d < 0.5 ? 1 - 1.28 * d : std::max(0.72 * (1 - d), 0.0);
            auto channel = [a](double v) { return int(std::lround(255 * v * a)); };
            // The format is premultiplied, so every colour channel is scaled by the same a as the
            // alpha channel.
            row[x] = qRgba(channel(opaque.r), channel(opaque.g), channel(opaque.b), channel(1));
        }
    }
    sprites.emplace_back(opaque, Image(bitmap));
    // Returned by reference into the deque, which does not move existing elements when it grows at
    // the back.
    return sprites.back().second;
}

// `Surface::halo` drawn from the sprite; the colour's opacity multiplies the glow.
void glow(const Surface& context, double x, double y, double radius, Color color) {
    // A glow with no radius, negative radius, NaN or a fully clear colour draws nothing.
    if (!(radius > 0) || !(color.a > 0))
        return;
    // A copy, so the opacity change below does not reach the caller's surface.
    Surface g = context;
    g.multiplyOpacity(color.a);
    g.draw(glowSprite(color), QRectF(x - radius, y - radius, 2 * radius, 2 * radius));
}

// Holi's hundred-odd overlapping glows, composited among themselves at half a pixel per point
// and then drawn over the canvas as one image: the falloff is soft, so the low resolution does
// not show, and one scaled image costs far less than a hundred glows at full resolution.
class GlowField {
public:
    // One buffer pixel covers two points each way, so the buffer has a quarter of the canvas's
    // pixel count.
    static constexpr double pixelsPerPoint = 0.5;

    GlowField(double w, double h)
        : size(int(std::ceil(w * pixelsPerPoint)), int(std::ceil(h * pixelsPerPoint))) {
        // Each thread keeps one buffer and reallocates it only when the canvas size changes; every
        // GlowField on a thread uses this same buffer, so constructing a second one on that thread
        // clears the first's pixels.
        thread_local QImage buffer;
        if (buffer.size() != size)
            buffer = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // Cleared to transparent so puffs from the previous frame do not persist.
        buffer.fill(0);
        pixels = &buffer;
    }

    // The halo's falloff: the colour, 0.36 of it at half the radius, clear at the radius.
    void add(double x, double y, double radius, Color c) {
        if (pixels->isNull() || !(radius > 0) || !(c.a > 0))
            return;
        // Example: a puff at (50, 30) points with radius 20 maps to centre (25, 15) and radius 10
        // in buffer pixels, giving the box (15, 5)–(35, 25) before clipping to the buffer.
        const double cx = x * pixelsPerPoint, cy = y * pixelsPerPoint, R = radius * pixelsPerPoint;
        const QRect box = QRect(QPoint(int(std::floor(cx - R)), int(std::floor(cy - R))),
                                QPoint(int(std::ceil(cx + R)), int(std::ceil(cy + R))))
                              .intersected(QRect(QPoint(0, 0), size));
        if (box.isEmpty())
            return;
        // Remembers the union of every written box, so draw() scales only that region rather than
        // the whole buffer.
        touched |= box;
        const double inv = 1 / R;
        for (int py = box.top(); py <= box.bottom(); ++py) {
            auto* row = reinterpret_cast<QRgb*>(pixels->scanLine(py));
            const double dy = (py + 0.5 - cy) * inv;
            for (int px = box.left(); px <= box.right(); ++px) {
                const double dx = (px + 0.5 - cx) * inv;
                const double d = std::sqrt(dx * dx + dy * dy);
                // Pixels in the box but outside the circle are left untouched.
                if (d >= 1)
                    continue;
                // The same falloff the sprite bakes, scaled by the colour's alpha.
                const double a = c.a * (d < 0.5 ? 1 - 1.28 * d : 0.72 * (1 - d));
                const QRgb under = row[px];
                // Source-over compositing in premultiplied form: the new colour weighted by a plus
                // what was there weighted by 1 − a, clamped at 255 and rounded.
                const double keep = 1 - a;
                auto mix = [&](double source, int dest) {
                    return std::min(255, int(255 * source * a + dest * keep + 0.5));
                };
                row[px] = qRgba(mix(c.r, qRed(under)), mix(c.g, qGreen(under)),
                                mix(c.b, qBlue(under)), mix(1, qAlpha(under)));
            }
        }
    }

    void draw(Surface& context) const {
        // Nothing is drawn when every add() was skipped.
        if (touched.isEmpty())
            return;
        const QRectF source(touched);
        // Buffer pixels are the source rect; dividing by pixelsPerPoint stretches them back to
        // point coordinates, doubling each side.
        context.draw(Image(*pixels), source,
                     QRectF(source.topLeft() / pixelsPerPoint, source.size() / pixelsPerPoint));
    }

private:
    QSize size;
    QImage* pixels = nullptr;
    QRect touched;
};

// A straight stroke with round caps, as a polygon: small solid polygons take the fast fill path.
Path capsule(QPointF a, QPointF b, double halfWidth) {
    const QPointF v = b - a;
    const double length = std::hypot(v.x(), v.y());
    // Zero-length segments fall back to a rightward direction, so a dot still gets a round shape
    // instead of dividing by zero.
    const QPointF d = length > 1e-9 ? v / length : QPointF(1, 0);
    // n is d turned a quarter turn, the side offset for the capsule's width.
    const QPointF n(-d.y(), d.x());
    std::array<QPointF, 10> points;
    // Angles 0 to π in quarter steps: points 0–4 sweep from +n through −d to −n around a, and
    // points 5–9 mirror that around b from −n through +d to +n, closing a ten-sided outline.
    for (int i = 0; i < 5; ++i) {
        const double alpha = pi / 4 * i;
        const QPointF arc = halfWidth * (std::cos(alpha) * n - std::sin(alpha) * d);
        points[std::size_t(i)] = a + arc;
        points[std::size_t(i + 5)] = b - arc;
    }
    Path path;
    path.addPolygon(points.data(), int(points.size()));
    return path;
}

} // namespace

// --- fireworks ---------------------------------------------------------------------------------

void AmbientArtwork::fireworks(Surface context, bool diwali) const {
    static const std::array<Color, 5> newYear{hex(0xFFCC7D), hex(0xFF9E91), hex(0x9BCBFF),
                                              hex(0xFACFA5), hex(0xD4B6FF)};
    static const std::array<Color, 5> festival{hex(0xFFA620), hex(0xFF528B), hex(0x48E4CB),
                                               hex(0xCF80FF), hex(0xFFDF72)};
    // Diwali uses brighter colours and slower, never-ending launches; New Year fires ten bursts in
    // quick succession.
    const auto& palette = diwali ? festival : newYear;
    const double spacing = diwali ? 1.05 : 0.56;
    // New Year scans bursts 0–9, launched every 0.56 s, so after t ≈ 5.04 + 3.65 = 8.69 s nothing
    // is left on screen.
    int first = 0, last = 9;
    if (diwali) {
        // Diwali launches burst g at 1.05·g, so burst g − 4 is at least 4.2 s old, past the 3.65 s
        // lifetime; the last four indices cover every live burst. For t = 5 s, g = 4 and bursts
        // 1–4 are checked.
        const int g = int(std::floor(t / 1.05));
        first = std::max(g - 3, 0);
        last = std::max(g, 0);
    }
    for (int b = first; b <= last; ++b) {
        const double a = t - spacing * b;
        // a is the burst's age; each burst lives 0.72 s rising plus 2.93 s spreading.
        if (a < 0 || a >= 3.65)
            continue;
        const long long k = 113LL * b;
        // The colour depends only on the burst index, so it stays the same for the whole life of
        // the burst.
        const Color color = palette[b % 5];
        const double X = (0.14 + 0.72 * r(k + 553)) * w;
        const double Y = (0.19 + 0.43 * r(k + 237)) * h;
        if (a < 0.72) {
            // rise goes from 1 to 0 over the climb, and squaring it eases the shell from the
            // bottom edge h into its burst height Y.
            const double rise = 1 - a / 0.72;
            const double y = Y + rise * rise * (h - Y);
            Path trail;
            trail.moveTo(X, y + 19);
            trail.addCurve({X, y}, {X - 1, y + 11}, {X, y + 4});
            context.stroke(trail, color.opacity(0.68), roundStroke(1.4));
            glow(context, X, y, 9, color);
            continue;
        }
        const double s = a - 0.72;
        // Fades linearly to zero at s = 2.93, exactly when the burst's age reaches 3.65 and it is
        // skipped.
        const double fade = std::max(1 - s / 2.93, 0.0);
        const double R0 = (0.12 + 0.12 * r(k + 869)) * std::min(w, h);
        // P eases out toward 1; the tail's Q uses the same curve 0.18 s later, so the streak is
        // long early and shrinks as sparks slow. At s = 1, P ≈ 0.85 and Q ≈ 0.79.
        const double P = 1 - std::exp(-1.9 * s);
        const double s2 = std::max(s - 0.18, 0.0);
        const double Q = 1 - std::exp(-1.9 * s2);
        const Color trailColor = color.opacity(0.78 * fade), dotColor = pearl.opacity(fade);
        for (int j = 0; j < 64; ++j) {
            // Adding the burst index rotates each burst's 64 spokes so that bursts do not line up.
            const double theta = 2 * pi * j / 64 + b;
            const double L = R0 * (0.65 + 0.35 * r(1027 + 79LL * b + 113LL * j));
            const double c = std::cos(theta), sn = std::sin(theta);
            // 13·s² pulls the sparks down like gravity; the tail uses its own lagged time so the
            // streak bends along the fall.
            const QPointF head(X + c * P * L, Y + sn * P * L + 13 * s * s);
            const QPointF tail(X + c * Q * L, Y + sn * Q * L + 13 * s2 * s2);
            context.fill(capsule(tail, head, 0.55), trailColor);
            context.fill(Path::ellipse(QRectF(head.x() - 1.2, head.y() - 1.2, 2.4, 2.4)), dotColor);
        }
        // The central flash widens with time and is gone once s reaches 0.4.
        glow(context, X, Y, 25 * s + 20, color.opacity(std::max(0.8 - 2 * s, 0.0)));
    }
}

// --- rain and storm ----------------------------------------------------------------------------

void AmbientArtwork::weather(Surface context, bool storm) const {
    // Saved so each drop can set its own transform relative to the caller's and the loop can
    // restore it afterward.
    const Affine base = context.transform();
    if (storm) {
        const Color cloud = Color::rgb255(136, 150, 189, 0.18);
        for (int i = 0; i < 6; ++i) {
            const long long k = 316 + 113LL * i;
            context.halo(18 * std::sin(0.14 * t + i) + w * r(k), 54 * r(k - 158) + 18, 108, cloud);
        }
        const double f = fract(t / 19 + 0.12);
        // Lightning peaks once every 19 s, at f = 0.6, i.e. t ≡ 9.12 s (mod 19), and is nonzero
        // only while |f − 0.6| < 1/42, about 0.9 s per cycle.
        const double flash = std::max(1 - 42 * std::abs(f - 0.6), 0.0);
        if (flash > 0)
            context.halo(0.72 * w, 0.1 * h, 132, Color::rgb255(174, 202, 250, 0.22 * flash));
    }

    // Drops on the glass.
    const int drops = storm ? 22 : 12;
    const Color highlight = Color::white().opacity(0.7);
    for (int j = 0; j < drops; ++j) {
        const long long k = 632 + 113LL * j;
        // F is each drop's slide progress, wrapping back to the top; every drop starts at its own
        // offset and slides at its own speed.
        const double F = fract(r(k - 237) + t * (0.018 + 0.012 * r(k - 474)));
        const double J = 1.4 + 2.7 * r(k - 158);
        // Each drop is drawn in local coordinates around its own origin, sliding from 6% to 92% of
        // the height with a small sideways wobble.
        context.setTransform(
            base * Affine::translation(w * r(k) + 1.5 * std::sin(15 * F), h * (0.06 + 0.86 * F)));
        Path drop;
        // A teardrop about 1.9·J tall above the origin and J below, built from two curves that
        // meet at the tip.
        drop.moveTo(0, -1.9 * J);
        drop.addCurve({0, J}, {0.45 * J, -0.8 * J}, {1.6 * J, J});
        drop.addCurve({0, -1.9 * J}, {-1.2 * J, J}, {-J, -0.5 * J});
        context.fill(drop,
                     Shading::linearGradient({Color::rgb255(207, 229, 239, 0.52),
                                              Color::rgb255(68, 96, 117, 0.17),
                                              Color::rgb255(29, 51, 68, 0.31), pearl.opacity(0.55)},
                                             QPointF(-J, -J), QPointF(J, J)));
        context.fill(
            Path::ellipse(QRectF(-0.31 * J - 0.2 * J, -0.47 * J - 0.15 * J, 0.4 * J, 0.3 * J)),
            highlight);
    }
    // Restores the caller's transform before the ripples, which are drawn in canvas coordinates.
    context.setTransform(base);

    // Ripples.
    const int ripples = storm ? 26 : 14;
    const double rippleRate = storm ? 0.68 : 0.35;
    for (int j = 0; j < ripples; ++j) {
        const long long k = 632 + 113LL * j;
        const double P = fract(r(k - 79) + rippleRate * t);
        // Zero at the start and end of each cycle and weighted toward the early part, so a ripple
        // appears sharply and fades as it widens.
        const double alpha = 0.52 * (1 - P) * std::sin(pi * P);
        if (alpha <= 0)
            continue;
        // Radius grows from 2 to 20 units over the cycle, scaled per ripple; the ellipse is 0.38
        // as tall as wide and centred on its anchor point in the lower third of the canvas.
        const double R = (r(k - 316) + 0.55) * (18 * P + 2);
        context.stroke(Path::ellipse(QRectF(w * r(k - 158) - R, h * (0.64 + 0.32 * r(k)) - 0.19 * R,
                                            2 * R, 0.38 * R)),
                       Color::rgb255(195, 219, 233, alpha), 0.7);
    }

    // Streaks, drifting right as they fall.
    const int streaks = storm ? 139 : 62;
    const double m = storm ? 22 : 11;
    const double speed = storm ? 0.45 : 0.28;
    for (int j = 0; j < streaks; ++j) {
        const long long k = 316 + 113LL * j;
        // Each streak falls through a span 38 taller than the canvas, from −20 to h + 18, so it
        // enters and leaves off screen.
        const double y0 = (h + 38) * fract(speed * t + r(k - 237)) - 20;
        // The x offset grows with y0 at 0.14 per unit and wraps at the width, which makes the
        // streak drift right as it falls.
        const double x0 = w * fract(r(k - 158) + 0.14 * y0 / w);
        // Streak length is 6 plus up to m, longer in a storm.
        const double P = m * r(k - 79) + 6;
        Path streak;
        streak.moveTo(x0, y0);
        streak.addCurve({x0 + 0.29 * P, y0 + P}, {x0 + 0.1 * P, y0 + 0.33 * P},
                        {x0 + 0.2 * P, y0 + 0.64 * P});
        context.stroke(streak, Color::rgb255(174, 206, 231, 0.14 + 0.25 * r(k)), roundStroke(0.8));
    }
}

// --- Holi --------------------------------------------------------------------------------------

void AmbientArtwork::holi(Surface context, int seed) const {
    static const std::array<Color, 4> palette{hex(0xF64D9E), hex(0xFFAB32), hex(0x29D6BC),
                                              hex(0x9977FF)};
    // Full strength until t = 7.8 s, then fades linearly to nothing at t = 9 s, after which the
    // scene draws nothing.
    const double endFade = std::clamp((9 - t) / 1.2, 0.0, 1.0);
    if (endFade <= 0)
        return;
    // A new seed moves every puff to fresh hash keys; seed 0 keeps the base layout.
    const long long shift = 113LL * 134 * (seed % 4096);
    struct Puff {
        double x, y;
        Color c;
    };
    // Pure in i and t, so the glow pass and the speck pass below call it separately and get
    // identical puffs.
    auto puff = [&](int i) -> std::optional<Puff> {
        // Three volleys, 0.32 s apart, each centred at a quarter, half or three quarters of the
        // width.
        const int f = i % 3;
        const double a = t - 0.32 * f;
        if (a < 0)
            return std::nullopt;
        // A puff fades out linearly over six seconds, and also with the scene's ending fade.
        const double alpha = endFade * std::max(1 - a / 6, 0.0);
        if (alpha <= 0)
            return std::nullopt;
        const long long k = 113LL * i + shift;
        const double theta = 2 * pi * r(k + 79);
        // S eases out toward a final spread between 78 and 78 + 150 times the hash value, while
        // 7·a² makes the cloud sink over time.
        const double S = (1 - std::exp(-1.13 * a)) * (78 + 150 * r(k + 237));
        return Puff{(0.25 + 0.25 * f) * w + std::cos(theta) * S,
                    0.43 * h + std::sin(theta) * S + 7 * a * a, palette[i % 4].opacity(alpha)};
    };
    // The powder clouds first, as one picture, then the specks over them.
    GlowField glows(w, h);
    for (int i = 0; i < 134; ++i)
        if (const auto p = puff(i))
            glows.add(p->x, p->y, 14 + 30 * r(113LL * i + shift + 316), p->c.opacity(0.43));
    glows.draw(context);
    for (int i = 0; i < 134; ++i) {
        const auto p = puff(i);
        if (!p)
            continue;
        // The six specks of a puff share one small fill.
        Path specks;
        for (int m = 0; m < 6; ++m) {
            // 678 is 6 × 113, so the six specks of puff i use keys that do not overlap those of
            // puff i + 1.
            const long long q = 1343 + 678LL * i + 113LL * m + shift;
            const double rho = 0.45 + 1.1 * r(q - 790);
            const double cx = p->x + 40 * (r(q - 395) - 0.5);
            const double cy = p->y + 35 * (r(q) - 0.5);
            specks.addEllipse(QRectF(cx - rho, cy - rho, 2 * rho, 2 * rho));
        }
        context.fill(specks, p->c.opacity(0.46));
    }
}

// --- swaying leaves ---------------------------------------------------------------------------

void AmbientArtwork::swayingLeaves(Surface context) const {
    // Two boughs from the left and two mirrored from the right, their pivots near or just past the
    // side edges; depth scales each one down.
    bough(context, 0.18 * w, 164, 1, 2, -0.03, 0.7);
    bough(context, -6, 292, 1, 0, 0.19, 1);
    bough(context, 0.91 * w, 159, -1, 1, 0.02, 0.74);
    bough(context, w + 5, 202, -1, 3, 0.32, 0.94);
}

void AmbientArtwork::bough(Surface context, double x, double length, double mirror, int phase,
                           double tilt, double depth) const {
    struct Leaf {
        double px, py, aspect;
    };
    // Per leaf image: the point where the stem attaches, as fractions of width and height, and the
    // picture's height-to-width ratio.
    static constexpr std::array<Leaf, 5> leafShapes{{{0.94, 0.15, 0.8462},
                                                     {0.97, 0.45, 0.6729},
                                                     {0.96, 0.73, 0.7843},
                                                     {0.36, 0.98, 1.4065},
                                                     {0.46, 0.02, 1.4416}}};
    const Color twig = Color::rgb255(102, 68, 50);
    // The bough is anchored above the top edge, and its sway sign flips with mirror, so both sides
    // swing symmetrically.
    context.translateBy(x, -4);
    context.rotate((0.024 * std::sin(0.46 * t + phase) + tilt) * mirror);
    context.scaleBy(mirror * depth, depth);
    const Affine base = context.transform();

    Path branch;
    branch.moveTo(0, 8);
    // The twig curve starts at (0, 8) and ends at (length, 16).
    branch.addCurve({length, 16}, {length / 3, 32}, {2 * length / 3, 34});
    context.stroke(branch, twig, roundStroke(2.6));

    std::array<QPointF, 13> ends;
    Path stems;
    for (int j = 0; j < 13; ++j) {
        const long long k = 711 + 113LL * j;
        const int A = j + phase;
        // Two of every three leaves hang below the branch, the third stands above it; phase shifts
        // which ones.
        const bool hanging = A % 3 != 0;
        const double v = (j + 0.25 + 0.5 * r(k - 79)) / 13;
        // Matches the branch ends: 8 at v = 0 and 16 at v = 1, so each stem starts near the twig.
        const double F = 8 + 71 * v - 63 * v * v;
        const double lift = 8 + 29 * r(k);
        const QPointF D(v * length + 8 + 14 * r(k - 553), hanging ? F + lift : F - lift);
        stems.moveTo(v * length, F);
        stems.addCurve(D, {v * length + 6, F}, {D.x() - 3, D.y() - 1});
        // Stem tips are kept so the second loop can hang a leaf on each one.
        ends[j] = D;
    }
    context.stroke(stems, twig, roundStroke(1.15));

    const auto& leaves = images().leaves;
    for (int j = 0; j < 13; ++j) {
        const long long k = 711 + 113LL * j;
        const int A = j + phase;
        const int n = A % 5;
        const Leaf& shape = leafShapes[n];
        // Recomputed with the same keys as the first loop, so the leaf size and angle match their
        // stem.
        const double v = (j + 0.25 + 0.5 * r(k - 79)) / 13;
        const double W = (19 + 16 * r(k - 395)) * (1.09 - 0.36 * v);
        // (ox, oy) is the offset from the stem attachment point to the picture's centre, at the
        // leaf's width W and height W·aspect. Example: shape 0 at W = 30 gives ox = −13.2 and oy ≈
        // 8.89.
        const double ox = (0.5 - shape.px) * W, oy = (0.5 - shape.py) * W * shape.aspect;
        // Subtracting the offset's own direction makes the attachment-to-centre axis point along
        // the chosen swing angle: about 1.15 rad for hanging leaves, −0.7 for upright ones, plus
        // jitter and two slow sways.
        const double angle = 0.049 * std::sin(1.19 * t + j) +
                             0.13 * std::sin(0.67 * t - 2 * v + phase) +
                             (A % 3 != 0 ? 1.15 : -0.7) + 0.55 * r(k - 474) - std::atan2(oy, ox);
        context.setTransform(base * Affine::translation(ends[j].x(), ends[j].y()) *
                             Affine::rotation(angle) * Affine::translation(ox, oy));
        FestivalAssets::illustration(context, leaves[n], W);
    }
}

// --- forest canopy ----------------------------------------------------------------------------

void AmbientArtwork::forestCanopy(Surface context) const {
    const auto& im = images();
    // Drawn back to front: the two fronds at depth below 1 come first and sway less, and the
    // full-depth fronds then cover them.
    frond(context, im.feather, 0.22, 122, 0.95, 0.3, 2, false, 0.6);
    frond(context, im.palm, 0.7, 142, 0.93, 0.62, 1, false, 0.7);
    frond(context, im.monstera, 0.09, 237, 0.71, 0.59, 3, false, 1);
    frond(context, im.feather, 0.03, 202, 0.95, 0.28, 0, false, 1);
    frond(context, im.monstera, 0.94, 211, 0.71, 0.59, 4, true, 1);
    frond(context, im.palm, 0.85, 181, 0.93, 0.62, 5, false, 1);
}

void AmbientArtwork::frond(Surface context, const ArtworkAsset* image, double x, double width,
                           double heightRatio, double stem, double phase, bool mirrored,
                           double depth) const {
    context.translateBy(x * w, -14);
    // Sway amplitude scales with depth, and its phase depends on x so neighbouring fronds do not
    // swing in step.
    context.rotate(0.036 * depth *
                   (std::sin(0.4 * t - 2.1 * x) + 0.38 * std::sin(0.76 * t + phase)));
    context.scaleBy(mirrored ? -1 : 1, 1);
    // Opacity ranges from 0.82 + 0.18 × 0.6 = 0.928 for the farthest frond to 1 at full depth.
    context.multiplyOpacity(0.82 + 0.18 * depth);
    // Applied after the rotation, so the pivot stays at (x·w, −14) while the picture moves down by
    // half of width × heightRatio and sideways by the stem fraction's distance from mid-width.
    context.translateBy(width * (0.5 - stem), 0.5 * width * heightRatio);
    FestivalAssets::illustration(context, image, width);
}

// --- jungles ----------------------------------------------------------------------------------

void AmbientArtwork::jungle(Surface context, JungleRegion region) const {
    const auto& im = images();
    // Indexes the jungle array by the region's underlying value, which must follow the array's
    // order: amazon, congo, ghats, borneo.
    const auto& own = im.jungle[std::size_t(region)];
    // Each region draws its pieces back to front, and congo and ghats put lianas or drips
    // underneath the boughs.
    switch (region) {
    case JungleRegion::amazon:
        bough(context, im.palm, 0.19, 0.7, false, 0.26, 1.9, 0.78);
        bough(context, im.feather, 1, 0.79, true, 0.15, 3, 1);
        bough(context, own, 0, 1.08, false, 0.04, 0, 1);
        break;
    case JungleRegion::congo:
        lianas(context);
        bough(context, own, 0, 0.73, false, 0.1, 2, 0.88);
        bough(context, own, 1, 1.04, true, 0.04, 0, 1);
        break;
    case JungleRegion::ghats:
        drips(context);
        bough(context, own, 0.11, 0.66, false, 0.21, 2.2, 0.72);
        bough(context, own, 0, 1.04, false, 0.04, 0, 1);
        bough(context, im.feather, 1, 0.62, true, 0.04, 3.8, 1);
        break;
    case JungleRegion::borneo:
        bough(context, im.palm, 0.03, 0.59, false, 0.16, 1.4, 0.78);
        bough(context, own, 0.99, 1.06, true, 0.04, 3.4, 1);
        bough(context, own, 0, 0.72, false, 0.19, 0, 1);
        break;
    }
}

void AmbientArtwork::bough(Surface context, const ArtworkAsset* image, double at, double height,
                           bool fromRight, double lift, double phase, double opacity) const {
    // Nothing is drawn when the image is missing or has no size.
    const double k = aspect(image);
    if (k <= 0)
        return;
    // U is the scene's unit: 17% of the width, or 24% of the height if that is smaller; sizes and
    // lifts are multiples of it.
    const double U = std::min(0.17 * w, 0.24 * h);
    const double sway = std::sin(0.48 * t) + 0.32 * std::sin(0.91 * t + 1.3);
    const double u = 0.022 * sway + 0.033 * std::sin(0.63 * t - phase);
    const double H = height * U;
    const double Wb = H * k;
    context.translateBy(at * w, -lift * U);
    context.scaleBy(fromRight ? -1 : 1, 1);
    // A small shear whose amount u follows the shared sway and the bough's own phase, so the top
    // stays put while the hanging end swings.
    context.concatenate(Affine{1, 0.21 * u, u, 1, 0, 0});
    context.multiplyOpacity(opacity);
    // The rect hangs down from the anchor and starts 0.06 of its width outside it, so the picture
    // overlaps the edge it grows from.
    drawInRect(context, image, QRectF(-0.06 * Wb, 0, Wb, H));
}

void AmbientArtwork::lianas(Surface context) const {
    const double U = std::min(0.17 * w, 0.24 * h);
    const Affine base = context.transform();
    for (int m = 0; m < 2; ++m) {
        const double A = (0.05 + 0.19 * m) * w;
        const double B = (0.46 - 0.04 * m) * w;
        // D sways both inner control points together, so the vine swings as a whole; the two vines
        // are one radian out of phase.
        const double D = 0.034 * U * std::sin(0.41 * t - m);
        const double V = U * (0.33 + 0.12 * m);
        const QPointF p0(A, -0.12 * U), p1(A + 0.24 * B + D, V), p2(A + 0.69 * B + D, 0.73 * V),
            p3(A + B, -0.13 * U);
        Path vine;
        vine.moveTo(p0);
        vine.addCurve(p3, p1, p2);
        context.stroke(vine, Color::rgb255(79, 83, 52), roundStroke(1.7));
        Path sheen;
        sheen.moveTo(p0);
        // The sheen shares the vine's curve with the first control raised one unit, as a thin
        // highlight along its top.
        sheen.addCurve(p3, p1 - QPointF(0, 1), p2);
        context.stroke(sheen, Color::rgb255(169, 154, 105, 0.7), roundStroke(0.6));

        for (int j = 0; j < 12; ++j) {
            const long long M = 79LL * m + 113LL * j;
            // Twelve leaves are spread along the vine with per-leaf jitter; cubicPoint evaluates
            // the same four points, so each leaf sits on the stroked curve.
            const double s = (j + 0.5 + 0.4 * r(M)) / 12.5;
            const QPointF at = cubicPoint(p0, p1, p2, p3, s);
            const double X = 5 + 7 * r(M + 3634);
            context.setTransform(
                base * Affine::translation(at.x(), at.y()) *
                Affine::rotation((j % 2 == 0 ? -0.9 : 0.65) + 0.12 * std::sin(0.6 * t + 5 * s)));
            Path leaf;
            leaf.moveTo(0, 0);
            // Two quadratic curves with controls on opposite sides give an asymmetric leaf of
            // length X pointing along +y.
            leaf.addQuadCurve({0, X}, {-0.56 * X, 0.35 * X});
            leaf.addQuadCurve({0, 0}, {0.29 * X, 0.65 * X});
            context.fill(leaf, Shading::linearGradient({Color::rgb255(67, 87, 56),
                                                        Color::rgb255(132, 149, 83),
                                                        Color::rgb255(82, 102, 67)},
                                                       QPointF(-0.3 * X, 0), QPointF(0.18 * X, X)));
        }
        context.setTransform(base);
    }
}

void AmbientArtwork::drips(Surface context) const {
    const double U = std::min(0.17 * w, 0.24 * h);
    // Drips start within Dw of a side edge: even indices on the left, odd ones mirrored to the
    // right.
    const double Dw = std::min(1.8 * U, 0.25 * w);
    for (int j = 0; j < 22; ++j) {
        const long long k = 4424 + 113LL * j;
        double x = Dw * r(k);
        if (j % 2 == 1)
            x = w - x;
        const double p = fract(r(k - 79) + (0.21 + 0.11 * r(k - 158)) * t);
        // Each drip fades in and out over one cycle while falling from the top down to U.
        const double alpha = 0.28 * std::sin(pi * p);
        if (alpha <= 0)
            continue;
        const double y = U * p;
        // The drip slants slightly as it falls, 0.09 sideways per unit of drop.
        const double x1 = x - 0.09 * y;
        Path drip;
        drip.moveTo(x1, y);
        drip.addCurve({x1 - 1, y + 5}, {x1, y}, {x1 - 0.8, y + 4});
        context.stroke(drip, Color::rgb255(194, 221, 223, alpha), roundStroke(0.7));
    }
}

// --- the sloth and the bats -------------------------------------------------------------------

void AmbientArtwork::characterVibe(Surface context, SceneID scene) const {
    // The characters live only in the top quarter of the canvas, below the headroom offset.
    context.clipToRect(QRectF(0, 0, w, 0.25 * h));
    context.translateBy(0, headroom);
    // One unit becomes the band's height below the headroom, kept between 1 and 160 and no more
    // than a fifth of the width. Example: w = 1000, h = 400, headroom 20 gives s = 80 and W = 12.5
    // units.
    const double s = std::min(w / 5, std::min(std::max(0.25 * h - headroom, 1.0), 160.0));
    context.scaleBy(s, s);
    const double W = w / s;
    if (scene == SceneID::batRoost) {
        hangingBats(context, W);
        return;
    }
    const auto& im = images();
    Surface sloth = context;
    // The sloth hangs at 76% of the band's width and bobs gently in x and y at unrelated rates.
    sloth.translateBy(0.76 * W + 0.025 * std::sin(0.72 * t), 0.59 + 0.042 * std::sin(0.91 * t));
    sloth.rotate(0.018 * std::sin(0.74 * t));
    character(sloth, im.sloth, 0.62 + 0.006 * std::sin(1.12 * t), 0.5);
    for (int i = 0; i < 3; ++i) {
        // Three marks share a 3.8 s cycle staggered by a third, so one appears roughly every 1.27
        // s.
        const double u = fract(t / 3.8 + i / 3.0);
        const double k = aspect(im.sleepMarks[i]);
        const double alpha = std::sin(pi * u);
        if (k <= 0 || alpha <= 0)
            continue;
        // Copied from the sloth's surface, so each mark inherits the sloth's position and sway.
        Surface mark = sloth;
        mark.translateBy(0.34 * u - 0.07, -0.3 * u - 0.22);
        mark.rotate(0.14 * std::sin(6 * u + i));
        mark.multiplyOpacity(alpha);
        mark.addFilter(Filter::shadow(Color(0, 0, 0, 0.65), 0.008, 0, 0.005));
        // The mark's height grows from 0.074 to 0.151 units as it rises, and multiplying by the
        // aspect turns that into the width passed along.
        FestivalAssets::illustration(mark, im.sleepMarks[i], (0.074 + 0.077 * u) * k);
    }
}

void AmbientArtwork::character(Surface context, const ArtworkAsset* image, double height,
                               double anchorY) {
    const double k = aspect(image);
    // anchorY is the fraction of the height that sits above the origin; 0.5 centres the picture on
    // it.
    if (k <= 0 || !(height > 0))
        return;
    const double width = height * k;
    drawInRect(context, image, QRectF(-width / 2, -height * anchorY, width, height));
}

void AmbientArtwork::hangingBats(Surface context, double width) const {
    context.translateBy(0.12 * width, 0);
    const Color bark = Color::rgb255(98, 75, 65);
    Path vine;
    vine.moveTo(0, 0.045);
    // A 32-segment polyline that sags 0.1 units at its middle over a span of 1.52 units.
    for (int i = 1; i <= 32; ++i)
        vine.addLine(1.52 * i / 32, 0.045 + 0.1 * std::sin(pi * i / 32));
    context.stroke(vine, bark, roundStroke(0.022));
    Path stalk;
    stalk.moveTo(-0.19, -0.04);
    stalk.addCurve({0, 0.045}, {-0.11, 0.025}, {-0.05, 0.02});
    context.stroke(stalk, bark, roundStroke(0.025));
    Path tendril;
    tendril.moveTo(1.27, 0.0944);
    tendril.addCurve({1.48, 0.01}, {1.4, 0.07}, {1.43, 0.05});
    context.stroke(tendril, bark, roundStroke(0.009));

    const ArtworkAsset* bat = images().bat;
    const double k = aspect(bat);
    if (k <= 0)
        return;
    static constexpr std::array<double, 3> xs{0.21, 0.72, 1.27};
    static constexpr std::array<double, 3> heights{0.51, 0.68, 0.56};
    const Affine base = context.transform();
    for (int i = 0; i < 3; ++i) {
        const double c = std::sin(0.75 * t + 1.4 * i);
        const double x = xs[i];
        // The bat's y is the vine's own curve at x, sin(π·x/1.52), raised 0.008, so the picture
        // hangs from the vine; the middle bat is mirrored and each one rocks and stretches
        // slightly in time with its own phase.
        context.setTransform(base * Affine::translation(x, 0.037 + 0.1 * std::sin(pi * x / 1.52)) *
                             Affine::rotation(0.044 * c) *
                             Affine::scale(i == 1 ? -1 : 1, 1 + 0.009 * c));
        const double height = heights[i];
        drawInRect(context, bat, QRectF(-height * k / 2, 0, height * k, height));
    }
}

// --- rows -------------------------------------------------------------------------------------

namespace {

// Shared by the four jungle rows, which differ only in the region.
void drawJungle(Surface c, const SceneFrame& f, JungleRegion region) {
    AmbientArtwork{f.art}.jungle(c, region);
}

// Each row builds a fresh AmbientArtwork from the frame's art and calls a single method; the sloth
// and bat rows share characterVibe, which branches on the frame's scene ID.
constexpr SceneRow rows[] = {
    {SceneID::newYear,
     [](Surface c, const SceneFrame& f) { AmbientArtwork{f.art}.fireworks(c, false); }},
    {SceneID::holi,
     [](Surface c, const SceneFrame& f) { AmbientArtwork{f.art}.holi(c, f.artwork.pileSeed); }},
    {SceneID::amazon,
     [](Surface c, const SceneFrame& f) { drawJungle(c, f, JungleRegion::amazon); }},
    {SceneID::congo, [](Surface c, const SceneFrame& f) { drawJungle(c, f, JungleRegion::congo); }},
    {SceneID::westernGhats,
     [](Surface c, const SceneFrame& f) { drawJungle(c, f, JungleRegion::ghats); }},
    {SceneID::borneo,
     [](Surface c, const SceneFrame& f) { drawJungle(c, f, JungleRegion::borneo); }},
    {SceneID::sloth,
     [](Surface c, const SceneFrame& f) {
         AmbientArtwork{f.art}.characterVibe(c, f.artwork.scene);
     }},
    {SceneID::batRoost,
     [](Surface c, const SceneFrame& f) {
         AmbientArtwork{f.art}.characterVibe(c, f.artwork.scene);
     }},
    {SceneID::rain,
     [](Surface c, const SceneFrame& f) { AmbientArtwork{f.art}.weather(c, false); }},
    {SceneID::storm,
     [](Surface c, const SceneFrame& f) { AmbientArtwork{f.art}.weather(c, true); }},
    {SceneID::leaves,
     [](Surface c, const SceneFrame& f) { AmbientArtwork{f.art}.swayingLeaves(c); }},
    {SceneID::forest,
     [](Surface c, const SceneFrame& f) { AmbientArtwork{f.art}.forestCanopy(c); }},
};

} // namespace

// The table is a namespace-scope array, so the span stays valid for the whole program.
std::span<const SceneRow> SceneFamilies::ambientArtwork() {
    return rows;
}

} // namespace jubrix
