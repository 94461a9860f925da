// Paper confetti, ribbon blasts and flake showers. Every frame is a pure function of w, h, t and
// fixed seeds: no state survives between frames, so seeking to any time draws the same picture as
// playing up to it.

#include "scenes/Blasts.h"

#include "render/Assets.h"
#include "scenes/NumberCelebrations.h"
#include "scenes/PieceGroups.h"
#include "scenes/SceneFamilies.h"
#include "scenes/WinnerStrikes.h"
#include "services/RenderCaches.h"

#include <QImage>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace jubrix {

// Takes the fractional part of a scaled sine, giving a value in [0, 1) that depends only on n.
// Callers pass 113 × index + offset, so each property of each piece draws from its own fixed
// stream and every frame is repeatable.
double unitHash(long long n) {
    const double x = std::sin(double(n)) * 43758.5453;
    return x - std::floor(x);
}

namespace {

double r(long long n) {
    return unitHash(n);
}

// Built on the first call and shared afterwards. A piece's shape is picked by k % 4 and its colour
// by a separate index.
const std::array<Color, 4>& paperColors() {
    static const std::array<Color, 4> colors = {Color::white(), Color::rgb255(251, 57, 72),
                                                Color::rgb255(29, 188, 105),
                                                Color::rgb255(49, 133, 255)};
    return colors;
}

// Shapes are around one unit wide, centred on the origin, and scaled by each piece's size at draw
// time: a rectangle, a triangle, a curved strip and a circle.
const std::array<Path, 4>& paperShapes() {
    static const std::array<Path, 4> shapes = [] {
        std::array<Path, 4> s;
        s[0] = Path::rect(QRectF(-0.5, -0.23, 1.0, 0.46));
        s[1].moveTo(0, -0.48);
        s[1].addLine(0.5, 0.38);
        s[1].addLine(-0.5, 0.38);
        s[1].closeSubpath();
        s[2].moveTo(-0.65, -0.28);
        s[2].addCurve({0.65, 0.12}, {-0.32, 0.64}, {0.35, -0.6});
        s[2].addLine(0.65, 0.32);
        s[2].addCurve({-0.65, -0.08}, {0.35, -0.4}, {-0.32, 0.84});
        s[2].closeSubpath();
        s[3] = Path::ellipse(QRectF(-0.5, -0.5, 1, 1));
        return s;
    }();
    return shapes;
}

// Image table entries are looked up once: the table never changes after it is built.
const std::array<const ArtworkAsset*, 5>& foilAssets() {
    static const std::array<const ArtworkAsset*, 5> assets = [] {
        std::array<const ArtworkAsset*, 5> a{};
        for (int i = 0; i < 5; ++i)
            a[i] = FestivalAssets::find(QStringLiteral("anniversary-foil-%1").arg(i));
        return a;
    }();
    return assets;
}

const std::array<const ArtworkAsset*, 4>& promotionAssets() {
    static const std::array<const ArtworkAsset*, 4> assets = [] {
        std::array<const ArtworkAsset*, 4> a{};
        const char* names[] = {"gold-ribbon-7", "gold-ribbon-3", "gold-ribbon-13",
                               "gold-ribbon-24"};
        for (int i = 0; i < 4; ++i)
            a[i] = FestivalAssets::find(QString::fromLatin1(names[i]));
        return a;
    }();
    return assets;
}

const std::array<const ArtworkAsset*, 6>& silverAssets() {
    static const std::array<const ArtworkAsset*, 6> assets = [] {
        std::array<const ArtworkAsset*, 6> a{};
        const char* names[] = {"gold-ribbon-2",  "gold-ribbon-3",  "gold-ribbon-7",
                               "gold-ribbon-13", "gold-ribbon-24", "gold-ribbon-43"};
        for (int i = 0; i < 6; ++i)
            a[i] = FestivalAssets::find(QString::fromLatin1(names[i]));
        return a;
    }();
    return assets;
}

// Grey copies of artwork samples, keyed like the samples they come from.
SampleCache& greySamples() {
    // The static initialiser runs once, so the cache is registered with `RenderCaches` exactly
    // once. The registration reports the cache's cost and lets it be cleared from outside.
    static SampleCache cache(RenderCaches::budgets.greyImages);
    static const int registered =
        RenderCaches::add({QStringLiteral("grey images"), RenderCaches::budgets.greyImages,
                           [] { return std::int64_t(cache.totalCost()); }, [] { cache.clear(); }});
    (void)registered;
    return cache;
}

// Full desaturation with the raster backend's luminance weights, on premultiplied pixels (the
// weights sum to one, so a channel never exceeds its alpha).
QImage greyed(const QImage& source) {
    // The pixel loop reads each pixel as one premultiplied 32-bit word, so the image is converted
    // first.
    QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y) {
        auto* p = reinterpret_cast<quint32*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const quint32 v = p[x];
            const int a = qAlpha(v);
            // Fully transparent pixels are left as they are.
            if (a == 0)
                continue;
            const double l = 0.2126 * qRed(v) + 0.7152 * qGreen(v) + 0.0722 * qBlue(v);
            // Clamping to alpha keeps the pixel a valid premultiplied value, and adding 0.5
            // rounds. For example, green 128 at alpha 128 gives l = 91.5, which becomes 92.
            const int g = int(std::min(l, double(a)) + 0.5);
            p[x] = qRgba(g, g, g, a);
        }
    }
    return img;
}

