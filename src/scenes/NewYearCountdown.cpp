// Midnight 2027 and the two New Year countdowns. Every frame is a pure function of t, the canvas
// and the settings; the gift pile's layout and sprites come from the shared pile caches.

#include "scenes/NewYearCountdown.h"

#include "scenes/AmbientArtwork.h"

#include "render/Assets.h"
#include "render/FoilLettering.h"
#include "render/ToyPile.h"
#include "render/Turntable.h"
#include "scenes/Blasts.h"
#include "scenes/MaxxingCover.h"
#include "scenes/NumberCelebrations.h"
#include "scenes/RestingPicture.h"
#include "scenes/SceneFamilies.h"
#include "scenes/StillPicture.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace jubrix {

namespace {

constexpr double pi = std::numbers::pi;
constexpr int giftRoutine = 211; // the gift stage's resting picture

double r(long long n) {
    return unitHash(n);
}

struct Art {
    // The plush artworks are indexed by the digit each one shows, 0 to 5.
    std::array<const ArtworkAsset*, 6> plush{};
    const ArtworkAsset* fluffyGreeting = FestivalAssets::find(u"countdown-fluffy-greeting");
    const ArtworkAsset* landscape = FestivalAssets::find(u"countdown-landscape");
    const ArtworkAsset* cloud = FestivalAssets::find(u"countdown-cloud");
    const ArtworkAsset* mascot = FestivalAssets::find(u"countdown-mascot");
    const ArtworkAsset* header = FestivalAssets::find(u"countdown-foil-header");

    Art() {
        for (int i = 0; i < 6; ++i)
            plush[std::size_t(i)] =
                FestivalAssets::find(QStringLiteral("countdown-plush-%1").arg(i));
    }
};

// This is built once, on first use, and shared by every later frame.
const Art& art() {
    static const Art a;
    return a;
}

// The result is 0 for a missing asset or one with zero height, and callers treat 0 as "skip this
// artwork".
double aspect(const ArtworkAsset* a) {
    return a && a->size.height() > 0 ? a->size.width() / a->size.height() : 0;
}

// The countdown digits change size as they pop; one texture resolution per run, taken at rest,
// keeps every frame on the same lettering texture.
int restingPixelEm(const Surface& context, double size) {
    // The scale is read before any pop scaling, and the size is rounded up to a multiple of 32
    // with 25% spare, never below 32. Example: display scale 2, unit transform, size 572.4 gives
    // 1431, which rounds up to 1440.
    const Affine& m = context.transform();
    const double perPoint = context.environment().displayScale * std::max(m.scaleX(), m.scaleY());
    return std::max(32, int(32 * std::ceil(perPoint * size * 1.25 / 32)));
}

} // namespace

// From 2 s the value reads 5 and drops by one each whole second; before 2 s or from midnight there
// is none. Example: at = 4.5 gives 5 − 2 = 3.
std::optional<int> NewYearCountdown::countdownValue(double at) {
    if (!(at >= 2 && at < midnight))
        return std::nullopt;
    return 5 - int(std::floor(at - 2));
}

