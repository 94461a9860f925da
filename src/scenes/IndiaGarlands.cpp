// Garlands, torans, hanging diyas and Janmashtami.

#include "scenes/IndiaGarlands.h"

#include "scenes/AmbientArtwork.h"

#include "render/Assets.h"
#include "scenes/Flame.h"
#include "scenes/Glow.h"
#include "scenes/SceneFamilies.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace jubrix {

namespace {

constexpr double pi = std::numbers::pi;

// Deterministic value per seed, so leaf sizes stay the same from frame to frame.
double r(long long n) {
    return unitHash(n);
}

const ArtworkAsset* named(const char* name) {
    return FestivalAssets::find(QString::fromLatin1(name));
}

// Height over width, or 0 for a missing asset or one with zero width; multiplying a width by it
// gives the drawn height.
double aspect(const ArtworkAsset* a) {
    return a && a->size.width() > 0 ? a->size.height() / a->size.width() : 0;
}

// Draws `asset` `width` wide centred on (x, y) of `context`.
void place(Surface context, const ArtworkAsset* asset, double x, double y, double width) {
    // A missing asset draws nothing, so absent artwork leaves a gap rather than failing.
    if (!asset)
        return;
    context.translateBy(x, y);
    FestivalAssets::illustration(context, asset, width);
}

const IndiaGarlands::Pendant bluePendant{
    "diwali-blue", 0.52, 0.63, Color::rgb255(255, 145, 72), true, {0.48, 0.681}, 0.31};
const IndiaGarlands::Pendant rosePendant{
    "diwali-candle", 0.44, 0.56, Color::rgb255(255, 191, 105), true, {0.477, 0.355}, 0.16};
const IndiaGarlands::Pendant kandilPendant{"diwali-kandil", 0.5, 0.56, Color::rgb255(255, 160, 61),
                                           false,           {},  0};

// One tint per row slot, indexed by the same j as diwaliRow.
const std::array<Color, 5> rowTints = {Color::rgb255(34, 213, 255), Color::rgb255(255, 77, 151),
                                       Color::rgb255(255, 173, 36), Color::rgb255(205, 105, 255),
                                       Color::rgb255(51, 230, 171)};

} // namespace

// The five lamps are mirrored about the middle kandil, with the same pendant and numbers at slots
// 0 and 4, and at 1 and 3.
const IndiaGarlands::RowItem IndiaGarlands::diwaliRow[5] = {{&bluePendant, 29, 13},
                                                            {&rosePendant, 35, 29},
                                                            {&kandilPendant, 48, 20},
                                                            {&rosePendant, 35, 29},
                                                            {&bluePendant, 29, 13}};

void IndiaGarlands::marigoldToran(Surface context) const {
    static const ArtworkAsset* drop = named("marigold-drop");
    static const ArtworkAsset* swag = named("marigold-swag");
    // About one swag per 100 points, with at least 4. There are n + 1 drops, one at each join, and
    // n swags between them. e scales a 76.8-point slot: w = 768 gives n = 8, s = 96 and e = 1.25.
    const int n = std::max(int(std::lround(w / 100)), 4);
    const double s = w / n;
    const double e = s / 76.8;
    for (int k = 0; k <= n; ++k) {
        Surface hang = context;
        hang.translateBy(s * k, 34 * e);
        // The phase shifts by 0.51 per drop, so the sway ripples along the garland instead of
        // moving in unison.
        hang.rotate(0.045 * std::sin(0.74 * t - 0.51 * k));
        place(hang, drop, 0, 45 * e, 22 * e);
        if (k < n)
            place(context, swag, s / 2 + s * k, 17.5 * e, s + 0.15);
    }
}

void IndiaGarlands::mangoMarigoldGarland(Surface context) const {
    static const ArtworkAsset* garland = named("mango-marigold-garland");
    if (!garland)
        return;
    // One garland per roughly 670 points, at least one, each stretched to an equal share of the
    // width.
    const int n = std::max(int(std::lround(w / 670)), 1);
    const double width = w / n;
    for (int i = 0; i < n; ++i) {
        Surface copy = context;
        copy.translateBy(width * (i + 0.5), -3);
        copy.rotate(0.009 * std::sin(0.85 * t));
        // The centre sits half the drawn height below y = −3, so the garland's top edge lies at
        // −3.
        place(copy, garland, 0, width * aspect(garland) / 2, width);
    }
}

