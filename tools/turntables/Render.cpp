#include "Render.h"

#include <thread>

namespace turntables {

namespace {

// Studio set-up in world space (y up, camera on +z). Lights are neutral white so a toy's
// colours keep their hue ratios (the gift sheet is recoloured by a matrix that relies on it).
const V3 kKeyDir = normalize(v3(-0.55f, 0.72f, 0.62f));
const V3 kRimDir = normalize(v3(0.78f, 0.38f, -0.62f));
const V3 kKickDir = normalize(v3(-0.85f, 0.15f, -0.45f));
constexpr float kKey = 2.3f;
constexpr float kRim = 1.6f;
constexpr float kCameraDistance = 8.f;

// Soft studio environment used for every reflection: a broad key softbox, a tall strip behind
// the right shoulder, a faint front card, a bright ceiling and a dark floor.
V3 environment(V3 d, float rough) {
    float blur = 0.04f + rough * 0.9f;
    float y = d.y;
    float sky = smoothstep(-0.25f, 0.9f, y);
    V3 c = mix(v3(0.17f), v3(0.62f), sky) + v3(0.35f) * smoothstep(0.55f, 1.0f, y);
    // Key softbox: a rounded square patch around the key direction.
    {
        V3 k = kKeyDir;
        V3 u = normalize(cross(v3(0, 1, 0), k));
        V3 v = cross(k, u);
        float f = dot(d, k);
        if (f > 0) {
            float px = dot(d, u) / f, py = dot(d, v) / f;
            float r = std::max(std::fabs(px), std::fabs(py) * 0.8f);
            float e = 1 - smoothstep(0.36f - blur * 0.5f, 0.36f + blur, r);
            c += v3(5.5f) * e * (0.36f / (0.36f + blur));
        }
    }
    // Rim strip: narrow in azimuth, tall in height.
    {
        float az = std::atan2(d.x, -d.z) - std::atan2(kRimDir.x, -kRimDir.z);
        float w = 1 - smoothstep(0.09f, 0.09f + blur, std::fabs(az));
        float h = smoothstep(-0.35f - blur, -0.1f, y) * (1 - smoothstep(0.75f, 0.95f + blur, y));
        c += v3(4.0f) * w * h * (0.09f / (0.09f + blur * 0.6f));
    }
    // Front fill card, low and to the right.
    {
        float f = dot(d, normalize(v3(0.55f, 0.05f, 0.83f)));
        c += v3(1.1f) * smoothstep(0.93f - blur * 0.4f, 0.97f, f);
    }
    return c;
}

float fresnel(float cosT, float f0) {
    float m = 1 - sat(cosT);
    float m2 = m * m;
    return f0 + (1 - f0) * m2 * m2 * m;
}

// Display transform: a luminance shoulder (keeps hue ratios), white burn-out for hot highlights,
// then sRGB encoding.
float encode(float c) {
    c = sat(c);
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}
V3 display(V3 c) {
    float l = 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
    const float a = 0.62f;
    if (l > a) {
        float m = a + (1 - a) * (1 - std::exp(-(l - a) / (1 - a)));
        c = c * (m / l);
    }
    float peak = maxc(c);
    if (peak > 1) {
        // Keep the hue of a colour that overflows one channel, with a little spill into white.
        float spill = std::min((peak - 1) * 0.2f, 1.f);
        c = c * (1 / peak);
        c = v3(std::min(c.x + spill, 1.f), std::min(c.y + spill, 1.f), std::min(c.z + spill, 1.f));
    }
    return {encode(c.x), encode(c.y), encode(c.z)};
}

struct Frame {
    float c, s; // object rotation about y
    V3 toObject(V3 w) const { return {c * w.x - s * w.z, w.y, s * w.x + c * w.z}; }
    V3 toWorld(V3 o) const { return {c * o.x + s * o.z, o.y, -s * o.x + c * o.z}; }
};

struct Px {
    float r = 0, g = 0, b = 0, a = 0; // display-encoded, premultiplied
};

class Tracer {
public:
    Tracer(const Toy& toy) : toy_(toy) {}

    V3 normal(V3 p) const {
        const float h = 0.0012f;
        V3 k0 = v3(1, -1, -1), k1 = v3(-1, -1, 1), k2 = v3(-1, 1, -1), k3 = v3(1, 1, 1);
        V3 n = k0 * toy_.map(p + k0 * h, nullptr) + k1 * toy_.map(p + k1 * h, nullptr) +
               k2 * toy_.map(p + k2 * h, nullptr) + k3 * toy_.map(p + k3 * h, nullptr);
        return normalize(n);
    }

