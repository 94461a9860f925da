// Toy piles that fill the screen and burst. A frame is a pure function of the pile time t and the
// cached pile layout and sprite frames: seeking draws what playing would.

#include "scenes/Maxxing.h"

#include "render/MaxxingTiming.h"
#include "render/ToyPile.h"
#include "render/Turntable.h"
#include "scenes/MaxxingCover.h"
#include "scenes/PieceStamps.h"
#include "scenes/RestingPicture.h"
#include "scenes/SceneFamilies.h"

#include <QMutex>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace jubrix {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// Toys whose opaque middle holds less of their ink than this (translucent jelly and ice, thin
// capsules) hide too little for the cover to pay for itself: it measured no faster on them.
constexpr double minimumSolidShare = 0.5;

// What `make(bitmap)` gives for a cut-out's image, found once per image and kept for the last few
// (a scene resolves two or three cut-outs at one size for a whole run). Each kind of value keeps
// its own few.
template <class T, class Make> T perCutout(const QImage& bitmap, Make&& make) {
    struct Entry {
        qint64 key = 0;
        T value{};
        std::uint64_t used = 0;
    };
    static QMutex mutex;
    static std::array<Entry, 6> found;
    static std::uint64_t clock = 0;
    const qint64 key = bitmap.cacheKey();
    {
        QMutexLocker lock(&mutex);
        for (Entry& e : found)
            if (e.key == key && e.used > 0) {
                e.used = ++clock;
                return e.value;
            }
    }
    T value = make(bitmap);
    QMutexLocker lock(&mutex);
    Entry& oldest = *std::min_element(
        found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    oldest = Entry{key, value, ++clock};
    return value;
}

std::shared_ptr<const InkOutline> cutoutOutline(const QImage& bitmap) {
    return perCutout<std::shared_ptr<const InkOutline>>(bitmap, [](const QImage& b) {
        const auto made = inkOutline(b);
        return made ? std::make_shared<const InkOutline>(*made) : nullptr;
    });
}

} // namespace

double devicePixelsPerPoint(const Surface& context) {
    const Affine& m = context.transform();
    return std::max(m.scaleX(), m.scaleY());
}

std::optional<Cutout> Cutout::on(const Surface& context, const ArtworkAsset* asset, double width) {
    if (!asset || !(asset->size.width() > 0) || !(asset->size.height() > 0) || !(width > 0))
        return std::nullopt;
    const double aspect = asset->size.height() / asset->size.width();
    auto image = asset->image(context, QSizeF(width, width * aspect));
    if (!image)
        return std::nullopt;
    return Cutout{image->inkedWithin(cutoutOutline(image->bitmap())), width, aspect};
}

void Cutout::draw(Surface& context, double drawWidth) const {
    context.draw(image, rectAt(drawWidth));
}

QRectF Cutout::rectAt(double drawWidth) const {
    const double drawHeight = drawWidth * aspect;
    return QRectF(-drawWidth / 2, -drawHeight / 2, drawWidth, drawHeight);
}

SolidRects Cutout::solid() const {
    return perCutout<SolidRects>(image.bitmap(),
                                 [](const QImage& b) { return solidRects(b, b.rect()); });
}

double Maxxing::spriteDiameter(MaxxingToy toy) const {
    return ToyPile::baseSize(w / h) * ToyPile::sizeMultiplier(toy) * h * 1.35;
}

