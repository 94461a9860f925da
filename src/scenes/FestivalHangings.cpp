// Christmas stockings, Santas and bells, the Eid scenes, blossoms, the dragon and the
// flower breeze. Hanging things swing from pivots on the top edge (or on a garland) by sums of
// small sines with per-item phases; every frame is a pure function of the frame's time.

#include "scenes/FestivalHangings.h"

#include "render/Assets.h"
#include "scenes/SceneFamilies.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace jubrix {

namespace {

constexpr double pi = std::numbers::pi;

// Gives each item a fixed hash value, so a frame depends only on t and the item's key.
double r(long long n) {
    return unitHash(n);
}

// Returns null when no asset has this name.
const ArtworkAsset* asset(const char* name) {
    return FestivalAssets::find(QString::fromLatin1(name));
}

// Width over height of an image; 0 when it is missing or has no size.
double aspect(const ArtworkAsset* a) {
    return a && a->size.width() > 0 && a->size.height() > 0 ? a->size.width() / a->size.height()
                                                            : 0;
}

// A cord hanging straight down from the pivot: a cubic with both controls on the vertical axis.
Path cord(double length, double control1, double control2) {
    Path p;
    p.moveTo(0, 0);
    // The end point comes first, then the two controls. All points have x = 0, so the stroke is a
    // straight drop of the given length.
    p.addCurve({0, length}, {0, control1}, {0, control2});
    return p;
}

// One kind of ornament in the jingle-bell row; the row repeats these in order.
struct ChristmasRowItem {
    const char* name;
    double width;      // W
    double cordLength; // o
    double stem;       // horizontal position of the hanging point, as a fraction of the width
};

// Item i of the row uses entry i modulo 9.
constexpr ChristmasRowItem christmasRow[] = {
    {"xmas-present", 40, 24, 0.492},     {"xmas-gilt-bell", 49, 55, 0.477},
    {"xmas-fir-bauble", 39, 18, 0.5},    {"xmas-snowflake", 38, 52, 0.5},
    {"xmas-sleigh-bell", 57, 38, 0.5},   {"xmas-candy-cane", 24, 24, 0.5},
    {"xmas-spruce-bell", 32, 39, 0.477}, {"xmas-amber-drop", 37, 19, 0.5},
    {"xmas-stocking", 35, 42, 0.612},
};
constexpr std::size_t christmasRowCount = std::size(christmasRow);
// Index of the spruce bell, which jingleBells draws as a pair instead of a single item.
constexpr std::size_t spruceBell = 6;

// Resolves the row's names once, on the first call, in row order.
const std::array<const ArtworkAsset*, christmasRowCount>& christmasRowAssets() {
    static const auto assets = [] {
        std::array<const ArtworkAsset*, christmasRowCount> a{};
        for (std::size_t i = 0; i < christmasRowCount; ++i)
            a[i] = asset(christmasRow[i].name);
        return a;
    }();
    return assets;
}

struct OrnamentAssets {
    std::array<const ArtworkAsset*, 5> santas{};
    std::array<const ArtworkAsset*, 6> stockings{};
};

// Looks up santa-hat-0 to santa-hat-4 and stocking-0 to stocking-5 once. These counts match
// `variants` in christmasOrnaments.
const OrnamentAssets& ornamentAssets() {
    static const OrnamentAssets assets = [] {
        OrnamentAssets a;
        for (int i = 0; i < 5; ++i)
            a.santas[std::size_t(i)] = FestivalAssets::find(QStringLiteral("santa-hat-%1").arg(i));
        for (int i = 0; i < 6; ++i)
            a.stockings[std::size_t(i)] =
                FestivalAssets::find(QStringLiteral("stocking-%1").arg(i));
        return a;
    }();
    return assets;
}

struct SceneryAssets {
    // These initialisers run once, when scenery() first builds its static instance.
    const ArtworkAsset* fanous = asset("eid-fanous");
    const ArtworkAsset* cloud = asset("moon-cloud");
    const ArtworkAsset* crescent = asset("eid-crescent");
    const ArtworkAsset* lionDancer = asset("lion-dancer");
    const ArtworkAsset* lionCostume = asset("lion-costume");
    const ArtworkAsset* lamp = asset("dragon-lamp");
    const ArtworkAsset* mask = asset("dragon-mask");
    const ArtworkAsset* branch = asset("cherry-blossom-1");
};

const SceneryAssets& scenery() {
    static const SceneryAssets assets;
    return assets;
}

// Draws `a` `width` wide centred on (x, y) of a copy of the surface.
void placeImage(const Surface& context, const ArtworkAsset* a, double x, double y, double width) {
    // A null asset draws nothing.
    if (!a)
        return;
    Surface s = context;
    s.translateBy(x, y);
    FestivalAssets::illustration(s, a, width);
}

} // namespace

