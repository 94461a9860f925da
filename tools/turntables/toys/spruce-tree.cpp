// Spruce tree: three scalloped tiers of needles on a little trunk, a gold star on top and a few
// glossy baubles.
#include "../Toys.h"

#include <vector>

namespace turntables {
namespace {

enum { Needles, Trunk, Star, RedBauble, GoldBauble };

float cappedCone(V3 p, float h, float r1, float r2) {
    V2 q = v2(length(v2(p.x, p.z)), p.y);
    V2 k1 = v2(r2, h), k2 = v2(r2 - r1, 2 * h);
    V2 ca = v2(q.x - std::min(q.x, q.y < 0 ? r1 : r2), std::fabs(q.y) - h);
    V2 cb = q - k1 + k2 * sat(dot(k1 - q, k2) / dot(k2, k2));
    float s = (cb.x < 0 && ca.y < 0) ? -1.f : 1.f;
    return s * std::sqrt(std::min(dot(ca, ca), dot(cb, cb)));
}

float tier(V3 p, float y, float h, float r1, float r2, float phase) {
    V3 q = p - v3(0, y, 0);
    float ang = std::atan2(q.x, q.z);
    // Scalloped hem: the skirt bulges between drooping branch tips.
    float scallop = 0.045f * std::cos(ang * 9 + phase) * smoothstep(h * 0.2f, -h, q.y);
    return (cappedCone(q, h, r1 + scallop, r2) - 0.035f) * 0.85f;
}

// The star sits on the top tier's tip; its lowest points are about 0.09 below its centre.
constexpr float kStarY = 0.64f;

float star(V3 p) {
    V3 q = p - v3(0, kStarY, 0);
    // Five-pointed star outline (folded into one wedge), puffed in depth.
    const float r = 0.1f, rf = 0.45f;
    V2 k1 = v2(0.809016994f, -0.587785252f), k2 = v2(-k1.x, k1.y);
    V2 s = v2(std::fabs(q.x), q.y);
    s = s - k1 * (2 * std::max(dot(k1, s), 0.f));
    s = s - k2 * (2 * std::max(dot(k2, s), 0.f));
    s.x = std::fabs(s.x);
    s.y -= r;
    V2 ba = v2(-k1.y, k1.x) * rf - v2(0, 1);
    float h = sat(dot(s, ba) / dot(ba, ba)) * r;
    float d2 = length(s - ba * h) * ((s.y * ba.x - s.x * ba.y) > 0 ? 1.f : -1.f);
    // Puffed and thick enough to read as a solid gold star when it turns edge-on.
    float inflate = 0.04f * (1 - sat(length(v2(q.x, q.y)) / r));
    float body = opExtrude(d2 + 0.01f, q.z, 0.032f + inflate, 0.024f) * 0.8f;
    // A short gold stem seats it on the tip.
    float stem = sdCapsule(p, v3(0, 0.5f, 0), v3(0, kStarY - 0.04f, 0), 0.022f);
    return smin(body, stem, 0.02f);
}

constexpr float kBaubleRadius = 0.068f;

struct Bauble {
    V3 centre;
    bool gold;
};

// Tiers: centre height, half height, bottom radius, top radius, phase of the scallops.
const float kTiers[3][5] = {{-0.28f, 0.2f, 0.54f, 0.2f, 0.f},
                            {0.03f, 0.18f, 0.43f, 0.13f, 1.3f},
                            {0.33f, 0.19f, 0.31f, 0.02f, 2.2f}};

// Baubles hang just above each tier's hem, four per tier, sitting on the branches.
const std::vector<Bauble>& baubles() {
    static const std::vector<Bauble> list = [] {
        std::vector<Bauble> out;
        for (int t = 0; t < 3; ++t) {
            const float* tier = kTiers[t];
            float y = tier[0] - tier[1] + 0.08f;
            float r = mix(tier[2], tier[3], 0.08f / (2 * tier[1])) - 0.015f;
            for (int i = 0; i < 4; ++i) {
                float a = 0.35f + t * 0.8f + i * (kPi / 2);
                out.push_back({v3(std::sin(a) * r, y, std::cos(a) * r), (i + t) % 2 == 0});
            }
        }
        return out;
    }();
    return list;
}

float map(V3 p, int* mat) {
    // Tiers blend over 0.04; a tier whose lower bound is farther than that adds nothing.
    float needles = 1e3f;
    float radial = length(v2(p.x, p.z));
    for (auto& t : kTiers) {
        float bound =
            (std::max(std::fabs(p.y - t[0]) - t[1], radial - t[2] - 0.05f) - 0.035f) * 0.85f;
        if (bound >= needles + 0.04f)
            continue;
        float d = tier(p, t[0], t[1], t[2], t[3], t[4]);
        needles = needles > 1e2f ? d : smin(needles, d, 0.04f);
    }
    float trunk = sdRoundCyl(p - v3(0, -0.58f, 0), 0.1f, 0.13f, 0.02f);
    // Below the star its distance is at least the height to its lowest point.
    float st = p.y > 0.42f ? star(p) : 0.47f - p.y;
    float red = 1e3f, gold = 1e3f;
    // Only baubles that could be nearer than the branches need their distance.
    float nearest = std::min(needles, trunk);
    for (const Bauble& b : baubles()) {
        if (std::fabs(p.y - b.centre.y) - kBaubleRadius > nearest)
            continue;
        float d = sdSphere(p - b.centre, kBaubleRadius);
        if (b.gold)
            gold = std::min(gold, d);
        else
            red = std::min(red, d);
    }
    float d = std::min(std::min(needles, trunk), std::min(st, std::min(red, gold)));
    if (mat)
        *mat = d == needles ? Needles
               : d == trunk ? Trunk
               : d == st    ? Star
               : d == red   ? RedBauble
                            : GoldBauble;
    return d;
}

Material surface(int mat, V3 p, V3& n) {
    Material m;
    switch (mat) {
    case Needles: {
        // Needle clusters: a fine ripple and a darker, bluer shade deep in the branches.
        const float f = 48.f, e = 0.003f;
        float c = noise3(p * f);
        V3 g = v3(noise3((p + v3(e, 0, 0)) * f) - c, noise3((p + v3(0, e, 0)) * f) - c,
                  noise3((p + v3(0, 0, e)) * f) - c) /
               e;
        n = normalize(n - (g - n * dot(g, n)) * 0.004f);
        float r = length(v2(p.x, p.z));
        m.albedo = mix(lin(10, 70, 44), lin(40, 140, 70), sat(c * 0.5f + r * 1.1f));
        m.rough = 0.6f;
        m.sheen = 0.25f;
        break;
    }
    case Trunk:
        m.albedo = lin(120, 74, 44);
        m.rough = 0.7f;
        break;
    case Star:
        m.albedo = lin(255, 208, 100);
        m.glow = lin(255, 170, 50) * 0.12f;
        m.metal = 1;
        m.rough = 0.16f;
        break;
    case RedBauble:
        m.albedo = lin(222, 32, 48);
        m.rough = 0.1f;
        m.coat = 1;
        break;
    default:
        m.albedo = lin(255, 200, 90);
        m.metal = 1;
        m.rough = 0.12f;
        break;
    }
    return m;
}

} // namespace

const Toy spruceTree{"spruce-tree", 4, 1.0f, 0.2f, 0.0f, map, surface};

} // namespace turntables
