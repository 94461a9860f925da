// Jelly heart: a plump translucent pink heart that glows where it is thin.
#include "../Toys.h"

namespace turntables {
namespace {

float map(V3 p, int* mat) {
    if (mat)
        *mat = 0;
    // Flatten front to back; the distance is scaled back to stay a bound.
    const float k = 0.78f;
    V3 q = v3(std::fabs(p.x), p.y, p.z / k);
    float lobe = sdSphere(q - v3(0.29f, 0.2f, 0), 0.42f);
    float point = sdTaper(q, v3(0.26f, 0.12f, 0), v3(0.0f, -0.6f, 0), 0.4f, 0.07f);
    float d = smin(lobe, point, 0.2f);
    d = smin(d, sdEllipsoid(q - v3(0, 0.0f, 0), v3(0.3f, 0.4f, 0.36f)), 0.2f);
    // A soft dimple between the lobes.
    d = smax(d, -sdSphere(q - v3(0, 0.66f, 0), 0.18f), 0.14f);
    return d * k;
}

Material surface(int, V3, V3&) {
    Material m;
    m.optics = Optics::Jelly;
    m.albedo = lin(250, 30, 92);
    m.absorb = v3(0.25f, 5.f, 2.6f);
    m.density = 7.f;
    m.ior = 1.42f;
    m.rough = 0.05f;
    return m;
}

} // namespace

const Toy jellyHeart{"jelly-heart", 8, 1.0f, 0.2f, 0.0f, map, surface};

} // namespace turntables