void FestivalHangings::christmasOrnaments(Surface context, SceneID scene) const {
    const bool santas = scene == SceneID::santaHats;
    const double spacing = santas ? 192 : 160;
    const double sag = santas ? 7 : 18;
    const Color garlandColor = santas ? pearl : Color::rgb255(215, 172, 113);
    const auto& assets = ornamentAssets();
    const int variants = santas ? 5 : 6;
    // The count is floor(w / spacing), but at least 1. At w = 960 that gives 6 stockings or 5
    // Santas, and slot spreads them evenly.
    const int n = std::max(int(std::floor(w / spacing)), 1);
    const double slot = w / n;
    // sin² peaks mid-width. The garland sits at y = 3 at both ends and at sag + 3 in the middle
    // (21 for stockings, 10 for Santas).
    auto garlandY = [&](double x) {
        const double s = std::sin(pi * x / w);
        return sag * s * s + 3;
    };

    Path garland;
    // Draws the garland as a 41-point polyline across the full width.
    for (int k = 0; k <= 40; ++k) {
        const double x = w * k / 40;
        if (k == 0)
            garland.moveTo(x, garlandY(x));
        else
            garland.addLine(x, garlandY(x));
    }
    context.stroke(garland, garlandColor.opacity(0.75), StrokeStyle(1.15));

    const Color cordColor = garlandColor.opacity(0.88);
    for (int j = 0; j < n; ++j) {
        const long long key = 113LL * j;
        double x, angle;
        if (santas) {
            // Santas sit at slot centres with a gentle swing that travels across the row.
            x = slot * (j + 0.5);
            angle = 0.055 * std::sin(1.8 * x / w + 0.85 * t) + 0.021 * std::sin(1.31 * t + j);
        } else {
            // Stockings sit 32% into their slot.
            x = slot * (j + 0.32);
            // (5 j) % 6 cycles through 0, 5, 4, 3, 2, 1, so the swing speed A takes six values
            // from 0.64 to 1.59 and neighbours differ.
            const double A = 0.64 + 0.19 * ((5 * j) % 6);
            // The main swing is 0.072 to 0.132 rad, with a random phase and a smaller, faster sine
            // added.
            angle = (0.072 + 0.06 * r(key + 395)) * std::sin(2 * pi * r(key + 3318) + A * t) +
                    0.023 * std::sin(1.48 * A * t + j);
        }
        // Santas hang below the reserved top band.
        const double C = 9 + 26 * r(key + 632) + (santas ? headroom : 0);

        Surface s = context;
        s.translateBy(x, garlandY(x));
        s.rotate(angle);
        // The cord is drawn in the rotated frame, so the ornament swings with it. It runs 2 units
        // past C and so overlaps the top of the image.
        s.stroke(cord(C + 2, 0.3 * C, 0.75 * C), cordColor, StrokeStyle(1.3));

        const ArtworkAsset* a = santas ? assets.santas[std::size_t(j % variants)]
                                       : assets.stockings[std::size_t(j % variants)];
        // A missing or sizeless image skips only the ornament; its cord is already drawn.
        const double k = aspect(a);
        if (!(k > 0))
            continue;
        // G is the ornament height, from 63.25 to 110. Because k is width over height, G × k is
        // its width.
        const double G = 63.25 + 46.75 * r(key + 316);
        const double width = G * k;
        // Stockings hang from their upper left corner, hats from the middle of their top.
        const double left = santas ? -width / 2 : -0.07 * width;
        // Centres the image at (left + width / 2, C + G / 2). For a stocking, left = −0.07 width,
        // so the cord meets a point 7% in from its left edge.
        placeImage(s, a, left + width / 2, C + G / 2, width);
    }
}