    float occlusion(V3 p, V3 n) const {
        float occ = 0, w = 1;
        for (int i = 0; i < 5; ++i) {
            float h = (0.015f + 0.06f * i) * toy_.aoScale;
            occ += (h - toy_.map(p + n * h, nullptr)) * w;
            w *= 0.72f;
        }
        return sat(1 - 2.6f * occ / toy_.aoScale);
    }

    float shadow(V3 p, V3 l) const {
        float res = 1, t = 0.012f;
        for (int i = 0; i < 22 && t < 2.2f; ++i) {
            float h = toy_.map(p + l * t, nullptr);
            res = std::min(res, toy_.shadowSoftness * h / t);
            if (res < 0.02f)
                return 0;
            t += clampf(h, 0.02f, 0.25f);
        }
        return smoothstep(0, 1, sat(res));
    }

    // Distance travelled inside the body along d from a point just under the surface, with the
    // normal where the ray leaves it.
    float inside(V3 p, V3 d, V3& exitNormal) const {
        float t = 0.004f;
        for (int i = 0; i < 48; ++i) {
            float h = -toy_.map(p + d * t, nullptr);
            if (h < 0.0015f)
                break;
            t += std::max(h, 0.004f);
        }
        exitNormal = normal(p + d * t);
        return t;
    }

    // March from ro along rd (object space) inside the bounding sphere.
    bool hit(V3 ro, V3 rd, V3& p, int& mat) const {
        float b = dot(ro, rd), c = dot(ro, ro) - toy_.bound * toy_.bound;
        float disc = b * b - c;
        if (disc <= 0)
            return false;
        float sq = std::sqrt(disc);
        float t = std::max(-b - sq, 0.f), tEnd = -b + sq;
        for (int i = 0; i < 200 && t < tEnd; ++i) {
            V3 q = ro + rd * t;
            float d = toy_.map(q, nullptr);
            if (d < 0.0007f) {
                p = q;
                toy_.map(q, &mat);
                return true;
            }
            t += d * 0.92f;
        }
        return false;
    }

