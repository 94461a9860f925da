// Revenue milestones, the promotion, follower, anniversary and winner stages, and the two
// Christmas piles. The milestone pieces run on an eight-second story clock so that one design
// serves scenes of 7, 8 and 14 seconds.

#include "scenes/Milestones.h"

#include "scenes/Maxxing.h"

#include "catalog/SceneBeats.h"
#include "render/Assets.h"
#include "render/FoilLettering.h"
#include "render/FrameCanvas.h"
#include "scenes/Blasts.h"
#include "scenes/NumberCelebrations.h"
#include "scenes/PieceGroups.h"
#include "scenes/RestingPicture.h"
#include "scenes/SceneFamilies.h"
#include "scenes/StageCurtain.h"
#include "scenes/StillPicture.h"
#include "services/RenderCaches.h"

#include <QMutex>

#include <algorithm>
#include <array>
#include <cmath>

namespace jubrix {

namespace {

using FoilLettering::Style;

double r(long long n) {
    return unitHash(n);
}

using Palette = std::array<Color, 6>;

constexpr Color hex(unsigned v) {
    return Color::rgb255(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
}

const Palette& paletteFor(SceneID scene) {
    static constexpr Palette silver = {hex(0x9DA5B0), hex(0xD3D9DF), hex(0x87909D),
                                       hex(0xF1F4F7), hex(0xBAC2CC), hex(0xE2E7ED)};
    static constexpr Palette party = {hex(0xF75096), hex(0xFFC94F), hex(0x68D6E8),
                                      hex(0xAC91FF), hex(0x54DAC1), hex(0xFF915E)};
    static constexpr Palette gold = {hex(0xD29A46), hex(0xFFDC85), hex(0xB77829),
                                     hex(0xFFEFB8), hex(0xE4AD54), hex(0xF6C865)};
    return scene == SceneID::followers ? silver : scene == SceneID::winner ? party : gold;
}

// The winner's title and name: cut to 32 user-visible characters, trimmed of white space and
// line breaks.
QString winnerLine(const QString& text) {
    return captionLine(text, 32);
}

} // namespace

double Milestones::storyTime(SceneID scene, double t) {
    const double d = duration(scene).value_or(8);
    return d > 0 ? 8 * t / d : t;
}

double Milestones::sceneTime(SceneID scene, double s) {
    const double d = duration(scene).value_or(8);
    return d > 0 ? s * d / 8 : s;
}

void Milestones::milestone(Surface context, SceneID scene, std::optional<int> number,
                           const RevenueAmount& revenue, const MilestoneCaption& caption,
                           int pileSeed, bool reduceMotion) const {
    const double s = storyTime(scene, t);
    if (!(s < storyEnd))
        return;
    Milestones story = *this;
    story.t = s;
    story.headroom = 0;
    story.honey = Color::rgb255(255, 205, 103);
    story.pearl = Color::rgb255(255, 244, 212);

    const Affine stage = context.transform();
    if (scene == SceneID::revenue && !reduceMotion) {
        const double j = s - SceneBeats::revenueImpactBeat;
        if (j >= 0 && j < 0.42) {
            const double A = h * 0.016 * std::pow(1 - j / 0.42, 3);
            // By whole device pixels: the stage's resting pictures and the curtain move as they
            // are instead of being drawn again or resampled.
            const Affine& m = context.transform();
            const QPointF shake =
                m.map(QPointF(0.55 * A * std::sin(84 * j), A * std::sin(61 * j))) -
                m.map(QPointF(0, 0));
            context.setTransform(Affine::translation(std::round(shake.x()), std::round(shake.y())) *
                                 m);
        }
    }

    Surface curtain = context;
    curtain.multiplyOpacity(std::min((storyEnd - s) / curtainFade, 1.0));
    const StageCurtain stageCurtain{story};
    // Hanging still and opaque with nothing between them, the curtain and the landed bank are one
    // picture.
    const bool curtainInBank =
        scene != SceneID::followers && s >= StageCurtain::settled && curtain.opacity() >= 1;
    if (!curtainInBank)
        stageCurtain.stageCurtain(curtain);

    Surface content = context;
    content.multiplyOpacity(std::clamp(1 - 2.1 * (s - 5.75), 0.0, 1.0));
    // Faded out, the centrepiece is not drawn at all: the silver shower, say, would still be drawn
    // into a layer every frame only to be composited at nothing.
    const bool contentShows = content.opacity() > 0;

    if (scene == SceneID::followers && contentShows)
        Blasts{*this}.silverShower(content);
    story.confettiBank(context, scene, pileSeed, false, curtainInBank ? &stageCurtain : nullptr);

    switch (scene) {
    case SceneID::followers:
        Maxxing{story}.maxxing(context, MaxxingToy::follow, 0, true);
        story.confettiBank(context, scene, pileSeed, true);
        break;
    case SceneID::anniversary:
        if (contentShows)
            NumberCelebrations{*this}.numberCelebration(content, scene, number.value_or(50),
                                                        caption, std::nullopt, reduceMotion);
        break;
    case SceneID::winner:
    case SceneID::promotion:
        if (contentShows)
            Blasts{*this}.blast(content, scene);
        break;
    case SceneID::revenue:
        Maxxing{story}.maxxing(curtain, MaxxingToy::cash, 0, false, true);
        story.confettiBank(context, scene, pileSeed, true);
        story.revenueTotal(curtain, revenue, reduceMotion, stage);
        Blasts{story}.confettiThrow(curtain, false);
        break;
    default:
        break;
    }
    if ((scene == SceneID::promotion || scene == SceneID::followers) && contentShows)
        story.goldMessage(content, caption);
}

namespace {

// The bank's per-call values: everything a layer's pieces depend on besides the layer.
struct Bank {
    double s = 0, w = 0, h = 0, u = 0, pieceFactor = 0;
    int L = 0;
    long long sigma = 0;
    bool foreground = false;
    std::array<double, 9> profile{};
    double A = 0, G0 = 0, phi0 = 0;
    const Palette* palette = nullptr;