void IndiaGarlands::mangoLeaves(Surface context) const {
    static const ArtworkAsset* leaf = named("mango-leaf");
    static const ArtworkAsset* reverse = named("mango-leaf-reverse");
    Path cord;
    cord.moveTo(0, 5);
    cord.addCurve({w, 5}, {w / 3, 11.5}, {2 * w / 3, 11.5});
    context.stroke(cord, Color::rgb255(184, 166, 120), 0.9);
    // Roughly one leaf per 37 points, with at least 10.
    const int n = std::max(int(std::lround(w / 37)), 10);
    for (int i = 0; i < n; ++i) {
        const double x = (i + 0.5) * w / n;
        const double f = (w / n) * (0.7 + 0.17 * r(113LL * i + 158));
        // Leaves alternate between the two images, each shifted a quarter of its width to opposite
        // sides.
        const bool odd = i % 2 != 0;
        Surface hang = context;
        // Hangs from 5 + 5·sin(πx/w), which follows the cord's sag: the curve's middle is at 9.875
        // and the hang point at 10.
        hang.translateBy(x, 5 + 5 * std::sin(pi * x / w));
        hang.rotate(0.046 * (std::sin(0.55 * t - x / 173) + 0.28 * std::sin(0.91 * t - x / 80)));
        place(hang, odd ? leaf : reverse, (odd ? 0.25 : -0.25) * f, 1.83 * f - 1, f);
    }
}

// j must be between 0 and 4, because it indexes diwaliRow, tintGlows and the fixed filter choices.
void IndiaGarlands::diwaliPendant(Surface context, int j) const {
    struct Resolved {
        const ArtworkAsset* blue = named(bluePendant.asset);
        const ArtworkAsset* rose = named(rosePendant.asset);
        const ArtworkAsset* kandil = named(kandilPendant.asset);
    };
    // Assets are resolved once, and each glow sprite is rendered once per colour, not once per
    // frame.
    static const Resolved images;
    static const std::array<GlowSprite, 5> tintGlows = {
        GlowSprite(rowTints[0]), GlowSprite(rowTints[1]), GlowSprite(rowTints[2]),
        GlowSprite(rowTints[3]), GlowSprite(rowTints[4])};
    static const GlowSprite blueLight(bluePendant.light), roseLight(rosePendant.light),
        kandilLight(kandilPendant.light);

    const RowItem& item = diwaliRow[j];
    const Pendant& p = *item.pendant;
    // Pendants are told apart by address, so a Pendant must be one of the three constants above.
    const bool blue = &p == &bluePendant, rose = &p == &rosePendant;
    const ArtworkAsset* image = blue ? images.blue : rose ? images.rose : images.kandil;
    const GlowSprite& light = blue ? blueLight : rose ? roseLight : kandilLight;
    if (!image)
        return;
    const double W = item.width, c = item.cord;
    const double E = W * aspect(image);
    // A flicker factor between 0.82 and 1.0, scaling every glow's opacity.
    const double F = 0.91 + 0.06 * std::sin(2.7 * t + j) + 0.03 * std::sin(4.3 * t);

    Surface hang = context;
    // Each lamp hangs at the centre of its fifth of the width.
    hang.translateBy((j + 0.5) * w / 5, 0);
    hang.rotate(0.048 * std::sin(0.63 * t - 0.77 * j));
    // A lamp whose picture cannot be decoded hangs nothing: no cord, glow or flame in mid-air.
    const std::optional<Image> picture = image->image(hang, QSizeF(W, E));
    if (!picture)
        return;
    Path cord;
    cord.moveTo(0, 0);
    cord.addCurve({0, c + 0.7}, {0, c / 3}, {0, 0.67 * c});
    hang.stroke(cord, Color::rgb255(207, 173, 128), StrokeStyle(0.75, LineCap::round));

    // The picture's left edge is at x0 − W/2 = −pivot·W, so the point at fraction pivot of its
    // width lies under the cord.
    const double x0 = (0.5 - p.pivot) * W;
    const QPointF g(x0, c + p.flameY * E);
    // Layers from the back: a wide tint glow, a warm light, the picture, the flame, then a small
    // bright core on top.
    tintGlows[j].draw(hang, g.x(), g.y(), 1.65 * W, 0.55 * F);
    light.draw(hang, g.x(), g.y(), 0.89 * W, 0.62 * F);

    Surface tinted = hang;
    tinted.addFilter(Filter::saturation(1.55));
    // Slots 3 and 4 get extra hue turns, so the mirrored lamps differ in colour from their twins
    // at 1 and 0.
    if (j == 3)
        tinted.addFilter(Filter::hueRotation(-pi / 5));
    else if (j == 4)
        tinted.addFilter(Filter::hueRotation(-29 * pi / 90));
    tinted.draw(*picture, QRectF(x0 - W / 2, c, W, E));

    if (p.hasWick) {
        Surface wick = hang;
        // The wick is placed in picture fractions, measured from the pivot like the picture
        // itself.
        wick.translateBy((p.wick.x() - p.pivot) * W, c + p.wick.y() * E);
        // The 0.23·j offset keeps the five flames flickering out of step.
        Flame{static_cast<const FestivalArt&>(*this)}.lottieFlame(wick, p.flameHeight * E,
                                                                  0.23 * j);
    }
    light.draw(hang, g.x(), g.y(), 0.37 * W, 0.52 * F);
}