void NewYearCountdown::newYearCountdown(Surface context, bool fluffy, bool reduceMotion) const {
    const bool M = reduceMotion;
    // e is the time since midnight, held at 0 before it.
    const double e = std::max(t - midnight, 0.0);
    // Reduced motion freezes the stage at 2.5 s, past its 0.75 s fade-in.
    const double stageTime = M ? 2.5 : t;
    if (fluffy)
        plushLandscape(context, stageTime);
    else
        giftCountdownStage(context, M ? (t >= midnight ? 2 : 0) : e, stageTime);

    if (!fluffy && t < midnight) {
        // Every number's texture before the count starts: each would otherwise be built on the
        // frame its second begins.
        Surface s = context;
        s.translateBy(0.5 * w, 0.5 * h);
        // This uses the same centre, size and texture resolution as the draw below, so the later
        // draw can reuse what is prepared here.
        const int pixelEm = restingPixelEm(s, 0.53 * h);
        const Filter shadow = Filter::shadow(Color::black().opacity(0.86), 0.012 * h, 0, 0.009 * h);
        for (int n = 0; n <= 5; ++n)
            FoilLettering::prepare(s, {QString::number(n)}, 0.53 * h, 0.75 * w,
                                   FoilLettering::Style::rounded, std::nullopt, pixelEm, shadow);
    }
    if (fluffy && t < 2) {
        // Before the count, every plush number's artwork (at its pop's largest too) and its
        // shadow, so that no second of the count begins by making them.
        Surface s = context;
        s.translateBy(0.5 * w, 0.3 * h);
        const Affine rest = s.transform();
        const Filter shadow = Filter::shadow(Color::black().opacity(0.34), 0.012 * h, 0, 0.009 * h);
        Surface popped = s;
        // 1.19 is the largest the pop reaches, at the start of each second.
        popped.scaleBy(1.19);
        for (int n = 0; n <= 5; ++n) {
            const ArtworkAsset* image = art().plush[std::size_t(n)];
            const double height = std::min(0.53 * w, 0.35 * h);
            const double width = height * aspect(image);
            if (!(width > 0))
                continue;
            auto draw = [&](Surface& s) { FestivalAssets::illustration(s, image, width); };
            prepareStillShadow(s, shadow,
                               QStringLiteral("plush number|%1|%2x%3").arg(n).arg(w).arg(h),
                               QRectF(-width / 2, -height / 2, width, height), rest, draw);
            // The plush image is also made ready at its popped size.
            image->image(popped, QSizeF(width, height));
        }
    }
    if (const auto n = countdownValue(t)) {
        Surface s = context;
        s.translateBy(0.5 * w, (fluffy ? 0.3 : 0.5) * h);
        const Affine rest = s.transform();
        const int pixelEm = restingPixelEm(s, 0.53 * h);
        // The number starts each second 19% larger and settles at exp(−7x). Half a second in, it
        // is about 0.6% over its size.
        const double p = M ? 1 : 1 + 0.19 * std::exp(-7 * fract(t - 2));
        s.scaleBy(p);
        const Filter shadow =
            Filter::shadow(Color::black().opacity(fluffy ? 0.34 : 0.86), 0.012 * h, 0, 0.009 * h);
        if (fluffy) {
            // The plush number pops; its shadow is made once at its rest and follows the pop.
            const ArtworkAsset* image = art().plush[std::size_t(*n)];
            const double height = std::min(0.53 * w, 0.35 * h);
            const double width = height * aspect(image);
            auto draw = [&](Surface& s) { FestivalAssets::illustration(s, image, width); };
            // The rest transform is taken before the pop scale, so the shadow is the one prepared
            // above.
            drawOverStillShadow(
                s, shadow, QStringLiteral("plush number|%1|%2x%3").arg(*n).arg(w).arg(h),
                QRectF(-width / 2, -height / 2, width, height), rest, draw, draw, false);
        } else {
            FoilLettering::draw(s, {QString::number(*n)}, 0.53 * h, 0.75 * w,
                                FoilLettering::Style::rounded, std::nullopt, pixelEm, shadow);
        }
    }

    if (t >= midnight && !M) {
        countdownSparkles(context, e, fluffy);
        if (!fluffy) {
            // The fireworks and shower are drawn from a copy whose clock starts at 0 at midnight,
            // with no headroom.
            NewYearCountdown display = *this;
            display.t = e;
            display.headroom = 0;
            AmbientArtwork{display}.fireworks(context, false);
            Surface shower = context;
            // The shower fades in over 1/6 s and fades linearly to nothing by 3.5 s. At e = 1 its
            // opacity is about 0.71.
            shower.multiplyOpacity(std::min(6 * e, 1.0) * std::max(1 - e / 3.5, 0.0));
            Blasts{display}.goldShower(shower, 220, 1, 1);
            countdownFountains(context, e);
        }
    }

    // In the last second before midnight the greeting's shadow is made ahead, so that the
    // frame the greeting appears on does not make it (and rasterise its artwork).
    const bool ahead = t >= midnight - 1 && t < midnight && !M;
    if (t >= midnight || ahead) {
        // The bounce's last thousandth is cut off: from there on the greeting holds still and
        // comes from pictures.
        const double bounce = 0.44 * std::exp(-5.8 * e);
        // The greeting starts at 0.56 of full size and springs to 1. It snaps to exactly 1 once
        // the bounce amplitude falls below 5e-4, about 1.17 s after midnight, which lets the
        // still-picture path below match the settled transform.
        const double b = M || bounce < 5e-4 ? 1 : 1 - bounce * std::cos(9 * e);
        Surface g = context;
        g.translateBy(0.5 * w, (fluffy ? 0.35 : 0.48) * h);
        const Affine rest = g.transform();
        g.scaleBy(b);
        // The greeting fades in over the first 1/9 s after midnight.
        g.multiplyOpacity(M ? 1 : std::min(9 * e, 1.0));
        const Filter shadow =
            Filter::shadow(Color::black().opacity(fluffy ? 0.32 : 0.68), 0.012 * h, 0, 0.009 * h);
        // The artwork is drawn every frame; its shadow holds still at the bounce's rest.
        auto still = [&](Surface& s, const ArtworkAsset* image, double width, const char* what,
                         double y) {
            // A missing or zero-width artwork gets zero height.
            const double height = image && image->size.width() > 0
                                      ? width * image->size.height() / image->size.width()
                                      : 0;
            auto draw = [&](Surface& s) { FestivalAssets::illustration(s, image, width); };
            // In the last second before midnight, only the shadow is prepared, at the settled
            // transform; nothing is drawn.
            if (ahead) {
                prepareStillShadow(
                    s, shadow,
                    QStringLiteral("countdown %1|%2x%3").arg(QLatin1String(what)).arg(w).arg(h),
                    QRectF(-width / 2, -height / 2, width, height),
                    rest * Affine::translation(0, y), draw);
                return;
            }
            const QRectF bounds(-width / 2, -height / 2, width, height);
            const Affine settled = rest * Affine::translation(0, y);
            // At rest the foil header is copied from a picture too. The plush greeting is not:
            // at 4K it and the clouds would fill the still pictures' budget.
            auto content = [&](Surface& s) {
                // s has been scaled by b before the header's offset, so its transform equals
                // settled only once b is exactly 1. Until then, and always for the plush greeting,
                // the artwork is drawn directly.
                if (fluffy || !(s.transform() == settled))
                    draw(s);
                else
                    drawStill(s, {},
                              QStringLiteral("countdown art %1|%2x%3")
                                  .arg(QLatin1String(what))
                                  .arg(w)
                                  .arg(h),
                              bounds, draw);
            };
            drawOverStillShadow(
                s, shadow,
                QStringLiteral("countdown %1|%2x%3").arg(QLatin1String(what)).arg(w).arg(h), bounds,
                settled, draw, content, false);
        };
        if (fluffy) {
            still(g, art().fluffyGreeting, std::min(1.16 * h, 0.89 * w), "greeting", 0);
        } else {
            // E sets the foil scene's scale: the header sits 0.6E above the centre and the year
            // 0.3E below.
            const double E = std::min(0.29 * w, 0.48 * h);
            Surface header = g;
            header.translateBy(0, -0.6 * E);
            still(header, art().header, std::min(2.9 * E, 0.82 * w), "header", -0.6 * E);
            // In the preparation second, only the header's shadow is made ahead, not the year's.
            if (ahead)
                return;
            Surface year = g;
            year.translateBy(0, 0.3 * E);
            NumberCelebrations{*this}.metallicNumber(
                year, 2027, QStringLiteral("countdown-gold-"), E, 0.94 * w,
                NumberCelebrations::defaultSpacing, shadow, rest * Affine::translation(0, 0.3 * E));
        }
    }
}

