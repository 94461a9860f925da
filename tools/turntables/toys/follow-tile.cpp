// Follow tile: a wide glossy blue pill-shaped button reading "+ Follow" in raised white letters
// on both faces.
#include "../Toys.h"

namespace turntables {
namespace {

enum { Tile, Letters };

// "+ Follow" drawn with round-ended strokes; x from about -0.62 to 0.62, baseline at y = -0.1.
float label(V2 p) {
    const float w = 0.034f; // stroke radius
    float d = 1e3f;
    auto seg = [&](float x0, float y0, float x1, float y1) {
        d = std::min(d, sd2Segment(p, v2(x0, y0), v2(x1, y1)) - w);
    };
    auto ring = [&](float cx, float cy, float r) {
        d = std::min(d, std::fabs(length(p - v2(cx, cy)) - r) - w);
    };
    // Plus sign.
    seg(-0.6f, 0.0f, -0.44f, 0.0f);
    seg(-0.52f, -0.08f, -0.52f, 0.08f);
    // F
    seg(-0.32f, -0.12f, -0.32f, 0.13f);
    seg(-0.32f, 0.13f, -0.2f, 0.13f);
    seg(-0.32f, 0.02f, -0.22f, 0.02f);
    // o
    ring(-0.075f, -0.045f, 0.07f);
    // l l
    seg(0.06f, -0.12f, 0.06f, 0.14f);
    seg(0.14f, -0.12f, 0.14f, 0.14f);
    // o
    ring(0.28f, -0.045f, 0.07f);
    // w
    seg(0.41f, 0.03f, 0.445f, -0.12f);
    seg(0.445f, -0.12f, 0.48f, 0.0f);
    seg(0.48f, 0.0f, 0.515f, -0.12f);
    seg(0.515f, -0.12f, 0.55f, 0.03f);
    return d;
}

float map(V3 p, int* mat) {
    float tile = sdRoundBox(p, v3(0.82f, 0.3f, 0.12f), 0.12f);
    // A gently domed face.
    tile -= 0.02f * (1 - sat(std::fabs(p.y) / 0.3f));
    float back = p.z < 0 ? -1.f : 1.f;
    float letters = opExtrude(label(v2(p.x * back, p.y)), std::fabs(p.z) - 0.135f, 0.03f, 0.018f);
    if (mat)
        *mat = letters < tile ? Letters : Tile;
    return std::min(tile, letters);
}

Material surface(int mat, V3 p, V3&) {
    Material m;
    if (mat == Letters) {
        m.albedo = lin(250, 252, 255);
        m.rough = 0.25f;
        m.coat = 0.5f;
    } else {
        m.albedo = mix(lin(60, 150, 255), lin(24, 98, 236), sat(0.5f - p.y * 1.2f));
        m.rough = 0.2f;
        m.coat = 1;
    }
    return m;
}

} // namespace

const Toy followTile{"follow-tile", 4, 1.0f, 0.22f, 0.0f, map, surface};

} // namespace turntables
