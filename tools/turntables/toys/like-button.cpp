// Like button: a glossy blue rounded tile with a raised white thumbs-up on its face.
#include "../Toys.h"

namespace turntables {
namespace {

enum { Tile, Icon };

// The thumbs-up in the tile's face plane (x right, y up).
float thumb2d(V2 p) {
    float fist = sd2Box(p - v2(0.1f, -0.13f), v2(0.27f, 0.25f), 0.11f);
    // Thumb: a rounded bar leaning right, rising from the top of the fist.
    V2 q = p - v2(0.02f, 0.18f);
    float c = std::cos(-0.38f), s = std::sin(-0.38f);
    V2 r = v2(c * q.x - s * q.y, s * q.x + c * q.y);
    float thumb = sd2Segment(r, v2(0, -0.06f), v2(0, 0.2f)) - 0.095f;
    float hand = std::min(fist, thumb);
    hand = std::min(hand, sd2Box(p - v2(-0.06f, 0.02f), v2(0.11f, 0.1f), 0.05f));
    // Finger creases on the fist's right side.
    for (int i = 0; i < 3; ++i) {
        float y = -0.02f - 0.115f * i;
        float crease = sd2Segment(p, v2(0.2f, y), v2(0.42f, y)) - 0.012f;
        hand = std::max(hand, -crease);
    }
    float cuff = sd2Box(p - v2(-0.33f, -0.13f), v2(0.085f, 0.26f), 0.045f);
    return std::min(hand, cuff);
}

float map(V3 p, int* mat) {
    float tile = sdRoundBox(p, v3(0.7f, 0.68f, 0.2f), 0.2f);
    // Soften the tile's faces into a slight cushion.
    tile -= 0.03f * (1 - sat(length(v2(p.x, p.y)) / 0.9f));
    // The thumb is raised on both faces (mirrored on the back), so a spinning button always
    // shows it.
    float back = p.z < 0 ? -1.f : 1.f;
    float icon = opExtrude(thumb2d(v2(p.x * back, p.y)), std::fabs(p.z) - 0.2f, 0.065f, 0.035f);
    if (mat)
        *mat = icon < tile ? Icon : Tile;
    return std::min(tile, icon);
}

Material surface(int mat, V3 p, V3& n) {
    Material m;
    if (mat == Icon) {
        m.albedo = lin(246, 248, 255);
        m.rough = 0.22f;
        m.coat = 0.6f;
    } else {
        // A little deeper towards the bottom, like a lit enamel tile.
        m.albedo = mix(lin(72, 112, 252), lin(45, 74, 224), sat(0.5f - p.y * 0.6f));
        m.rough = 0.2f;
        m.coat = 1;
    }
    (void)n;
    return m;
}

} // namespace

const Toy likeButton{"like-button", 8, 1.15f, 0.2f, 0.02f, map, surface};

} // namespace turntables