void FestivalHangings::jingleBells(Surface context) const {
    const auto& assets = christmasRowAssets();
    const Color cordColor = Color::rgb255(227, 188, 123);
    const Color ribbonColor = Color::rgb255(209, 91, 88);
    // One item every 106 units. At w = 960 that gives 9, exactly one pass through the row.
    const int n = std::max(int(std::floor(w / 106)), 1);
    // Draws the item `width` wide hanging by its stem from (0, top).
    auto hangItem = [](const Surface& s, const ArtworkAsset* a, const ChristmasRowItem& item,
                       double width, double top) {
        const double k = aspect(a);
        if (!(k > 0))
            return;
        // Shifts the image by width × (0.5 − stem), so the stem point lies under the cord. Its top
        // sits at `top` less half a unit, overlapping the cord's end.
        placeImage(s, a, width * (0.5 - item.stem), top + width / k / 2 - 0.5, width);
    };
    for (int i = 0; i < n; ++i) {
        const std::size_t which = std::size_t(i) % christmasRowCount;
        const ChristmasRowItem& item = christmasRow[which];
        // The swing phase depends on u, so the row sways as a wave across the screen.
        const double u = (i + 0.5) / n;
        const double o = item.cordLength;

        Surface s = context;
        s.translateBy(u * w, 0);
        s.rotate(0.034 * std::sin(0.82 * t - 4 * u) + 0.012 * std::sin(1.18 * t - 7 * u));
        s.stroke(cord(o + 1, o / 3, 0.7 * o), cordColor, StrokeStyle(0.72));

        if (which != spruceBell) {
            hangItem(s, assets[which], item, item.width, o + 1);
            continue;
        }
        // The spruce bells hang as a pair on two ribbons from the cord's end.
        for (int R : {-1, 1}) {
            // The left ribbon is shorter (17 against 24), swings at a different speed and carries
            // a bell at 86% width. The two ribbons lean ±0.47 rad.
            const double f = R < 0 ? 1.6 : 1.35;
            const double L = R < 0 ? 17 : 24;
            Surface ribbon = s;
            ribbon.translateBy(0, o + 1);
            ribbon.rotate(0.47 * R + 0.048 * std::sin(R + f * t));
            ribbon.stroke(cord(L + 1, 5, L - 4), ribbonColor, StrokeStyle(1.5));
            hangItem(ribbon, assets[which], item, R < 0 ? 0.86 * item.width : item.width, L + 1);
        }
    }
}

void FestivalHangings::eidLanterns(Surface context) const {
    static constexpr double cords[] = {18, 38, 23, 42, 19};
    static constexpr double widths[] = {35, 29, 40, 30, 36};
    const ArtworkAsset* fanous = scenery().fanous;
    const Color cordColor = Color::rgb255(210, 173, 112);
    const Color glow = Color::rgb255(255, 200, 107);
    for (int i = 0; i < 5; ++i) {
        const double c = cords[i];
        const double d = widths[i];
        Surface s = context;
        // Places five lanterns evenly across the width, each swinging with a phase shifted by its
        // index.
        s.translateBy((i + 0.5) * w / 5, 0);
        s.rotate(0.067 * std::sin(0.63 * t - 0.54 * i));
        s.stroke(cord(c + 1, c / 3, 0.8 * c), cordColor, StrokeStyle(0.65));
        // E is the lantern height, taking the picture as 176 tall for every 96 wide.
        const double E = d * 176 / 96;
        // Halo opacity flickers between 0.2976 and 0.32.
        const double F = 0.32 * (0.93 + 0.07 * std::sin(1.3 * t + i));
        // The wide warm halo goes under the lantern and the small pearl halo over it, brightening
        // its centre.
        s.halo(0, c + 0.54 * E, 1.24 * d, glow.opacity(F));
        placeImage(s, fanous, 0, c + E / 2, d);
        s.halo(0, c + 0.54 * E, 0.27 * d, pearl.opacity(F));
    }
}