void NewYearCountdown::giftCountdownStage(Surface context, double burst, double time) const {
    const double s = time, a = burst;
    // The stage fades in over its first 0.75 s.
    context.multiplyOpacity(std::min(s / 0.75, 1.0));
    if (!(context.opacity() > 0))
        return;
    context.fill(Path::rect(QRectF(0, 0, w, h)),
                 Shading::radialGradient({Color::rgb255(112, 34, 45), Color::rgb255(44, 17, 27),
                                          Color::rgb255(16, 12, 18)},
                                         {0.5 * w, 0.47 * h}, 0, 0.65 * std::max(w, h)));
    // From a burst age of 1.5 on, only the backdrop remains.
    if (!(a < 1.5) || !(h > 0))
        return;
    const auto pile = ToyPile::layout(MaxxingToy::gift, w / h);
    if (!pile)
        return;
    const double A = pile->aspect;
    // The gift size is a base of √(min(A, 16/9)/40), at least 0.23, but at most 0.44A. Example:
    // 16:9 gives 0.211, raised to 0.23. For A = 0.5 the 0.44A cap gives 0.22.
    const double s0 = std::min(0.44 * A, std::max(std::sqrt(std::min(A, 16.0 / 9) / 40), 0.23));
    const Affine& m = context.transform();
    // The turntable is loaded at the gift's diameter in device pixels, so its frames match the
    // screen.
    const double diameter =
        context.environment().displayScale * 1.65 * s0 * h * std::max(m.scaleX(), m.scaleY());
    const auto turntable = Turntable::load(MaxxingToy::gift, diameter, true);
    if (!turntable || turntable->variants.empty() || turntable->variants.front().empty())
        return;
    const auto& frames = turntable->variants.front();
    const int F = int(frames.size());
    const auto& pieces = pile->pieces;
    // A gift holds still once it has landed and until the burst reaches it.
    auto landed = [&](std::size_t i) {
        const double c = s - 0.38 * pieces[i].release;
        // A gift has landed 0.52 s after its release. Its share of the burst starts up to 0.22 s
        // late, so it stays still until then.
        return c >= 0.52 && a - 0.22 * r(113LL * int(i) + 1106) <= 0;
    };
    // Where each gift is drawn this frame, worked out once: the cover needs it from the top of
    // the pile down, the drawing from the bottom up.
    struct Placed {
        Affine shift, turn, m; // on the stage, and on the device
        const Image* image = nullptr;
        QRectF source, rect;
        SolidRects solid{};
    };
    static thread_local std::vector<Placed> placed;
    static thread_local std::vector<std::uint8_t> known;
    placed.resize(pieces.size());
    known.assign(pieces.size(), 0);
    const Affine base = context.transform();
    auto place = [&](std::size_t n) {
        placed[n] = Placed{};
        const PilePiece& piece = pieces[n];
        const int i = int(n);
        // Each step of release delays a gift's drop by 0.38 s.
        const double c = s - 0.38 * piece.release;
        if (c <= 0)
            return;
        const double q = std::min(c / 0.52, 1.0);
        const double z = piece.size * h * 1.26;
        const double x0 = piece.x / A * w;
        const double y0 = piece.y * h;
        // The gift falls with growing speed from z above the top edge (q = 0) to its resting y0 (q
        // = 1). Halfway through, at q = 0.5, it has covered a quarter of the way.
        const double y = q * q * (y0 + z) - z;
        const double theta = std::atan2(piece.y - 0.5, x0 / w - 0.5);
        const double mm = a - 0.22 * r(113LL * i + 1106);
        // The throw distance, in canvas fractions, grows linearly with the gift's delayed burst
        // age, at 0.92 to 1.34 per second.
        const double d = (0.92 + 0.42 * r(113LL * i + 2212)) * std::max(mm, 0.0);
        const double phi = 0.25 * piece.twist + theta;
        // At rest a gift faces one of four quarter turns, set by its facing: facing 0.3 gives (1 +
        // 0.5)·0.25 = 0.375 of a turn. It spins by its twist while falling (1 − q) and as it is
        // thrown (d).
        const double turn =
            (std::floor(4 * fract(piece.facing)) + 0.5) * 0.25 + piece.twist * (1 - q + d);
        // The clamp keeps the frame index inside 0 to F − 1.
        const auto index = std::size_t(std::clamp(int(std::floor(F * fract(turn))), 0, F - 1));
        const InkedCell cell = turntable->inked(0, index, z);
        if (!cell.image)
            return;
        Placed& out = placed[n];
        out.shift = Affine::translation(x0 + d * std::cos(phi) * w, y + d * std::sin(phi) * h);
        out.turn = Affine::rotation(piece.tilt + piece.twist * (1 - q + 7 * d));
        out.m = base * out.shift * out.turn;
        out.image = cell.image;
        out.source = cell.source;
        out.rect = cell.rect;
        out.solid = cell.solid;
    };
    auto at = [&](std::size_t n) -> const Placed& {
        if (!known[n]) {
            place(n);
            known[n] = 1;
        }
        return placed[n];
    };
    auto addToCover = [&](PileCover& into, std::size_t n, bool direct) {
        const Placed& piece = at(n);
        if (piece.image)
            into.add(n, direct, piece.m, piece.source, piece.rect, piece.solid);
    };
    auto drawPiece = [&](Surface& surface, std::size_t n, std::size_t) {
        const Placed& piece = at(n);
        if (!piece.image)
            return;
        // A resting picture's surface has a transform of its own.
        const Affine outer = surface.transform();
        // Unlike the money machine's device transforms, the gift's placement is composed onto the
        // surface's own transform, then restored.
        surface.setTransform(outer * piece.shift * piece.turn);
        surface.draw(*piece.image, piece.source, piece.rect);
        surface.setTransform(outer);
    };
    // The landed gifts in drawing order come from pictures that grow as they land, one for the
    // grid and one for the loose heap that falls in over it while the grid's top rows still
    // fall. Once the burst throws them off a picture would shrink every frame: they are drawn one
    // by one again, each only where the gifts drawn after it do not hide it.
    const RestingKey key{giftRoutine,
                         diameter,
                         0,
                         base,
                         std::uint64_t(reinterpret_cast<std::uintptr_t>(turntable.get())),
                         QSizeF(w, h),
                         true};
    static thread_local PileCover cover;
    // Gifts count as resting only before any burst. The final flag passes the same no-burst
    // condition.
    drawCoveredPile(
        context, key, pieces.size(), std::size_t(std::max(pile->gridCount, 0)), 1,
        [&](std::size_t n) { return a <= 0 && landed(n); }, addToCover, drawPiece, cover, a <= 0);
    context.setTransform(base);
}

