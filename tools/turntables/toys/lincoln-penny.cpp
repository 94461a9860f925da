// Lincoln penny: a copper coin with a raised rim, a profile bust on the front, a shield on the
// back and beaded lettering round both faces. The app tints the sheet's luminance into copper
// and gold variants.
#include "../Toys.h"

namespace turntables {
namespace {

enum { Copper };

constexpr float kRadius = 0.76f;
constexpr float kHalf = 0.055f; // half thickness of the field

// Profile bust facing right, in coin units (radius 1).
float bust(V2 p) {
    float head = sd2Ellipse(p - v2(0.0f, 0.2f), v2(0.26f, 0.3f));
    float face = sd2Ellipse(p - v2(0.12f, 0.12f), v2(0.15f, 0.2f));
    float nose = sd2Ellipse(p - v2(0.26f, 0.15f), v2(0.05f, 0.045f));
    float beard = sd2Ellipse(p - v2(0.08f, -0.04f), v2(0.2f, 0.16f));
    float neck = sd2Box(p - v2(-0.02f, -0.2f), v2(0.17f, 0.13f), 0.05f);
    float coat = sd2Ellipse(p - v2(-0.05f, -0.52f), v2(0.5f, 0.3f));
    float d = std::min(std::min(head, face), std::min(nose, beard));
    d = std::min(d, std::min(neck, coat));
    // Keep the shoulders inside the lettering ring.
    return std::max(d, length(p) - 0.74f);
}

// Union shield on the back.
float shield(V2 p) {
    float upper = sd2Box(p - v2(0, 0.14f), v2(0.3f, 0.14f), 0.02f);
    float lower = std::max(sd2Ellipse(p - v2(0, 0.06f), v2(0.3f, 0.48f)), p.y - 0.06f);
    return std::min(upper, lower);
}

// Relief height above the field for one face (x mirrored on the back so both read correctly).
float relief(V2 p, bool front) {
    float r = length(p);
    float h = 0;
    // Rim.
    h = std::max(h, 0.03f * smoothstep(0.88f, 0.91f, r));
    // Beaded lettering: small raised dashes round the ring.
    float ang = std::atan2(p.y, p.x);
    float band = 1 - smoothstep(0.035f, 0.05f, std::fabs(r - 0.81f));
    float letters = front ? (ang > 0.35f && ang < 2.8f) || (ang < -0.55f && ang > -1.2f)
                          : (ang > 0.5f && ang < 2.65f) || (ang < -0.6f && ang > -2.55f);
    if (letters) {
        float cell = std::fmod(ang * 26 + 100.f, 1.f);
        h = std::max(h, 0.016f * band * smoothstep(0.1f, 0.25f, cell) *
                            (1 - smoothstep(0.65f, 0.8f, cell)));
    }
    if (front) {
        float d = bust(p);
        // Domed like a struck portrait: steep at the outline, rounded towards the middle.
        float k = 1 - sat(-(d - 0.006f) / 0.16f);
        h = std::max(h, 0.032f * (1 - k * k) * smoothstep(0.006f, -0.004f, d));
        // Collar line: a shallow engraved curve between neck and coat.
        float collar = std::fabs(sd2Ellipse(p - v2(-0.05f, -0.52f), v2(0.5f, 0.3f)));
        if (d < 0 && p.y > -0.3f)
            h -= 0.005f * (1 - smoothstep(0.004f, 0.012f, collar));
    } else {
        float d = shield(p);
        float s = 0.022f * smoothstep(0.015f, -0.03f, d);
        // Vertical stripes below the chief.
        if (p.y < 0.19f && d < 0)
            s -= 0.007f * (0.5f + 0.5f * std::cos(p.x * 3.14159f * 13));
        h = std::max(h, s);
        // "ONE CENT" as two short rows of dashes across the shield.
        for (int row = 0; row < 2; ++row) {
            float y = 0.52f - 0.12f * row;
            float w = row == 0 ? 0.2f : 0.26f;
            if (std::fabs(p.y - y) < 0.035f && std::fabs(p.x) < w) {
                float cell = std::fmod(p.x * 14 + 50.f, 1.f);
                h = std::max(h, 0.014f * smoothstep(0.15f, 0.3f, cell) *
                                    (1 - smoothstep(0.7f, 0.85f, cell)));
            }
        }
    }
    return h;
}

float map(V3 p, int* mat) {
    if (mat)
        *mat = Copper;
    // Coin axis along z, facing the camera at frame 0.
    float rr = length(v2(p.x, p.y));
    float edge = rr - kRadius;
    float slab = std::fabs(p.z) - kHalf - 0.035f;
    float outer = std::max(edge, slab);
    if (outer > 0.02f)
        return std::max(outer, length(v2(std::max(edge, 0.f), std::max(slab, 0.f))));
    bool front = p.z > 0;
    V2 c = v2(front ? p.x : -p.x, p.y) * (1 / kRadius);
    float h = relief(c, front);
    // Thickness follows the relief; the outer edge is rounded.
    V2 w = v2(rr - kRadius + 0.025f, std::fabs(p.z) - kHalf - h + 0.025f);
    float d = std::min(std::max(w.x, w.y), 0.f) +
              length(v2(std::max(w.x, 0.f), std::max(w.y, 0.f))) - 0.025f;
    return d * 0.6f;
}

Material surface(int, V3 p, V3& n) {
    Material m;
    // Satin copper with a slightly brighter field towards the centre.
    float r = length(v2(p.x, p.y)) / kRadius;
    m.albedo = mix(lin(246, 156, 104), lin(214, 118, 74), smoothstep(0.5f, 1.f, r));
    m.metal = 1;
    m.rough = 0.24f;
    (void)n;
    return m;
}

} // namespace

const Toy lincolnPenny{"lincoln-penny", 4, 0.95f, 0.08f, 0.0f, map, surface, 14.f, 0.5f};

} // namespace turntables
