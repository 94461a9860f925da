// Birthday numbers, the anniversary emblem and the birthday decorations. Image names are resolved
// once into static tables; every frame is a pure function of w, h, t and the content values.

#include "scenes/NumberCelebrations.h"

#include "scenes/Maxxing.h"

#include "render/Assets.h"
#include "render/FoilLettering.h"
#include "scenes/BirthdayCandle.h"
#include "scenes/Blasts.h"
#include "scenes/PieceGroups.h"
#include "scenes/SceneFamilies.h"
#include "scenes/StageCurtain.h"
#include "scenes/StillPicture.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>

namespace jubrix {

namespace {

using FoilLettering::Style;

// Shorthand for unitHash. The callers below build their seeds as a base plus 113 times an object
// index, so each object reads its own values.
double r(long long n) {
    return unitHash(n);
}

// Indexed as [left digit][right digit] and read only through goldContourSpacing, which turns each
// entry into a negative gap between two gold digits.
constexpr int goldContourGaps[10][10] = {
    {0, 3, 4, 4, 2, 4, 1, 6, 2, 1},   {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {3, 1, 1, 3, 5, 3, 4, 2, 3, 1},   {2, 3, 5, 2, 1, 2, 2, 4, 1, 4},
    {2, 12, 7, 1, 1, 1, 2, 12, 1, 4}, {1, 4, 7, 2, 1, 2, 1, 4, 1, 6},
    {1, 6, 8, 2, 1, 2, 1, 5, 1, 6},   {8, 1, 4, 5, 21, 9, 10, 0, 7, 4},
    {2, 4, 6, 2, 1, 2, 2, 5, 1, 4},   {1, 2, 3, 6, 3, 5, 1, 5, 4, 1},
};

// The digit images of the sets the scenes use, each resolved once on first use (only the digits
// a set ships are ever asked for); another prefix is looked up per call.
const ArtworkAsset* digitAsset(const QString& prefix, int digit) {
    // One cache per known prefix: a once-flag and a cached image pointer for each digit 0–9.
    struct Table {
        QString prefix;
        std::array<std::once_flag, 10> once{};
        std::array<const ArtworkAsset*, 10> assets{};
    };
    // Function-local static, so it is built once, on the first call. The three prefixes are
    // compared as whole strings.
    static Table tables[3] = {{QStringLiteral("gold-digit-")},
                              {QStringLiteral("countdown-gold-")},
                              {QStringLiteral("ny-foil-")}};
    // Checked before indexing, so the 10-slot arrays are never read outside their range.
    if (digit < 0 || digit > 9)
        return nullptr;
    const auto d = std::size_t(digit);
    for (Table& table : tables)
        if (table.prefix == prefix) {
            // call_once lets concurrent callers share one lookup per digit. A digit that was never
            // asked for is never looked up. A lookup that finds nothing caches the null too.
            std::call_once(table.once[d], [&] {
                table.assets[d] = FestivalAssets::find(prefix + QString::number(digit));
            });
            return table.assets[d];
        }
    // Unknown prefixes are not cached: every call repeats the lookup.
    return FestivalAssets::find(prefix + QString::number(digit));
}

// Every image the scenes below need by name, looked up once when the single instance is built in
// art().
struct Art {
    const ArtworkAsset* happy = FestivalAssets::find(u"foil-happy");
    const ArtworkAsset* birthday = FestivalAssets::find(u"foil-birthday");
    const ArtworkAsset* st = FestivalAssets::find(u"foil-st");
    const ArtworkAsset* nd = FestivalAssets::find(u"foil-nd");
    const ArtworkAsset* rd = FestivalAssets::find(u"foil-rd");
    const ArtworkAsset* th = FestivalAssets::find(u"foil-th");
    const ArtworkAsset* curl = FestivalAssets::find(u"birthday-foil-curl");
    const ArtworkAsset* fan = FestivalAssets::find(u"birthday-foil-fan");
    const ArtworkAsset* goldBalloon = FestivalAssets::find(u"birthday-foil-gold");
    const ArtworkAsset* pearlBalloon = FestivalAssets::find(u"birthday-foil-pearl");
    const ArtworkAsset* pennantA = FestivalAssets::find(u"birthday-pennant-a");
    const ArtworkAsset* pennantB = FestivalAssets::find(u"birthday-pennant-b");
    const ArtworkAsset* laurel = FestivalAssets::find(u"anniversary-laurel");
    const ArtworkAsset* heart = FestivalAssets::find(u"anniversary-heart-balloon");

    // Any suffix other than "st", "nd" or "rd" maps to the "th" image, including an empty string.
    const ArtworkAsset* suffix(const QString& s) const {
        return s == u"st" ? st : s == u"nd" ? nd : s == u"rd" ? rd : th;
    }
};

// Built on the first call; C++ makes that first construction happen once even with several
// threads.
const Art& art() {
    static const Art a;
    return a;
}

// Width over height of an image. It is 0 for a null asset or a zero height, and callers treat any
// value that is not above 0 as missing art.
double aspect(const ArtworkAsset* a) {
    return a && a->size.height() > 0 ? a->size.width() / a->size.height() : 0;
}

// Translates, then rotates, then stretches x only. The rotation therefore turns about the placed
// point, and the stretch acts along the rotated x axis. Example: placed(base, 10, 0, 0, 0.5) draws
// at x = 10 with half width.
Affine placed(const Affine& base, double x, double y, double angle, double sx = 1) {
    return base * Affine::translation(x, y) * Affine::rotation(angle) * Affine::scale(sx, 1);
}

// Name lines are cut to 32 user-visible characters and trimmed.
QString nameLine(const MilestoneCaption& caption) {
    // The 32 is the character limit handed to captionLine.
    return captionLine(caption.name, 32);
}

} // namespace

// Both digits must be 0–9, because they index the table directly. An entry g gives -(g + 3) / 100
// of the digit height. Entry 0 gives -0.03, and the [7][4] entry of 21 gives -0.24, so
// neighbouring digits always overlap a little.
double NumberCelebrations::goldContourSpacing(int left, int right) {
    return -(goldContourGaps[left][right] + 3) / 100.0;
}

// Returns the part of box (padded by margin) where a linear gradient from `from` to `to` can be
// between its ends. The glint fill and clip are then limited to that strip instead of the whole
// number.
QRectF NumberCelebrations::glintBand(QPointF from, QPointF to, const QRectF& box, double margin) {
    const double dx = to.x() - from.x(), dy = to.y() - from.y();
    // A near-vertical or zero-length gradient axis (and NaN, which fails the comparison) would
    // divide by dx below, so the whole padded box is used instead.
    if (!(std::abs(dx) > 1e-9))
        return box.adjusted(-margin, -margin, margin, margin);
    // Along a row y the gradient's parameter is 0 at x0(y) and 1 at x1(y); both are straight in y.
    auto edge = [&](QPointF p, double y) { return p.x() - (y - p.y()) * dy / dx; };
    // Crossings of the two end lines with the box's top and bottom rows. The band spans the
    // leftmost to the rightmost crossing. With dy = 0 and from.x = -1, to.x = 1, every crossing is
    // ±1, so the band is x in [-1 - margin, 1 + margin].
    const double xs[4] = {edge(from, box.top()), edge(from, box.bottom()), edge(to, box.top()),
                          edge(to, box.bottom())};
    return QRectF(QPointF(*std::min_element(xs, xs + 4) - margin, box.top() - margin),
                  QPointF(*std::max_element(xs, xs + 4) + margin, box.bottom() + margin))
        .intersected(box.adjusted(-margin, -margin, margin, margin));
}

// Works for negative n as well, because both remainders are shifted into 0–99 and 0–9.
QString NumberCelebrations::ordinalSuffix(int n) {
    // 11, 12 and 13 (and 111, 112, …) take "th" whatever their last digit. For example, 112 → m100
    // = 12 → "th".
    const int m100 = ((n % 100) + 100) % 100;
    if (m100 >= 11 && m100 <= 13)
        return QStringLiteral("th");
    // Otherwise the last digit decides: 22 → 2 → "nd", 101 → 1 → "st", -1 → 9 → "th".
    switch (((n % 10) + 10) % 10) {
    case 1:
        return QStringLiteral("st");
    case 2:
        return QStringLiteral("nd");
    case 3:
        return QStringLiteral("rd");
    default:
        return QStringLiteral("th");
    }
}

// Lays the digit images out in units of the number's height, scales them to fit `height` and
// `maxWidth`, and draws them centred on the origin. A light glint band sweeps across them over
// time.
void NumberCelebrations::metallicNumber(Surface context, int value, const QString& prefix,
                                        double height, double maxWidth, DigitSpacing spacing,
                                        const std::optional<Filter>& shadow,
                                        const std::optional<Affine>& restingAt) const {
    // x is the left edge of a digit and aspect its width, both in height units.
    struct Placed {
        const ArtworkAsset* asset;
        double x, aspect;
    };
    // Twelve slots hold every digit an int can print; a minus sign is skipped as a non-digit.
    std::array<Placed, 12> placedDigits{};
    int count = 0, previous = -1;
    double S = 0;
    for (QChar ch : QString::number(value)) {
        // Stops adding once all twelve slots are full.
        if (!ch.isDigit() || count == int(placedDigits.size()))
            continue;
        const int d = ch.digitValue();
        const ArtworkAsset* a = digitAsset(prefix, d);
        const double ar = aspect(a);
        // A digit whose image is missing is skipped. The next digit then joins the last drawn one,
        // and its spacing is looked up against that digit.
        if (!(ar > 0))
            continue;
        // Each digit starts at the previous one's right edge plus the spacing for that pair, which
        // may be negative.
        const double x = count == 0 ? 0
                                    : placedDigits[std::size_t(count - 1)].x +
                                          placedDigits[std::size_t(count - 1)].aspect +
                                          spacing(previous, d);
        placedDigits[std::size_t(count++)] = {a, x, ar};
        // S ends as the full width in height units.
        S = x + ar;
        previous = d;
    }
    if (count == 0 || !(S > 0))
        return;
    // k is the drawn height in pixels, cut down so S * k fits maxWidth. Example: S = 2.5, maxWidth
    // = 200, height = 100 gives min(80, 100) = 80.
    const double k = std::min(maxWidth / S, height);
    if (!(k > 0))
        return;
    auto drawDigits = [&](Surface& s) {
        const Affine base = s.transform();
        for (int i = 0; i < count; ++i) {
            const Placed& p = placedDigits[std::size_t(i)];
            // Moves each digit from the left-aligned layout to one centred on x = 0. The added
            // half width puts the digit's middle at the middle of its slot.
            s.setTransform(base * Affine::translation((p.x - S / 2) * k + k * p.aspect / 2, 0));
            FestivalAssets::illustration(s, p.asset, k * p.aspect);
        }
        s.setTransform(base);
    };
    // Glint centre: every 3.4 s it runs from -0.83 to 0.82 of the number's width, so it enters and
    // leaves past the edges. At t = 1.7 the fraction is 0.5 and c ≈ -0.005 S k, near the middle.
    const double c = (1.65 * fract(t / 3.4) - 0.83) * S * k;
    // At rest the digits come from one picture: only the glint over them moves.
    const bool settled = restingAt && context.transform() == *restingAt &&
                         context.state().filterCount == 0 && stillPicturesEnabled();
    // The number's box in local coordinates, centred on the origin, with height k.
    const QRectF box(-S * k / 2, -k / 2, S * k, k);
    auto digitsPicture = [&](Surface& s) {
        // The key holds everything that changes the digits' look. The spacing function's address
        // is part of it, so two spacings never share a picture.
        drawStill(s, {},
                  QStringLiteral("number|%1|%2|%3|%4|%5")
                      .arg(prefix)
                      .arg(value)
                      .arg(k)
                      .arg(S)
                      .arg(reinterpret_cast<quintptr>(spacing)),
                  box, drawDigits);
    };
    auto drawNumber = [&](Surface& s) {
        if (settled)
            digitsPicture(s);
        else
            drawDigits(s);
        // The glint is a band of light only over the digits, not the space around them. Its
        // gradient is clear outside the band, so only the band's box is masked and filled.
        // Pixels cut by the band's edges see only the gradient's clear ends: a few device
        // pixels of margin keep the digits' mask whole wherever the band has light.
        const QPointF from(c - 0.13 * k, -0.04 * k), to(c + 0.13 * k, 0.04 * k);
        // Converts a few device pixels into local units. A transform with no positive scale falls
        // back to 2% of the height.
        const double perPixel = std::min(s.transform().scaleX(), s.transform().scaleY());
        const double margin = perPixel > 0 ? 3 / perPixel : 0.02 * k;
        // The band is clipped to its padded strip. The fill covers only the part that overlaps the
        // digits' box.
        const QRectF band = NumberCelebrations::glintBand(from, to, box, margin);
        const QRectF lit = band.intersected(box);
        // At the ends of the sweep the band lies wholly outside the digits and no glint is drawn.
        if (lit.isEmpty())
            return;
        // The clips go on this separate surface, so the clips are meant to stay off the digits
        // already drawn on s.
        Surface glint = s;
        glint.clipToRect(band);
        if (settled)
            glint.clipToLayer(1, digitsPicture);
        else
            glint.clipToLayer(1, drawDigits);
        // The gradient runs clear, white at 45% in the middle, then clear, across 0.26 k of the
        // band's axis.
        glint.fill(Path::rect(lit),
                   Shading::linearGradient({Color::clear(), Color::white(1, 0.45), Color::clear()},
                                           from, to));
    };
    // Under a caller's shadow the number casts one shadow as a whole; the glint band alone
    // would otherwise drop a dark smear onto the digits.
    if (context.state().filterCount > 0) {
        // The number is drawn as one layer so the caller's filter treats digits and glint
        // together.
        context.drawLayer(drawNumber);
        return;
    }
    if (!shadow) {
        drawNumber(context);
        return;
    }
    // The glint adds no cover: the number's shadow is its digits', which hold still.
    auto digitsShadow = [&](Surface& s) { s.drawLayer(drawDigits); };
    // The cached shadow is cast by the digits alone, and the live number with its moving glint is
    // drawn over it.
    drawOverStillShadow(
        context, *shadow,
        QStringLiteral("number shadow|%1|%2|%3|%4").arg(prefix).arg(value).arg(k).arg(S),
        QRectF(-S * k / 2, -k / 2, S * k, k), restingAt, digitsShadow, drawNumber);
}

// Birthday greetings stack "happy", the number with its ordinal, "birthday" and an optional name
// line, centred horizontally. They shrink to fit the height. Any other greeting is the anniversary
// emblem.
void NumberCelebrations::foilGreeting(Surface context, int value, bool birthday,
                                      const MilestoneCaption& caption) const {
    if (!birthday) {
        anniversaryEmblem(context, value, caption);
        return;
    }
    const Art& a = art();
    const ArtworkAsset* suffix = a.suffix(ordinalSuffix(value));
    const double suffixAspect = aspect(suffix);
    // Without the suffix image nothing is drawn.
    if (!(suffixAspect > 0))
        return;
    // ks is the suffix width in units of the number height, for a suffix 0.38 of the number's
    // height tall.
    const double ks = 0.38 * suffixAspect;

    static const QString goldPrefix = QStringLiteral("gold-digit-");
    double A = 0;
    int previous = -1;
    // Repeats metallicNumber's width sum with the same spacing, so the greeting can be laid out
    // before it is drawn.
    for (QChar ch : QString::number(value)) {
        const int d = ch.digitValue();
        if (d < 0)
            continue;
        const double ar = aspect(digitAsset(goldPrefix, d));
        // Unlike metallicNumber, a single missing gold digit cancels the whole greeting.
        if (!(ar > 0))
            return;
        A += ar;
        if (previous >= 0)
            A += goldContourSpacing(previous, d);
        previous = d;
    }
    if (!(A > 0))
        return;

    const QString name = nameLine(caption);
    // z is the name's cap height; hn is the height the name takes once fitted to 86% of the width.
    const double z = 0.058 * h * caption.scale;
    const double hn =
        name.isEmpty() ? 0 : FoilLettering::fittedHeight(name, z, 0.86 * w, Style::rounded);

    // Total width in number heights: the digits, a 0.045 gap and the suffix.
    const double W = A + 0.045 + ks;
    // Example: w = 400, h = 800 and W = 3 give min(89.3, 198.4) = 89.3.
    double H = std::min(0.67 * w / W, 0.248 * h);
    // A very tall name could leave no room at all; the number then shrinks away, never flips.
    const double g =
        name.isEmpty()
            ? 1.0
            : std::clamp((0.79 * h - 0.065 * h - hn - 0.058 * h) / (0.135 * h + 0.125 * h + H), 0.0,
                         1.0);
    H *= g;
    // Vertical centre of the number. Without a name it sits at 47% of the height. With one it sits
    // as low as the name allows, up to 40%, but never so high that "happy" leaves the top.
    const double M =
        name.isEmpty()
            ? 0.47 * h
            : std::max(0.018 * h + 0.065 * h + 0.125 * h * g + H / 2,
                       std::min(0.79 * h - hn - 0.135 * h * g - H / 2 - 0.04 * h, 0.4 * h));

    // The entrance's last thousandth is cut off (a hundredth of a point): from there on the
    // greeting holds still and its shadow is copied from a picture.
    const double settle = std::exp(-4 * t) < 1e-3 ? 0 : 1;
    const Affine rest = context.transform() * Affine::translation(0.5 * w, M);
    // At t = 0 the greeting starts 12 px low and at 90% size, easing into place.
    context.translateBy(0.5 * w, M + 12 * std::exp(-4 * t) * settle);
    context.scaleBy(1 - 0.1 * std::exp(-5 * t) * settle);
    // One shadow under the whole greeting: cast per piece, the glint band would drop a dark
    // smear of its own onto the digits. The glint adds no cover, so the shadow is that of the
    // greeting at any moment.
    const Filter shadow = Filter::shadow(Color::black().opacity(0.76), 0.006 * h, 0, 0.005 * h);
    // A copy frozen at t = 0 casts the shadow. Because the glint adds no cover, this one shadow
    // serves every frame.
    NumberCelebrations still = *this;
    still.t = 0;
    auto cast = [&](Surface& s) {
        s.drawLayer([&](Surface& layer) {
            still.drawGreeting(layer, value, suffix, ks, A, H, g, name, z, hn);
        });
    };
    auto greeting = [&](Surface& s) {
        drawGreeting(s, value, suffix, ks, A, H, g, name, z, hn, settle == 0);
    };
    // top and bottom are how far the greeting reaches above and below the number's centre; they
    // set the shadow picture's box.
    const double top = 0.135 * h * g + 0.018 * h + 0.125 * h * g + H / 2;
    const double bottom = 0.135 * h * g + 0.04 * h + H / 2 + hn;
    drawOverStillShadow(
        context, shadow,
        QStringLiteral("greeting shadow|%1|%2|%3|%4x%5").arg(value).arg(name).arg(z).arg(w).arg(h),
        QRectF(-0.5 * w, -top, w, top + bottom), rest, cast, greeting);
}

void NumberCelebrations::drawGreeting(Surface context, int value, const ArtworkAsset* suffix,
                                      double ks, double A, double H, double g, const QString& name,
                                      double z, double hn, bool settled) const {
    const Art& a = art();
    // Same W as foilGreeting, so the number and its suffix centre as one group.
    const double W = A + 0.045 + ks;

    // Places an image above (side -1) or below (+1) the number. Its height is capped by `cap` and
    // by `maxWidth` through its aspect, and it keeps a 0.018 h gap from the number.
    auto word = [&](const ArtworkAsset* image, double cap, double maxWidth, double side) {
        const double ar = aspect(image);
        if (!(ar > 0))
            return;
        const double width = std::min(ar * cap, maxWidth);
        const double d = width / ar;
        Surface s = context;
        s.translateBy(0, side * (H / 2 + 0.018 * h + d / 2));
        FestivalAssets::illustration(s, image, width);
    };
    word(a.happy, 0.125 * h * g, 0.5 * w, -1);
    if (H > 0) {
        Surface number = context;
        // Shifts the number left by half of the gap and suffix width, so number plus suffix is
        // centred on x = 0.
        number.translateBy((A * H - W * H) / 2, 0);
        metallicNumber(number, value, QStringLiteral("gold-digit-"), H, A * H, goldContourSpacing,
                       std::nullopt,
                       settled ? std::optional<Affine>(number.transform()) : std::nullopt);
        Surface s = context;
        // The suffix's centre sits half its width in from the group's right edge, raised by 0.3 of
        // the number height.
        s.translateBy((W * H - ks * H) / 2, -0.3 * H);
        FestivalAssets::illustration(s, suffix, ks * H);
    }
    word(a.birthday, 0.135 * h * g, 0.74 * w, 1);
    if (!name.isEmpty()) {
        Surface s = context;
        // The name line hangs below the "birthday" word, with its own centre hn / 2 down.
        s.translateBy(0, 0.135 * h * g + 0.04 * h + H / 2 + hn / 2);
        FoilLettering::draw(s, {name}, z, 0.86 * w, Style::rounded, std::nullopt, 384);
    }
}

NumberCelebrations::EmblemLayout
NumberCelebrations::emblemLayout(const MilestoneCaption& caption) const {
    EmblemLayout l;
    l.name = nameLine(caption);
    l.z = 0.058 * h * caption.scale;
    l.hn =
        l.name.isEmpty() ? 0 : FoilLettering::fittedHeight(l.name, l.z, 0.86 * w, Style::rounded);
    // E is the emblem's height. It is capped by the room left above the name, by a share of the
    // height (larger when there is no name) and by 72% of the width. A very tall name can make it
    // zero or negative.
    l.E = std::min(0.79 * h - l.hn, std::min(h * (l.name.isEmpty() ? 0.71 : 0.63), 0.72 * w));
    return l;
}

void NumberCelebrations::anniversaryEmblem(Surface context, int value,
                                           const MilestoneCaption& caption) const {
    const EmblemLayout l = emblemLayout(caption);
    // What the emblem covers: the laurel with the rays and halos that reach past its foot, and
    // the name line with its shadow.
    QRectF bounds;
    if (l.E > 0) {
        // The laurel's width follows its 387:424 proportion, and 12% of E is added on each side
        // for rays and halos.
        const double Lw = l.E * 387 / 424, m = 0.12 * l.E;
        bounds = QRectF(0.5 * w - Lw / 2, 0.064 * h, Lw, l.E).adjusted(-m, -m, m, m);
    }
    if (!l.name.isEmpty()) {
        const double m = 0.03 * h;
        bounds |= QRectF(0.07 * w, 0.064 * h + std::max(l.E, 0.0) + 0.018 * h, 0.86 * w, l.hn)
                      .adjusted(-m, -m, m, m);
    }
    // Empty when there is no laurel room and no name; nothing is drawn.
    if (bounds.isEmpty())
        return;
    auto draw = [&](Surface& s) { drawEmblem(s, value, caption); };
    // The whole emblem is a still picture: it has no time-dependent parts.
    drawStill(context, {},
              // The name goes last: whatever it holds, it cannot be read as another field.
              QStringLiteral("anniversary emblem|%1|%2|%3|%4|%5")
                  .arg(value)
                  .arg(caption.scale)
                  .arg(w)
                  .arg(h)
                  .arg(l.name),
              bounds, draw);
}

void NumberCelebrations::drawEmblem(Surface context, int value,
                                    const MilestoneCaption& caption) const {
    // Recomputed here with the same inputs as anniversaryEmblem, so the drawing and the picture
    // box agree.
    const EmblemLayout l = emblemLayout(caption);
    const QString& name = l.name;
    const double z = l.z, hn = l.hn, E = l.E;
    if (E > 0) {
        const double Lw = E * 387 / 424;
        const double y0 = 0.064 * h + E / 2;
        Surface emblem = context;
        emblem.translateBy(0.5 * w, y0);
        FestivalAssets::illustration(emblem, art().laurel, Lw);

        // Moves to the sunburst's centre, slightly left of the laurel's centre and 0.361 E below
        // it.
        emblem.translateBy(-0.005 * Lw, 0.361 * E);
        const double q = 0.23 * Lw;
        emblem.halo(0, 0, q, Color::rgb255(255, 200, 99, 0.8));
        const Affine base = emblem.transform();
        // Eight lens-shaped rays at 45° steps, alternating long (0.96 q) and short (0.46 q). Each
        // fades from white through pearl to clear honey towards its tip.
        for (int j = 0; j < 8; ++j) {
            const double l = (j % 2 == 0 ? 0.96 : 0.46) * q;
            Path ray;
            ray.moveTo(0, -0.065 * q);
            ray.addQuadCurve({l, 0}, {0.2 * q, -0.018 * q});
            ray.addQuadCurve({0, 0.065 * q}, {0.2 * q, 0.018 * q});
            ray.closeSubpath();
            emblem.setTransform(base * Affine::rotation(j * std::numbers::pi / 4));
            emblem.fill(ray, Shading::linearGradient({Color::white(), pearl, honey.opacity(0)},
                                                     {0, 0}, {l, 0}));
        }
        // The ray rotations are undone before the centre halo and dot.
        emblem.setTransform(base);
        emblem.halo(0, 0, 0.32 * q, pearl);
        emblem.fill(Path::ellipse(QRectF(-0.066 * q, -0.066 * q, 0.132 * q, 0.132 * q)),
                    Color::white());

        const QString years = QString::number(value);
        const QString suffix = ordinalSuffix(value);
        const double c = years.size();
        // Size for the year digits, shrinking as they lengthen. For c = 1, 0.62 is under 1 and the
        // width share alone is used. Example: Lw = 300 and two digits give 210 / 1.24 ≈ 169.4,
        // before the 0.48 E cap.
        double s = 0.62 * c >= 1 ? 0.7 * Lw / (0.62 * c) : 0.7 * Lw;
        s = std::min(s, 0.48 * E);
        const QSizeF fitted = FoilLettering::fittedSize(years, s, 0.6 * Lw, Style::anniversary);
        const double sw =
            FoilLettering::fittedSize(suffix, 0.31 * s, 0.2 * Lw, Style::anniversary).width();
        Surface y = emblem;
        // Moved left by half the suffix width, so the digits and suffix are centred together.
        y.translateBy(-sw / 2, -0.105 * E);
        FoilLettering::draw(y, {years}, s, 0.6 * Lw, Style::anniversary);
        Surface sx = emblem;
        // The suffix starts at the digits' right edge, raised by 0.27 of their height.
        sx.translateBy(fitted.width() / 2, -0.105 * E - 0.27 * fitted.height());
        FoilLettering::draw(sx, {suffix}, 0.31 * s, 0.2 * Lw, Style::anniversary);
    }
    if (!name.isEmpty()) {
        Surface s = context;
        s.translateBy(0.5 * w, 0.064 * h + std::max(E, 0.0) + 0.018 * h + hn / 2);
        FoilLettering::draw(s, {name}, z, 0.86 * w, Style::rounded, std::nullopt, std::nullopt,
                            Filter::shadow(Color::black().opacity(0.82), 0.006 * h, 0, 0.005 * h));
    }
}

void NumberCelebrations::floatingBirthdayRibbons(Surface context) const {
    // Five shades, dark to light, picked by how far each segment has turned.
    static const std::array<Color, 5> shades = {
        Color::rgb255(167, 100, 20), Color::rgb255(217, 155, 44), Color::rgb255(255, 207, 93),
        Color::rgb255(255, 234, 176), Color::rgb255(255, 245, 207)};
    // Per-thread buffers keep their capacity from frame to frame. Each quad is a piece: a run of
    // same-shaded quads touches, so it fills as one path and shows no seams.
    thread_local PieceGroups quads;
    quads.clear();
    const Affine& device = context.transform();
    // Ten ribbons, one per tenth of the height. Even ones drift right and odd ones left, each
    // crossing from m off one edge to m off the other.
    for (int e = 0; e < 10; ++e) {
        const double g = r(113LL * e + 2607);
        const double m = std::min((0.17 + 0.12 * g) * h, 0.23 * w);
        // d is each ribbon's position along its crossing, looping at a rate set by g.
        const double d = fract(r(113LL * e + 1343) + (0.12 + 0.065 * g) * t);
        const double x = e % 2 == 0 ? (2 * m + w) * d - m : (2 * m + w) * (1 - d) - m;
        const double y = (e + 0.5) / 10 * h + 0.016 * h * std::sin(e + t);
        const Affine place =
            Affine::translation(x, y) * Affine::rotation(0.15 * std::sin(0.8 * t + 6 * g));
        auto twist = [&](double v) { return 8 * g + 2.5 * t + 12 * v; };
        // Half-width in ribbon lengths, tapered over the end 15.6% of each side. At v = 0 it is
        // 0.22 × 0.039; from v ≈ 0.156 it is the full 0.039.
        auto half = [&](double v) { return 0.039 * std::min(5 * std::min(v, 1 - v) + 0.22, 1.0); };
        // Each ribbon is 36 quads, every one twisted by its own angle a along the length.
        for (int i = 0; i < 36; ++i) {
            const double v = i / 36.0, v2 = (i + 1) / 36.0;
            const double a = twist(v), a2 = twist(v2), b = half(v), b2 = half(v2);
            const QPointF quad[4] = {
                place.map({m * (v - 0.5) - 0.021 * m * std::cos(a),
                           m * (0.1 * std::sin(a) - b * std::cos(a))}),
                place.map({m * (v2 - 0.5) - 0.021 * m * std::cos(a2),
                           m * (0.1 * std::sin(a2) - b2 * std::cos(a2))}),
                place.map({m * (v2 - 0.5) + 0.021 * m * std::cos(a2),
                           m * (0.1 * std::sin(a2) + b2 * std::cos(a2))}),
                place.map({m * (v - 0.5) + 0.021 * m * std::cos(a),
                           m * (0.1 * std::sin(a) + b * std::cos(a))}),
            };
            // Maps cos a onto 0–4: facing segments (cos a = 1 → floor 4.95 = 4) take the lightest
            // shade. The clamp keeps rounding inside the table.
            const int shade = std::clamp(int(std::floor(5 * (0.5 + 0.49 * std::cos(a)))), 0, 4);
            quads.add(shade).addPolygon(quad, 4);
            quads.close(device);
        }
    }
    // One fill per shade, darkest first.
    for (int s = 0; s < 5; ++s)
        quads.fill(context, s, shades[std::size_t(s)]);
}

void NumberCelebrations::anniversaryHeartBalloons(Surface context) const {
    const ArtworkAsset* heart = art().heart;
    const double ar = aspect(heart);
    if (!(ar > 0))
        return;
    const Affine base = context.transform();
    // Eight hearts. Pairs are a quarter-cycle apart, odd ones a further 0.11 ahead, and each has
    // its own rise period of 5.7–6.5 s when r is within [0, 1].
    for (int i = 0; i < 8; ++i) {
        const long long s = 1106 + 113LL * i;
        // p is the balloon's progress up the screen, looping from 0 to 1.
        const double p = fract((i % 2 == 1 ? 0.11 : 0) + 0.25 * (i / 2) + t / (5.7 + 0.8 * r(s)));
        const double q = std::sin(2 * std::numbers::pi * p + i);
        const double bw = std::min((0.19 + 0.075 * r(s - 790)) * h, 0.155 * w);
        // Height from the width through the image's aspect; the string is 0.65 of that height.
        const double bh = bw / ar;
        const double L = 0.65 * bh;
        const double c = (0.08 + 0.097 * r(s - 237)) * w + 0.085 * bw * q;
        // Even hearts sit at the left side and odd ones mirror to the right.
        const double x = i % 2 == 0 ? c : w - c;
        // At p = 0 the heart sits just below the bottom. At p = 1, y = -bh/2 - L - 6, so heart and
        // string are wholly above the top before it wraps.
        const double y = bh / 2 + h - p * (bh + h + L + 6);
        // Set from the saved base for each heart, so placements never stack.
        context.setTransform(placed(base, x, y, 0.075 * q));
        Path string;
        string.moveTo(0, 0.49 * bh);
        string.addCurve({-0.13 * bw * q, 0.49 * bh + L}, {0.17 * bw * q, 0.49 * bh + 0.32 * L},
                        {-0.14 * bw, 0.49 * bh + 0.65 * L});
        context.stroke(string, Color::rgb255(255, 203, 186, 0.78), 1.2);
        FestivalAssets::illustration(context, heart, bw);
    }
}

void NumberCelebrations::birthdayDecorations(Surface context, bool blast) const {
    const Art& a = art();
    const Affine base = context.transform();
    const double half = 0.5 * w;
    // One pennant about every 29 px of half width, and never fewer than 6. Example: w = 400 gives
    // half = 200 and N = 6, with pennants l = 24.3 px wide.
    const int N = std::max(int(std::floor(half / 29)), 6);
    const double l = 0.73 * half / N;
    for (int swag = 0; swag < 2; ++swag) {
        // Two swags, each spanning half the width; the right one sags deeper.
        const double x0 = swag == 0 ? 0 : half;
        const double sag = swag == 0 ? 26 : 33;
        Path cord;
        cord.moveTo(x0, 0);
        // With the control point at the middle, 2 × sag down, the curve's depth at v is 4 sag v(1
        // − v). Pennants placed with that formula ride the cord exactly, at most sag deep.
        cord.addQuadCurve({x0 + half, 0}, {x0 + half / 2, 2 * sag});
        context.setTransform(base);
        context.stroke(cord, Color::rgb255(202, 180, 153), 1);
        for (int j = 0; j < N; ++j) {
            const double v = (j + 0.5) / N;
            const double x = x0 + half * v;
            const double y = 4 * sag * v * (1 - v);
            // Each pennant is turned to the cord's slope, atan(4 sag (1 − 2v) / half), plus a
            // fixed 0.3 tilt. A slight x flutter travels along the swag.
            context.setTransform(placed(base, x, y, std::atan((1 - 2 * v) * 4 * sag / half) + 0.3,
                                        1 + 0.026 * std::sin(0.83 * t - x / 89)) *
                                 Affine::translation(0, 0.45 * l));
            FestivalAssets::illustration(context, j % 2 == 0 ? a.pennantA : a.pennantB, l);
        }
    }

    // A blast adds six balloons and, further down, the falling confetti.
    const int balloons = blast ? 14 : 8;
    for (int i = 0; i < balloons; ++i) {
        const long long s = 711 + 113LL * i;
        const double u = 0.012 + 0.135 * r(s - 158);
        // Even balloons sit near the left edge and odd ones near the right.
        const double fraction = i % 2 == 0 ? u : 1 - u;
        const double c = 28 + 37 * r(s - 237);
        double y;
        if (blast) {
            // D loops each balloon from 1.3 c below the bottom to 1.3 c above the top. Its rise
            // speed is about 105–129 px per second when r is within [0, 1], and starts are spread
            // by (5 i) mod 14.
            const double D = ((5 * i) % 14 + 0.5) / 14 + t * (105 + 24 * r(s)) / (2.6 * c + h);
            y = 1.3 * c + h - (2.6 * c + h) * fract(D);
        } else {
            // Without a blast, balloons hover in pairs at rows that step down by 7.3% of the
            // height.
            y = 4 * std::sin(0.41 * t + i) + (0.13 + 0.073 * (i / 2)) * h;
        }
        const double x = 6 * std::sin(0.5 * t + i) + w * fraction;
        context.setTransform(placed(base, x, y, 0.048 * std::sin(0.65 * t + i)));
        // Gold and pearl images have their string anchors in different places.
        const bool gold = i % 4 == 0 || i % 4 == 3;
        const double ax = gold ? -0.097 * c : 0.041 * c;
        const double ay = gold ? 0.649 * c : 0.609 * c;
        Path string;
        string.moveTo(ax, ay);
        string.addCurve({ax + 4, 1.09 * c}, {ax + 4, 0.84 * c}, {ax - 7, 0.94 * c});
        context.stroke(string, pearl.opacity(0.62), 0.6);
        FestivalAssets::illustration(context, gold ? a.goldBalloon : a.pearlBalloon, c);
    }

    if (!blast)
        return;
    // Confetti falls from 14 px above the top to 14 px below the bottom, each piece at its own
    // speed.
    for (int j = 0; j < 56; ++j) {
        const long long s = 869 + 113LL * j;
        const double p = fract(r(s - 237) + t * (0.13 + 0.07 * r(s)));
        const double x = w * r(s - 711) + 11 * std::sin(6 * p + j);
        const double y = (h + 28) * p - 14;
        context.setTransform(placed(base, x, y, t + j));
        FestivalAssets::illustration(context, j % 2 == 0 ? a.curl : a.fan, 4 + 6 * r(s - 158));
    }
}

void NumberCelebrations::numberCelebration(Surface context, SceneID scene, int value,
                                           const MilestoneCaption& caption,
                                           std::optional<double> playbackDuration,
                                           bool reduceMotion) const {
    const Art& a = art();
    // The anniversary scene has no curtain or balloon pile. It draws a shower, curls falling
    // either side of the centre, heart balloons and the emblem.
    if (scene == SceneID::anniversary) {
        Blasts{*this}.goldShower(context, 390, 1, 0.35);
        const Affine base = context.transform();
        for (int i = 0; i < 64; ++i) {
            const long long s = 711 + 113LL * i;
            const double f = r(s - 474);
            const double p = fract(r(s - 237) + t * (0.08 * f + 0.11));
            const double side = w * (0.25 + 0.26 * r(s));
            const double x = 0.5 * w + (i % 2 == 0 ? side : -side) + 11 * std::sin(7 * p + i);
            const double y = (h + 24) * p - 12;
            context.setTransform(placed(base, x, y, 6 * p + i));
            FestivalAssets::illustration(context, a.curl, 0.35 * (5 + 9 * f));
        }
        context.setTransform(base);
        anniversaryHeartBalloons(context);
        foilGreeting(context, value, false, caption);
        return;
    }

    // The curtain is fully opaque until t = 7.375 and gone at t = 8.
    context.multiplyOpacity(std::clamp(1.6 * (8 - t), 0.0, 1.0));
    StageCurtain{*this}.stageCurtain(context);
    // Applied after the curtain, so only what follows fades in, over the first third of a second.
    context.multiplyOpacity(std::clamp(3 * t, 0.0, 1.0));

    // u runs on the scene's own clock stretched to the playback length. F is how long the pile
    // takes to fill: F = 3.4 for an 8 s playback. Reduce Motion jumps straight to the full pile.
    const double D = duration(scene).value_or(8);
    const double R = playbackDuration && *playbackDuration > 0 ? *playbackDuration : D;
    const double F = std::max(R, 6.0) - 4.6;
    const double u = reduceMotion ? F : t * R / D;
    {
        // The pile fills while the screen fills, holds, then bursts on its own clock.
        NumberCelebrations pile = *this;
        // The pile's time ramps from 0 to 5.72 over F, holds until F + 2, then runs on from 5.75.
        // Example: u = F + 3 gives 6.75.
        pile.t = u < F + 2 ? 5.72 * std::min(std::max(u, 0.0) / F, 1.0) : u + 5.75 - (F + 2);
        Maxxing{pile}.maxxing(context, MaxxingToy::balloon, 0, true);
    }

    {
        Surface shade = context;
        shade.translateBy(0.5 * w, 0.46 * h);
        // The halo is stretched sideways by up to 1.8 on wide screens.
        shade.scaleBy(std::min(w / h, 1.8), 1);
        const double fade =
            std::min(u / F, 1.0) * std::max(1 - 2.5 * std::max(u - F - 2, 0.0), 0.0);
        // The shade only fades: a picture of it composited at the fade costs a fraction of its
        // gradient over most of the canvas.
        if (fade > 0) {
            const double radius = 0.6 * h;
            auto halo = [radius](Surface& s) {
                s.halo(0, 0, radius, Color::rgb255(60, 18, 38, 0.78));
            };
            shade.multiplyOpacity(fade);
            drawStill(shade, {}, QStringLiteral("birthday shade|%1").arg(radius),
                      QRectF(-radius, -radius, 2 * radius, 2 * radius), halo);
        }
    }
    Blasts{*this}.goldShower(context, 390, 1, 1);
    floatingBirthdayRibbons(context);

    const Affine base = context.transform();
    // Six volleys of 31 streamers, 0.85 s apart. Even ones launch from the left and odd ones from
    // the right.
    for (int i = 0; i < 186; ++i) {
        const long long s = 711 + 113LL * i;
        const double tau = t - 0.85 * (i / 31) - 0.42 * r(s - 474);
        if (tau < 0)
            continue;
        // A thrown arc: upward speed of 148–253 px per second when r is within [0, 1], with the 38
        // tau² term pulling it back down.
        const double y = 0.65 * h - tau * (148 + 105 * r(s - 79)) + 38 * tau * tau;
        // Off-screen streamers are skipped.
        if (!(y > -20 && y < h + 20))
            continue;
        const double L = tau * (57 + 83 * r(s - 553));
        const double x = i % 2 == 0 ? 0.1 * w + L : 0.9 * w - L;
        context.setTransform(
            placed(base, x, y, 2 * tau + i, std::abs(std::cos(tau + i)) * 0.7 + 0.3));
        FestivalAssets::illustration(context, i % 3 == 0 ? a.fan : a.curl, 5 + 10 * r(s));
    }
    context.setTransform(base);
    // The greeting and then the candle are drawn last, over everything else.
    foilGreeting(context, value, true, caption);
    BirthdayCandle{*this}.birthdayCandle(context);
}

namespace {

// Scene IDs with the functions that draw them. Captureless lambdas, so each converts to a plain
// function pointer.
constexpr SceneRow rows[] = {
    {SceneID::numberedBirthday,
     [](Surface c, const SceneFrame& f) {
         // A birthday without a number shows 100.
         NumberCelebrations{f.art}.numberCelebration(
             c, SceneID::numberedBirthday, f.artwork.number.value_or(100), f.artwork.caption,
             f.artwork.playbackDuration, f.artwork.reduceMotion);
     }},
    {SceneID::birthdayVibe,
     [](Surface c, const SceneFrame& f) {
         NumberCelebrations{f.art}.birthdayDecorations(c, false);
     }},
};

} // namespace

// The family's rows, served as a view over the static table.
std::span<const SceneRow> SceneFamilies::numberCelebrations() {
    return rows;
}

} // namespace jubrix
