// Día de Muertos: the mariachi shower, the trumpet duet, the calaveras and the candles.

#include "scenes/DiaDeMuertos.h"

#include "render/Assets.h"
#include "scenes/Flame.h"
#include "scenes/Glow.h"
#include "scenes/SceneFamilies.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace jubrix {

namespace {

constexpr double pi = std::numbers::pi;

// Passes every particle key through unitHash, so one key gives one value on every frame. Keys here
// are a base plus 113 times the item index, with a fixed offset for each property.
double r(long long n) {
    return unitHash(n);
}

// Looks up an asset by its Latin-1 name. The result may be null, and each caller in this file
// checks for null before drawing with it.
const ArtworkAsset* named(const char* name) {
    return FestivalAssets::find(QString::fromLatin1(name));
}

// Height over width, used to turn a drawing width into a height. It is 0 when the asset is null or
// has no width, which gives a candle zero height.
double aspect(const ArtworkAsset* a) {
    return a && a->size.width() > 0 ? a->size.height() / a->size.width() : 0;
}

// Resolves a fixed list of names into an array of the same length. Nulls stay in place, so indexes
// still match the list.
template <std::size_t N>
std::array<const ArtworkAsset*, N> namedAll(const char* const (&names)[N]) {
    std::array<const ArtworkAsset*, N> a{};
    for (std::size_t i = 0; i < N; ++i)
        a[i] = named(names[i]);
    return a;
}

// The two figures beside the shower, each this wide; their heads clear the headroom.
constexpr double figureWidth = 110;

} // namespace

void DiaDeMuertos::mariachiFlowers(Surface context) const {
    // Static, so the name lookups run on the first call only.
    static const auto flowers =
        namedAll({"paper-flower-blue", "paper-flower-pink", "paper-flower-red"});
    static const auto figures = namedAll({"guitar-mariachi", "skirt-catrina"});
    // Draws 28 flowers. Each has its own start phase r(b) and a speed of 0.065 to 0.105 cycles per
    // second from c. f is the 0 to 1 progress of a fall from the top to just above mid-height.
    for (int i = 0; i < 28; ++i) {
        const long long b = 632 + 113LL * i;
        const double c = r(b - 316);
        const double f = fract(r(b) + t * (0.065 + 0.04 * c));
        // Fades in over the first twelfth of the fall and out over the last seventh, capped at 1
        // in between. For example, f = 0.05 gives 0.6 and f = 0.9 gives 0.7. The !(opacity > 0)
        // test also skips NaN.
        const double opacity = std::min({7 * (1 - f), 12 * f, 1.0});
        const ArtworkAsset* flower = flowers[i % 3];
        if (!flower || !(opacity > 0))
            continue;
        Surface s = context;
        // x spans 16% to 84% of the width, plus a sideways wobble of 8 to 17 units that changes
        // along the fall.
        s.translateBy((0.16 + 0.68 * r(b - 474)) * w + (8 + 9 * c) * std::sin(6 * f + i),
                      (h / 2 - 10) * f);
        s.rotate(2.6 * f + i);
        // Squashes the width between 0.56 and 1 over time, so each flower seems to turn.
        s.scaleBy(0.78 + 0.22 * std::sin(t + i), 1);
        s.multiplyOpacity(opacity);
        FestivalAssets::illustration(s, flower, 7 + 9 * c);
    }
    for (int d = 0; d < 2; ++d) {
        if (!figures[d])
            continue;
        Surface s = context;
        // Figure 0 stands 70 units from the left edge and figure 1 stands 70 units from the right.
        // Both bob 2 units about headroom + 77.
        s.translateBy(d == 0 ? 70 : w - 70, headroom + 77 + 2 * std::sin(0.8 * t + d));
        s.rotate(0.02 * std::sin(0.95 * t + d));
        FestivalAssets::illustration(s, figures[d], figureWidth);
    }
}