// The placement of one tumbling piece: translate, rotate, squash horizontally.
Affine piecePlacement(const Affine& base, double x, double y, double angle, double squash) {
    // The right-most factor applies first, so the squash acts along the piece's own x axis before
    // the piece is rotated and moved to (x, y) in the base space.
    return base * Affine::translation(x, y) * Affine::rotation(angle) * Affine::scale(squash, 1);
}

// Draws the grey copy of `asset` as `FestivalAssets::illustration` draws the colour one.
void greyIllustration(Surface& surface, const ArtworkAsset* asset, double width) {
    // Rejects a null asset and zero or NaN widths, which the aspect division below would otherwise
    // divide by.
    if (!asset || !(asset->size.width() > 0) || !(width > 0))
        return;
    // Keeps the asset's aspect ratio: a 200×100 asset drawn 50 wide is 25 high.
    const QSizeF drawn(width, asset->size.height() * width / asset->size.width());
    const double need = FestivalAssets::pixelsNeeded(surface.transform(),
                                                     surface.environment().displayScale, drawn);
    const int largest = int(std::max(asset->size.width(), asset->size.height()));
    // The bucket is the sample resolution for the on-screen size. Each file and bucket pair gets
    // its own grey copy under the same key scheme as the colour samples.
    const int bucket = asset->vector ? FestivalAssets::vectorBucket(need)
                                     : FestivalAssets::pixelBucket(need, largest);
    const QString key = SampleCache::key(asset->fileName, bucket);
    std::optional<QImage> grey = greySamples().find(key);
    // On a miss, the colour sample is greyed once and stored. Later frames draw the stored copy,
    // and if the colour sample is unavailable nothing is drawn.
    if (!grey) {
        const auto colour = asset->image(surface, drawn);
        if (!colour)
            return;
        grey = greyed(colour->bitmap());
        greySamples().insert(key, *grey);
    }
    // Centred on the current origin, so the placement transform puts the piece's centre at its (x,
    // y).
    surface.draw(Image(*grey),
                 QRectF(-drawn.width() / 2, -drawn.height() / 2, drawn.width(), drawn.height()));
}

} // namespace