void FestivalHangings::eidMoon(Surface context) const {
    const SceneryAssets& a = scenery();
    // The slow drift e moves two clouds in opposite directions (+17 e and −24 e).
    const double e = std::sin(0.17 * t);
    Surface s = context;
    s.translateBy(0.77 * w, 78);
    s.halo(-9, 7, 82, Color::rgb255(241, 201, 152).opacity(0.15));
    placeImage(s, a.cloud, 17 * e - 62, -14, 115);
    placeImage(s, a.crescent, 0, 0, 94);

    // Four-pointed sparkle of size 1; the waist scales with it.
    static const Path sparkle = [] {
        const double b = 0.22;
        Path p;
        p.moveTo(0, -1.5);
        p.addQuadCurve({1, 0}, {b, -b});
        p.addQuadCurve({0, 1.5}, {b, b});
        p.addQuadCurve({-1, 0}, {-b, b});
        p.addQuadCurve({0, -1.5}, {-b, -b});
        p.closeSubpath();
        return p;
    }();
    // Saves the transform and opacity so the loop can set absolute values for each sparkle.
    // Without restoring them, the clouds after the loop would take the last sparkle's transform
    // and opacity.
    const Affine base = s.transform();
    const double baseOpacity = s.opacity();
    for (int i = 0; i < 16; ++i) {
        const long long k = 2370 + 113LL * i;
        const double u = 0.8 + 1.7 * r(k - 632);
        // Spreads the sparkles over a 281 × 115 box around the moon, scaled 0.8 to 2.5.
        s.setTransform(base * Affine::translation((r(k - 948) - 0.5) * 281, (r(k) - 0.52) * 115) *
                       Affine::scale(u, u));
        s.setOpacity(baseOpacity * (0.58 + 0.28 * std::sin(0.72 * t + 1.4 * i)));
        s.fill(sparkle, pearl);
    }
    s.setTransform(base);
    s.setOpacity(baseOpacity);

    // The clouds drawn after the sparkles pass in front of them.
    placeImage(s, a.cloud, 30 - 24 * e, 36 + 2 * std::sin(0.29 * t), 153);
    Surface pale = s;
    pale.multiplyOpacity(0.57);
    placeImage(pale, a.cloud, 10 * std::sin(0.22 * t) - 33, 48, 82);
}

void FestivalHangings::eidFloatingStars(Surface context) const {
    // The star count grows with the aspect ratio, with at least 12. At 960 × 550 it is ceil(26.18)
    // = 27.
    const int N = std::max(int(std::ceil(15 * w / h)), 12);
    const Color top = Color::rgb255(255, 246, 220);
    const Color mid = Color::rgb255(255, 220, 119);
    const Color deep = Color::rgb255(197, 141, 57);
    for (int i = 0; i < N; ++i) {
        const long long d = 2449 + 113LL * i;
        // Each star has a cycle period P of 5.9 to 9.7 seconds. Its first rise is delayed by up to
        // one period, and it is skipped until then.
        const double P = 5.9 + 3.8 * r(d);
        const double u = t - P * r(d - 1738);
        if (u < 0)
            continue; // not risen yet
        const double f = fract(u / P);
        const double R = h * (0.009 + 0.018 * r(d - 1264));
        // e runs from 0 to 1 over the last 44% of the rise. Opacity fades in over the first 12%,
        // then falls as 1 − e² while the blur grows with e.
        const double e = std::clamp((f - 0.56) / 0.44, 0.0, 1.0);
        const double opacity = std::min(f / 0.12, 1.0) * (1 - e * e) * (0.66 + 0.3 * r(d - 2133));
        if (!(opacity > 0))
            continue;

        Surface s = context;
        // Each star rises half the screen height from h / 2 − R and drifts sideways a little.
        s.translateBy((i + 0.5) * w / N + 0.026 * h * std::sin(4 * f + i), h / 2 - R - 0.5 * h * f);
        s.rotate(0.31 * std::sin(5 * f + i));
        s.multiplyOpacity(opacity);
        if (e > 0)
            s.addFilter(Filter::blur(0.67 * R * e));
        std::array<QPointF, 10> points;
        // Ten points alternate between R and 0.44 R, 36° apart, starting straight up, which makes
        // a five-pointed star.
        for (int k = 0; k < 10; ++k) {
            const double radius = k % 2 == 0 ? R : 0.44 * R;
            const double angle = k * pi / 5;
            points[std::size_t(k)] = {radius * std::sin(angle), -radius * std::cos(angle)};
        }
        Path star;
        star.addPolygon(points.data(), int(points.size()));
        s.fill(star, Shading::linearGradient({top, mid, deep}, QPointF(-R, -R), QPointF(R, R)));
    }
}

