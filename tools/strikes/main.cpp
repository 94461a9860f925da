// jubrix-strikegen FILE: writes the winner announcement's golden strokes as JSON. Each stroke
// bursts out of the drum head and whips outwards in a curling arc; two waves of strokes follow
// each other. The drum's centre is (16, 63) in stroke coordinates and its head is about 30
// units above that.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

struct Pt {
    double x, y;
};

// Deterministic value in [0, 1) for an integer key.
double hash01(uint32_t n) {
    n ^= n >> 16;
    n *= 0x7feb352dU;
    n ^= n >> 15;
    n *= 0x846ca68bU;
    n ^= n >> 16;
    return (n & 0xFFFFFF) / double(0x1000000);
}

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string points(const std::vector<Pt>& p) {
    std::string s = "[";
    for (size_t i = 0; i < p.size(); ++i)
        s += (i ? ",[" : "[") + num(p[i].x) + "," + num(p[i].y) + "]";
    return s + "]";
}

struct Stroke {
    std::vector<Pt> v, in, out;
    unsigned colour;
    double width, delay;
};

// A curling arc: heading turns steadily by curl over the length, with the turn sharpening at
// the end so each stroke finishes in a little flourish.
Stroke arc(Pt start, double heading, double length, double curl, int points) {
    Stroke s{};
    std::vector<Pt> p;
    Pt at = start;
    double dir = heading;
    const double step = length / (points - 1);
    p.push_back(at);
    for (int k = 1; k < points; ++k) {
        const double f = double(k) / (points - 1);
        dir += curl * (0.5 + 1.6 * f * f) / (points - 1);
        at = {at.x + step * std::cos(dir), at.y + step * std::sin(dir)};
        p.push_back(at);
    }
    // Catmull-Rom handles: a third of the way to the neighbours, zero at the ends.
    for (size_t i = 0; i < p.size(); ++i) {
        const Pt a = p[i == 0 ? 0 : i - 1], b = p[i + 1 == p.size() ? i : i + 1];
        const Pt t{(b.x - a.x) / 6, (b.y - a.y) / 6};
        s.v.push_back(p[i]);
        s.in.push_back(i == 0 ? Pt{0, 0} : Pt{-t.x, -t.y});
        s.out.push_back(i + 1 == p.size() ? Pt{0, 0} : t);
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: jubrix-strikegen FILE\n");
        return 2;
    }
    // Gold from honey to near white, with a bronze accent for depth.
    const unsigned golds[] = {0xFFD36B, 0xF2C45A, 0xFFE7A3, 0xE8A93A, 0xFFF3C4, 0xD9982E};
    const Pt head{16, 33};
    std::vector<Stroke> strokes;
    // Two waves: wide bold whips, then a finer, brighter spray.
    for (int wave = 0; wave < 2; ++wave) {
        const int n = wave == 0 ? 16 : 14;
        for (int i = 0; i < n; ++i) {
            const uint32_t key = uint32_t(1000 * wave + 17 * i + 5);
            const double u = (i + 0.5 + 0.6 * (hash01(key) - 0.5)) / n;
            // Fan over the upper half, a little past horizontal on both sides.
            const double heading = -pi - 0.12 + u * (pi + 0.24);
            const double side = std::cos(heading) >= 0 ? 1 : -1;
            const Pt start{head.x + 30 * std::cos(heading) * (0.4 + 0.4 * hash01(key + 1)),
                           head.y + 8 * std::sin(heading)};
            const double length =
                (wave == 0 ? 170 : 120) + (wave == 0 ? 150 : 110) * hash01(key + 2) +
                60 * (1 - std::fabs(std::sin(heading))); // the side strokes reach further
            const double curl = side * (wave == 0 ? 1.0 : 1.5) * (0.5 + 0.9 * hash01(key + 3));
            Stroke s = arc(start, heading, length, curl, wave == 0 ? 5 : 4);
            s.colour = golds[(i + 3 * wave) % 6];
            s.width = wave == 0 ? 6 + 4 * hash01(key + 4) : 2.5 + 2.5 * hash01(key + 4);
            s.delay = (wave == 0 ? 0.0 : 0.42) + 0.3 * hash01(key + 5);
            strokes.push_back(s);
        }
    }
    std::string out = "[\n";
    for (size_t i = 0; i < strokes.size(); ++i) {
        const Stroke& s = strokes[i];
        out += "{\"vertices\":" + points(s.v) + ",\"incoming\":" + points(s.in) +
               ",\"outgoing\":" + points(s.out) + ",\"color\":" + std::to_string(s.colour) +
               ",\"width\":" + num(s.width) + ",\"delay\":" + num(s.delay) + "}" +
               (i + 1 < strokes.size() ? ",\n" : "\n");
    }
    out += "]\n";
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "jubrix-strikegen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