void NewYearCountdown::plushLandscape(Surface context, double time) const {
    const double s = time;
    const Art& a = art();
    if (const double ar = aspect(a.landscape); ar > 0) {
        Surface l = context;
        // The landscape sways sideways by 0.011h. It is drawn 4.5% larger than needed to cover the
        // canvas, so the sway never shows an edge.
        l.translateBy(0.5 * w + 0.011 * h * std::sin(0.18 * s), 0.5 * h);
        FestivalAssets::illustration(l, a.landscape, 1.045 * std::max(w, h * ar));
    }
    const double cw = std::min(1.05 * h, 0.6 * w);
    // There are two clouds: o = −1 is lower on the left and mirrored, o = 1 is higher on the
    // right.
    for (int o : {-1, 1}) {
        // Without a cloud artwork, neither cloud is drawn.
        if (!(aspect(a.cloud) > 0))
            break;
        Surface c = context;
        const double Y = o < 0 ? 0.68 : 0.53;
        // The clouds only drift: each is filtered once, into a picture where it would rest,
        // and the picture follows the drift.
        const Affine rest = context.transform() *
                            Affine::translation(0.5 * w + 0.45 * w * o, Y * h) *
                            Affine::scale(o, 1);
        // The live position adds a slow drift to the rest position the still picture is made at.
        c.translateBy(0.5 * w + (0.45 * w + 0.04 * h * std::cos(0.3 * s)) * o,
                      Y * h + 0.021 * h * std::sin(0.36 * s + o));
        c.scaleBy(o, 1);
        const Filter filters[2] = {Filter::saturation(0.1), Filter::brightness(0.045)};
        const double ch = cw / aspect(a.cloud);
        auto cloud = [&](Surface& s) { FestivalAssets::illustration(s, a.cloud, cw); };
        drawStill(c, filters, QStringLiteral("cloud|%1|%2x%3").arg(o).arg(w).arg(h),
                  QRectF(-cw / 2, -ch / 2, cw, ch), cloud, rest);
    }
    if (const double ar = aspect(a.mascot); ar > 0) {
        const double mw = std::min(0.52 * h, 0.54 * w);
        const double mh = mw / ar;
        Surface m = context;
        // The mascot's centre sits at the bottom edge, pushed down by 8% of its height.
        m.translateBy(0.5 * w, h + 0.08 * mh);
        FestivalAssets::illustration(m, a.mascot, mw);
    }
}

