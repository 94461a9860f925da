// The money making machine, drawn from the machine's scene time, the run's seed and length, and
// the burst age.

#include "scenes/MoneyMachine.h"

#include "render/ToyPile.h"
#include "render/Turntable.h"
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
constexpr int moneyRoutine = 103; // its resting picture's key

// Every random value below is r of 113 times an id plus a fixed offset, so each note, bundle and
// run draws its values from its own set of keys.
double r(long long n) {
    return unitHash(n);
}

} // namespace

// The note moves in a straight line from slot to destination as f goes from 0 to 1. The arc term
// 4f(1−f) is 0 at both ends and 1 at f = 0.5, so the lift and sideways sway vanish at the slot and
// on arrival. At f = 0.5 the note rides 0.77h to 1.13h above the straight line.
Affine MoneyMachine::notePlacement(QPointF slot, QPointF destination, double u,
                                   long long id) const {
    const long long K = 113 * id;
    const double f = u;
    const double arc = 4 * f * (1 - f);
    // A per-note phase keeps notes with the same progress from swaying and flipping together.
    const double o = 2 * pi * r(K + 2607);
    const double x =
        slot.x() + (destination.x() - slot.x()) * f + 0.1 * arc * h * std::sin(7.5 * f + o);
    const double y =
        slot.y() + (destination.y() - slot.y()) * f - arc * (0.77 + 0.36 * r(K + 3318)) * h;
    // The tilt drifts further from level as the flight goes on, by up to ±0.5·(2.7f + 0.4)
    // radians, plus a wobble that follows the arc.
    const double angle = (2.7 * f + 0.4) * (r(K + 4977) - 0.5) + 0.48 * arc * std::sin(8 * f + o);
    // A shear along x and a vertical squash that flips the note's face as it flutters.
    const Affine flutter{1,
                         0,
                         0.34 * std::cos(7 * f + o),
                         0.12 + 0.74 * std::abs(std::sin(o + (7 + 4 * r(K + 1659)) * f)),
                         0,
                         0};
    // The flutter is applied first, in the note's own frame, so it shears and squashes the note
    // about its centre before the rotation and placement.
    return Affine::translation(x, y) * Affine::rotation(angle) * flutter;
}

// The placement is added onto whatever transform the context already holds, so callers reset it to
// the machine's base first.
void MoneyMachine::flyingNote(Surface context, const Cutout& note, QPointF slot,
                              QPointF destination, double u, double width, long long id) const {
    context.setTransform(context.transform() * notePlacement(slot, destination, u, id));
    note.draw(context, noteWidth(u, width));
}