void DiaDeMuertos::trumpetDuet(Surface context) const {
    static const auto layers =
        namedAll({"duet-base", "duet-trumpet", "duet-sleeve", "duet-high-maraca", "duet-dress",
                  "duet-low-maraca", "duet-flowers"});
    // A is the phase of a 0.72-second beat, shared by every swinging layer.
    const double A = 2 * pi * t / 0.72;
    struct Turn {
        QPointF pivot;
        double angle;
    };
    // Only layers 1, 3 and 5 (trumpet, high maraca, low maraca) swing, each about its own pivot in
    // the 1990-unit artwork. Layer 1 adds a slow lift at a quarter of the beat, ranging from
    // −0.018 to 0 rad.
    const Turn turns[7] = {
        {{}, 0}, {{704, 625}, 0.006 * std::sin(A) - 0.018 * (0.5 + 0.5 * std::sin(A / 4))},
        {{}, 0}, {{1451, 689}, 0.047 * std::sin(A)},
        {{}, 0}, {{1260, 791}, -0.042 * std::sin(A + 0.7)},
        {{}, 0},
    };
    // Figure size is the smaller of 29% of the width and 41% of the height. At 960 × 550 that is
    // min(278.4, 225.5) = 225.5.
    const double s = std::min(0.29 * w, 0.41 * h);
    Surface figure = context;
    figure.translateBy(0.5 * w - 0.5 * s, headroom + 15);
    // Maps the 1990-unit artwork onto s units. The preceding translate puts its left edge half of
    // s left of centre.
    figure.scaleBy(s / 1990);
    for (int i = 0; i < 7; ++i) {
        if (!layers[i])
            continue;
        Surface layer = figure;
        // Rotates about the pivot by moving to it, rotating and moving back. The three steps must
        // stay in this order.
        if (turns[i].angle != 0) {
            layer.translateBy(turns[i].pivot.x(), turns[i].pivot.y());
            layer.rotate(turns[i].angle);
            layer.translateBy(-turns[i].pivot.x(), -turns[i].pivot.y());
        }
        // Every layer gets the same offset and width, so the seven pictures stay aligned whether
        // or not they are rotated.
        layer.translateBy(995, 830);
        FestivalAssets::illustration(layer, layers[i], 1990);
    }
}

void DiaDeMuertos::candleSkull(Surface context) const {
    static const ArtworkAsset* skull = named("ofrenda-bare-skull");
    static const ArtworkAsset* flame = named("ofrenda-flame");
    static const auto candles = namedAll({"ofrenda-wax", "ofrenda-red", "ofrenda-crown-candle"});
    static const GlowSprite glow(Color::rgb255(255, 161, 68));
    struct Candle {
        int image;
        double x, bottom, width, wick, flameWidth, speed, phase;
    };
    // Each entry holds the candle picture index, the x offset and bottom y in the group, the
    // width, the wick position as a fraction of the width, the flame width, and the bob speed and
    // phase. Entry 2 uses the crown candle with its wick slightly left of centre.
    const Candle row[4] = {{0, -47, 108, 17, 0.04, 5.1, 1.07, 3},
                           {1, 48, 105, 19, 0.04, 5.8, 0.89, 1},
                           {2, -0.4, 61, 30.4, -0.015, 8.2, 0.61, 0.6},
                           {1, -66, 117, 12, 0.04, 3.9, 1.31, 5}};

    Surface group = context;
    // Anchors the group 99 units in from the right edge, at the headroom but never higher than y =
    // 32.
    group.translateBy(w - 99, std::max(headroom, 32.0));
    if (skull) {
        Surface s = group;
        s.translateBy(0, 81 + 3.4 * std::sin(0.73 * t));
        FestivalAssets::illustration(s, skull, 61);
    }
    for (const Candle& c : row) {
        const ArtworkAsset* image = candles[c.image];
        if (!image || !flame)
            continue;
        // Candle height from its width through aspect (height over width).
        const double H = c.width * aspect(image);
        Surface s = group;
        s.translateBy(c.x, c.bottom + 4 * std::sin(c.speed * t + c.phase));
        // Flicker factor made of two sines, staying within 0.88 to 1.12.
        const double F =
            1 + 0.075 * std::sin(3.9 * t + c.phase) + 0.045 * std::sin(6.1 * t + c.phase);
        // The wick x is multiplied by 1.3 to follow the widened body. It sits 0.8 units below the
        // top of the body, which spans y = −H to 0.
        const QPointF wick(1.3 * c.width * c.wick, 0.8 - H);
        // Drawn 1.3 times as wide as its aspect gives.
        Surface body = s;
        body.scaleBy(1.3, 1);
        const double flameHeight = c.flameWidth * aspect(flame);
        // The flame is rotated and stretched by F about the wick. Its rectangle ends at y = 0, so
        // it grows upward from the wick.
        Surface lit = s;
        lit.translateBy(wick.x(), wick.y());
        lit.rotate(0.065 * std::sin(2.4 * t + c.phase));
        lit.scaleBy(1, F);
        // A candle or flame picture that cannot be decoded leaves the whole candle out, glow
        // included, as if its file were missing.
        const std::optional<Image> wax = image->image(body, QSizeF(c.width, H));
        const std::optional<Image> fire = flame->image(lit, QSizeF(c.flameWidth, flameHeight));
        if (!wax || !fire)
            continue;
        // The glow is drawn first so the wax and flame cover it. It is centred 0.7 flame widths
        // above the wick, 3.4 flame widths in size, and follows the flicker through 0.42 × F.
        glow.draw(s, wick.x(), wick.y() - 0.7 * c.flameWidth, 3.4 * c.flameWidth, 0.42 * F);
        // The body rectangle is bottom-centred on the candle origin.
        body.draw(*wax, QRectF(-c.width / 2, -H, c.width, H));
        lit.draw(*fire, QRectF(-c.flameWidth / 2, -flameHeight, c.flameWidth, flameHeight));
    }
}