void Maxxing::maxxing(Surface context, MaxxingToy toy, double entryDelay, bool bursts,
                      bool shiftable) const {
    if (!(w > 0) || !(h > 0))
        return;
    const double a = w / h;
    const auto pile = ToyPile::layout(toy, a);
    // The sprite class follows the canvas size alone, so a playing pile keeps one turntable.
    const auto turntable =
        Turntable::load(toy, spriteDiameter(toy) * devicePixelsPerPoint(context));
    if (!turntable || turntable->variants.empty())
        return;

    const bool balloon = toy == MaxxingToy::balloon;
    const double c = balloon ? 0.41 : 0.58;
    const double u = bursts ? t - 5.75 : -1;
    const double fall = balloon ? 1.16 : 0.74;
    const double k = balloon ? 4.5 : 10.5;
    const double kappa = toy == MaxxingToy::heart ? 5 : 7.5;
    const double z = toy == MaxxingToy::heart ? 0.19 : toy == MaxxingToy::plush ? 0.1 : 0.025;
    const double gravity = balloon ? -0.14 : 0.26;
    const double burstSpeed = balloon ? 0.88 : 1;
    // By then the bounce and squash have died to e^-5 of their size: a bounce under half a
    // pixel on a 1080-line screen, so the piece is drawn at rest (and joins the resting picture
    // sooner, which is what keeps a filling pile cheap).
    const double settle = 5 / kappa;
    const std::size_t variantCount = turntable->variants.size();
    const Affine base = context.transform();
    const auto& pieces = pile->pieces;

    auto burstDistance = [&](const PilePiece& piece) {
        const double dx = (piece.x / a * w - 0.51 * w) / w;
        const double dy = (balloon ? 1 - piece.y : piece.y) - c;
        return std::sqrt(dx * dx + dy * dy);
    };
    // Landed, settled and not yet reached by the burst front. Balloons sway as long as the pile
    // time runs, so they count as resting only while it holds at the full pile: from the burst on
    // it runs again, and a picture of them would hold for one frame only (redrawing the whole
    // pile into it cost the burst's first frame some 80 ms at 1080p).
    auto resting = [&](std::size_t n) {
        const PilePiece& piece = pieces[n];
        return (!balloon || (t >= MaxxingTiming::fullPileTime && u < 0)) &&
               t - piece.release - entryDelay - fall >= settle &&
               u - 0.27 * burstDistance(piece) <= 0;
    };

    // Where each piece is drawn this frame, worked out once: the cover needs it from the top of
    // the pile down, the drawing from the bottom up.
    struct Placed {
        Affine m;     // device transform
        Affine local; // within the pile (shiftable pictures only)
        const Image* image = nullptr;
        QRectF source, rect;
        SolidRects solid{};
        const SolidShape* shape = nullptr;
    };
    // Worked out on first use: the pieces a picture holds are never needed unless something
    // drawn by itself lies under them.
    static thread_local std::vector<Placed> placed;
    static thread_local std::vector<std::uint8_t> known;
    placed.resize(pieces.size());
    known.assign(pieces.size(), 0);
    auto place = [&](std::size_t n) {
        placed[n] = Placed{};
        const PilePiece& piece = pieces[n];
        const double i = double(n);
        const double d = t - piece.release - entryDelay;
        if (d < 0)
            return;
        const double p = std::min(d / fall, 1.0);
        const double q = 1 - p;
        const double landed = std::max(d - fall, 0.0);
        const double damping = resting(n) ? 0 : std::exp(-kappa * landed);
        const double bounce = std::abs(std::sin(k * landed)) * damping;
        const double e = balloon ? 1 - std::pow(q, 1.6) : p * p;

        const double yT = balloon ? 1 - piece.y : piece.y;
        const double start = balloon ? piece.size + 1 : -piece.size;
        const double bounceSign = balloon ? -1 : 1;
        const double restX = piece.x / a * w;
        double X = restX + piece.drift * h * q;
        double Y = (start + (yT - start) * e - 0.3 * piece.size * bounce * bounceSign) * h;
        double angle = piece.tilt + piece.twist * (2.2 * q + 0.8 * bounce);
        if (balloon)
            angle += 0.042 * std::sin(1.7 * t + i); // a slow sway
        double F = piece.facing + piece.twist * (1.6 * q + 0.27 * bounce);

        const double r = burstDistance(piece);
        const double U = u - 0.27 * r;
        if (U > 0) {
            const double phi = r < 0.035 ? i * 2.4 : std::atan2(yT - c, (restX - 0.51 * w) / w);
            const double W = burstSpeed * (1.16 + 0.55 * std::abs(piece.twist));
            const double spin = piece.twist < 0 ? -1 : 1;
            X += W * U * std::cos(phi) * w;
            Y += (gravity * U * U + W * U * std::sin(phi) - 0.22 * U) * h;
            angle += spin * (2.1 + 5 * std::abs(piece.twist)) * U;
            F += spin * 0.8 * U;
        }

        const double G = piece.size * h;
        if (!(X > -G && X < w + G && Y > -G && Y < h + G))
            return;
        const double S = std::sin(14 * landed) * damping * z;

        const std::size_t variant = std::size_t(std::abs(piece.twist) * 65536) % variantCount;
        const auto& frames = turntable->variants[variant];
        if (frames.empty())
            return;
        if (toy == MaxxingToy::coin)
            F += 1.1 * q + (n % 2 == 0 ? 0.5 : 0);
        else if (toy == MaxxingToy::button)
            F = 0.125 * std::sin(twoPi * F);
        const long long frameCount = (long long)frames.size();
        const auto frame = std::size_t(std::llround(fract(F) * double(frameCount)) % frameCount);

        const InkedCell cell = turntable->inked(variant, frame, G);
        if (!cell.image)
            return;
        Placed& out = placed[n];
        out.m = base * Affine::translation(X, Y) * Affine::rotation(angle) *
                Affine::scale(1 + S, 1 - S);
        if (shiftable)
            out.local =
                Affine::translation(X, Y) * Affine::rotation(angle) * Affine::scale(1 + S, 1 - S);
        out.image = cell.image;
        out.source = cell.source;
        out.rect = cell.rect;
        out.solid = cell.solid;
        out.shape = cell.shape;
    };
    auto at = [&](std::size_t n) -> const Placed& {
        if (!known[n]) {
            place(n);
            known[n] = 1;
        }
        return placed[n];
    };

    static thread_local PileCover cover;
    // Uncovered, the pile keeps its pictures through the burst as well: they then hold the
    // pieces the burst front has not reached.
    const bool covering = turntable->solidShare >= minimumSolidShare;
    auto addToCover = [&](PileCover& into, std::size_t n, bool direct) {
        const Placed& piece = at(n);
        if (!piece.image)
            return;
        into.add(n, direct, piece.m, piece.source, piece.rect, piece.solid, piece.shape);
    };
    // In pile order; the resting runs at the start of the grid and of the loose heap come as
    // pictures.
    const RestingKey key{int(toy),
                         entryDelay,
                         balloon ? t : 0,
                         base,
                         std::uint64_t(reinterpret_cast<std::uintptr_t>(turntable.get())),
                         QSizeF(w, h),
                         shiftable};
    auto drawPiece = [&](Surface& surface, std::size_t n, std::size_t) {
        const Placed& piece = at(n);
        if (!piece.image)
            return;
        if (shiftable) {
            // Into a picture under its own transform, or onto the canvas; either is left as it
            // was, so that the next piece can tell which.
            const Affine outer = surface.transform();
            // Resting beyond the pictures' runs (after a piece still falling), a piece comes from
            // its stamp once the run has them. Only draws small enough to be sampled by us
            // whether clipped or not: a stamp holds the whole draw.
            if (outer == base && resting(n)) {
                const QRect box = PileCover::deviceBox(piece.m, piece.rect);
                if (qint64(box.width()) * box.height() <= 256 * 256 &&
                    drawFromStamp(surface, key, n))
                    return;
            }
            surface.setTransform(outer == base ? piece.m : outer * piece.local);
            surface.draw(*piece.image, piece.source, piece.rect);
            surface.setTransform(outer);
            return;
        }
        surface.setTransform(piece.m);
        surface.draw(*piece.image, piece.source, piece.rect);
    };

    // Fading out at rest (a stage's last moments), the pieces are blended from what each sampled
    // once instead of being sampled again.
    std::size_t stamped = 0;
    if (shiftable && context.opacity() < 1) {
        while (stamped < pieces.size() && resting(stamped))
            ++stamped;
        auto boxOf = [&](std::size_t n) {
            const Placed& piece = at(n);
            return piece.image ? PileCover::deviceBox(piece.m, piece.rect) : QRect();
        };
        auto whole = [&](Surface& surface, std::size_t n) { drawPiece(surface, n, 0); };
        if (stamped < minimumResting || !drawStamped(context, key, stamped, boxOf, whole))
            stamped = 0;
    }
    if (stamped > 0)
        for (std::size_t n = stamped; n < pieces.size(); ++n)
            drawPiece(context, n, 0);
    else
        drawCoveredPile(context, key, pieces.size(), std::size_t(std::max(pile->gridCount, 0)), 1,
                        resting, addToCover, drawPiece, cover, !(u > 0) || !covering, covering);
    context.setTransform(base);

    if (u >= 0 && u < 0.58) {
        const double E = 1 - u / 0.58;
        const double R = std::min(w, h) * (1 - E * E) * 0.52 + 10;
        const Color accent = color(toy);
        context.translateBy(0.51 * w, c * h);
        context.halo(0, 0, R, accent.opacity(0.2 * E));
        context.stroke(Path::ellipse(QRectF(-R, -R, 2 * R, 2 * R)), accent.opacity(0.75 * E * E),
                       4 * E + 1);
    }
}

