// Gold foil balloon: a mirror-gold balloon with fine foil crinkles, a tied knot and a short
// curled ribbon.
#include "../Toys.h"

namespace turntables {
namespace {

enum { Foil, Knot, String };

float map(V3 p, int* mat) {
    // Egg shape: wider above the middle, tapering towards the knot.
    V3 q = p - v3(0, 0.12f, 0);
    float taper = 1 - 0.16f * sat(-q.y / 0.5f);
    float body = sdEllipsoid(v3(q.x / taper, q.y, q.z / taper), v3(0.5f, 0.56f, 0.5f)) * taper;
    float neck = sdTaper(p, v3(0, -0.38f, 0), v3(0, -0.47f, 0), 0.07f, 0.035f);
    float knot = std::min(neck, sdEllipsoid(p - v3(0, -0.485f, 0), v3(0.06f, 0.035f, 0.06f)));
    body = smin(body, neck, 0.06f);
    // Curled ribbon: a helix of small segments below the knot.
    float str = 1e3f;
    for (int i = 0; i < 6; ++i) {
        float a0 = i * 1.3f, a1 = (i + 1) * 1.3f;
        V3 s0 = v3(0.05f * std::sin(a0), -0.5f - 0.028f * i, 0.05f * std::cos(a0));
        V3 s1 = v3(0.05f * std::sin(a1), -0.5f - 0.028f * (i + 1), 0.05f * std::cos(a1));
        str = std::min(str, sdCapsule(p, s0, s1, 0.011f));
    }
    float d = std::min(std::min(body, knot), str);
    if (mat)
        *mat = d == str ? String : (knot < body + 0.004f && p.y < -0.42f ? Knot : Foil);
    return d;
}

Material surface(int mat, V3 p, V3& n) {
    Material m;
    if (mat == String) {
        m.albedo = lin(255, 214, 120);
        m.rough = 0.35f;
        m.metal = 0.6f;
        return m;
    }
    // Foil crinkles: a faint, sharp-cornered ripple in the normal.
    const float e = 0.01f;
    V3 s = p * 7.f;
    float c0 = fbm3(s, 2);
    V3 g = v3(fbm3(s + v3(e * 7, 0, 0), 2) - c0, fbm3(s + v3(0, e * 7, 0), 2) - c0,
              fbm3(s + v3(0, 0, e * 7), 2) - c0) /
           (e * 7);
    float amount = mat == Knot ? 0.02f : 0.05f;
    n = normalize(n - (g - n * dot(g, n)) * amount);
    m.albedo = lin(255, 198, 92);
    m.metal = 1;
    m.rough = mat == Knot ? 0.3f : 0.12f;
    return m;
}

} // namespace

const Toy goldBalloon{"gold-balloon", 8, 0.95f, 0.14f, -0.02f, map, surface};

} // namespace turntables
