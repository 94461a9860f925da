// Frost cube: a clear, slightly uneven ice cube tipped onto one corner, with a cloudy core,
// bright refracted edges and a cool tint.
#include "../Toys.h"

namespace turntables {
namespace {

V3 cubeSpace(V3 p) {
    return rotX(rotZ(p, 0.32f), 0.26f);
}

float map(V3 p, int* mat) {
    if (mat)
        *mat = 0;
    V3 q = cubeSpace(p);
    float d = sdRoundBox(q, v3(0.47f), 0.13f);
    // Melted, uneven faces.
    d += 0.018f * (noise3(q * 3.1f) - 0.5f);
    return d * 0.9f;
}

Material surface(int, V3 p, V3& n) {
    Material m;
    // Edges and corners, where the faces round off, are frosted white.
    V3 nq = abs3(cubeSpace(n));
    float edge = 1 - maxc(nq);
    float grain = noise3(cubeSpace(p) * 14.f);
    m.frost = smoothstep(0.06f, 0.3f, edge + 0.12f * (grain - 0.5f)) * 0.75f;
    m.optics = Optics::Ice;
    m.albedo = lin(150, 220, 255);
    m.absorb = v3(0.9f, 0.28f, 0.1f);
    m.density = 1.8f;
    m.ior = 1.31f;
    m.rough = 0.04f;
    return m;
}

} // namespace

const Toy frostCube{"frost-cube", 4, 1.0f, 0.24f, 0.0f, map, surface};

} // namespace turntables
