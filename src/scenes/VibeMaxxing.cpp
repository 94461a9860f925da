// Blue Fluff and the sunglasses smiley: the heart and button pile layouts, drawn with cut-outs.

#include "scenes/VibeMaxxing.h"

#include "render/ToyPile.h"
#include "scenes/Maxxing.h"
#include "scenes/MaxxingCover.h"
#include "scenes/RestingPicture.h"
#include "scenes/SceneFamilies.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace jubrix {

namespace {

double r(long long n) {
    return unitHash(n);
}

// Keys of the resting pictures, apart from the toy piles' (which use the toy).
constexpr int fluffRoutine = 100;
constexpr int smileyRoutine = 101;

const ArtworkAsset* asset(const char* name) {
    return FestivalAssets::find(QString::fromLatin1(name));
}

} // namespace

void VibeMaxxing::blueFluff(Surface context) const {
    if (!(w > 0) || !(h > 0))
        return;
    static const ArtworkAsset* const frontAsset = asset("blue-fluff");
    static const ArtworkAsset* const profileAsset = [] {
        const ArtworkAsset* profile = asset("blue-fluff-profile");
        return profile ? profile : frontAsset;
    }();
    const auto front = Cutout::on(context, frontAsset, 0.37 * h);
    const auto profile = Cutout::on(context, profileAsset, 0.37 * h);
    if (!front || !profile)
        return;
    const double a = w / h;
    const auto pile = ToyPile::layout(MaxxingToy::heart, a);
    const double A = std::max(t - 5.75, 0.0);
    const Affine base = context.transform();
    const auto& pieces = pile->pieces;

    // Settled (the wobble has died to e^-5 of its size, under half a pixel at 1080 lines) and not
    // yet thrown by the burst.
    auto resting = [&](std::size_t i) { return A == 0 && t - pieces[i].release - 0.78 >= 5 / 6.0; };
    // Where each piece is drawn this frame: the cover needs it from the top of the pile down.
    struct Placed {
        Affine m; // device transform
        const Cutout* image = nullptr;
        double side = 0;
    };
    static thread_local std::vector<Placed> placed;
    placed.assign(pieces.size(), Placed{});
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const PilePiece& piece = pieces[i];
        const long long n = 113LL * (long long)i;
        const double d = t - piece.release;
        if (d < 0)
            continue;
        const double landed = std::max(d - 0.78, 0.0);
        const double p = std::min(d / 0.78, 1.0);
        const double wobble = resting(i) ? 0 : 1;
        const double side = 1.1 * piece.size * h;
        const double phi = piece.twist * 0.35 + std::atan2(piece.y - 0.48, piece.x / a - 0.5);
        const double D = (1.15 + 0.42 * r(n + 158)) * std::max(A - 0.09 * r(n + 1501), 0.0);
        const double X = piece.drift * side * (1 - p) + (piece.x / a + D * std::cos(phi)) * w;
        const double Y =
            p * (piece.y * h + side) * p - side -
            0.2 * side * std::abs(std::sin(9 * landed)) * std::exp(-6 * landed) * wobble +
            (0.16 * D * D + D * std::sin(phi)) * h;
        if (!(X > -side && X < w + side && Y > -side && Y < h + side))
            continue;
        const double f = r(n + 3792);
        const double mirror = f < 0.36 ? -1 : 1;
        const double s = 0.14 * std::sin(17 * landed) * std::exp(-7 * landed) * wobble;
        const double angle = 1.45 * (r(n + 4029) - 0.5) + piece.twist * (7 * D + 2.2 * (1 - p));
        placed[i] = {base * Affine::translation(X, Y) * Affine::rotation(angle) *
                         Affine::scale(mirror * (1 + s), 1 - s),
                     f < 0.72 ? &*profile : &*front, side};
    }

    static thread_local PileCover cover;
    const SolidRects solid[2] = {front->solid(), profile->solid()};
    auto addToCover = [&](PileCover& into, std::size_t i, bool direct) {
        const Placed& at = placed[i];
        if (!at.image)
            return;
        const QRectF rect = at.image->rectAt(at.side);
        const QRectF source(at.image->image.bitmap().rect());
        const SolidRects& parts = solid[at.image == &*profile ? 1 : 0];
        into.add(i, direct, at.m, source, rect, parts);
    };
    auto drawPiece = [&](Surface& surface, std::size_t i, std::size_t) {
        const Placed& at = placed[i];
        if (!at.image)
            return;
        surface.setTransform(at.m);
        at.image->draw(surface, at.side);
    };

    // In pile order; the resting runs at the start of the grid and of the loose heap come as
    // pictures.
    const RestingKey key{fluffRoutine,
                         0,
                         0,
                         base,
                         std::uint64_t(front->image.bitmap().cacheKey()) ^
                             (std::uint64_t(profile->image.bitmap().cacheKey()) << 1),
                         QSizeF(w, h)};
    drawCoveredPile(context, key, pieces.size(), std::size_t(std::max(pile->gridCount, 0)), 1,
                    resting, addToCover, drawPiece, cover, A == 0);
}

