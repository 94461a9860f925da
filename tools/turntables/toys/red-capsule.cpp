// Red capsule: a glossy two-piece pill leaning across the turntable, so that it visibly turns;
// the app swaps red and blue for the blue pill, so the halves are pure reds with white highlights.
#include "../Toys.h"

namespace turntables {
namespace {

enum { Cap, Body, Seam };

// A pill standing on its end would look the same from every side.
constexpr float kLean = 0.95f;

float map(V3 p, int* mat) {
    p = rotZ(p, kLean);
    float pill = sdCapsule(p, v3(0, -0.41f, 0), v3(0, 0.41f, 0), 0.37f);
    // A fine groove where the cap meets the body.
    float groove = sdTorus(p - v3(0, 0.02f, 0), 0.372f, 0.014f);
    float d = smax(pill, -groove, 0.006f);
    if (mat)
        *mat = std::fabs(p.y - 0.02f) < 0.02f ? Seam : (p.y > 0.02f ? Cap : Body);
    return d;
}

Material surface(int mat, V3, V3&) {
    Material m;
    m.rough = 0.16f;
    m.coat = 1;
    if (mat == Cap)
        m.albedo = lin(214, 18, 36);
    else if (mat == Body)
        m.albedo = lin(240, 66, 74);
    else {
        m.albedo = lin(150, 10, 22);
        m.occlusion = 0.6f;
    }
    return m;
}

} // namespace

const Toy redCapsule{"red-capsule", 4, 0.9f, 0.16f, 0.0f, map, surface};

} // namespace turntables