    // Story time from which every piece of layer m has landed (its fall lasts 0.66 s).
    static double landed(int m) { return 0.245 * (m + 1) + 0.66; }

    // The pieces of layer m, per palette colour and then the highlights. Layers are drawn bottom
    // first: a piece of a later layer lies on the earlier ones.
    void drawLayer(Surface& context, int m) const;
};

constexpr int bankLayers = 15;
// Its resting picture's key, plus the scene, the pass and whether the curtain is in it.
constexpr int bankRoutine = 104;

void Bank::drawLayer(Surface& context, int m) const {
    // Per-thread buffers keep their capacity from frame to frame.
    thread_local PieceGroups bodies, shines;
    bodies.clear();
    shines.clear();
    const Affine& device = context.transform();

    for (int k = -1; k <= L; ++k) {
        const long long q = (m + 1LL) * (L + 2) + sigma + k;
        if (foreground && q % 11 != 0)
            continue;
        const long long n = 113 * q;
        const double c0 = r(n + 3239);
        const double D = s - 0.245 * (c0 + m);
        if (D < 0)
            continue;
        const double x0 = (c0 + k) * w / L;
        const double f = x0 / w;
        const double fc = std::clamp(f, 0.0, 1.0);
        const double H = G0 + A * fc;
        const int i = std::clamp(int(std::floor(H)), 0, 7);
        const double S = profile[std::size_t(i)] +
                         (profile[std::size_t(i + 1)] - profile[std::size_t(i)]) *
                             smoothstep(std::clamp(H - i, 0.0, 1.0)) +
                         0.013 * std::sin(phi0 + 32 * fc);
        const double y0 = h * (1.015 - (r(n + 1185) + m) * (1.015 - S) / 15);
        const double e = std::max(1 - D / 0.66, 0.0);
        const double dy = y0 / h - 0.83;
        const double theta = std::atan2(dy, f - 0.5);
        const double rho = std::hypot(f - 0.5, dy);
        const double b = std::max(s - 5.75 - 0.2 * rho, 0.0);
        const double M = (0.7 * c0 + 1.45) * b;
        const double beta = (c0 - 0.5) * 0.55 + theta;
        const double x = x0 + u * e * std::sin(7 * D + double(q)) + w * M * std::cos(beta);
        const double y = y0 - (0.35 * c0 + 0.72) * e * e * h +
                         (0.24 * b * b + M * std::sin(beta) - 0.32 * b) * h;
        const double z = u * pieceFactor * (0.9 + 0.55 * r(n + 316));
        if (!(x > -2 * z && x < w + 2 * z && y > -2 * z && y < h + 2 * z))
            continue;
        const double psi = 6.283 * r(n + 1343) + 5 * e + (7 * c0 + 4) * b;
        const QPointF av(z * std::cos(psi), z * std::sin(psi));
        const double alpha = 0.21 * c0 + 0.28;
        const QPointF cv(-alpha * av.y(), alpha * av.x());
        const QPointF P(x, y);
        Path& path = bodies.add(std::min(int(6 * r(n + 1896)), 5));
        switch (std::min(int(3 * r(n + 2765)), 2)) {
        case 0: {
            const QPointF chip[4] = {P - av - cv, P + av - cv, P + 0.7 * av + cv, P - av + cv};
            path.addPolygon(chip, 4);
            const QPointF shine[3] = {P + av - cv, P + 0.7 * av + cv, P + 0.37 * av - cv};
            shines.add(0).addPolygon(shine, 3);
            shines.close(device);
            break;
        }
        case 1: {
            const QPointF sliver[3] = {P + av - cv, P - av + 1.6 * cv, P - av - 1.6 * cv};
            path.addPolygon(sliver, 3);
            break;
        }
        default: {
            path.moveTo(P - 1.5 * av - 0.5 * cv);
            path.addCurve(P + 1.5 * av + 0.2 * cv, P - 0.65 * av - 4 * cv, P + 0.55 * av + 4 * cv);
            path.addLine(P + 1.5 * av + 1.1 * cv);
            path.addCurve(P - 1.5 * av + 0.4 * cv, P + 0.55 * av + 4.9 * cv,
                          P - 0.65 * av - 3.1 * cv);
            path.closeSubpath();
            Path& highlight = shines.add(0);
            highlight.moveTo(P - 0.6 * av - 1.05 * cv);
            highlight.addQuadCurve(P + 0.47 * av + 1.15 * cv, P - 0.15 * av - 0.75 * cv);
            highlight.addLine(P + 0.47 * av + 1.85 * cv);
            highlight.addQuadCurve(P - 0.6 * av - 0.38 * cv, P - 0.15 * av + 0.04 * cv);
            highlight.closeSubpath();
            shines.close(device);
            break;
        }
        }
        bodies.close(device);
    }
    for (int i = 0; i < 6; ++i)
        bodies.fill(context, i, (*palette)[std::size_t(i)]);
    shines.fill(context, 0, Color::white(1, 0.32));
}

} // namespace

void Milestones::confettiBank(Surface context, SceneID scene, int seed, bool foreground,
                              const StageCurtain* behind) const {
    const bool narrow = scene == SceneID::anniversary;
    Bank bank;
    bank.s = t;
    bank.w = w;
    bank.h = h;
    bank.u = h / 27;
    const double c = narrow ? 0.62 : 1.24;
    bank.pieceFactor = narrow ? 0.35 : 0.7;
    bank.L = std::max(int(std::ceil(w / (bank.u * c))), 4);
    bank.sigma = seed;
    bank.foreground = foreground;
    const long long sigma = seed;
    for (int a = 0; a < 9; ++a) {
        const bool even = a % 2 == 0;
        const double base = narrow ? (even ? 0.76 : 0.88) : (even ? 0.35 : 0.52);
        const double amp = narrow ? (even ? 0.04 : 0.08) : (even ? 0.13 : 0.15);
        bank.profile[std::size_t(a)] = base + amp * r(113 * sigma + 79LL * (a + 60));
    }
    bank.A = 2.7 + 1.8 * r(113 * sigma + 4029);
    bank.G0 = 2 * r(113 * sigma + 4108);
    bank.phi0 = 6.283 * r(113 * sigma + 4187);
    bank.palette = &paletteFor(scene);

    // Until the burst the layers that have landed hold still: they come from one picture that
    // grows a layer at a time, and only the falling layers are drawn piece by piece.
    int resting = 0;
    if (t <= 5.75)
        while (resting < bankLayers && t >= Bank::landed(resting))
            ++resting;
    // The curtain, when it comes with the bank, is piece 0 and layer m piece m + 1.
    const int first = behind ? 1 : 0;
    int from = 0;
    auto drawPiece = [&bank, behind, first](Surface& surface, std::size_t n) {
        if (behind && n == 0)
            behind->stageCurtain(surface);
        else
            bank.drawLayer(surface, int(n) - first);
    };
    const RestingKey key{bankRoutine + (foreground ? 1 : 0) + (behind ? 2 : 0),
                         double(seed),
                         double(int(scene)),
                         context.transform(),
                         0,
                         QSizeF(w, h),
                         true};
    if (resting + first > 0 && drawResting(context, key, std::size_t(resting + first), drawPiece))
        from = resting;
    else if (behind)
        behind->stageCurtain(context);
    for (int m = from; m < bankLayers; ++m)
        bank.drawLayer(context, m);
}

void Milestones::revenueTotal(Surface context, const RevenueAmount& amount, bool reduceMotion,
                              const std::optional<Affine>& rest) const {
    const double j = t - SceneBeats::revenueImpactBeat;
    const QString text = symbol(amount.currency) + amount.digits + amount.suffix;
    const double z = 0.115 * h * amount.scale;
    const Filter shadow = Filter::shadow(Color::black().opacity(0.82), 0.007 * h, 0, 0.006 * h);
    const QSizeF fitted = FoilLettering::fittedSize(text, z, 0.74 * w, Style::rounded);
    if (j <= -0.38 && fitted.isEmpty()) {
        FoilLettering::prepare(context, {text}, z, 0.74 * w, Style::rounded, std::nullopt, 512);
        return;
    }
    const double p = std::min(j / 0.38 + 1, 1.0);
    const double e = reduceMotion ? 0 : 1 - p * p;
    // The wobble's last thousandth is cut off (a tenth of a pixel at 4K): from there on the
    // plaque stands still and is copied from its picture.
    const double d = reduceMotion || j < 0 || std::exp(-13 * j) < 5e-4
                         ? 0
                         : std::exp(-13 * j) * std::sin(26 * j);

    if (fitted.isEmpty())
        return;
    const double tw = fitted.width(), th = fitted.height();

    const double P = 1.246 * th;
    const double Q = tw + (std::min(0.055 * h + 1.3 * tw, 0.98 * w) - tw) * 0.3;
    const double i = 0.027 * std::min(P, Q);
    const QRectF frame(-Q / 2, -P / 2, Q, P);
    auto body = [&](Surface& context) {
        context.fill(
            Path::roundedRect(frame, 2 * i, true),
            Shading::linearGradient({Color::rgb255(200, 249, 219), Color::rgb255(86, 143, 115),
                                     Color::rgb255(11, 68, 45), Color::rgb255(4, 41, 28)},
                                    {0, frame.top()}, {0, frame.bottom()}));
        context.fill(Path::roundedRect(frame.adjusted(i, i, -i, -i), i, true),
                     Shading::linearGradient({Color::rgb255(4, 43, 32), Color::rgb255(7, 81, 58),
                                              Color::rgb255(54, 134, 106), Color::rgb255(9, 83, 60),
                                              Color::rgb255(6, 58, 44), Color::rgb255(2, 37, 29),
                                              Color::rgb255(21, 84, 62)},
                                             {frame.left(), -0.35 * P}, {frame.right(), 0.35 * P}));

        const double v = std::min((Q - tw) * 0.18, 0.035 * P);
        if (v > 0) {
            const double inset = i + 1.3 * v;
            const double xs[2] = {frame.left() + inset, frame.right() - inset};
            const double ys[2] = {frame.top() + inset, frame.bottom() - inset};
            const Affine base = context.transform();
            const Shading head =
                Shading::linearGradient({Color::rgb255(255, 244, 191), Color::rgb255(255, 207, 101),
                                         Color::rgb255(156, 99, 33), Color::rgb255(249, 193, 85)},
                                        {-v, -v}, {v, v});
            for (double x : xs)
                for (double y : ys) {
                    context.setTransform(base * Affine::translation(x, y));
                    context.fill(
                        Path::ellipse(QRectF(-1.13 * v, 0.12 * v - 1.13 * v, 2.26 * v, 2.26 * v)),
                        Color::rgb255(57, 38, 12));
                    context.fill(Path::ellipse(QRectF(-v, -v, 2 * v, 2 * v)), head);
                    context.setTransform(base * Affine::translation(x, y) *
                                         Affine::rotation(-0.65));
                    context.fill(Path::ellipse(QRectF(-0.61 * v, -0.13 * v, 1.22 * v, 0.26 * v)),
                                 Color::rgb255(105, 67, 19));
                }
            context.setTransform(base);
        }
    };
    auto plaque = [&](Surface& context) {
        body(context);
        FoilLettering::draw(context, {text}, z, 0.74 * w, Style::rounded, std::nullopt, 512);
    };
    const QRectF bounds = frame.united(QRectF(-tw / 2, -th / 2, tw, th));
    const QString key = QStringLiteral("revenue plaque|%1|%2|%3x%4").arg(text).arg(z).arg(w).arg(h);
    // Popping in and wobbling, the plaque's body with its shadows comes from one picture,
    // resampled (smooth gradients and a soft shadow, where blurring them again every frame is what
    // it saves); the amount is drawn crisp over it, its shadow from the lettering's own picture.
    // Made at the largest the pop-in grows to, the picture is only ever scaled down.
    const Affine base = context.transform();
    const Affine settled =
        (rest ? *rest : base) * Affine::translation(0.5 * w, 0.5 * h) * Affine::scale(1.25, 1.25);
    const QString bodyKey = QStringLiteral("body|") + key;
    if (j <= -0.38) {
        // Made before it shows, so that the frame it pops in on does not make them.
        FoilLettering::prepare(context, {text}, z, 0.74 * w, Style::rounded, std::nullopt, 512,
                               reduceMotion ? std::nullopt : std::optional<Filter>(shadow));
        if (!reduceMotion)
            prepareStill(
                context, std::span(&shadow, 1), bodyKey, frame, settled,
                [](void* f, Surface& s) { (*static_cast<decltype(body)*>(f))(s); }, &body);
        return;
    }

    context.translateBy(0.5 * w, h * (0.5 - 0.16 * e - 0.016 * d));
    context.scaleBy(1 + 0.23 * e + 0.06 * d, 1 + 0.23 * e - 0.07 * d);
    context.multiplyOpacity(std::min(3 * p, 1.0));
    // Settled, or fading in as one group over its first frames, the whole plaque is one picture
    // (a layer for the group would hold a buffer the size of the canvas).
    if ((e == 0 && d == 0) || context.opacity() < 1) {
        if (e != 0 || d != 0) // the amount's shadow for the frames that follow
            FoilLettering::prepare(context, {text}, z, 0.74 * w, Style::rounded, std::nullopt, 512,
                                   shadow);
        drawStill(context, std::span(&shadow, 1), key, bounds, plaque);
        return;
    }
    drawStill(context, std::span(&shadow, 1), bodyKey, frame, body, settled);
    FoilLettering::draw(context, {text}, z, 0.74 * w, Style::rounded, std::nullopt, 512, shadow);
}

void Milestones::goldMessage(Surface context, const MilestoneCaption& caption) const {
    const QStringList lines = caption.lines();
    if (lines.isEmpty())
        return;
    const double p = std::clamp((t - 0.25) / 0.48, 0.0, 1.0);
    context.translateBy(0.5 * w, 0.27 * h + 0.04 * h * (1 - p) * (1 - p));
    const double size = std::min(0.12 * w, 0.09 * h) * caption.scale;
    const Filter shadow = Filter::shadow(Color::black().opacity(0.65), 2.4, 0, 3);
    if (p < 1) // faded in, it casts its shadow from a picture
        FoilLettering::prepare(context, lines, size, 0.87 * w, Style::rounded, std::nullopt,
                               std::nullopt, shadow);
    context.multiplyOpacity(p);
    FoilLettering::draw(context, lines, size, 0.87 * w, Style::rounded, std::nullopt, std::nullopt,
                        shadow);
}

double Milestones::revealMoment(const MilestoneCaption& caption, double duration) {
    if (!(duration >= 1))
        return 0;
    return std::min(duration - 1, std::max(double(caption.winnerRevealSeconds), 0.0));
}

void Milestones::winnerMessage(Surface context, const MilestoneCaption& caption, double seconds,
                               double duration, bool reducedMotion) const {
    const double e = seconds, R = duration;
    if (caption.lines().isEmpty() || !(e < R))
        return;
    const QString title = winnerLine(caption.first);
    const QString name = winnerLine(caption.second);
    const double rho = revealMoment(caption, R);
    const double u = reducedMotion && e >= rho ? 1.0 : std::min((e - rho) / 0.72, 1.0);

    const double base = std::min(0.12 * w, 0.071 * h);
    const double a = base * caption.scale;
    const double n = base * caption.winnerNameScale.value_or(caption.scale);
    const double maxWidth = 0.88 * w;
    const double ht =
        title.isEmpty() ? 0 : FoilLettering::fittedHeight(title, a, maxWidth, Style::impact);
    const double hn =
        name.isEmpty() ? 0 : FoilLettering::fittedHeight(name, n, maxWidth, Style::impact);

    context.translateBy(0.5 * w, 0.095 * h);
    context.multiplyOpacity(std::min((R - e) / 0.16, 1.0));
    const Filter shadow = Filter::shadow(Color::black().opacity(0.65), 2.4, 0, 3);
    if (!title.isEmpty()) {
        Surface s = context;
        s.translateBy(0, ht / 2);
        FoilLettering::draw(s, {title}, a, maxWidth, Style::impact, std::nullopt, std::nullopt,
                            shadow);
    }
    if (!name.isEmpty()) {
        Surface s = context;
        s.translateBy(0, ht + hn / 2 + (title.isEmpty() ? 0 : 0.016 * h));
        if (u < 0) // its texture is ready before the reveal
            FoilLettering::prepare(s, {name}, n, maxWidth, Style::impact, 1.0, std::nullopt,
                                   shadow);
        FoilLettering::draw(s, {name}, n, maxWidth, Style::impact, u, std::nullopt, shadow);
    }
}

void Milestones::christmasPile(Surface context, MaxxingToy toy) const {
    Maxxing{*this}.maxxing(context, toy, 0.98, true);
    christmasBalloon(context, true);
}

namespace {

// The balloon with its shadow, rasterised once per canvas and pixel scale: the shadow's blur over
// the whole balloon costs tens of milliseconds a frame, and once the drop's bounce has died down
// the balloon only rises and fades.
struct BalloonPicture {
    double w = 0, h = 0, scale = 0;
    QPointF phase; // where within its first pixel the resting balloon's corner falls
    const ArtworkAsset* asset = nullptr;
    QImage image;
    std::uint64_t used = 0;
};

QMutex balloonMutex;
std::array<BalloonPicture, 2> balloonPictures;
std::uint64_t balloonClock = 0;

} // namespace

void Milestones::christmasBalloon(Surface context, bool asPicture) const {
    const double j = std::max(t - 5.75, 0.0);
    if (!(t > 0) || j >= 0.65)
        return;
    static const ArtworkAsset* merry = FestivalAssets::find(u"merry-balloon");
    if (!merry || !(merry->size.width() > 0))
        return;
    const double g = std::exp(-5.4 * t) * std::cos(10.8 * t);
    const double W = std::min(1.38 * h, 0.76 * w);
    const double H = W * merry->size.height() / merry->size.width();
    const Filter shadow = Filter::shadow(Color(0, 0, 0, 0.68), 0.012 * h, 0, 0.011 * h);
    Surface balloon = context;
    balloon.translateBy(0.5 * w, h * (0.45 + 0.91 * g - 1.7 * j * j));
    balloon.rotate(-0.045 * g);
    balloon.scaleBy(1 - 0.1 * g, 1 + 0.12 * g);
    balloon.multiplyOpacity(std::min(6 * t, 1.0) * std::max(1 - j / 0.6, 0.0));

    // Under a rotated or skewed canvas it is drawn directly. While it bounces the picture is
    // squashed with the balloon, its shadow too: at most a tenth of the balloon's size and a
    // fraction of a point of the shadow's offset, against a blur of the whole balloon a frame.
    const Affine& m = context.transform();
    const double k = m.a;
    const double margin = 0.06 * h; // the shadow's blur and offset
    const QSize pixels(int(std::ceil((W + 2 * margin) * k)) + 1,
                       int(std::ceil((H + 2 * margin) * k)) + 1);
    // The picture keeps the resting balloon's place within a pixel, so that at rest it lands
    // where drawing the balloon would.
    const QPointF rest = m.map(QPointF(0.5 * w - W / 2 - margin, 0.45 * h - H / 2 - margin));
    const QPointF restPixel(std::floor(rest.x()), std::floor(rest.y()));
    const QPointF phase = rest - restPixel;
    if (!asPicture || m.b != 0 || m.c != 0 || !(k > 0) || m.d != k || pixels.isEmpty() ||
        std::int64_t(pixels.width()) * pixels.height() > 32 << 20) {
        balloon.addFilter(shadow);
        FestivalAssets::illustration(balloon, merry, W);
        return;
    }
    static const int registered = RenderCaches::addPictures(QStringLiteral("balloon pictures"), 0,
                                                            balloonMutex, balloonPictures);
    (void)registered;
    QImage image;
    {
        QMutexLocker lock(&balloonMutex);
        BalloonPicture* found = nullptr;
        for (BalloonPicture& p : balloonPictures)
            if (p.w == w && p.h == h && p.scale == k && p.phase == phase && p.asset == merry &&
                !p.image.isNull())
                found = &p;
        if (!found) {
            found = &*std::min_element(
                balloonPictures.begin(), balloonPictures.end(),
                [](const BalloonPicture& a, const BalloonPicture& b) { return a.used < b.used; });
            QImage made(pixels, QImage::Format_ARGB32_Premultiplied);
            if (made.isNull())
                return;
            made.fill(Qt::transparent);
            FrameCanvas canvas;
            SurfaceEnvironment environment = context.environment();
            environment.displayScale = 1; // k holds it
            Surface root = canvas.begin(made, &environment, false);
            root.translateBy(phase.x(), phase.y());
            root.scaleBy(k, k);
            root.translateBy(W / 2 + margin, H / 2 + margin);
            root.addFilter(shadow);
            FestivalAssets::illustration(root, merry, W);
            canvas.end();
            *found = BalloonPicture{w, h, k, phase, merry, std::move(made), 0};
        }
        found->used = ++balloonClock;
        image = found->image;
    }
    const QRectF local(-W / 2 - margin - phase.x() / k, -H / 2 - margin - phase.y() / k,
                       pixels.width() / k, pixels.height() / k);
    if (std::abs(g) > 0.002) {
        balloon.draw(Image(image, k).interpolation(Image::Interpolation::high), local);
        return;
    }
    // Settled, it only rises: moved by whole pixels, a blit, where resampling the large picture
    // would cost milliseconds for a shift of at most half a pixel.
    const QPointF shift = m.map(QPointF(0, h * (0.91 * g - 1.7 * j * j))) - m.map(QPointF(0, 0));
    Surface device = balloon;
    device.setTransform(Affine());
    device.draw(
        Image(image, 1).interpolation(Image::Interpolation::none),
        QRectF(restPixel + QPointF(std::round(shift.x()), std::round(shift.y())), QSizeF(pixels)));
}

namespace {

void drawMilestone(Surface c, const SceneFrame& f) {
    Milestones{f.art}.milestone(c, f.artwork.scene, f.artwork.number, f.artwork.revenue,
                                f.artwork.caption, f.artwork.pileSeed, f.artwork.reduceMotion);
}

void drawWinner(Surface c, const SceneFrame& f) {
    const auto sceneDuration = duration(SceneID::winner);
    const double D = sceneDuration.value_or(7);
    Milestones stage{f.art};
    if (f.artwork.reduceMotion) {
        stage.t = D * 0.67;
        stage.headroom = 0;
    }
    stage.milestone(c, SceneID::winner, f.artwork.number, f.artwork.revenue, f.artwork.caption,
                    f.artwork.pileSeed, f.artwork.reduceMotion);
    // The message follows the real clock even while the stage stands still.
    const auto chosen = f.artwork.playbackDuration;
    const double R = chosen && *chosen > 0 ? *chosen : D;
    Milestones{f.art}.winnerMessage(c, f.artwork.caption, f.art.t * R / D, R,
                                    f.artwork.reduceMotion);
}

constexpr SceneRow rows[] = {
    {SceneID::revenue, drawMilestone},
    {SceneID::promotion, drawMilestone},
    {SceneID::followers, drawMilestone},
    {SceneID::winner, drawWinner},
    {SceneID::anniversary, drawMilestone},
    {SceneID::treePile,
     [](Surface c, const SceneFrame& f) { Milestones{f.art}.christmasPile(c, MaxxingToy::tree); },
     {.snow = SnowLayer::above, .toy = MaxxingToy::tree}},
    {SceneID::christmasGifts,
     [](Surface c, const SceneFrame& f) { Milestones{f.art}.christmasPile(c, MaxxingToy::gift); },
     {.snow = SnowLayer::above, .toy = MaxxingToy::gift}},
};

} // namespace

std::span<const SceneRow> SceneFamilies::milestones() {
    return rows;
}

} // namespace jubrix