void MoneyMachine::moneyMachine(Surface context, int seed, double duration,
                                std::optional<double> burstAge) const {
    // A zero, negative or NaN canvas size draws nothing.
    if (!(w > 0) || !(h > 0))
        return;
    // A missing or negative burst age counts as 0, which every test below reads as "no burst yet".
    const double b = burstAge && *burstAge >= 0 ? *burstAge : 0;
    // These lookups are function statics, so each asset is looked up once.
    static const ArtworkAsset* const printerAsset =
        FestivalAssets::find(QStringLiteral("cash-printer"));
    static const ArtworkAsset* const noteAsset =
        FestivalAssets::find(QStringLiteral("arcade-banknote"));
    const double Pw = std::min(0.57 * h, 0.48 * w);
    const auto printer = Cutout::on(context, printerAsset, Pw);
    const auto note = Cutout::on(context, noteAsset, 0.43 * h);
    // If either cutout is unavailable, nothing is drawn, not even the backdrop.
    if (!printer || !note)
        return;
    const auto pile = ToyPile::layout(MaxxingToy::cash, w / h);
    const double a = pile->aspect;
    // This sets the rendered size of the bundle sprites. It is scaled to device pixels in the next
    // line so the turntable frames match the screen resolution.
    const double H0 = ToyPile::baseSize(a) * 1.65 * h * 1.4;
    const auto bundles = Turntable::load(MaxxingToy::cash, H0 * devicePixelsPerPoint(context));
    if (!bundles || bundles->variants.empty() || bundles->variants.front().empty())
        return;
    const auto& frames = bundles->variants.front();
    const long long frameCount = (long long)frames.size();

    const double Ph = printer->height();
    // The printer starts 0.36h lower and eases up as t/0.32 runs from 0 to 1. It then rests with
    // 0.53 of its height above the bottom edge.
    const double Py = 0.36 * h * (1 - smoothstep(t / 0.32)) + h - 0.53 * Ph;
    // The slot, where every note leaves from, sits just above the printer's centre line.
    const QPointF slot(0.5 * w, Py - 0.045 * Pw);
    const double phase = 2 * pi * r(113LL * seed + 869);
    const Affine base = context.transform();

    // The burst fades the backdrop: fade reaches 0 at a burst age of 1/2.7 ≈ 0.37 s. Before the
    // burst, the green backdrop eases in from t = 5.9 over 0.45 s.
    const double fade = 1 - 2.7 * b;
    const double backdrop = fade > 0 ? fade * smoothstep((t - 5.9) / 0.45) : 0;
    if (backdrop > 0)
        context.fill(Path::rect(QRectF(0, 0, w, h)), Color::rgb255(23, 51, 28, backdrop));

    const auto& pieces = pile->pieces;
    // A bundle's landing starts after its launch time. The launch time grows with its height in
    // the pile (ap is 0 at the bottom and 1 at the top), so the heap fills upward. A bottom piece
    // launches at 0.22 s plus up to 0.7 s of jitter, and a top one about 3.6 s later. The sine
    // wave term is zero at both ends and ripples the fill front across x.
    auto launchAge = [&](std::size_t n) {
        const PilePiece& piece = pieces[n];
        const long long C = 113LL * (seed + (long long)n);
        const double xp = piece.x * w / a;
        const double ap = std::clamp(1 - piece.y, 0.0, 1.0);
        return t - (3.6 * ap + 0.22 + 0.86 * std::sin(pi * ap) * std::sin(phase + 4.4 * xp / h) +
                    0.7 * r(C + 1343));
    };
    // Landed, sprung up and not yet scattered by the burst: it stands still.
    auto resting = [&](std::size_t n) {
        const long long C = 113LL * (seed + (long long)n);
        // The flight takes R seconds and the spring 0.19 s, matching the cases in place.
        return b == 0 && launchAge(n) >= 1 + 0.7 * r(C + 2133) + 0.19;
    };
    // Each piece is two draws: the note in flight or the landed bundle, then the note lying on
    // every third bundle. Where they go is worked out on first use: the pieces a picture holds
    // are never needed unless something drawn by itself lies under them.
    struct Placed {
        Affine m; // device transform
        const Image* image = nullptr;
        QRectF source, rect;
        SolidRects solid{};
    };
    // These buffers are reused across frames on each thread. known is cleared on every call, so
    // nothing placed in an earlier frame is read.
    static thread_local std::vector<Placed> placed;
    static thread_local std::vector<std::uint8_t> known;
    placed.resize(2 * pieces.size());
    known.assign(pieces.size(), 0);
    const SolidRects noteSolid = note->solid();
    const QRectF noteSource(QPointF(0, 0), QSizeF(note->image.bitmap().size()));
    auto place = [&](std::size_t n) {
        Placed* out = &placed[2 * n];
        out[0] = Placed{};
        out[1] = Placed{};
        const PilePiece& piece = pieces[n];
        const long long C = 113LL * (seed + (long long)n);
        const double xp = piece.x * w / a;
        const double N = launchAge(n);
        // A piece not yet launched leaves both of its draws empty.
        if (N < 0)
            return;
        const double R = 1 + 0.7 * r(C + 2133);
        // Once the burst starts, each bundle is thrown outward from the point (0.5w, 0.55h),
        // turned a little by its twist.
        const double psi = std::atan2(piece.y - 0.55, xp / w - 0.5) + 0.35 * piece.twist;
        // Each bundle starts its burst up to 0.06 s late, so the heap does not move as one block.
        const double bi = std::max(b - 0.06 * r(C + 2291), 0.0);
        const double T = (1.2 + 0.5 * r(C + 1738)) * bi;
        const double X = xp + T * std::cos(psi) * w;
        // The 0.18T² term drops the bundle as it flies, so its path curves downward.
        const double Y = (piece.y + T * std::sin(psi) + 0.18 * T * T) * h;
        const double H = piece.size * h;
        // In flight, the note aims at where its bundle will lie, including any burst offset.
        if (N < R) {
            out[0] = Placed{base * notePlacement(slot, QPointF(X, Y), N / R, seed + (long long)n),
                            &note->image, noteSource, note->rectAt(noteWidth(N / R, 0.8 * H)),
                            noteSolid};
            return;
        }
        // Landed bundles that have scattered off the canvas cost nothing.
        if (!(X > -H && X < w + H && Y > -H && Y < h + H))
            return;
        // The spring q starts the bundle squashed to 0.16 of its height and 0.12H low. Over 0.19 s
        // it stands to full height.
        const double q = smoothstep((N - R) / 0.19);
        const double angle = 7 * b * piece.twist + 0.74 * (r(C + 5925) - 0.5);
        // The min keeps the frame index at most frameCount − 1, even if r times frameCount reaches
        // frameCount.
        const auto frame =
            std::size_t(std::min(frameCount - 1, (long long)(r(C + 395) * double(frameCount))));
        const InkedCell cell = bundles->inked(0, frame, H);
        if (cell.image)
            out[0] = Placed{base * Affine::translation(X, Y + 0.12 * H * (1 - q)) *
                                Affine::rotation(angle) * Affine::scale(1, 0.16 + 0.84 * q),
                            cell.image, cell.source, cell.rect, cell.solid};
        // Every third piece with a nonzero radiusX also gets a note lying across it.
        if (piece.radiusX != 0 && n % 3 == 0)
            out[1] = Placed{base * Affine::translation(X, Y - 0.09 * H) *
                                Affine::rotation(piece.twist + angle) *
                                Affine::scale(1, 0.48 + 0.24 * r(C + 4345)),
                            &note->image, noteSource, note->rectAt(0.88 * H), noteSolid};
    };
    // A piece is placed only when first asked for, and only once per frame.
    auto at = [&](std::size_t n, std::size_t j) -> const Placed& {
        if (!known[n]) {
            place(n);
            known[n] = 1;
        }
        return placed[2 * n + j];
    };
    auto addToCover = [&](PileCover& into, std::size_t n, bool direct) {
        // j takes 1 then 0, so the note lying on a bundle is offered before the bundle beneath it.
        // This matches the cover's top-down filling.
        for (std::size_t j = 2; j-- > 0;) {
            const Placed& d = at(n, j);
            if (d.image)
                into.add(2 * n + j, direct, d.m, d.source, d.rect, d.solid);
        }
    };
    auto drawPiece = [&](Surface& surface, std::size_t n, std::size_t j) {
        const Placed& d = at(n, j);
        if (!d.image)
            return;
        // d.m is already a full device transform, so it replaces the surface's transform rather
        // than composing with it.
        surface.setTransform(d.m);
        surface.draw(*d.image, d.source, d.rect);
    };

    // In pile order; the resting runs at the start of the grid and of the loose heap come as
    // pictures, and what later pieces hide is left out.
    const RestingKey key{moneyRoutine,
                         double(seed),
                         0,
                         base,
                         std::uint64_t(reinterpret_cast<std::uintptr_t>(bundles.get())) ^
                             (std::uint64_t(note->image.bitmap().cacheKey()) << 1),
                         QSizeF(w, h)};
    static thread_local PileCover cover;
    // Two draws per piece is the stride used by placed and by the ids in addToCover.
    drawCoveredPile(context, key, pieces.size(), std::size_t(std::max(pile->gridCount, 0)), 2,
                    resting, addToCover, drawPiece, cover, true);
    // drawPiece leaves the last piece's transform on the context, so the base is put back before
    // the printer is drawn.
    context.setTransform(base);

    // P is the printer's clock. Once the burst starts (t = 6.35 + b), t − b holds still, so
    // printing freezes. It is also capped at duration − 2; for the 14 s default, printing stops at
    // 12. Example: at b = 0.3, t = 6.65 and P = 6.35.
    const double P = std::min({t - b, duration - 2, t});
    // The printer sinks by b²·h during the burst and trembles by 0.0025h while printing.
    context.setTransform(
        base * Affine::translation(0.5 * w, Py + (b * b + 0.0025 * std::sin(57 * P)) * h));
    printer->draw(context, Pw);

    // The rate is notes per second: 4w/h + 12, capped at 27. A 16:9 canvas gives about 19.1 a
    // second. Canvases wider than 3.75:1 get 27.
    const double aspectRate = 4 * w / h;
    const double rho = aspectRate < 15 ? aspectRate + 12 : 27;
    // This is the index of the newest note let out by P. It is negative before 0.22 s, when no
    // notes have left yet.
    const long long last = (long long)std::floor(rho * (P - 0.22));
    if (last < 0)
        return;
    // A flight lasts at most 1.1 + 0.83 = 1.93 s. The last 2·rho notes therefore cover every note
    // that can still be in the air.
    for (long long j = std::max(last - (long long)std::ceil(2 * rho), 0LL); j <= last; ++j) {
        const long long L = seed + j + 5103;
        const long long K = 113 * L;
        // Progress uses t, not P, so notes already out keep flying after printing freezes.
        const double f = (t - 0.22 - double(j) / rho) / (1.1 + 0.83 * r(K + 1817));
        if (!(f >= 0 && f < 1))
            continue;
        context.setTransform(base);
        // These notes land 1.14h to 1.34h down, below the bottom edge, spread from −0.16w to
        // 1.16w. So they fly off screen rather than into the pile. Their width is 0.12h to 0.24h.
        flyingNote(context, *note, slot,
                   QPointF((1.32 * r(K + 237) - 0.16) * w, (1.14 + 0.2 * r(K + 474)) * h), f,
                   (0.12 + 0.12 * r(K + 1027)) * h, L);
    }
}

namespace {

constexpr SceneRow rows[] = {
    {SceneID::moneyMachine,
     [](Surface c, const SceneFrame& f) {
         // The run length defaults to 14 s when the artwork gives no playback duration.
         MoneyMachine{f.art}.moneyMachine(
             c, f.artwork.pileSeed, f.artwork.playbackDuration.value_or(14), f.artwork.burstAge);
     }},
};

} // namespace

std::span<const SceneRow> SceneFamilies::moneyMachine() {
    return rows;
}

} // namespace jubrix
