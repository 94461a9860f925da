// Small vector maths and signed-distance primitives for the toy renderer. Everything is plain
// float arithmetic with no platform intrinsics, so a given build renders the same bytes every run.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace turntables {

constexpr float kPi = 3.14159265358979f;

// A pair of floats, zero by default, used for planar shapes and for (radial, axial) distance
// pairs.
struct V2 {
    float x = 0, y = 0;
};
// One type serves for points, directions and linear colours; fields start at zero, so V3{} is the
// origin or black.
struct V3 {
    float x = 0, y = 0, z = 0;
};

inline V2 v2(float x, float y) {
    return {x, y};
}
inline V3 v3(float x, float y, float z) {
    return {x, y, z};
}
inline V3 v3(float s) {
    return {s, s, s};
}

inline V2 operator+(V2 a, V2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline V2 operator-(V2 a, V2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline V2 operator*(V2 a, float s) {
    return {a.x * s, a.y * s};
}
inline float dot(V2 a, V2 b) {
    return a.x * b.x + a.y * b.y;
}
inline float length(V2 a) {
    return std::sqrt(dot(a, a));
}

inline V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator-(V3 a) {
    return {-a.x, -a.y, -a.z};
}
// Multiplies each component with its match rather than taking a dot product, as when a colour is
// tinted by another.
inline V3 operator*(V3 a, V3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline V3 operator*(V3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline V3 operator*(float s, V3 a) {
    return {a.x * s, a.y * s, a.z * s};
}
inline V3 operator/(V3 a, float s) {
    return {a.x / s, a.y / s, a.z / s};
}
inline V3& operator+=(V3& a, V3 b) {
    return a = a + b;
}
inline float dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(V3 a) {
    return std::sqrt(dot(a, a));
}
inline V3 normalize(V3 a) {
    // A zero vector returns +y instead of dividing by zero, so a flat or degenerate gradient still
    // gives a usable up-facing normal.
    float l = length(a);
    return l > 0 ? a / l : V3{0, 1, 0};
}
inline V3 reflect(V3 i, V3 n) {
    // n must be unit length; the part of i along n is flipped and the rest is kept.
    return i - n * (2 * dot(n, i));
}
// Refraction with ratio eta = n1 / n2; returns false on total internal reflection.
inline bool refract(V3 i, V3 n, float eta, V3& out) {
    // i points towards the surface and n against it, so c is the cosine of incidence and is
    // positive.
    float c = -dot(n, i);
    // k is the squared cosine of the bent ray; for example, leaving ice with eta 1.31 at c 0.5
    // gives k = 1 - 1.716 * 0.75 ≈ -0.29, so the ray is reflected internally.
    float k = 1 - eta * eta * (1 - c * c);
    if (k < 0)
        return false;
    out = normalize(i * eta + n * (eta * c - std::sqrt(k)));
    return true;
}
inline V3 abs3(V3 a) {
    return {std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)};
}
inline V3 max3(V3 a, float s) {
    return {std::max(a.x, s), std::max(a.y, s), std::max(a.z, s)};
}
inline float maxc(V3 a) {
    return std::max(a.x, std::max(a.y, a.z));
}

inline float clampf(float x, float a, float b) {
    return std::min(std::max(x, a), b);
}
inline float sat(float x) {
    return clampf(x, 0, 1);
}
inline float mix(float a, float b, float t) {
    return a + (b - a) * t;
}
inline V3 mix(V3 a, V3 b, float t) {
    return a + (b - a) * t;
}
inline float smoothstep(float a, float b, float x) {
    // a and b must differ; the cubic eases in and out, so x halfway between them gives 0.5.
    float t = sat((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}
inline V3 rgb(int r, int g, int b) {
    return {r / 255.f, g / 255.f, b / 255.f};
}
// sRGB-encoded colour to linear light, for writing albedos the way a designer picks them.
inline float toLinear(float c) {
    // Linear segment near black, power curve above it: 128/255 ≈ 0.502 maps to about 0.216 and 255
    // maps to 1.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
inline V3 toLinear(V3 c) {
    return {toLinear(c.x), toLinear(c.y), toLinear(c.z)};
}
inline V3 lin(int r, int g, int b) {
    return toLinear(rgb(r, g, b));
}

// Rotations about the principal axes (right-handed, y up).
inline V3 rotY(V3 p, float a) {
    // With a = π/2 the point (1, 0, 0) goes to (0, 0, -1).
    float c = std::cos(a), s = std::sin(a);
    return {c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
}
inline V3 rotX(V3 p, float a) {
    float c = std::cos(a), s = std::sin(a);
    return {p.x, c * p.y - s * p.z, s * p.y + c * p.z};
}
inline V3 rotZ(V3 p, float a) {
    float c = std::cos(a), s = std::sin(a);
    return {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
}

// --- distance primitives -------------------------------------------------------------------

inline float sdSphere(V3 p, float r) {
    return length(p) - r;
}
inline float sdRoundBox(V3 p, V3 b, float r) {
    // b is the full half-size including the rounding, because r is added back here and subtracted
    // at the end; at the centre of v3(0.47) with r 0.07 the result is -0.47.
    V3 q = abs3(p) - b + v3(r);
    return length(max3(q, 0)) + std::min(maxc(q), 0.f) - r;
}
inline float sdCapsule(V3 p, V3 a, V3 b, float r) {
    V3 pa = p - a, ba = b - a;
    // Clamping h keeps the nearest point between a and b, so the ends become hemispheres.
    float h = sat(dot(pa, ba) / dot(ba, ba));
    return length(pa - ba * h) - r;
}
// Capsule whose radius runs from ra at a to rb at b (good enough for soft limbs).
inline float sdTaper(V3 p, V3 a, V3 b, float ra, float rb) {
    V3 pa = p - a, ba = b - a;
    float h = sat(dot(pa, ba) / dot(ba, ba));
    return length(pa - ba * h) - mix(ra, rb, h);
}
// Approximate ellipsoid distance (bound-corrected).
inline float sdEllipsoid(V3 p, V3 r) {
    // k0 is exactly 1 on the surface; dividing by k1, the gradient length, turns it into an
    // approximate distance; at the centre k1 is 0, so the depth of the smallest radius is
    // returned.
    float k0 = length(v3(p.x / r.x, p.y / r.y, p.z / r.z));
    float k1 = length(v3(p.x / (r.x * r.x), p.y / (r.y * r.y), p.z / (r.z * r.z)));
    return k1 > 0 ? k0 * (k0 - 1) / k1 : -std::min(r.x, std::min(r.y, r.z));
}
inline float sdTorus(V3 p, float R, float r) {
    // A ring of radius R in the xz plane around the y axis, with a tube of radius r.
    float q = length(v2(p.x, p.z)) - R;
    return length(v2(q, p.y)) - r;
}
// Vertical cylinder (axis y) with rounded edge.
inline float sdRoundCyl(V3 p, float r, float h, float round) {
    // r is the radius and h the half height, both including the rounding, as in sdRoundBox.
    V2 d = v2(length(v2(p.x, p.z)) - r + round, std::fabs(p.y) - h + round);
    return std::min(std::max(d.x, d.y), 0.f) + length(v2(std::max(d.x, 0.f), std::max(d.y, 0.f))) -
           round;
}
// Extrude a 2-D distance (in the xy plane) along z with rounded rims.
inline float opExtrude(float d2, float pz, float h, float round) {
    // d2 is negative inside the planar shape; pz is the signed offset from the mid-plane of the
    // slab and h is its half thickness.
    V2 w = v2(d2 + round, std::fabs(pz) - h + round);
    return std::min(std::max(w.x, w.y), 0.f) + length(v2(std::max(w.x, 0.f), std::max(w.y, 0.f))) -
           round;
}

inline float smin(float a, float b, float k) {
    // Where |a - b| ≥ k, h is 0 or 1 and the plain minimum results; with a = b = 0.1 and k = 0.2,
    // h is 0.5 and the blend bulges to 0.05.
    float h = sat(0.5f + 0.5f * (b - a) / k);
    return mix(b, a, h) - k * h * (1 - h);
}
inline float smax(float a, float b, float k) {
    // Passing a negated distance carves one shape out of another with a soft edge.
    return -smin(-a, -b, k);
}

// --- 2-D distances -------------------------------------------------------------------------

inline float sd2Segment(V2 p, V2 a, V2 b) {
    V2 pa = p - a, ba = b - a;
    float h = sat(dot(pa, ba) / dot(ba, ba));
    // Unsigned; callers subtract a stroke radius to get a rounded line.
    return length(pa - ba * h);
}
inline float sd2Box(V2 p, V2 b, float r) {
    V2 q = v2(std::fabs(p.x) - b.x + r, std::fabs(p.y) - b.y + r);
    return length(v2(std::max(q.x, 0.f), std::max(q.y, 0.f))) + std::min(std::max(q.x, q.y), 0.f) -
           r;
}
inline float sd2Ellipse(V2 p, V2 r) {
    float k0 = length(v2(p.x / r.x, p.y / r.y));
    float k1 = length(v2(p.x / (r.x * r.x), p.y / (r.y * r.y)));
    return k1 > 0 ? k0 * (k0 - 1) / k1 : -std::min(r.x, r.y);
}

// --- hashing and noise ---------------------------------------------------------------------

inline uint32_t hashU(uint32_t x) {
    // Xor-shifts and odd multiplies wrap mod 2^32, so each input gives the same bits on every
    // build.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
inline float hash3(int x, int y, int z) {
    // The casts make negative lattice coordinates wrap in a defined way before they are mixed with
    // the large odd factors.
    uint32_t h = hashU(static_cast<uint32_t>(x) * 73856093U ^ static_cast<uint32_t>(y) * 19349663U ^
                       static_cast<uint32_t>(z) * 83492791U);
    // 24 bits fit a float mantissa exactly, so the result lies in [0, 1).
    return (h & 0xffffff) / 16777216.f;
}
// Smooth value noise in [0, 1].
inline float noise3(V3 p) {
    // floor rather than truncation keeps negative coordinates in the correct cell: -0.3 lies in
    // cell -1 at fraction 0.7.
    float fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
    float ux = p.x - fx, uy = p.y - fy, uz = p.z - fz;
    // The fade has zero slope at lattice points, so the noise shows no creases along cell faces.
    ux = ux * ux * (3 - 2 * ux);
    uy = uy * uy * (3 - 2 * uy);
    uz = uz * uz * (3 - 2 * uz);
    // The eight corner values are blended trilinearly; the weights are convex, so the result stays
    // in [0, 1).
    float a = mix(hash3(ix, iy, iz), hash3(ix + 1, iy, iz), ux);
    float b = mix(hash3(ix, iy + 1, iz), hash3(ix + 1, iy + 1, iz), ux);
    float c = mix(hash3(ix, iy, iz + 1), hash3(ix + 1, iy, iz + 1), ux);
    float d = mix(hash3(ix, iy + 1, iz + 1), hash3(ix + 1, iy + 1, iz + 1), ux);
    return mix(mix(a, b, uy), mix(c, d, uy), uz);
}
inline float fbm3(V3 p, int octaves) {
    // The amplitudes halve each octave, so the sum stays below 1 - 2^-octaves; three octaves stay
    // under 0.875.
    float s = 0, a = 0.5f;
    for (int i = 0; i < octaves; ++i) {
        s += a * noise3(p);
        // The scale of 2.03 and the offset keep successive octave lattices from lining up.
        p = p * 2.03f + v3(1.7f, 9.2f, 3.1f);
        a *= 0.5f;
    }
    return s;
}

} // namespace turntables