void Blasts::confettiThrow(Surface context, bool colorful) const {
    const Affine base = context.transform();
    // A new wave is thrown every 0.34 s. With negative t there is no wave yet.
    const int newest = int(std::floor(t / 0.34));
    if (newest < 0)
        return;
    const auto& shapes = paperShapes();
    const auto& colors = paperColors();
    const auto* foils = colorful ? nullptr : &foilAssets();
    // Only the ten newest waves are drawn. At t = 5, newest is 14, so waves 5 to 14 are drawn.
    for (int i = std::max(newest - 9, 0); i <= newest; ++i) {
        // Each wave's starting height, between 0.6 and 0.94 of the canvas height.
        const double launch = 0.6 + 0.34 * r(113LL * i + 1343);
        const double waveTime = t - 0.34 * i;
        for (int j = 0; j < 30; ++j) {
            const long long k = 30LL * i + j;
            const long long s = 113 * k;
            // Pieces within a wave set off up to 0.17 s apart.
            const double tau = waveTime - 0.17 * r(s + 316);
            if (tau < 0)
                continue;
            const double reach = 0.28 + 0.97 * r(s + 395);
            // Horizontal travel eases toward `reach` of the width. Even waves leave from the left
            // edge and odd waves from the right.
            const double q = reach * (1 - std::exp(-0.95 * tau));
            const double x = (i % 2 == 0 ? q : 1 - q) * w;
            const double v = 0.66 + 0.65 * r(s + 474);
            // A parabola: the piece starts at launch × h, rises at v heights per second, and the
            // 0.4 τ² term pulls it back, so its top comes at τ = v / 0.8.
            const double y = h * (launch - v * tau + 0.4 * tau * tau);
            // Pieces more than 40 px above or below the canvas are skipped, as is NaN.
            if (!(y > -40 && y < h + 40))
                continue;
            const double phi = double(k) + tau * (2 + 5 * r(s + 553));
            // The squash swings between 0.18 and 1 as φ turns, so the piece looks as if it is
            // flipping edge-on.
            const double squash = std::abs(std::cos(phi)) * 0.82 + 0.18;
            // Sizes run from 5 to 36. The 1.5 power makes small pieces more common.
            const double size = 5 + 31 * std::pow(r(s + 632), 1.5);
            const Affine placed = piecePlacement(base, x, y, 0.6 * phi, squash);
            if (colorful) {
                // Paper shapes are unit-sized and scaled here, while foil assets take the size as
                // their drawn width.
                context.setTransform(placed * Affine::scale(size, size));
                // Adding the wave index to the colour index gives the same shape slot a different
                // colour in successive waves.
                context.fill(shapes[k % 4], colors[((k / 4) + i) % 4]);
            } else {
                context.setTransform(placed);
                FestivalAssets::illustration(context, (*foils)[k % 5], size);
            }
        }
    }
}

namespace {

// What of a stress piece does not change with time.
struct StressPiece {
    // Fall rate (canvas heights per second), starting phase, horizontal position as a fraction of
    // the width, spin rate and size.
    double fall, start, across, spin, size;
};

// Uses the same seed offsets as the confetti throw, so stress pieces get the throw's spread of
// sizes and spin rates.
StressPiece stressPiece(int k) {
    const long long s = 113LL * k;
    return {0.05 + 0.08 * r(s + 474), r(s + 395), r(s + 316), 2 + 5 * r(s + 553),
            5 + 31 * std::pow(r(s + 632), 1.5)};
}

// Six hashes and a power a piece are most of the stress's own arithmetic; they are worked out once
// for as many pieces as the benchmark draws (about 400 KB) and directly past that.
constexpr int tabledStressPieces = 10000;

const std::vector<StressPiece>& stressPieces() {
    static const std::vector<StressPiece> table = [] {
        // Filled once on the first call and never changed afterwards.
        std::vector<StressPiece> v(tabledStressPieces);
        for (int k = 0; k < tabledStressPieces; ++k)
            v[size_t(k)] = stressPiece(k);
        return v;
    }();
    return table;
}

} // namespace

void Blasts::paperStress(Surface context, int count) const {
    const Affine base = context.transform();
    const auto& shapes = paperShapes();
    const auto& colors = paperColors();
    const auto& table = stressPieces();
    for (int k = 0; k < count; ++k) {
        // Pieces past the table are computed on the spot and get the same values the table would
        // hold.
        const StressPiece piece = k < tabledStressPieces ? table[size_t(k)] : stressPiece(k);
        const int wave = k / 30;
        // The phase wraps into [0, 1), so each piece keeps looping from 30 px above the canvas to
        // 30 px below it.
        double p = piece.start + t * piece.fall;
        p -= std::floor(p);
        const double x = w * piece.across + 18 * std::sin(t * 1.3 + k);
        const double y = (h + 60) * p - 30;
        const double phi = double(k) + t * piece.spin;
        const double squash = std::abs(std::cos(phi)) * 0.82 + 0.18;
        context.setTransform(piecePlacement(base, x, y, 0.6 * phi, squash) *
                             Affine::scale(piece.size, piece.size));
        context.fill(shapes[k % 4], colors[((k / 4) + wave) % 4]);
    }
}

