// Mint dinosaur: a sitting plush dino with a round snout, a row of soft yellow spikes down its
// back and a curled tail.
#include "Plush.h"

namespace turntables {
namespace {

using namespace plush;

constexpr float kScale = 1.08f;

// Builds the spikes on the midline (x = 0). Each row gives base y, base z and base radius.
float spikes(V3 p) {
    // Starting at 1e3 lets the first spike win the first min.
    float d = 1e3f;
    // Soft cones along the back, from the crown to the tail.
    static const float kSpikes[][4] = {{0.34f, -0.02f, 0.085f, 0.f},  {0.22f, -0.24f, 0.09f, 0.f},
                                       {0.0f, -0.34f, 0.085f, 0.f},   {-0.22f, -0.34f, 0.075f, 0.f},
                                       {-0.42f, -0.36f, 0.065f, 0.f}, {-0.56f, -0.5f, 0.05f, 0.f}};
    for (auto& s : kSpikes) {
        V3 base = v3(0, s[0], s[1]);
        // Each spike points away from the fixed point (0, -0.1, 0.1) towards a spot 0.4 above its
        // base. For the crown spike at (0.34, -0.02) the direction comes out as about (0, 0.986,
        // -0.164), nearly straight up. For the last spike at (-0.56, -0.5) it is about (0, -0.096,
        // -0.995), pointing back along the tail.
        V3 dir = normalize(v3(0, s[0] + 0.4f, s[1] - 0.02f) - v3(0, -0.1f, 0.1f));
        // Each spike's length is 1.3 times its base radius.
        V3 tip = base + dir * (s[2] * 1.3f);
        // Dividing x by 0.55 squashes each cone into a thin fin across the back. Multiplying the
        // result by 0.55 scales the distance back down, since the squash stretches space along x.
        d = std::min(d, sdTaper(v3(p.x / 0.55f, p.y, p.z), base, tip, s[2], 0.012f) * 0.55f);
    }
    return d;
}

float model(V3 p, int* mat) {
    V3 a = v3(std::fabs(p.x), p.y, p.z);
    float head = sdEllipsoid(p - v3(0, 0.08f, 0.04f), v3(0.32f, 0.28f, 0.3f));
    float snout = sdEllipsoid(p - v3(0, 0.0f, 0.2f), v3(0.24f, 0.17f, 0.2f));
    float body = sdEllipsoid(p - v3(0, -0.38f, -0.02f), v3(0.31f, 0.32f, 0.3f));
    float arms = sdCapsule(a, v3(0.22f, -0.27f, 0.07f), v3(0.25f, -0.42f, 0.18f), 0.075f);
    float legs = sdCapsule(a, v3(0.15f, -0.58f, 0.04f), v3(0.17f, -0.6f, 0.23f), 0.1f);
    // The tail uses p rather than a, so there is a single tail. It runs from radius 0.15 to 0.04,
    // back and towards +x.
    float tail = sdTaper(p, v3(0, -0.52f, -0.2f), v3(0.14f, -0.62f, -0.56f), 0.15f, 0.04f);
    float fur = smin(head, snout, 0.08f);
    fur = smin(fur, body, 0.08f);
    fur = smin(fur, arms, 0.04f);
    fur = smin(fur, legs, 0.04f);
    fur = smin(fur, tail, 0.08f);
    float spk = spikes(p);
    float eyes = sdSphere(a - v3(0.13f, 0.15f, 0.265f), 0.052f);
    float nostrils = sdSphere(a - v3(0.06f, 0.03f, 0.39f), 0.016f);
    // The spikes blend into the fur over only 0.02, so their bases stay distinct. The eyes are a
    // hard union.
    float d = std::min(smin(fur, spk, 0.02f), eyes);
    // Taking the max with the negated nostril distance carves the nostrils out of everything built
    // so far.
    d = std::max(d, -nostrils);
    if (mat) {
        // The nostrils are not added here, so a point in a nostril takes its material from fur,
        // spikes or eyes.
        Nearest n;
        n.add(fur, Fur);
        n.add(spk, Accent);
        n.add(eyes, Bead);
        int part = n.part;
        if (part == Fur) {
            bool belly = sdEllipsoid(p - v3(0, -0.4f, 0.2f), v3(0.2f, 0.22f, 0.16f)) < 0;
            bool pads = legs < fur + 0.01f && p.z > 0.28f;
            bool cheek = sdSphere(a - v3(0.2f, 0.02f, 0.25f), 0.055f) < 0;
            part = belly || pads ? Light : (cheek ? Blush : Fur);
        }
        *mat = part;
    }
    return d;
}

float map(V3 p, int* mat) {
    // The model is evaluated 0.04 lower and 0.03 further back, then scaled the same way as the
    // other plush toys.
    return model((p - v3(0, 0.04f, 0.03f)) * (1 / kScale), mat) * kScale;
}

Material surface(int mat, V3 p, V3& n) {
    switch (mat) {
    case Bead:
        return bead();
    case Light:
        return fabric(lin(240, 252, 222), p, n);
    case Accent:
        return fabric(lin(255, 214, 120), p, n);
    case Blush:
        return fabric(lin(240, 110, 130), p, n);
    default:
        return fabric(lin(104, 212, 164), p, n);
    }
}

} // namespace

const Toy plushMintDino{"plush-mint-dino", 4, 1.0f, 0.16f, 0.0f, map, surface, 8.f, 1.f, 0.35f};

} // namespace turntables
