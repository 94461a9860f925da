// The popcorn premiere machine. Each frame follows from the pile time, the run's seed and the
// heart pile's layout alone.

#include "scenes/PopcornPremiere.h"

#include "render/ToyPile.h"
#include "scenes/Maxxing.h"
#include "scenes/MaxxingCover.h"
#include "scenes/RestingPicture.h"
#include "scenes/SceneFamilies.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace jubrix {

namespace {

constexpr double pi = std::numbers::pi;
constexpr int popcornRoutine = 102; // its resting picture's key

double r(long long n) {
    return unitHash(n);
}

struct KernelShapes {
    Path outline;
    Path highlight;
};

const KernelShapes& kernelShapes() {
    static const KernelShapes shapes = [] {
        KernelShapes s;
        s.outline.moveTo(-0.08, 0.58);
        s.outline.addQuadCurve({-0.48, -0.12}, {-0.42, 0.3});
        s.outline.addCurve({0.43, -0.24}, {-0.59, -0.57}, {0.26, -0.67});
        s.outline.addQuadCurve({-0.08, 0.58}, {0.56, 0.1});
        s.outline.closeSubpath();
        s.highlight.moveTo(-0.08, 0.52);
        s.highlight.addCurve({0.1, -0.06}, {0.01, 0.35}, {0.13, 0.06});
        return s;
    }();
    return shapes;
}

} // namespace

void PopcornPremiere::cornKernel(Surface context, double size) const {
    const KernelShapes& shapes = kernelShapes();
    context.scaleBy(size, size);
    context.fill(shapes.outline,
                 Shading::radialGradient({Color::rgb255(255, 226, 139), Color::rgb255(246, 176, 44),
                                          Color::rgb255(184, 91, 19), Color::rgb255(118, 56, 11)},
                                         QPointF(-0.19, -0.31), 0.02, 0.85));
    context.stroke(shapes.highlight, Color::rgb255(255, 222, 139, 0.85),
                   StrokeStyle(0.06, LineCap::round, LineJoin::miter));
}