void NewYearCountdown::countdownSparkles(Surface context, double age, bool fluffy) const {
    const double e = age;
    if (!(e >= 0 && e < 2.2))
        return;
    // The sparkles flash in over 1/15 s and fade linearly to nothing at 2.2 s.
    const double f = std::min(15 * e, 1.0) * std::max(1 - e / 2.2, 0.0);
    context.multiplyOpacity(f);
    const std::array<Color, 3> colors =
        fluffy ? std::array<Color, 3>{Color::rgb255(255, 205, 223), Color::rgb255(255, 245, 233),
                                      Color::rgb255(255, 214, 139)}
               : std::array<Color, 3>{honey, pearl, Color::rgb255(255, 145, 77)};
    // Same opacity for every spark: batch them by colour.
    thread_local std::array<Path, 3> paths;
    for (Path& p : paths)
        p.clear();
    for (int i = 0; i < 90; ++i) {
        const long long k = 3476 + 113LL * i;
        const double theta = 2 * pi * r(k - 1264);
        // Sparks spread linearly with age, 1.65 times wider than tall, and sink by 0.13h·e².
        const double D = h * (0.26 + 0.78 * r(k)) * e;
        const Affine place =
            Affine::translation(0.5 * w + 1.65 * D * std::cos(theta),
                                0.45 * h + 0.13 * h * e * e + D * std::sin(theta)) *
            Affine::rotation(2 * e + theta);
        const double z = h * (0.002 + 0.006 * r(k - 2133));
        Path& path = paths[std::size_t(i % 3)];
        if (fluffy) {
            path.addPath(Path::ellipse(QRectF(-1.2 * z, -z, 2.4 * z, 2 * z)).transformed(place));
        } else {
            // Each foil flake's thickness flickers between a quarter and all of z, like a turning
            // foil.
            const double g = z * (0.25 + 0.75 * std::abs(std::cos(8 * e + i)));
            const QPointF quad[4] = {place.map({-2 * z, -g}), place.map({2 * z, -g}),
                                     place.map({2 * z, g}), place.map({-2 * z, g})};
            path.addPolygon(quad, 4);
        }
    }
    for (std::size_t c = 0; c < 3; ++c)
        if (!paths[c].isEmpty())
            context.fill(paths[c], colors[c]);
}