void VibeMaxxing::sunglassesSmiley(Surface context) const {
    if (!(w > 0) || !(h > 0))
        return;
    static const ArtworkAsset* const faceAsset = asset("smiling-face");
    static const ArtworkAsset* const shadesAsset = asset("smiley-shades");
    const auto face = Cutout::on(context, faceAsset, 0.29 * h);
    const auto shades = Cutout::on(context, shadesAsset, 0.29 * h);
    if (!face || !shades)
        return;
    const double a = w / h;
    const double b = smoothstep((t - 5.75) / 0.8);
    const double k = smoothstep((t - 4.83) / 0.68);
    const Affine base = context.transform();

    if (b < 1) {
        const auto pile = ToyPile::layout(MaxxingToy::button, a);
        const auto& pieces = pile->pieces;
        // Settled (the bounce has died to e^-5 of its size, under half a pixel at 1080 lines),
        // the shades not dropping and the halves not yet parting.
        auto resting = [&](std::size_t i) {
            return b == 0 && (k == 0 || k == 1) && t - pieces[i].release - 0.76 >= 5 / 7.0;
        };
        // Each piece is a face, then its shades: two draws, placed once for the cover and the
        // drawing.
        struct Placed {
            Affine face, shades; // device transforms
            double side = 0;
        };
        static thread_local std::vector<Placed> placed;
        placed.assign(pieces.size(), Placed{});
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const PilePiece& piece = pieces[i];
            const double d = t - piece.release;
            if (d < 0)
                continue;
            const double landed = std::max(d - 0.76, 0.0);
            const double p = std::min(d / 0.76, 1.0);
            const double bounce =
                resting(i) ? 0 : std::abs(std::sin(11 * landed)) * std::exp(-7 * landed);
            const double side = piece.size * h;
            const double restX = piece.x / a * w;
            const double push = restX < w / 2 ? -b : b; // the halves part left and right
            const double y =
                p * (piece.y * h + side) * p - side - 0.21 * side * bounce - 0.25 * b * h;
            const Affine at = base * Affine::translation(restX + push * w, y) *
                              Affine::rotation(piece.tilt + 3 * piece.twist * (1 - p) + push);
            placed[i] = {at,
                         at * Affine::translation(0, (0.176 * k - 0.054) * side) *
                             Affine::rotation(0.22 * piece.tilt * (1 - k)),
                         side};
        }

        static thread_local PileCover cover;
        const SolidRects solid[2] = {face->solid(), shades->solid()};
        const QRectF source[2] = {QRectF(face->image.bitmap().rect()),
                                  QRectF(shades->image.bitmap().rect())};
        // The shades lie over their face: handed to the cover first.
        auto addToCover = [&](PileCover& into, std::size_t i, bool direct) {
            const Placed& at = placed[i];
            if (!(at.side > 0))
                return;
            const QRectF shadesRect = shades->rectAt(0.96 * at.side);
            const QRectF faceRect = face->rectAt(at.side);
            into.add(2 * i + 1, direct, at.shades, source[1], shadesRect, solid[1]);
            into.add(2 * i, direct, at.face, source[0], faceRect, solid[0]);
        };
        auto drawPiece = [&](Surface& surface, std::size_t i, std::size_t part) {
            const Placed& at = placed[i];
            if (!(at.side > 0))
                return;
            surface.setTransform(part == 0 ? at.face : at.shades);
            if (part == 0)
                face->draw(surface, at.side);
            else
                shades->draw(surface, 0.96 * at.side);
        };

        // In pile order; the resting runs at the start of the grid and of the loose heap come as
        // pictures.
        const RestingKey key{smileyRoutine,
                             k,
                             0,
                             base,
                             std::uint64_t(face->image.bitmap().cacheKey()) ^
                                 (std::uint64_t(shades->image.bitmap().cacheKey()) << 1),
                             QSizeF(w, h)};
        drawCoveredPile(context, key, pieces.size(), std::size_t(std::max(pile->gridCount, 0)), 2,
                        resting, addToCover, drawPiece, cover, b == 0);
        context.setTransform(base);
    }

    const double sinceBurst = t - 5.75;
    if (sinceBurst >= 0 && sinceBurst < 0.3) {
        const double fade = 1 - sinceBurst / 0.3;
        const double flash = std::min(sinceBurst / 0.045, 1.0) * fade * fade * 0.78;
        context.fill(Path::rect(QRectF(0, 0, w, h)), Color::white(1, flash));
    }
}

namespace {

constexpr SceneRow rows[] = {
    {SceneID::blueFluff, [](Surface c, const SceneFrame& f) { VibeMaxxing{f.art}.blueFluff(c); }},
    {SceneID::sunglassesSmiley,
     [](Surface c, const SceneFrame& f) { VibeMaxxing{f.art}.sunglassesSmiley(c); }},
};

} // namespace

std::span<const SceneRow> SceneFamilies::vibeMaxxing() {
    return rows;
}

} // namespace jubrix