void FestivalHangings::petal(Surface& context) {
    struct Shapes {
        Path body, vein;
    };
    // The petal paths are built once and shared by every call.
    static const Shapes shapes = [] {
        Shapes p;
        p.body.moveTo(0, 9);
        p.body.addCurve({-3, -8}, {-6, 6}, {-12, -8});
        p.body.addQuadCurve({0, -5}, {-1, -8});
        p.body.addQuadCurve({5, -8}, {2, -10});
        p.body.addCurve({0, 9}, {14, -6}, {7, 5});
        p.body.closeSubpath();
        p.vein.moveTo(0, 8);
        p.vein.addCurve({3, -5}, {-2, 4}, {3, -1});
        return p;
    }();
    // Draws straight into the caller's surface, so the caller's current transform and opacity
    // place and fade the petal.
    context.fill(shapes.body, Shading::linearGradient({Color::rgb255(255, 229, 237),
                                                       Color::rgb255(255, 182, 206),
                                                       Color::rgb255(200, 88, 131)},
                                                      QPointF(-1, -8), QPointF(4, 9)));
    context.stroke(shapes.vein, Color::white().opacity(0.55), StrokeStyle(0.7, LineCap::round));
}

void FestivalHangings::driftingPetals(Surface context, int count) const {
    // Each petal sets an absolute transform and opacity from these base values instead of copying
    // the surface.
    const Affine base = context.transform();
    const double baseOpacity = context.opacity();
    const Color glow = Color::rgb255(255, 184, 222);
    for (int i = 0; i < count; ++i) {
        const long long c = 316 + 113LL * i;
        const double d = r(c - 237);
        // e is the horizontal progress, at 0.025 to 0.06 widths per second. x runs from −55 to w +
        // 55, so petals enter and leave off-screen.
        const double e = fract(r(c - 158) + t * (0.025 + 0.035 * d));
        const double x = (w + 110) * e - 55;
        const double y = h * r(c) + 35 * std::sin(7 * e + i) + 11 * std::sin(9 * d + 13 * e);
        const Affine at = base * Affine::translation(x, y);
        context.setOpacity(baseOpacity * (0.48 + 0.52 * d));
        // Every eighth petal gets a soft glow of radius 12 behind it.
        if (i % 8 == 0) {
            context.setTransform(at);
            context.fill(Path::ellipse(QRectF(-6 - 12, 4 - 12, 24, 24)),
                         Shading::radialGradient({glow.opacity(0.28), Color::clear()},
                                                 QPointF(-6, 4), 0, 12));
        }
        const double spin = (d + 0.6) * t + i;
        const double size = 0.27 + 0.81 * d;
        // Squashes the width between 0.16 and 1 with |cos(spin)|, so each petal seems to tumble.
        const double flip = 0.16 + 0.84 * std::abs(std::cos(spin));
        context.setTransform(at * Affine::rotation(1.5 * std::sin(0.56 * spin) + 1.7 * e) *
                             Affine::scale(size * flip, size));
        petal(context);
    }
}

void FestivalHangings::blossoms(Surface context) const {
    Surface branch = context;
    branch.rotate(0.009 * std::sin(0.36 * t));
    // The branch image when it can be drawn; a file that is missing or cannot be decoded gets
    // the drawn bough instead of a bare corner.
    const ArtworkAsset* image = scenery().branch;
    const double k = aspect(image);
    Surface placed = branch;
    placed.translateBy(108, 58);
    // The image is requested only when the aspect is positive. An empty result, from a missing or
    // undecodable file, falls through to the drawn bough.
    const auto picture =
        k > 0 ? image->image(placed, QSizeF(238, 238 / k)) : std::optional<Image>();
    if (picture) {
        // The rectangle is 238 wide and centred on (108, 58).
        placed.draw(*picture, QRectF(-119, -119 / k, 238, 238 / k));
    } else {
        // A drawn bough with twigs and blossoms.
        Path bough;
        bough.moveTo(-12, 136);
        bough.addCurve({221, 23}, {42, 83}, {141, 83});
        branch.stroke(bough, Color::rgb255(103, 67, 75), StrokeStyle(6, LineCap::round));
        const Color twigColor = Color::rgb255(129, 89, 96);
        // Draws 18 twigs, spaced 12 apart along the line b = 125 − 0.44 a. Each ends 8 to 31 units
        // above that line and carries a blossom.
        for (int i = 0; i < 18; ++i) {
            const double a = 12 * i;
            const double b = 125 - 0.44 * a;
            const double endY = b - 8 - 23 * r(113LL * i + 237);
            Path twig;
            twig.moveTo(a - 10, b + 3);
            twig.addCurve({a + 13, endY}, {a, b}, {a + 3, endY});
            branch.stroke(twig, twigColor, StrokeStyle(1.7, LineCap::round));
            Surface blossom = branch;
            blossom.translateBy(a + 13, endY);
            blossom.rotate(i);
            blossom.scaleBy(0.6);
            for (int k = 0; k < 5; ++k) {
                Surface p = blossom;
                // Five turns of 1.2566 rad make a full circle, one petal for each.
                p.rotate(1.2566 * k);
                p.translateBy(0, -8);
                petal(p);
            }
            blossom.fill(Path::ellipse(QRectF(-2, -2, 4, 4)), honey);
        }
    }
    // Petals drift over the branch in both cases.
    driftingPetals(context, 56);
}