void DiaDeMuertos::remembrance(Surface context) const {
    // One ring of petals at size 1, rotated into place once; each flower scales it.
    static const std::array<Path, 3> rings = [] {
        std::array<Path, 3> out;
        for (int k = 0; k < 3; ++k) {
            // Rings 0, 1 and 2 get 14, 11 and 8 petals. Each ring is turned a further 0.27 rad.
            const int petals = 14 - 3 * k;
            // The petal ellipse runs from y = −1.2 to −0.14, so petals stand off the centre.
            const Path petal = Path::ellipse(QRectF(-0.26, -1.2, 0.52, 1.06));
            for (int p = 0; p < petals; ++p)
                out[k].addPath(petal.transformed(Affine::rotation(0.27 * k + 2 * pi * p / petals)));
        }
        return out;
    }();
    const Color ringColors[3] = {Color::rgb255(208, 90, 22), Color::rgb255(253, 148, 26),
                                 Color::rgb255(255, 190, 50)};
    const Color heart = Color::rgb255(179, 92, 25);
    static const Path unitCircle = Path::ellipse(QRectF(-1, -1, 2, 2));

    // Draws 30 marigolds along the bottom. y lies between h − 9 and h − 42, shifted by a wave of
    // height 14 across the width. The radius R is 5 to 16.
    for (int d = 0; d < 30; ++d) {
        const double x = w * r(113LL * d + 79);
        const double y = h - 9 - 33 * r(113LL * d + 158) - 14 * std::sin(2 * pi * x / w);
        const double R = 5 + 11 * r(113LL * d + 237);
        Surface flower = context;
        flower.translateBy(x, y);
        flower.rotate(d + 0.03 * std::sin(0.8 * t + d));
        for (int k = 0; k < 3; ++k) {
            Surface ring = flower;
            // Each ring is 28% smaller than the one before: R, 0.72 R and 0.44 R.
            ring.scaleBy(R * (1 - 0.28 * k));
            ring.fill(rings[k], ringColors[k]);
        }
        // The centre disc has radius 0.16 R.
        flower.scaleBy(0.16 * R);
        flower.fill(unitCircle, heart);
    }

    // Builds the flame helper from this frame's fields only.
    const Flame flame{static_cast<const FestivalArt&>(*this)};
    // Draws six candles: indexes 0 to 2 at 15% of the width and 3 to 5 at 85%. Within each group
    // the offset is −24, 0 or 24. H is 28 to 50.
    for (int m = 0; m < 6; ++m) {
        const long long o = 632 + 113LL * m;
        const double offset = 24.0 * ((m % 3) - 1);
        const double H = 28 + 22 * r(o);
        Surface candle = context;
        candle.translateBy(m < 3 ? 0.15 * w : 0.85 * w, h - 38);
        const QRectF body(offset - 6, -H, 12, H);
        // The gradient runs across the body's width, and the ellipse drawn next caps the top at
        // −H.
        candle.fill(Path::roundedRect(body, 2, true),
                    Shading::linearGradient(
                        {Color::rgb255(191, 141, 119), pearl, Color::rgb255(228, 193, 142)},
                        {body.left(), 0}, {body.right(), 0}));
        candle.fill(Path::ellipse(QRectF(offset - 6, -H - 2, 12, 4)), pearl);
        Surface wick = candle;
        wick.translateBy(offset, -H);
        // Shrinks the flame to 0.6 × 0.64 at the wick and passes the candle index m to it.
        wick.scaleBy(0.6, 0.64);
        flame.fire(wick, m);
    }

    const Path spark = Path::ellipse(QRectF(-2.8, -1.5, 5.6, 3));
    // Draws 27 sparks rising from h − 12 through 28% of the height. Opacity follows sin(π v),
    // which is 0 at both ends, so the wrap from v = 1 back to 0 does not show.
    for (int i = 0; i < 27; ++i) {
        const long long k = 553 + 113LL * i;
        const double v = fract(0.065 * t + r(k));
        Surface s = context;
        s.translateBy(w * r(k - 237) + 14 * std::sin(5 * v + i), h - 12 - 0.28 * h * v);
        s.rotate(4 * v + i);
        s.fill(spark, honey.opacity(0.7 * std::sin(pi * v)));
    }
}

