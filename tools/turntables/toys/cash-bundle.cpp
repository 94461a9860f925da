// Cash bundle: a thick stack of green banknotes with printed borders and a portrait medallion,
// fine paper edges, held by a cream paper band.
#include "../Toys.h"

namespace turntables {
namespace {

enum { Notes, Band };

constexpr float kTilt = -0.72f; // the stack leans back so its printed face shows

V3 local(V3 p) {
    return rotX(p - v3(0, -0.02f, 0), kTilt);
}

float map(V3 p, int* mat) {
    V3 q = local(p);
    // The notes fan very slightly: each end of the stack is a touch thicker.
    float swell = 0.012f * (q.x * q.x) / 0.36f;
    float notes = sdRoundBox(q, v3(0.6f, 0.1f + swell, 0.28f), 0.025f);
    float band = sdRoundBox(q - v3(-0.05f, 0, 0), v3(0.12f, 0.118f, 0.292f), 0.012f);
    if (mat)
        *mat = band < notes + 0.002f ? Band : Notes;
    return std::min(notes, band);
}

// Banknote print on a face, in note coordinates (u along the note, v across it).
float print(float u, float v) {
    float ink = 0;
    float border = std::fabs(sd2Box(v2(u, v), v2(0.54f, 0.235f), 0.02f));
    ink = std::max(ink, 1 - smoothstep(0.006f, 0.012f, border));
    float inner = std::fabs(sd2Box(v2(u, v), v2(0.5f, 0.2f), 0.03f));
    ink = std::max(ink, 0.6f * (1 - smoothstep(0.003f, 0.007f, inner)));
    // Portrait medallion with a guilloche ring.
    float oval = sd2Ellipse(v2(u - 0.05f, v), v2(0.11f, 0.14f));
    ink = std::max(ink, 1 - smoothstep(0.006f, 0.012f, std::fabs(oval)));
    if (oval < 0)
        ink = std::max(ink, 0.45f + 0.25f * std::sin(oval * 160));
    // Corner numerals: small rings.
    for (int i = 0; i < 4; ++i) {
        V2 c = v2(i % 2 ? 0.43f : -0.43f, i / 2 ? 0.14f : -0.14f);
        float r = std::fabs(length(v2(u, v) - c) - 0.035f);
        ink = std::max(ink, 1 - smoothstep(0.006f, 0.011f, r));
    }
    // Fine wavy lines in the field.
    float waves = 0.5f + 0.5f * std::sin(v * 90 + 6 * std::sin(u * 9));
    ink = std::max(ink, 0.18f * waves);
    return ink;
}

Material surface(int mat, V3 p, V3& n) {
    V3 q = local(p);
    V3 nl = rotX(n, kTilt);
    Material m;
    if (mat == Band) {
        m.albedo = lin(246, 236, 206);
        float stripe = std::fabs(std::fabs(q.x + 0.05f) - 0.085f);
        if (stripe < 0.012f)
            m.albedo = lin(196, 150, 70);
        m.rough = 0.55f;
        return m;
    }
    V3 paper = lin(200, 226, 184);
    V3 ink = lin(30, 88, 52);
    if (std::fabs(nl.y) > 0.6f) {
        float k = print(q.x, q.z);
        m.albedo = mix(lin(124, 184, 112), ink, k * 0.9f);
    } else {
        // Stacked paper edges: thin alternating lines.
        float lines = 0.5f + 0.5f * std::sin(q.y * 420);
        m.albedo = mix(paper, lin(120, 170, 112), lines * 0.7f);
    }
    m.rough = 0.6f;
    return m;
}

} // namespace

const Toy cashBundle{"cash-bundle", 4, 1.0f, 0.3f, 0.0f, map, surface};

} // namespace turntables
