/*
 * Builds and caches deterministic pile layouts for a toy and canvas aspect. layout rounds the
 * aspect to hundredths and looks the pile up in a small process-wide cache. On a miss, build lays
 * the pile out at exactly the rounded aspect, so equal keys always yield equal piles. build draws
 * every random value from one PileRandom with its default seed, first for a staggered grid of
 * pieces and then for loose pieces dropped onto a floor and onto each other.
 */
#include "render/ToyPile.h"

#include "services/BoundedCache.h"
#include "services/RenderCaches.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace jubrix {

namespace {

// A 16-entry cache registered once with RenderCaches under "pile layouts". It reports zero cost,
// so only the entry count bounds it, and the registry's clear hook empties it.
BoundedCache<std::shared_ptr<const ToyPile>>& piles() {
    // Layouts are small: bounded by count, dropped with the sprites when a run ends.
    static BoundedCache<std::shared_ptr<const ToyPile>> cache(16, 0);
    static const int registered = RenderCaches::add(
        {QStringLiteral("pile layouts"), 0, [] { return std::int64_t(0); }, [] { cache.clear(); }});
    (void)registered;
    return cache;
}

// d lies in [-0.5, 0.5). Other toys get plainFactor × d radians. For pills, a d of exactly 0 gives
// sign 0 and so no tilt.
double tiltFrom(MaxxingToy toy, double d, double plainFactor) {
    if (toy == MaxxingToy::pill) {
        // A capsule lies on its side: between 32 and 78 degrees either way.
        const double sign = (d > 0) - (d < 0);
        return sign * (92 * std::abs(d) + 32) * std::numbers::pi / 180;
    }
    return plainFactor * d;
}

} // namespace

int ToyPile::quantisedAspect(double aspect) {
    // NaN and infinities give 1. Finite values are capped at 1e6 before scaling so the int
    // conversion cannot overflow, and zero or negative aspects also end at the floor of 1.
    // Example: 1.7777 → 177.77 → 178.
    if (!std::isfinite(aspect))
        return 1;
    return std::max(1, int(std::lround(100 * std::min(aspect, 1e6))));
}

QString ToyPile::cacheKey(MaxxingToy toy, double aspect) {
    return rawValue(toy) + u'/' + QString::number(quantisedAspect(aspect));
}

double ToyPile::baseSize(double a) {
    // Example: aspect 1 gives min(0.44, max(0.158, 0.23)) = 0.23, while aspect 0.4 gives 0.176
    // from the 0.44 × aspect cap.
    return std::min(0.44 * a, std::max(std::sqrt(std::min(a, 16.0 / 9) / 40), 0.23));
}

double ToyPile::sizeMultiplier(MaxxingToy toy) {
    switch (toy) {
    case MaxxingToy::plush:
    case MaxxingToy::cash:
        return 1.65;
    case MaxxingToy::skull:
    case MaxxingToy::ice:
        return 1.18;
    case MaxxingToy::pill:
    case MaxxingToy::tree:
        return 1.35;
    case MaxxingToy::follow:
        return 1.3;
    default:
        return 1;
    }
}

std::shared_ptr<const ToyPile> ToyPile::layout(MaxxingToy toy, double aspect) {
    // The key repeats cacheKey, and the pile is built at q / 100 rather than at the given aspect,
    // so a cached pile matches every aspect that maps to its key: 1.7777 and 1.781 both build at
    // 1.78.
    const int q = quantisedAspect(aspect);
    const QString key = rawValue(toy) + u'/' + QString::number(q);
    if (auto cached = piles().get(key))
        return *cached;
    auto built = std::make_shared<const ToyPile>(build(toy, q / 100.0));
    piles().insert(key, built);
    return built;
}