void FestivalHangings::dragon(Surface context) const {
    const SceneryAssets& a = scenery();
    // The dancers are inset 10% of the width from each edge, but no more than 96.
    const double d = std::min(0.1 * w, 96.0);
    for (int g = 0; g < 2; ++g) {
        const bool left = g == 0;
        const double x0 = left ? d : w - d;
        const double mirror = left ? -1 : 1;
        // Each lamp hangs 87 units inward from its dancer.
        const double lampOffset = left ? 87 : -87;
        const double l = std::sin(0.85 * t + 1.8 * g);

        Surface dancer = context;
        dancer.translateBy(x0 + 2 * std::sin(0.57 * t), headroom + 80 + 4 * l);
        dancer.rotate(0.025 * l);
        dancer.halo(0, 0, 77,
                    (left ? Color::rgb255(255, 148, 118) : Color::rgb255(248, 179, 89))
                        .opacity(0.22 + 0.035 * l));
        // Mirroring after the halo and rotation flips only the artwork, about the dancer's own
        // centre.
        dancer.scaleBy(mirror, 1);
        FestivalAssets::illustration(dancer, left ? a.lionDancer : a.lionCostume, left ? 83 : 76);

        Surface lamp = context;
        lamp.translateBy(x0 + lampOffset, 0);
        lamp.rotate(0.052 * std::sin(0.69 * t + g));
        lamp.stroke(cord(40, 12, 25), honey, StrokeStyle(0.8, LineCap::round));
        lamp.halo(0, 53, 33, Color::rgb255(255, 148, 85).opacity(0.35));
        placeImage(lamp, a.lamp, 0, 53, 29);
        Path tassel;
        tassel.moveTo(0, 68);
        tassel.addCurve({0, 79}, {0, 71}, {0, 77});
        lamp.stroke(tassel, honey, StrokeStyle(0.75));
        Surface mask = lamp;
        // The mask hangs 90 below the lamp's pivot, under the tassel that ends at 79, and swings
        // in time with the dancer.
        mask.translateBy(0, 90);
        mask.rotate(0.045 * l);
        mask.scaleBy(left ? -1 : 1, 1);
        FestivalAssets::illustration(mask, a.mask, 28);
    }
}

namespace {

// Maps each scene ID to a call on a FestivalHangings built from the frame. The Christmas rows also
// set snow and scaling options.
constexpr SceneRow rows[] = {
    {SceneID::stockings,
     [](Surface c, const SceneFrame& f) {
         FestivalHangings{f.art}.christmasOrnaments(c, SceneID::stockings);
     },
     {.snow = SnowLayer::above, .unscaled = true}},
    {SceneID::santaHats,
     [](Surface c, const SceneFrame& f) {
         FestivalHangings{f.art}.christmasOrnaments(c, SceneID::santaHats);
     },
     {.snow = SnowLayer::above, .unscaled = true}},
    {SceneID::jingleBells,
     [](Surface c, const SceneFrame& f) { FestivalHangings{f.art}.jingleBells(c); },
     {.snow = SnowLayer::above, .unscaled = true}},
    {SceneID::eidLanterns,
     [](Surface c, const SceneFrame& f) { FestivalHangings{f.art}.eidLanterns(c); }},
    {SceneID::eidMoon, [](Surface c, const SceneFrame& f) { FestivalHangings{f.art}.eidMoon(c); }},
    {SceneID::eidStars,
     [](Surface c, const SceneFrame& f) { FestivalHangings{f.art}.eidFloatingStars(c); }},
    {SceneID::hanami, [](Surface c, const SceneFrame& f) { FestivalHangings{f.art}.blossoms(c); }},
    {SceneID::dragon, [](Surface c, const SceneFrame& f) { FestivalHangings{f.art}.dragon(c); }},
    {SceneID::petals,
     [](Surface c, const SceneFrame& f) { FestivalHangings{f.art}.driftingPetals(c, 19); }},
};

} // namespace

std::span<const SceneRow> SceneFamilies::festivalHangings() {
    // The span stays valid because the table has static storage.
    return rows;
}

} // namespace jubrix
