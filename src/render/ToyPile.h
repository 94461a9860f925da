#pragma once
// Deterministic pile layouts for the toy scenes: a jittered grid of pieces that fills the canvas
// plus a heap of loose pieces dropped one by one onto the floor and onto each other. Built from a
// seeded 32-bit LCG for a toy and canvas aspect, cached by toy and aspect in hundredths.

#include "render/MaxxingToy.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace jubrix {

struct PilePiece {
    double x = 0;    // centre, canvas heights from the left (0...aspect)
    double y = 0;    // resting centre, fraction of the height from the top (1 = bottom)
    double size = 0; // nominal size, fraction of the height
    double radiusX = 0, radiusY = 0; // resting silhouette half-extents; 0 for grid pieces
    double tilt = 0;                 // resting rotation, radians
    double twist = 0;                // spin, -0.5...0.5
    double facing = 0;               // selects the resting sprite frame offset
    double drift = 0;                // horizontal drift
    double release = 0;              // pile time at which the piece starts to fall
};

// The layouts' random source: state = state x 1664525 + 1013904223 (mod 2^32), from 9137.
class PileRandom {
public:
    explicit PileRandom(std::uint32_t seed = 9137) : state(seed) {}
    double next() {
        state = state * 1664525u + 1013904223u;
        return state / 4294967296.0;
    }

private:
    std::uint32_t state;
};

class ToyPile {
public:
    std::vector<PilePiece> pieces; // grid pieces, then loose pieces
    double aspect = 1;
    int gridColumns = 0; // n
    int gridRows = 0;    // m
    int gridCount = 0;   // (m + 1) x (n + 2)

    // The cached pile for the aspect rounded to hundredths (16 entries).
    static std::shared_ptr<const ToyPile> layout(MaxxingToy toy, double aspect);
    // Builds the pile for exactly this aspect.
    static ToyPile build(MaxxingToy toy, double aspect);

    // max(1, 100 x aspect rounded to the nearest integer).
    static int quantisedAspect(double aspect);
    // Raw value "/" quantised aspect (like-button/178).
    static QString cacheKey(MaxxingToy toy, double aspect);
    static double baseSize(double aspect);
    static double sizeMultiplier(MaxxingToy toy);
    static void clearCache();
};

} // namespace jubrix