void IndiaGarlands::diwaliHangings(Surface context) const {
    // Fireworks are drawn first so that they stay behind the lamps.
    AmbientArtwork{*this}.fireworks(context, true);
    for (int j = 0; j < 5; ++j)
        diwaliPendant(context, j);
}

void IndiaGarlands::janmashtami(Surface context) const {
    static const ArtworkAsset* pot = named("dahi-handi");
    static const ArtworkAsset* pyramid = named("govinda-team");
    // The knot sits at 22 % of the height, but never lower than 124.
    const double y0 = std::min(0.22 * h, 124.0);
    const QPointF knot(0.56 * w, y0);
    struct Strand {
        Color color;
        double k, j;
    };
    // Three strands, offset slightly at the ends and across the middle, so the rope reads as
    // twisted.
    const Strand strands[3] = {{Color::rgb255(133, 89, 57), 4, -1},
                               {Color::rgb255(242, 202, 131), 3, 0},
                               {Color::rgb255(183, 132, 79), 2, 1}};
    for (const Strand& s : strands) {
        Path rope;
        rope.moveTo(-5, -s.k);
        rope.addCurve(knot, {0.18 * w, 0.6 * y0 + s.j}, {0.4 * w, y0 + s.j});
        rope.addCurve({w + 5, -s.k}, {0.73 * w, y0 + s.j}, {0.88 * w, 0.55 * y0 + s.j});
        context.stroke(rope, s.color, StrokeStyle(1.8, LineCap::round));
    }
    Surface swing = context;
    // The pot is placed on a Surface that swings about the knot; the pyramid below uses the
    // unrotated context, so it stays still.
    swing.translateBy(knot.x(), knot.y());
    swing.rotate(0.068 * std::sin(0.92 * t));
    place(swing, pot, -0.4318181818181818, 65.96022727272728, 76);
    place(context, pyramid, knot.x(), y0 + 132.13636363636363 + 13 + 59.8469387755102, 102);
}

namespace {

// The scene table handed to SceneFamilies; each entry builds IndiaGarlands from the frame's art.
constexpr SceneRow rows[] = {
    {SceneID::mangoMarigoldGarland,
     [](Surface c, const SceneFrame& f) { IndiaGarlands{f.art}.mangoMarigoldGarland(c); }},
    {SceneID::marigoldToran,
     [](Surface c, const SceneFrame& f) { IndiaGarlands{f.art}.marigoldToran(c); }},
    {SceneID::mangoLeaves,
     [](Surface c, const SceneFrame& f) { IndiaGarlands{f.art}.mangoLeaves(c); }},
    {SceneID::janmashtami,
     [](Surface c, const SceneFrame& f) { IndiaGarlands{f.art}.janmashtami(c); }},
    {SceneID::kandilDiyas,
     [](Surface c, const SceneFrame& f) { IndiaGarlands{f.art}.diwaliHangings(c); }},
};

} // namespace

std::span<const SceneRow> SceneFamilies::indiaGarlands() {
    return rows;
}

} // namespace jubrix