void DiaDeMuertos::calaveras(Surface context) const {
    static const auto skulls = namedAll({"calavera-1", "calavera-2", "calavera-3", "calavera-4",
                                         "calavera-5", "calavera-6", "calavera-7"});
    for (int i = 0; i < 7; ++i) {
        if (!skulls[i])
            continue;
        // Skulls 0 to 3 go from the left edge, at x = 41 + 58 k. Skulls 4 to 6 mirror that from
        // the right edge. k % 2 lowers every other skull by 23.
        const int k = i < 4 ? i : i - 4;
        const double x = i < 4 ? 58 * k + 41 : w - (58 * k + 41);
        Surface s = context;
        s.translateBy(x, headroom + 63 + 23 * (k % 2) + 4 * std::sin(0.85 * t + 1.4 * i));
        s.rotate(0.055 * std::sin(0.85 * t + 1.4 * i + 0.4));
        FestivalAssets::illustration(s, skulls[i], 54);
    }
}

namespace {

// Maps each scene ID to a call that builds a DiaDeMuertos from the frame's art and hands it the
// surface.
constexpr SceneRow rows[] = {
    {SceneID::mariachiFlowers,
     [](Surface c, const SceneFrame& f) { DiaDeMuertos{f.art}.mariachiFlowers(c); }},
    {SceneID::trumpet, [](Surface c, const SceneFrame& f) { DiaDeMuertos{f.art}.trumpetDuet(c); }},
    {SceneID::candleSkull,
     [](Surface c, const SceneFrame& f) { DiaDeMuertos{f.art}.candleSkull(c); }},
    {SceneID::muertos, [](Surface c, const SceneFrame& f) { DiaDeMuertos{f.art}.remembrance(c); }},
    {SceneID::skulls, [](Surface c, const SceneFrame& f) { DiaDeMuertos{f.art}.calaveras(c); }},
};

} // namespace

// The span stays valid because the table has static storage.
std::span<const SceneRow> SceneFamilies::diaDeMuertos() {
    return rows;
}

} // namespace jubrix
