// Lilac bear: a sitting plush bear with round ears, a cream muzzle and paw pads.
#include "Plush.h"

namespace turntables {
namespace {

using namespace plush;

constexpr float kScale = 1.18f; // the bear is drawn larger to fill the same cell height

// Builds the bear from ellipsoids and capsules. Head, body, ears, arms, legs and muzzle are
// smooth-blended into one fur surface, while the eyes and nose are hard unions on top of it. All
// material work is skipped when mat is null.
float model(V3 p, int* mat) {
    // Mirroring x means each paired part (ears, arms, legs, eyes, cheeks) is written once on the
    // +x side and appears on both sides.
    V3 a = v3(std::fabs(p.x), p.y, p.z);
    float head = sdEllipsoid(p - v3(0, 0.04f, 0.02f), v3(0.35f, 0.31f, 0.3f));
    float body = sdEllipsoid(p - v3(0, -0.38f, 0), v3(0.31f, 0.3f, 0.27f));
    float ears = sdEllipsoid(a - v3(0.25f, 0.29f, -0.02f), v3(0.11f, 0.11f, 0.07f));
    float muzzle = sdEllipsoid(p - v3(0, -0.05f, 0.26f), v3(0.13f, 0.095f, 0.08f));
    float arms = sdCapsule(a, v3(0.22f, -0.27f, 0.06f), v3(0.27f, -0.44f, 0.18f), 0.085f);
    float legs = sdCapsule(a, v3(0.14f, -0.55f, 0.05f), v3(0.17f, -0.58f, 0.24f), 0.1f);
    // The head-body joint uses the widest blend, 0.08. Limbs blend over 0.04 and the muzzle over
    // 0.03, so the smaller parts keep crisper creases.
    float fur = smin(head, body, 0.08f);
    fur = smin(fur, ears, 0.04f);
    fur = smin(fur, arms, 0.04f);
    fur = smin(fur, legs, 0.04f);
    fur = smin(fur, muzzle, 0.03f);
    float eyes = sdSphere(a - v3(0.12f, 0.085f, 0.275f), 0.048f);
    float nose = sdEllipsoid(p - v3(0, 0.0f, 0.335f), v3(0.05f, 0.034f, 0.03f));
    float d = std::min(fur, std::min(eyes, nose));
    if (mat) {
        Nearest n;
        n.add(fur, Fur);
        n.add(eyes, Bead);
        n.add(nose, Bead);
        int part = n.part;
        if (part == Fur) {
            // A point counts as inner ear only when three things hold: the ear ellipsoid lies
            // within 0.01 of the blended fur, the point is on the front half (z > 0), and it is
            // within 0.065 of the ear centre (0.25, 0.29) across x and y.
            bool innerEar =
                ears < fur + 0.01f && p.z > 0.0f && length(v2(a.x - 0.25f, p.y - 0.29f)) < 0.065f;
            bool snout = muzzle < fur + 0.012f && p.z > 0.22f;
            // The leg capsules end at z = 0.24 with radius 0.1, so the z > 0.28 test keeps only
            // the front ends of the feet.
            bool pads = legs < fur + 0.01f && p.z > 0.28f;
            bool tummy = sdEllipsoid(p - v3(0, -0.42f, 0.2f), v3(0.18f, 0.17f, 0.14f)) < 0;
            bool cheek = sdSphere(a - v3(0.21f, -0.03f, 0.23f), 0.055f) < 0;
            // Light outranks Blush, so a spot inside both the cheek sphere and the snout region
            // becomes Light.
            part = innerEar || snout || pads || tummy ? Light : (cheek ? Blush : Fur);
        }
        *mat = part;
    }
    return d;
}

float map(V3 p, int* mat) {
    // The model is evaluated 0.08 lower and shrunk by kScale. The distance is then scaled back
    // into world units, so a model distance of 0.1 becomes 0.118.
    return model((p - v3(0, 0.08f, 0)) * (1 / kScale), mat) * kScale;
}

Material surface(int mat, V3 p, V3& n) {
    switch (mat) {
    case Bead:
        return bead();
    case Light:
        return fabric(lin(240, 226, 248), p, n);
    case Blush:
        return fabric(lin(226, 112, 190), p, n);
    default:
        return fabric(lin(168, 128, 228), p, n);
    }
}

} // namespace

const Toy plushLilacBear{"plush-lilac-bear", 4, 1.0f, 0.16f, 0.0f, map, surface, 8.f, 1.f, 0.35f};

} // namespace turntables