// There are two fountains at 8.5% and 91.5% of the width, with 84 streaks each.
void NewYearCountdown::countdownFountains(Surface context, double age) const {
    const double e = age;
    thread_local Path streaks, glints;
    streaks.clear();
    glints.clear();
    for (int k = 0; k < 2; ++k) {
        const double fx = (k == 0 ? 0.085 : 0.915) * w;
        for (int j = 0; j < 84; ++j) {
            const int i = 84 * k + j;
            const long long z = 1817 + 113LL * i;
            // Each streak starts up to 1.15 s after midnight and then repeats every 1.15 s.
            double p = e - 1.15 * r(z - 948);
            if (p < 0)
                continue;
            p = std::fmod(p, 1.15);
            const double sigma = 0.13 * w * (r(z) - 0.5);
            const double lambda = 0.74 + 0.32 * r(z - 395);
            const double x = fx + sigma * p;
            // Height follows lambda·p·(2 − p), which peaks at p = 1 at lambda·h above the bottom.
            // It dips slightly by the cycle's end at 1.15.
            const double y = h * (1 - lambda * p * (2 - p));
            streaks.moveTo(x, y);
            // The trailing tail shortens to nothing as the streak reaches its peak.
            streaks.addLine(x - 0.022 * sigma, y + 0.044 * lambda * h * (1 - p));
            // Glints appear only after p = 0.54, where the sine of a fast phase passes 0.75.
            if (p > 0.54 && std::sin(58 * p + i) > 0.75) {
                const double g = 0.003 * h;
                glints.moveTo(x - g, y);
                glints.addLine(x + g, y);
                glints.moveTo(x, y - g);
                glints.addLine(x, y + g);
            }
        }
    }
    if (!streaks.isEmpty())
        context.stroke(streaks, honey.opacity(0.75), std::max(0.002 * h, 1.0));
    if (!glints.isEmpty())
        context.stroke(glints, pearl, std::max(0.0016 * h, 1.0));
}