void Blasts::promotionRibbons(Surface context) const {
    const Affine base = context.transform();
    const auto& ribbons = promotionAssets();
    // 144 ribbons in three volleys of 48, launched 0.86 s apart, each ribbon delayed up to a
    // further 0.42 s.
    for (int i = 0; i < 144; ++i) {
        const long long s = 632 + 113LL * i;
        const int volley = i / 48;
        const double tau = t - 0.86 * volley - 0.42 * r(s - 553);
        if (tau < 0)
            continue;
        const double p = tau / (1.55 + 0.72 * r(s - 395));
        // p(2 - p) peaks at p = 1, so the ribbon rises to its highest point and then falls back.
        // It is at 0.95 h again at p = 2 and is skipped once it drops past h + 36.
        const double y = h * (0.95 - (0.44 + 0.46 * r(s)) * p * (2 - p));
        if (y >= h + 36)
            continue;
        // The pair index (i / 2) % 24 plus jitter spreads the targets over 24 slots across the
        // width.
        const double u = (r(s - 474) + double((i / 2) % 24)) / 24;
        // Even ribbons start near the left edge and odd ones near the right, with their targets
        // mirrored.
        const double from = i % 2 == 0 ? 0.07 : 0.93;
        const double to = i % 2 == 0 ? u : 1 - u;
        // The horizontal position eases from the start toward the target as p grows.
        const double f = from + (to - from) * (1 - std::exp(-1.3 * p));
        const double psi = (2.1 + r(s - 316)) * tau + i;
        const double x = 8 * std::sin(psi) + f * w;
        context.setTransform(
            piecePlacement(base, x, y, 0.66 * psi, std::abs(std::cos(psi)) * 0.75 + 0.25));
        FestivalAssets::illustration(context, ribbons[i % 4], 0.7 * (5 + 15 * r(s - 237)));
    }
}

void Blasts::silverRibbons(Surface& context, bool grey) const {
    const auto& ribbons = silverAssets();
    const Affine base = context.transform();
    for (int i = 0; i < 152; ++i) {
        const long long s = 1501 + 113LL * i;
        // Each ribbon's first appearance falls somewhere in the first 2.4 s.
        const double tau = t - 2.4 * r(s - 1264);
        if (tau < 0)
            continue;
        const double f = r(s);
        const double v = 92 + 94 * f;
        // c is the time taken to fall h + 56 at speed v, so taking fmod by it loops the ribbon
        // from 28 px above the canvas to 28 px below.
        const double c = (h + 56) / v;
        const double g = std::fmod(tau, c);
        const double y = v * g - 28;
        const double x = (w + 40) * r(s - 632) - 20 + (9 + 13 * f) * std::sin(1.3 * tau + i);
        const double a = tau * (1.9 + f) + i;
        context.setTransform(piecePlacement(base, x, y, 0.55 * a + 0.4 * std::sin(a),
                                            std::abs(std::cos(a)) * 0.6 + 0.4));
        const ArtworkAsset* ribbon = ribbons[i % 6];
        // Widths run from 3.5 to 14.7, growing with the square of f.
        const double width = 0.7 * (5 + 16 * f * f);
        if (grey)
            greyIllustration(context, ribbon, width);
        else
            FestivalAssets::illustration(context, ribbon, width);
    }
    // The surface is the caller's own, so it is handed back with its transform as it was at entry
    // rather than the last ribbon's placement.
    context.setTransform(base);
}

void Blasts::silverShower(Surface context) const {
    // Grey is a per-pixel linear map, so ribbons greyed once draw the picture that greying the
    // whole shower every frame did. A layer is still needed where it isolates the group: a fading
    // shower's overlaps, another blend mode, filters of the caller.
    const SurfaceState& s = context.state();
    if (s.opacity >= 1 && s.blend == BlendMode::normal && s.filterCount == 0)
        silverRibbons(context, true);
    else
        context.drawLayer([&](Surface& layer) { silverRibbons(layer, true); });
}