    Px shade(const Frame& f, V3 ro, V3 rd) const {
        V3 p;
        int id = 0;
        if (!hit(ro, rd, p, id))
            return {};
        V3 n = normal(p);
        Material m = toy_.surface(id, p, n);
        // Lighting in world space: the studio stays put while the toy turns.
        V3 nw = f.toWorld(n), vw = -f.toWorld(rd);
        float nv = std::max(dot(nw, vw), 0.f);
        float ao = occlusion(p, n) * m.occlusion;
        float sh = shadow(p + n * 0.004f, f.toObject(kKeyDir));

        float nk = dot(nw, kKeyDir);
        float nr = dot(nw, kRimDir);
        V3 hemi = mix(v3(0.16f), v3(0.58f), sat(nw.y * 0.5f + 0.5f)) * ao;
        float keyDiffuse = std::max(nk, 0.f) * sh * kKey;
        float wrap = sat((nk + 0.5f) / 1.5f) * (0.4f + 0.6f * sh) * kKey;
        float rimDiffuse = std::max(nr, 0.f) * kRim * 0.35f;
        float kick = std::max(dot(nw, kKickDir), 0.f) * 0.25f;
        V3 rw = reflect(-vw, nw);
        float specOcc = sat(ao * 1.3f);

        // Sharp key highlight (normalised Blinn-Phong).
        auto highlight = [&](V3 l, float rough, float power) {
            V3 h = normalize(l + vw);
            float e = 2 / std::max(rough * rough * rough, 0.0004f);
            float nh = std::max(dot(nw, h), 0.f);
            return std::pow(nh, e) * (e + 8) / (8 * kPi) * power;
        };
        // Stylised rim: light wrapping round the silhouette from the rim strip.
        float rimEdge = std::pow(1 - nv, 2.5f) * sat(nr + 0.45f) * kRim * 0.55f;

        V3 col;
        float alpha = 1;
        if (m.optics == Optics::Opaque) {
            float f0 = 0.04f;
            V3 diffuseAlbedo = m.albedo * (1 - m.metal);
            V3 light = v3(keyDiffuse * 0.62f) + hemi + v3(rimDiffuse + kick);
            if (m.sheen > 0)
                light = mix(light, v3(wrap * 0.42f) + hemi + v3(rimDiffuse), 0.6f);
            col = diffuseAlbedo * light;
            // Base reflection: tinted for metals.
            // Rough surfaces lose most of their grazing reflection.
            float fr = f0 + (fresnel(nv, f0) - f0) * (1 - m.rough) * (1 - m.rough);
            V3 spec =
                m.metal > 0
                    ? mix(v3(fr), m.albedo + (v3(1) - m.albedo) * std::pow(1 - nv, 5.f), m.metal)
                    : v3(fr * (1 - m.rough * 0.7f));
            V3 env = environment(rw, m.rough);
            col += spec * env * specOcc;
            V3 tint = m.metal > 0 ? mix(v3(1), m.albedo, m.metal) : v3(1);
            // Light sources mirrored in the surface; rough dielectrics scatter them away.
            float sharp = m.metal > 0 ? 1.f : (1 - m.rough) * (1 - m.rough);
            col += tint * sharp *
                   (highlight(kKeyDir, std::max(m.rough, 0.08f), kKey * sh) * (0.3f + fr) +
                    highlight(kRimDir, std::max(m.rough, 0.1f), kRim) * (0.25f + fr));
            if (m.coat > 0) {
                float fc = fresnel(nv, 0.05f) * m.coat;
                col = col * (1 - fc) + environment(rw, 0.02f) * fc * specOcc;
                col += v3(highlight(kKeyDir, 0.07f, kKey * sh) * 0.6f * m.coat);
            }
            if (m.sheen > 0)
                col += m.albedo * 0.5f * std::pow(1 - nv, 3.f) * m.sheen * (0.5f + 0.5f * ao) +
                       v3(m.sheen * 0.12f * std::pow(1 - nv, 4.f));
            // Rim light: white on glossy surfaces, the body colour on matte ones.
            float gloss = 1 - smoothstep(0.15f, 0.6f, m.rough);
            V3 rimTint = m.metal > 0 ? m.albedo : mix(m.albedo * 0.8f, v3(1), 0.25f + 0.5f * gloss);
            col += rimTint * rimEdge * (m.sheen > 0 ? 0.9f : 0.3f + 0.4f * gloss);
            col += m.glow * (0.5f + 0.5f * ao);
        } else {
            // Translucent bodies: a glossy shell over a body lit from within.
            float f0 = (m.ior - 1) * (m.ior - 1) / ((m.ior + 1) * (m.ior + 1));
            float fr = fresnel(nv, f0);
            V3 reflection = environment(rw, m.rough) * fr +
                            v3(highlight(kKeyDir, std::max(m.rough, 0.06f), kKey * sh) * 0.5f +
                               highlight(kRimDir, 0.1f, kRim) * 0.4f);
            V3 din;
            V3 dirIn = refract(rd, n, 1 / m.ior, din) ? din : rd;
            V3 exitN;
            float thick = inside(p - n * 0.003f, dirIn, exitN);
            V3 attenuation = v3(std::exp(-m.absorb.x * thick), std::exp(-m.absorb.y * thick),
                                std::exp(-m.absorb.z * thick));
            float through = std::exp(-m.density * thick);
            // Light leaving the far side towards the camera.
            V3 dout;
            V3 exitDir = refract(dirIn, -exitN, m.ior, dout) ? dout : reflect(dirIn, -exitN);
            V3 transmitted = environment(f.toWorld(exitDir), m.rough + 0.15f) * attenuation;
            if (m.optics == Optics::Jelly) {
                V3 body = m.albedo * (v3(wrap * 0.55f) + hemi * 0.9f + v3(0.35f));
                float thin = std::exp(-1.6f * thick);
                body = body + m.albedo * thin * 1.1f * (0.5f + 0.5f * sat(nk + 0.6f));
                // Light scattered through the body, deeper where it is thick; smooth rather than
                // refracted, so the jelly reads as one soft mass.
                V3 glow = attenuation * (1.1f * (0.6f + 0.4f * sat(nk + 0.5f)));
                V3 inner = mix(body, glow + body * 0.3f, 0.3f);
                col = reflection + inner * (1 - fr) * (1 - through);
                col += m.albedo * rimEdge * 0.9f;
                alpha = 1 - (1 - fr) * through;
            } else {
                // Ice: cloudy core sampled along the inner path.
                float cloud = 0;
                V3 q = p - n * 0.003f;
                for (int i = 1; i <= 6; ++i) {
                    V3 s = q + dirIn * (thick * i / 7.f);
                    float r = length(s);
                    float c = fbm3(s * 5.5f + v3(3.1f), 3);
                    cloud += smoothstep(0.42f, 0.7f, c) * (1 - smoothstep(0.25f, 0.62f, r));
                }
                cloud = sat(cloud / 4.5f);
                V3 lit = m.albedo * (v3(wrap * 0.5f) + hemi + v3(0.3f));
                V3 inner = transmitted * 0.95f + lit * (1 - through) * 0.7f;
                inner = mix(inner, v3(0.85f) * (v3(0.55f) + hemi), cloud * 0.8f);
                col = reflection + inner * (1 - fr);
                col += v3(rimEdge * 0.8f);
                float cover = 1 - through * (1 - cloud * 0.75f);
                alpha = 1 - (1 - fr) * (1 - cover);
                // Frost: a white, diffusely lit skin on worn edges and corners.
                V3 frostLit = v3(0.9f) * (v3(keyDiffuse * 0.5f) + hemi + v3(0.25f + rimDiffuse));
                col = mix(col, frostLit + reflection * 0.5f, m.frost);
                alpha = mix(alpha, 1.f, m.frost);
                alpha = std::max(alpha, sat(maxc(col) * 0.45f));
                alpha = std::max(alpha, 0.42f);
            }
        }
        V3 out = display(col);
        // Premultiply: colour already holds the light the body adds; limit it to its coverage.
        alpha = sat(alpha);
        return {out.x * alpha, out.y * alpha, out.z * alpha, alpha};
    }

private:
    const Toy& toy_;
};

struct Camera {
    V3 pos, fwd, right, up;
    float tanHalf;
};

Camera makeCamera(const Toy& toy) {
    Camera c;
    V3 target = v3(0, toy.centreY, 0);
    c.pos = target + v3(0, std::sin(toy.elevation), std::cos(toy.elevation)) * kCameraDistance;
    c.fwd = normalize(target - c.pos);
    c.right = normalize(cross(c.fwd, v3(0, 1, 0)));
    c.up = cross(c.right, c.fwd);
    c.tanHalf = 1 / kCameraDistance;
    return c;
}

} // namespace

Image renderSheet(const Toy& toy, int cell, int threads) {
    const int cols = toy.columns, rows = toy.columns / 2, frames = cols * rows;
    Image img;
    img.width = cols * cell;
    img.height = rows * cell;
    img.rgba.assign(static_cast<size_t>(img.width) * img.height * 4, 0);
    std::vector<Px> first(static_cast<size_t>(img.width) * img.height);
    const Camera cam = makeCamera(toy);
    const Tracer tracer(toy);

    auto sample = [&](int frame, float x, float y) {
        float a = toy.yaw + 2 * kPi * frame / frames;
        Frame f{std::cos(a), std::sin(a)};
        float u = (x / cell) * 2 - 1, v = 1 - (y / cell) * 2;
        V3 dir = normalize(cam.fwd + cam.right * (u * cam.tanHalf) + cam.up * (v * cam.tanHalf));
        return tracer.shade(f, f.toObject(cam.pos), f.toObject(dir));
    };
    auto runRows = [&](auto&& body) {
        int n = std::max(threads, 1);
        std::vector<std::thread> pool;
        for (int k = 1; k < n; ++k)
            pool.emplace_back([&, k] {
                for (int y = k; y < img.height; y += n)
                    body(y);
            });
        for (int y = 0; y < img.height; y += n)
            body(y);
        for (auto& t : pool)
            t.join();
    };

    // Pass 1: one ray through every pixel centre.
    runRows([&](int y) {
        for (int x = 0; x < img.width; ++x) {
            int frame = (y / cell) * cols + x / cell;
            first[static_cast<size_t>(y) * img.width + x] =
                sample(frame, (x % cell) + 0.5f, (y % cell) + 0.5f);
        }
    });

    // Pass 2: pixels that differ from a neighbour (edges, highlights) get four more rays on a
    // rotated grid; flat interiors and the empty background keep their single sample.
    static const float kOffsets[4][2] = {
        {-0.125f, -0.375f}, {0.375f, -0.125f}, {0.125f, 0.375f}, {-0.375f, 0.125f}};
    runRows([&](int y) {
        for (int x = 0; x < img.width; ++x) {
            const Px& c = first[static_cast<size_t>(y) * img.width + x];
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= img.width || ny >= img.height)
                        continue;
                    const Px& o = first[static_cast<size_t>(ny) * img.width + nx];
                    float diff = std::fabs(o.r - c.r) + std::fabs(o.g - c.g) +
                                 std::fabs(o.b - c.b) + 2 * std::fabs(o.a - c.a);
                    edge = diff > 0.09f;
                }
            Px acc = c;
            if (edge) {
                int frame = (y / cell) * cols + x / cell;
                for (auto& o : kOffsets) {
                    Px s = sample(frame, (x % cell) + 0.5f + o[0], (y % cell) + 0.5f + o[1]);
                    acc.r += s.r;
                    acc.g += s.g;
                    acc.b += s.b;
                    acc.a += s.a;
                }
                acc.r /= 5;
                acc.g /= 5;
                acc.b /= 5;
                acc.a /= 5;
            }
            uint8_t* d = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
            if (acc.a <= 0.002f)
                continue;
            auto q = [](float v) { return static_cast<uint8_t>(std::lround(sat(v) * 255)); };
            d[0] = q(acc.r / acc.a);
            d[1] = q(acc.g / acc.a);
            d[2] = q(acc.b / acc.a);
            d[3] = q(acc.a);
        }
    });
    return img;
}

} // namespace turntables
