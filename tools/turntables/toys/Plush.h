// Shared pieces of the three plush toys: soft fabric, bead eyes, embroidered details.
#pragma once

#include "../Toys.h"

namespace turntables::plush {

enum Part { Fur, Light, Accent, Bead, Blush, Inner };

// Short-pile fabric: matte, velvety at grazing angles, with a fine fibre ripple in the normal.
inline Material fabric(V3 albedo, V3 p, V3& n) {
    const float f = 75.f, e = 0.002f;
    float c = noise3(p * f);
    V3 g = v3(noise3((p + v3(e, 0, 0)) * f) - c, noise3((p + v3(0, e, 0)) * f) - c,
              noise3((p + v3(0, 0, e)) * f) - c) /
           e;
    n = normalize(n - (g - n * dot(g, n)) * 0.0011f);
    Material m;
    m.albedo = albedo * (0.94f + 0.12f * c);
    m.rough = 0.85f;
    m.sheen = 1;
    return m;
}

inline Material bead() {
    Material m;
    m.albedo = lin(24, 18, 28);
    m.rough = 0.08f;
    m.coat = 1;
    return m;
}

// Picks the part of the nearest surface among candidates (distance, part) pairs.
struct Nearest {
    float d = 1e9f;
    int part = Fur;
    void add(float dist, int which) {
        if (dist < d) {
            d = dist;
            part = which;
        }
    }
};

inline float ellipsoidZ(V3 p, V3 c, V3 r) {
    return sdEllipsoid(p - c, r);
}

} // namespace turntables::plush
