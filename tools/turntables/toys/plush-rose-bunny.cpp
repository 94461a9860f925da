// Rose bunny: a sitting plush rabbit with long ears, a cream tummy and tail, bead eyes and blush.
#include "Plush.h"

namespace turntables {
namespace {

using namespace plush;

// Ear in its own frame: x across, y along the ear, z out of its front face.
V3 earLocal(V3 p, float side) {
    V3 q = p - v3(0.13f * side, 0.28f, -0.03f);
    q = rotZ(q, 0.2f * side);
    return rotX(q, -0.12f);
}

float ear(V3 p, float side) {
    V3 q = earLocal(p, side);
    return sdTaper(v3(q.x, q.y, q.z / 0.5f), v3(0, 0, 0), v3(0, 0.42f, 0), 0.075f, 0.1f) * 0.5f;
}

float map(V3 p, int* mat) {
    V3 a = v3(std::fabs(p.x), p.y, p.z); // mirror for paired parts
    float head = sdEllipsoid(p - v3(0, 0.05f, 0.03f), v3(0.34f, 0.29f, 0.3f));
    float body = sdEllipsoid(p - v3(0, -0.38f, 0), v3(0.31f, 0.31f, 0.28f));
    float ears = std::min(ear(p, 1), ear(p, -1));
    float arms = sdCapsule(a, v3(0.22f, -0.27f, 0.07f), v3(0.25f, -0.43f, 0.19f), 0.085f);
    float feet = sdEllipsoid(a - v3(0.15f, -0.64f, 0.17f), v3(0.11f, 0.08f, 0.15f));
    float tail = sdSphere(p - v3(0, -0.5f, -0.28f), 0.1f);
    float fur = smin(head, body, 0.08f);
    fur = smin(fur, ears, 0.05f);
    fur = smin(fur, arms, 0.04f);
    fur = smin(fur, feet, 0.04f);
    float eyes = sdSphere(a - v3(0.125f, 0.08f, 0.285f), 0.05f);
    float nose = sdEllipsoid(p - v3(0, -0.005f, 0.325f), v3(0.035f, 0.025f, 0.02f));
    float d = std::min(std::min(fur, tail), std::min(eyes, nose));
    if (mat) {
        Nearest n;
        n.add(fur, Fur);
        n.add(tail, Light);
        n.add(eyes, Bead);
        n.add(nose, Accent);
        int part = n.part;
        if (part == Fur) {
            // Inner ears, tummy, paw pads and cheeks are painted onto the fur.
            V3 e = earLocal(p, p.x < 0 ? -1.f : 1.f);
            bool innerEar = ears < fur + 0.01f && e.z > 0.012f && e.y > 0.08f &&
                            std::fabs(e.x) < 0.05f + 0.04f * sat(e.y / 0.4f);
            bool tummy = sdEllipsoid(p - v3(0, -0.4f, 0.2f), v3(0.2f, 0.2f, 0.15f)) < 0;
            bool muzzle = sdEllipsoid(p - v3(0, -0.04f, 0.27f), v3(0.11f, 0.07f, 0.08f)) < 0;
            bool cheek = sdSphere(a - v3(0.2f, -0.02f, 0.24f), 0.06f) < 0;
            part = tummy || muzzle ? Light : (innerEar ? Inner : (cheek ? Blush : Fur));
        }
        *mat = part;
    }
    return d;
}

Material surface(int mat, V3 p, V3& n) {
    switch (mat) {
    case Bead:
        return bead();
    case Light:
        return fabric(lin(255, 236, 230), p, n);
    case Accent: {
        Material m = fabric(lin(222, 96, 128), p, n);
        m.sheen = 0.3f;
        return m;
    }
    case Blush:
        return fabric(lin(240, 100, 136), p, n);
    case Inner:
        return fabric(lin(255, 196, 210), p, n);
    default:
        return fabric(lin(244, 142, 172), p, n);
    }
}

} // namespace

const Toy plushRoseBunny{"plush-rose-bunny", 4, 1.0f, 0.16f, 0.0f, map, surface, 8.f, 1.f, 0.35f};

} // namespace turntables