void Blasts::goldShower(Surface context, int count, double speed, double sizeScale) const {
    if (count <= 0)
        return;
    // Five shades from dark to light. The bucket follows sin(φ), so each flake shimmers as it
    // turns.
    static const std::array<Color, 5> bucketColors = {
        Color::rgb255(170, 100, 28), Color::rgb255(230, 165, 55), Color::rgb255(255, 206, 99),
        Color::rgb255(255, 234, 164), Color::rgb255(255, 244, 211)};
    // Per-thread buffers keep their capacity from frame to frame.
    thread_local PieceGroups flakes;
    // The buffer is thread-local and outlives the call, so the previous frame's flakes must be
    // cleared first.
    flakes.clear();
    const Affine& device = context.transform();
    for (int i = 0; i < count; ++i) {
        const long long s = 711 + 113LL * i;
        const double f = r(s - 553);
        // The phase wraps into [0, 1). `speed` scales how quickly flakes fall through it.
        double p = r(s - 237) + speed * t * (0.095 + 0.105 * f);
        p -= std::floor(p);
        const double phi = (1.4 + 2.5 * f) * t + i;
        // floor(2.5 + 2.45 sin φ) spans 0 to 4, which picks the flake's shade.
        const int bucket = std::min(int(std::floor(2.5 + 2.45 * std::sin(phi))), 4);
        const double cx = (w + 52) * r(s) - 26 + (8 + 13 * f) * std::sin(9 * p + i);
        const double cy = (h + 42) * p - 21;
        const double len = (1.1 + 4.3 * f * f) * sizeScale;
        const double theta = 0.62 * phi;
        // The width is 0.15 to 0.75 of the length as the flake turns edge-on. Every seventh flake
        // is cut to a third of that, making it a thin sliver.
        double k = std::abs(std::sin(phi)) * 0.6 + 0.15;
        if (i % 7 == 0)
            k *= 0.33;
        const double ux = std::cos(theta), uy = std::sin(theta);
        const double wide = len * k;
        // Rotates the local offset (along, across) by θ and moves it to the flake's centre.
        auto corner = [&](double along, double across) {
            return QPointF(cx + along * ux - across * uy, cy + along * uy + across * ux);
        };
        const QPointF quad[4] = {corner(-len, -wide), corner(len, -wide), corner(len, wide),
                                 corner(-len, wide)};
        flakes.add(std::max(bucket, 0)).addPolygon(quad, 4);
        flakes.close(device);
    }
    // Each shade is filled once for all of its flakes rather than once per flake.
    for (int b = 0; b < 5; ++b)
        flakes.fill(context, b, bucketColors[std::size_t(b)]);
}

void Blasts::blast(Surface context, SceneID scene) const {
    if (scene == SceneID::promotion || scene == SceneID::winner) {
        // A scene without a duration is faded as if it lasted 7 s.
        const double d = duration(scene).value_or(7);
        // Fades in over the first 0.25 s and out over the last 0.87 s. For example, with d = 7 and
        // t = 6.5, the opacity is min(26, 0.575) = 0.575.
        context.multiplyOpacity(std::clamp(std::min(4 * t, 1.15 * (d - t)), 0.0, 1.0));
    }
    if (scene == SceneID::promotion)
        promotionRibbons(context);
    else if (scene == SceneID::winner)
        WinnerStage{*this}.winnerAnnouncement(context);
    else if (scene == SceneID::birthdayBlast)
        NumberCelebrations{*this}.birthdayDecorations(context, true);
}

namespace {

// Each scene ID is paired with a drawer that builds a `Blasts` from the frame's art state.
constexpr SceneRow rows[] = {
    {SceneID::confettiThrow,
     [](Surface c, const SceneFrame& f) { Blasts{f.art}.confettiThrow(c, false); }},
    {SceneID::colorfulThrow,
     [](Surface c, const SceneFrame& f) { Blasts{f.art}.confettiThrow(c, true); }},
    {SceneID::birthdayBlast,
     [](Surface c, const SceneFrame& f) { Blasts{f.art}.blast(c, SceneID::birthdayBlast); }},
};

} // namespace

std::span<const SceneRow> SceneFamilies::blasts() {
    return rows;
}

} // namespace jubrix
