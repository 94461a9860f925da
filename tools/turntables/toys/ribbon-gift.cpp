// Ribbon gift: a lidded box tied with a ribbon and a bow. The box and ribbon albedos are the two
// colours the app's recolouring matrix keys on (box red 0.09 green 0.24; ribbon red 0.86 green
// 0.64), and every other tone on the sheet is neutral light on those two colours.
#include "../Toys.h"

namespace turntables {
namespace {

enum { Box, Lid, Ribbon };

float bowLoop(V3 p, float side) {
    // A flattened ring standing up from the knot and leaning outwards.
    V3 q = p - v3(0.19f * side, 0.45f, 0);
    q = rotZ(q, -0.5f * side);
    q = rotX(q, kPi / 2);
    // A torus squashed front to back into a plump ribbon loop.
    float ring = sdTorus(v3(q.x, q.y / 0.55f, q.z / 0.72f), 0.15f, 0.075f);
    return ring * 0.55f;
}

float map(V3 p, int* mat) {
    float box = sdRoundBox(p - v3(0, -0.24f, 0), v3(0.5f, 0.44f, 0.5f), 0.05f);
    float lid = sdRoundBox(p - v3(0, 0.2f, 0), v3(0.545f, 0.1f, 0.545f), 0.05f);
    float body = std::min(box, lid);
    // Ribbon bands: the body's shell, inflated, inside two crossing slabs.
    float shell = std::min(sdRoundBox(p - v3(0, -0.24f, 0), v3(0.518f, 0.44f, 0.518f), 0.05f),
                           sdRoundBox(p - v3(0, 0.2f, 0), v3(0.563f, 0.118f, 0.563f), 0.05f));
    float bands = std::max(shell, std::min(std::fabs(p.x), std::fabs(p.z)) - 0.085f);
    float knot = sdEllipsoid(p - v3(0, 0.35f, 0), v3(0.11f, 0.09f, 0.1f));
    float loops = std::min(bowLoop(p, 1), bowLoop(p, -1));
    // Two tails fanning out over the lid.
    float tails = std::min(
        sdRoundBox(rotY(p - v3(0.12f, 0.31f, 0.12f), -0.785f), v3(0.15f, 0.012f, 0.05f), 0.01f),
        sdRoundBox(rotY(p - v3(-0.1f, 0.31f, 0.14f), 0.9f), v3(0.15f, 0.012f, 0.05f), 0.01f));
    float ribbon = std::min(std::min(bands, knot), std::min(loops, tails));
    if (mat)
        *mat = ribbon < body ? Ribbon : (lid < box ? Lid : Box);
    return std::min(body, ribbon);
}

Material surface(int mat, V3, V3&) {
    Material m;
    if (mat == Ribbon) {
        m.albedo = toLinear(v3(0.86f, 0.64f, 0.30f));
        m.rough = 0.3f;
        m.metal = 0.35f;
        m.coat = 0.3f;
    } else {
        m.albedo = toLinear(v3(0.09f, 0.24f, 0.30f));
        m.rough = 0.28f;
        m.coat = mat == Lid ? 0.7f : 0.5f;
    }
    return m;
}

} // namespace

const Toy ribbonGift{"ribbon-gift", 8, 1.05f, 0.34f, -0.02f, map, surface, 10.f, 1.f, 0.55f};

} // namespace turntables
