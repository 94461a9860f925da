// jubrix-flame-frames: writes the candle flame strip "flame-frames.png".
//
//   jubrix-flame-frames OUT.png
//
// 24 frames of 160 x 200 pixels side by side (one second at 24 frames per second). The flame's
// base, where it meets the wick, is the bottom centre of every frame; the scenes draw each frame
// 0.8 x its height wide with that point on the wick. Every motion is periodic over the strip, so
// frame 23 runs into frame 0 without a jump.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kFrameW = 160;
constexpr int kFrameH = 200;
constexpr int kFrames = 24;
constexpr float kTau = 6.28318530718f;

float sat(float x) {
    return std::min(std::max(x, 0.f), 1.f);
}
float mixf(float a, float b, float t) {
    return a + (b - a) * t;
}
float smooth(float a, float b, float x) {
    float t = sat((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}

uint32_t hashU(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
float lattice(int x, int y, int z) {
    uint32_t h = hashU(static_cast<uint32_t>(x) * 73856093U ^ static_cast<uint32_t>(y) * 19349663U ^
                       static_cast<uint32_t>(z) * 83492791U);
    return (h & 0xffffff) / 16777216.f;
}
float noise3(float x, float y, float z) {
    float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
    float ux = x - fx, uy = y - fy, uz = z - fz;
    ux = ux * ux * (3 - 2 * ux);
    uy = uy * uy * (3 - 2 * uy);
    uz = uz * uz * (3 - 2 * uz);
    auto at = [&](int dx, int dy, int dz) { return lattice(ix + dx, iy + dy, iz + dz); };
    float a = mixf(at(0, 0, 0), at(1, 0, 0), ux), b = mixf(at(0, 1, 0), at(1, 1, 0), ux);
    float c = mixf(at(0, 0, 1), at(1, 0, 1), ux), d = mixf(at(0, 1, 1), at(1, 1, 1), ux);
    return mixf(mixf(a, b, uy), mixf(c, d, uy), uz);
}
// Noise that loops once over the strip: time walks a circle through the noise volume.
float loopNoise(float x, float y, float phase, float radius) {
    return noise3(x + radius * std::cos(phase), y + radius * std::sin(phase), 7.3f);
}

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0; // premultiplied, linear-ish display values
};
void over(Rgba& dst, float r, float g, float b, float a) {
    dst.r = r * a + dst.r * (1 - a);
    dst.g = g * a + dst.g * (1 - a);
    dst.b = b * a + dst.b * (1 - a);
    dst.a = a + dst.a * (1 - a);
}

// One sample of frame k at (X, Y) pixels: X across from the frame's centre line, Y up from the
// bottom edge (the wick).
Rgba flame(int k, float X, float Y) {
    const float t = static_cast<float>(k) / kFrames; // 0 .. 1, periodic
    const float ph = kTau * t;
    // Height, sway and girth flicker with whole-number frequencies over the second.
    float tipY = 166 + 10 * std::sin(2 * ph + 1.0f) + 6 * std::sin(5 * ph + 2.1f) +
                 3 * std::sin(9 * ph + 0.4f);
    float sway =
        7 * std::sin(ph + 0.3f) + 4 * std::sin(3 * ph + 1.2f) + 2 * std::sin(7 * ph + 2.6f);
    float radius = 24 + 1.5f * std::sin(4 * ph + 0.8f) + 0.8f * std::sin(7 * ph + 1.9f);
    const float baseY = 5;
    const float c = baseY + radius; // centre of the round bottom

    Rgba px;
    // Soft warm glow round the flame, gone before the frame's edges.
    float gx = X / 62, gy = (Y - c - 30) / 92;
    float gd = std::sqrt(gx * gx + gy * gy);
    float glow = 0.3f * std::exp(-gd * gd * 2.6f) * (1 - smooth(0.7f, 1.0f, gd));
    // The frame ends at the wick: fade the glow out before it so no straight cut shows.
    glow *= smooth(0.f, 40.f, Y);
    over(px, 1.0f, 0.6f, 0.2f, glow);

    if (Y < baseY - 1 || Y > tipY + 2)
        return px;
    // Upper flame bends with the sway and a looping turbulence; the root stays on the wick.
    float q = sat((Y - c) / (tipY - c));
    float turb = (loopNoise(X / 40, Y / 45, ph, 1.4f) - 0.5f) * 14;
    float cx = (sway + turb) * q * q;
    float r = Y < c ? std::sqrt(std::max(radius * radius - (c - Y) * (c - Y), 0.f))
                    : radius * (1 - std::pow(q, 1.7f));
    if (r < 0.3f)
        return px;
    float x = std::fabs(X - cx) / r; // 0 on the centre line, 1 at the rim
    float edge = 1 - smooth(0.8f, 1.08f, x);
    if (edge <= 0)
        return px;
    float h = (Y - baseY) / (tipY - baseY); // 0 at the root, 1 at the tip
    // Rim to centre: deep orange, amber, yellow, then a near-white core in the lower body.
    float inner = sat(1 - x);
    float core = smooth(0.3f, 0.8f, inner) * smooth(0.04f, 0.2f, h) * (1 - smooth(0.45f, 0.85f, h));
    float rr = 1.0f, gg = mixf(0.45f, 0.8f, smooth(0.0f, 0.6f, inner)),
          bb = mixf(0.1f, 0.3f, smooth(0.2f, 0.8f, inner));
    rr = mixf(rr, 1.0f, core);
    gg = mixf(gg, 0.97f, core);
    bb = mixf(bb, 0.84f, core);
    // The tip cools: redder and thinner.
    float tip = smooth(0.55f, 1.0f, h);
    gg *= 1 - 0.3f * tip;
    float a = edge * (0.95f - 0.5f * tip * tip);
    over(px, rr, gg, bb, sat(a));
    // Blue root round the bottom of the flame.
    float blue = (1 - smooth(0.02f, 0.2f, h)) * smooth(0.35f, 0.95f, x) * edge;
    over(px, 0.3f, 0.45f, 1.0f, blue * 0.6f);
    return px;
}

bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
    std::string tmp = path + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(tmp.c_str());
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<size_t>(y) * w * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    bool ok = std::fclose(f) == 0 && std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(tmp.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    const int w = kFrameW * kFrames, h = kFrameH;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 0);
    for (int k = 0; k < kFrames; ++k)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < kFrameW; ++x) {
                Rgba acc;
                // 3 x 3 samples per pixel for smooth edges.
                for (int sy = 0; sy < 3; ++sy)
                    for (int sx = 0; sx < 3; ++sx) {
                        float px = x + (sx + 0.5f) / 3, py = y + (sy + 0.5f) / 3;
                        Rgba s = flame(k, px - kFrameW * 0.5f, kFrameH - py);
                        acc.r += s.r / 9;
                        acc.g += s.g / 9;
                        acc.b += s.b / 9;
                        acc.a += s.a / 9;
                    }
                uint8_t* d = &rgba[(static_cast<size_t>(y) * w + k * kFrameW + x) * 4];
                if (acc.a < 0.002f)
                    continue;
                auto q = [](float c) { return static_cast<uint8_t>(std::lround(sat(c) * 255)); };
                d[0] = q(acc.r / acc.a);
                d[1] = q(acc.g / acc.a);
                d[2] = q(acc.b / acc.a);
                d[3] = q(acc.a);
            }
    if (!writePng(argv[1], w, h, rgba)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