void PopcornPremiere::popcornPremiere(Surface context, int seed) const {
    if (!(w > 0) || !(h > 0))
        return;
    const double A0 = t >= 5.75 ? t - 5.75 : 0;
    if (A0 >= 1.5)
        return;
    static const ArtworkAsset* const popcornAsset =
        FestivalAssets::find(QStringLiteral("cinema-popcorn"));
    const auto popcorn = Cutout::on(context, popcornAsset, 0.46 * h);
    if (!popcorn)
        return;
    const auto pile = ToyPile::layout(MaxxingToy::heart, w / h);
    const double phase = 2 * pi * r(113LL * seed + 869);
    const Affine base = context.transform();

    const auto& pieces = pile->pieces;

    auto age = [&](std::size_t n) {
        const PilePiece& piece = pieces[n];
        const long long C = 113LL * (seed + (long long)n);
        const double xp = piece.x * w / pile->aspect;
        // Bottom rows start first; a travelling wave along x staggers each row.
        const double a = std::clamp(1 - piece.y, 0.0, 1.0);
        const double wave = std::sin(pi * a) * (0.95 * std::sin(phase + 4.5 * xp / h) +
                                                0.42 * std::sin(8.1 * xp / h - phase));
        return t - (3.5 * a + 0.1 + wave + 0.54 * r(C + 1659));
    };
    // Popped all the way and not yet thrown by the burst: it stands still.
    auto resting = [&](std::size_t n) {
        const long long C = 113LL * (seed + (long long)n);
        const double M = 0.14 + 0.15 * r(C + 1501);
        return A0 == 0 && age(n) - M >= 0.31 + 0.22 * r(C + 3239);
    };
    // Where each piece is drawn this frame (a kernel or a popcorn), worked out once: the cover
    // needs it from the top of the pile down, the drawing from the bottom up.
    struct Placed {
        Affine m;        // device transform
        double size = 0; // the kernel's size, or the popcorn's width
        bool kernel = false;
    };
    static thread_local std::vector<Placed> placed;
    placed.assign(pieces.size(), Placed{});
    for (std::size_t n = 0; n < pieces.size(); ++n) {
        const PilePiece& piece = pieces[n];
        const long long C = 113LL * (seed + (long long)n);
        const double xp = piece.x * w / pile->aspect;
        const double d = age(n);
        if (d < 0)
            continue;
        const double G = r(C + 948);
        const double theta = 2 * pi * r(C + 2765);
        const double M = 0.14 + 0.15 * r(C + 1501);
        const double S = std::clamp((d - M) / (0.31 + 0.22 * r(C + 3239)), 0.0, 1.0);
        const double s = std::sin(pi * S);
        const double O = piece.size * h * (piece.radiusX == 0 ? 1 + 0.4 * G : 0.46 + 1.11 * G);
        const double X = xp + (r(C + 711) - 0.5) * O * (1 - S);
        const double Y0 = std::min(piece.y * h + 0.36 * O, h - 0.07 * O);
        const double Y = piece.y * h * S + Y0 * (1 - S);
        if (d < M) {
            placed[n] = {base * Affine::translation(X, Y - 0.11 * O * std::sin(pi * d / M)) *
                             Affine::rotation(theta + 0.45 * d / M),
                         0.19 * O, true};
            continue;
        }
        const double phi = std::atan2(piece.y - 0.6, xp / w - 0.5);
        const double e = std::max(A0 - 0.09 * r(C + 1422), 0.0);
        const double D = (1.4 + 0.75 * r(C + 2449)) * e;
        const double psi = phi + 0.55 * (r(C + 4898) - 0.5);
        const double px = X + D * std::cos(psi) * w;
        const double py = Y - (0.42 * G + 0.3) * O * s + 0.15 * h * e * e + D * std::sin(psi) * h;
        const double width = O * (0.21 + 0.79 * smoothstep(S / 0.32) + 0.11 * s);
        const double reach = width * std::max(1.0, popcorn->aspect);
        if (!(px > -reach && px < w + reach && py > -reach && py < h + reach))
            continue;
        placed[n] = {base * Affine::translation(px, py) *
                         Affine::rotation(theta + (r(C + 3476) - 0.5) * (11 * e + 2 * s)) *
                         Affine::scale(n % 2 == 0 ? -1 : 1, 1),
                     width, false};
    }

    static thread_local PileCover cover;
    const SolidRects solid = popcorn->solid();
    const QRectF source(popcorn->image.bitmap().rect());
    // The kernel's outline and its highlight's stroke lie within this box of its unit size.
    const QRectF kernelBox(-0.7, -0.75, 1.4, 1.45);
    auto addToCover = [&](PileCover& into, std::size_t n, bool direct) {
        const Placed& at = placed[n];
        if (!(at.size > 0))
            return;
        if (at.kernel) {
            // A kernel is a shape: it hides nothing the cover knows of.
            if (direct)
                into.addTopDown(n, PileCover::deviceBox(at.m, QRectF(kernelBox.topLeft() * at.size,
                                                                     kernelBox.size() * at.size)));
            return;
        }
        const QRectF rect = popcorn->rectAt(at.size);
        into.add(n, direct, at.m, source, rect, solid);
    };
    auto drawPiece = [&](Surface& surface, std::size_t n, std::size_t) {
        const Placed& at = placed[n];
        if (!(at.size > 0))
            return;
        surface.setTransform(at.m);
        if (at.kernel)
            cornKernel(surface, at.size);
        else
            popcorn->draw(surface, at.size);
    };

    // In pile order; the resting runs at the start of the grid and of the loose heap come as
    // pictures until the burst.
    const RestingKey key{
        popcornRoutine, double(seed), 0, base, std::uint64_t(popcorn->image.bitmap().cacheKey()),
        QSizeF(w, h)};
    drawCoveredPile(context, key, pieces.size(), std::size_t(std::max(pile->gridCount, 0)), 1,
                    resting, addToCover, drawPiece, cover, A0 == 0);
}

namespace {

constexpr SceneRow rows[] = {
    {SceneID::popcornPremiere,
     [](Surface c, const SceneFrame& f) {
         PopcornPremiere{f.art}.popcornPremiere(c, f.artwork.pileSeed);
     }},
};

} // namespace

std::span<const SceneRow> SceneFamilies::popcornPremiere() {
    return rows;
}

} // namespace jubrix
