// Gold foil balloon: a round, puffed foil pillow with a crimped seam round its edge, puckers
// where the foil gathers at the seam, a tied neck and a short curled ribbon.
#include "../Toys.h"

namespace turntables {
namespace {

enum { Foil, Seam, String };

constexpr float kRadius = 0.5f;
const V3 kCentre = v3(0, 0.13f, 0);

float map(V3 p, int* mat) {
    V3 q = p - kCentre;
    float body = sdEllipsoid(q, v3(kRadius, kRadius * 1.02f, 0.35f));
    // The crimped seam: a thin flat ring round the rim in the balloon's own plane.
    float rr = length(v2(q.x, q.y));
    float seam = length(v2(std::max(rr - kRadius - 0.015f, 0.f), q.z)) - 0.018f;
    seam = std::max(seam, rr - kRadius - 0.03f);
    float neck = sdTaper(p, v3(0, -0.33f, 0), v3(0, -0.47f, 0), 0.06f, 0.03f);
    float knot = sdEllipsoid(p - v3(0, -0.48f, 0), v3(0.05f, 0.03f, 0.05f));
    float foil = smin(smin(body, seam, 0.02f), std::min(neck, knot), 0.05f);
    // Curled ribbon: a helix of short segments below the knot.
    float str = 1e3f;
    if (p.y < -0.4f)
        for (int i = 0; i < 6; ++i) {
            float a0 = i * 1.3f, a1 = (i + 1) * 1.3f;
            V3 s0 = v3(0.05f * std::sin(a0), -0.5f - 0.028f * i, 0.05f * std::cos(a0));
            V3 s1 = v3(0.05f * std::sin(a1), -0.5f - 0.028f * (i + 1), 0.05f * std::cos(a1));
            str = std::min(str, sdCapsule(p, s0, s1, 0.011f));
        }
    float d = std::min(foil, str);
    if (mat)
        *mat = str < foil ? String : (std::fabs(q.z) < 0.03f && rr > kRadius - 0.03f ? Seam : Foil);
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
    V3 q = p - kCentre;
    float rr = length(v2(q.x, q.y));
    float ang = std::atan2(q.y, q.x);
    // Puckers: radial ripples that grow towards the seam.
    float pucker = smoothstep(0.3f, 0.48f, rr) * (mat == Seam ? 0.6f : 1.f);
    V3 tangent = v3(-std::sin(ang), std::cos(ang), 0);
    n = normalize(n + tangent * (std::cos(ang * 34) * 0.22f * pucker));
    // Foil never lies flat: broad pillow wrinkles radiating from the centre plus a fine crinkle,
    // so every part of the face catches some of the key light and the ceiling.
    float w0 = noise3(p * 3.2f + v3(4.1f, 0, 0));
    V3 gw = v3(noise3(p * 3.2f + v3(4.19f, 0, 0)) - w0, noise3(p * 3.2f + v3(4.1f, 0.09f, 0)) - w0,
               noise3(p * 3.2f + v3(4.1f, 0, 0.09f)) - w0) /
            0.09f;
    n = normalize(n - (gw - n * dot(gw, n)) * 0.16f);
    float c0 = noise3(p * 11.f);
    V3 g = v3(noise3(p * 11.f + v3(0.07f, 0, 0)) - c0, noise3(p * 11.f + v3(0, 0.07f, 0)) - c0,
              noise3(p * 11.f + v3(0, 0, 0.07f)) - c0) /
           0.07f;
    n = normalize(n - (g - n * dot(g, n)) * 0.05f);
    // Bright yellow gold: a warm, high albedo keeps the dark floor's reflection amber, not olive.
    m.albedo = lin(255, 208, 104);
    m.glow = lin(255, 170, 50) * (0.04f + 0.16f * std::pow(1 - std::fabs(n.z), 2.f));
    m.metal = 1;
    m.rough = mat == Seam ? 0.24f : 0.1f;
    return m;
}

} // namespace

const Toy goldBalloon{"gold-balloon", 8, 0.95f, 0.12f, -0.02f, map, surface, 10.f, 1.f, 0.4f};

} // namespace turntables
