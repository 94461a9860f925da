// Ivory skull: a friendly rounded skull in polished ivory, with deep eye sockets, a heart-shaped
// nose and a neat row of teeth.
#include "../Toys.h"

namespace turntables {
namespace {

enum { Bone, Socket };

float map(V3 p, int* mat) {
    V3 a = v3(std::fabs(p.x), p.y, p.z);
    float cranium = sdEllipsoid(p - v3(0, 0.16f, -0.02f), v3(0.5f, 0.48f, 0.5f));
    float cheeks = sdEllipsoid(a - v3(0.17f, -0.14f, 0.16f), v3(0.2f, 0.2f, 0.24f));
    float jaw = sdRoundBox(p - v3(0, -0.38f, 0.1f), v3(0.25f, 0.13f, 0.24f), 0.1f);
    float d = smin(cranium, cheeks, 0.1f);
    d = smin(d, jaw, 0.1f);
    // Temples pinch in a little above the cheekbones.
    d = smax(d, -sdSphere(a - v3(0.6f, -0.05f, 0.05f), 0.16f), 0.1f);
    float eyes = sdEllipsoid(a - v3(0.19f, 0.02f, 0.42f), v3(0.15f, 0.14f, 0.16f));
    float nose = std::min(sdEllipsoid(a - v3(0.035f, -0.18f, 0.47f), v3(0.045f, 0.07f, 0.1f)),
                          sdEllipsoid(p - v3(0, -0.23f, 0.47f), v3(0.04f, 0.035f, 0.1f)));
    float cavities = std::min(eyes, nose);
    d = smax(d, -cavities, 0.03f);
    // Teeth: vertical grooves across the front of the jaw and a parting line.
    if (p.z > 0.15f && p.y < -0.3f && p.y > -0.5f) {
        float gx = std::fabs(std::fmod(p.x + 10.03f, 0.075f) - 0.0375f);
        float groove = std::max(gx - 0.006f, std::fabs(p.y + 0.4f) - 0.07f);
        float line = std::fabs(p.y + 0.4f) - 0.007f;
        d = smax(d, -(std::min(groove, line) - 0.004f) * 0.8f, 0.01f);
    }
    if (mat)
        *mat = cavities < 0.02f ? Socket : Bone;
    return d;
}

Material surface(int mat, V3, V3&) {
    Material m;
    m.albedo = mat == Socket ? lin(88, 62, 54) : lin(244, 228, 200);
    m.rough = mat == Socket ? 0.6f : 0.3f;
    m.coat = mat == Socket ? 0 : 0.5f;
    m.occlusion = mat == Socket ? 0.5f : 1;
    return m;
}

} // namespace

const Toy ivorySkull{"ivory-skull", 4, 1.0f, 0.16f, 0.0f, map, surface};

} // namespace turntables