namespace {

template <MaxxingToy toy> void pileOf(Surface context, const SceneFrame& frame) {
    Maxxing{frame.art}.maxxing(context, toy, 0, true);
}

constexpr SceneRow rows[] = {
    {SceneID::likeButtons, pileOf<MaxxingToy::button>, {.toy = MaxxingToy::button}},
    {SceneID::jellyHearts, pileOf<MaxxingToy::heart>, {.toy = MaxxingToy::heart}},
    {SceneID::foilBalloons, pileOf<MaxxingToy::balloon>, {.toy = MaxxingToy::balloon}},
    {SceneID::ribbonGifts, pileOf<MaxxingToy::gift>, {.toy = MaxxingToy::gift}},
    {SceneID::pastelPlushies, pileOf<MaxxingToy::plush>, {.toy = MaxxingToy::plush}},
    {SceneID::coins, pileOf<MaxxingToy::coin>, {.toy = MaxxingToy::coin}},
    {SceneID::skullPile, pileOf<MaxxingToy::skull>, {.toy = MaxxingToy::skull}},
    {SceneID::icePile, pileOf<MaxxingToy::ice>, {.toy = MaxxingToy::ice}},
    {SceneID::capsules, pileOf<MaxxingToy::pill>, {.toy = MaxxingToy::pill}},
};

} // namespace

std::span<const SceneRow> SceneFamilies::maxxing() {
    return rows;
}

} // namespace jubrix
