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
    float d = sdRoundBox(q, v3(0.47f), 0.07f);
    // Chipped, uneven faces: broad dents plus a finer ripple that breaks up reflections.
    d += 0.022f * (noise3(q * 2.3f) - 0.5f) + 0.006f * (noise3(q * 9.f) - 0.5f);
    return d * 0.9f;
}

Material surface(int, V3 p, V3& n) {
    Material m;
    // Edges and corners, where the faces round off, are frosted white.
    V3 nq = abs3(cubeSpace(n));
    float edge = 1 - maxc(nq);
    float grain = noise3(cubeSpace(p) * 14.f);
    // Ice is clear glass with crisp white edges, not a milky body.
    m.frost = smoothstep(0.1f, 0.28f, edge + 0.14f * (grain - 0.5f)) * 0.6f;
    // Cracks inside catch the light: thin bright sheets where a noise field crosses zero.
    float crack = std::fabs(noise3(cubeSpace(p) * 4.2f + v3(1.7f)) - 0.5f);
    m.frost = std::max(m.frost, (1 - smoothstep(0.0f, 0.025f, crack)) * 0.45f);
    m.optics = Optics::Ice;
    m.albedo = lin(172, 226, 255);
    m.absorb = v3(1.15f, 0.32f, 0.08f);
    m.density = 1.1f;
    m.ior = 1.31f;
    m.rough = 0.04f;
    return m;
}

} // namespace

const Toy frostCube{"frost-cube", 4, 1.0f, 0.24f, 0.0f, map, surface};

} // namespace turntables