void NewYearCountdown::midnight2027(Surface context) const {
    // The scene fades in over 1/2.8 s. It starts fading out at 9 − 1/1.6 = 8.375 s and is gone at
    // 9 s.
    context.multiplyOpacity(std::max(std::min({(9 - t) * 1.6, 2.8 * t, 1.0}), 0.0));
    if (!(context.opacity() > 0))
        return;
    Blasts{*this}.goldShower(context, 165, 0.72, 1);

    thread_local Path rays;
    for (int i = 0; i < 7; ++i) {
        const double cx = w * (0.08 + 0.84 * r(113LL * i + 3239));
        const double cy = h * (0.12 + 0.57 * r(113LL * i + 3871));
        // Each of the seven bursts repeats every 2.6 s, offset from the others by 0.39 of a cycle.
        const double phi = fract(t / 2.6 + 0.39 * i);
        // R eases out, so each ray shoots out quickly and slows.
        const double R = 1 - std::pow(1 - phi, 3);
        // k raises the ray's inner end from 0.52 to 0.94 of its length, so rays shrink toward
        // their tips. Inner ends sag 18·φ² and outer ends 22·φ², which droops the rays.
        const double k = 0.52 + 0.42 * phi;
        rays.clear();
        for (int j = 0; j < 22; ++j) {
            const double a = 2 * pi * j / 22 + i;
            const double L = R * (38 + 38 * r(113LL * i + 113LL * j + 4266));
            rays.moveTo(cx + k * L * std::cos(a), cy + k * L * std::sin(a) + 18 * phi * phi);
            rays.addLine(cx + L * std::cos(a), cy + L * std::sin(a) + 22 * phi * phi);
        }
        // A ray's opacity falls as (1 − φ)^1.6 and reaches 0 at the end of its cycle.
        context.stroke(rays, pearl.opacity(std::pow(1 - phi, 1.6)),
                       StrokeStyle(1.45, LineCap::round, LineJoin::miter));
    }

    Surface year = context;
    // The year settles upward from 14 points low and then bobs by 3 points.
    year.translateBy(0.5 * w, 0.42 * h + 14 * std::exp(-4 * t) + 3 * std::sin(1.1 * t));
    year.halo(0, 0, 0.3 * h, honey.opacity(0.14));
    NumberCelebrations{*this}.metallicNumber(year, 2027, QStringLiteral("ny-foil-"), 0.31 * h,
                                             0.6 * w);
}

namespace {

constexpr SceneRow rows[] = {
    {SceneID::golden2027,
     [](Surface c, const SceneFrame& f) { NewYearCountdown{f.art}.midnight2027(c); }},
    {SceneID::foilCountdown,
     [](Surface c, const SceneFrame& f) {
         NewYearCountdown{f.art}.newYearCountdown(c, false, f.artwork.reduceMotion);
     }},
    {SceneID::fluffyCountdown,
     [](Surface c, const SceneFrame& f) {
         NewYearCountdown{f.art}.newYearCountdown(c, true, f.artwork.reduceMotion);
     }},
};

} // namespace

std::span<const SceneRow> SceneFamilies::newYearCountdown() {
    return rows;
}

} // namespace jubrix