ToyPile ToyPile::build(MaxxingToy toy, double a) {
    ToyPile pile;
    pile.aspect = a;
    PileRandom rnd;
    const double wf = widthFactor(toy), hf = heightFactor(toy);
    const double S = baseSize(a) * sizeMultiplier(toy);
    const double g = 0.9 * S;

    // Each column step is at most 72% of wf × g and each row step at most 61% of g × hf. Example:
    // aspect 1 with both factors 1 and g = 0.207 gives n = ceil(1 / 0.149) = 7 and m = ceil(1 /
    // 0.126) = 8.
    const int n = std::max(2, int(std::ceil(a / (wf * g * 0.72))));
    const int m = std::max(2, int(std::ceil(1 / (g * hf * 0.61))));
    pile.gridColumns = n;
    pile.gridRows = m;
    // Rows 0 to m and columns -1 to n give (m + 1) × (n + 2) pieces, reaching one column past each
    // side of the canvas.
    for (int r = 0; r <= m; ++r) {
        for (int j = -1; j <= n; ++j) {
            double z[8];
            // The eight draws happen for every piece in this fixed order. Changing their number or
            // order reshuffles every later grid piece and every loose piece.
            for (double& v : z)
                v = rnd.next();
            PilePiece p;
            // Odd rows sit half a column further right than even rows, each jittered by up to 0.11
            // of a column. Row 0 rests at the bottom (y near 1) and row m at the top.
            p.x = ((r % 2 == 1 ? 0.7 : 0.2) + j + 0.22 * (z[0] - 0.5)) * a / n;
            p.y = 1 - (0.24 * (z[1] - 0.5) + r) / m;
            p.size = g * (0.97 + 0.16 * z[2]);
            // Lower rows are released first: release runs from 0 for row 0 up to just under 3.35
            // for the top row.
            p.release = 3.35 * (r + 0.6 * z[3]) / (m + 1);
            p.tilt = tiltFrom(toy, z[4] - 0.5, 0.75);
            p.twist = z[5] - 0.5;
            p.facing = 0.16 * (z[6] - 0.5);
            p.drift = 0.2 * (z[7] - 0.5);
            pile.pieces.push_back(p);
        }
    }
    pile.gridCount = int(pile.pieces.size());

    std::vector<PilePiece> loose;
    // At least 240 drops, or twice n × m when that is larger. The loop stops early once the heap
    // reaches the top.
    const int attempts = std::max(2 * n * m, 240);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const double size = S * (0.81 + 0.32 * rnd.next());
        const double rx = size * wf * 0.42;
        const double ry = size * hf * 0.42;
        double bestX = 0, bestY = -INFINITY;
        // Of nine random columns spanning the canvas plus half a radius past each side, the one
        // where the piece would come to rest lowest (largest y) wins.
        for (int c = 0; c < 9; ++c) {
            const double x = (rx + a) * rnd.next() - rx / 2;
            // On the floor, a piece's centre sits 0.82 radii above the bottom edge, so part of it
            // hides below that edge. Each earlier loose piece overlapping it horizontally
            // (measured in summed half-widths) lifts it onto an ellipse of summed radii around
            // that piece. Grid pieces are not considered.
            double rest = 1 - 0.82 * ry;
            for (const PilePiece& p : loose) {
                const double q = (x - p.x) / (rx + p.radiusX);
                if (std::abs(q) < 1)
                    rest = std::min(rest, p.y - (ry + p.radiusY) * std::sqrt(1 - q * q));
            }
            if (rest > bestY) {
                bestY = rest;
                bestX = x;
            }
        }
        if (bestY < -ry)
            break; // even the lowest free spot is above the top edge
        PilePiece p;
        p.x = bestX;
        p.y = bestY;
        p.size = size;
        p.radiusX = rx;
        p.radiusY = ry;
        p.twist = rnd.next() - 0.5;
        p.tilt = tiltFrom(toy, rnd.next() - 0.5, 0.85);
        const double uf = rnd.next(), uk = rnd.next(), ud = rnd.next();
        // Four in five pieces face close to the resting frame (±0.14); the rest turn up to ±0.475.
        p.facing = (uf - 0.5) * (uk < 0.8 ? 0.28 : 0.95);
        p.drift = 0.22 * (ud - 0.5);
        p.release = 0;
        loose.push_back(p);
    }
    const int k = int(loose.size());
    // Loose pieces fall in placement order, spaced evenly from 0.3 to 3.85. A single piece gets
    // 0.3, and the max keeps the divisor nonzero.
    const double divisor = std::max(k - 1, 1);
    for (int i = 0; i < k; ++i)
        loose[std::size_t(i)].release = 0.3 + 3.55 * i / divisor;
    pile.pieces.insert(pile.pieces.end(), loose.begin(), loose.end());
    return pile;
}

void ToyPile::clearCache() {
    piles().clear();
}

} // namespace jubrix
