// Valentine's hearts and Cupid's arrow, drawn in the top third of the canvas. Every frame is a
// pure function of the frame's time and fixed seeds.

#include "scenes/Hearts.h"

#include "render/Assets.h"
#include "scenes/SceneFamilies.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace jubrix {

namespace {

// Deterministic value per seed, so every position below depends only on the seed and t.
double r(long long n) {
    return unitHash(n);
}

// Looked up once and kept; an entry is whatever FestivalAssets::find returns for that name.
const std::array<const ArtworkAsset*, 3>& bubbleAssets() {
    static const std::array<const ArtworkAsset*, 3> assets = [] {
        std::array<const ArtworkAsset*, 3> a{};
        const char* names[] = {"heart-bubble-clear", "heart-bubble-hazy", "heart-bubble-mist"};
        for (int i = 0; i < 3; ++i)
            a[std::size_t(i)] = FestivalAssets::find(QString::fromLatin1(names[i]));
        return a;
    }();
    return assets;
}

} // namespace

// Built once on first use and shared by every heart drawn.
const Path& Hearts::heart() {
    static const Path outline = [] {
        Path p;
        p.moveTo(0, -0.4);
        p.addCurve({-0.98, -0.28}, {-0.42, -1.08}, {-1.03, -0.84});
        p.addCurve({-0.05, 0.92}, {-1.01, 0.17}, {-0.38, 0.75});
        p.addQuadCurve({0.05, 0.92}, {0, 0.96});
        p.addCurve({0.98, -0.28}, {0.4, 0.72}, {1.02, 0.2});
        p.addCurve({0, -0.4}, {1.03, -0.88}, {0.38, -1.06});
        p.closeSubpath();
        return p;
    }();
    return outline;
}

// Each bubble sets its transform and opacity from the saved base values rather than composing
// them, so one bubble's settings never build up into the next.
void Hearts::bubblingHearts(Surface context) const {
    const auto& bubbles = bubbleAssets();
    const Affine base = context.transform();
    const double baseOpacity = context.opacity();
    // One bubble per 62 points of width, with at least 12: w = 1000 gives 16, and anything under
    // 806 gives 12.
    const int n = std::max(int(std::floor(w / 62)), 12);
    for (int i = 0; i < n; ++i) {
        // Each index gets its own seed spaced 113 apart, so bubbles differ in speed, size and
        // phase.
        const long long d = 711 + 113LL * i;
        const double e = r(d - 395);
        // p runs from 0 to 1 over one rise, and each bubble takes 7.8 to 11.4 seconds.
        const double p = fract(r(d) + t / (7.8 + 3.6 * e));
        const double m = std::sin(5.8 * p + i);
        const double D = (21 + 30 * e) * (0.72 + 0.28 * std::sin(std::numbers::pi * p / 2));
        const double x = (i + 0.5) * w / n + (9 + 8 * e) * m;
        // At p = 0 the bubble starts at h/3 − 0.35·D, near the bottom of the top third; at p = 1
        // it reaches 0.24·D, near the top edge.
        const double y = p * 0.24 * D + (1 - p) * (h / 3 - 0.35 * D);
        // Fades in over the first 16 % of the rise and out over the last 29 %: at p = 0.08 the
        // factor is 0.5.
        const double opacity = (0.62 + 0.36 * e) * std::min({p / 0.16, (1 - p) / 0.29, 1.0});
        if (!(opacity > 0))
            continue;
        context.setTransform(base * Affine::translation(x, y) * Affine::rotation(0.17 * m));
        // The bubble clouds over as it rises: clear, then hazy, then mist.
        const double G = std::clamp((p - 0.45) * 3.9, 0.0, 2.0);
        auto layer = [&](int which, double amount) {
            if (amount <= 0)
                return;
            context.setOpacity(baseOpacity * opacity * amount);
            FestivalAssets::illustration(context, bubbles[std::size_t(which)], D);
        };
        if (G < 1) {
            layer(0, 1 - G);
            layer(1, G);
        } else if (G < 2) {
            layer(1, 2 - G);
            layer(2, G - 1);
        } else {
            layer(2, 1);
        }
    }
}

void Hearts::fallingHearts(Surface context) const {
    const Affine base = context.transform();
    const double baseOpacity = context.opacity();
    const Color red = Color::rgb255(217, 69, 62);
    // One heart per 46 points of width, with at least 15.
    const int n = std::max(int(std::floor(w / 46)), 15);
    for (int i = 0; i < n; ++i) {
        const long long d = 948 + 113LL * i;
        const double S = 8 + 15 * r(d - 474);
        // Heart sizes S run from 8 to 23, and a fall lasts between 5.6 and 9 seconds.
        const double p = fract(r(d - 711) + t / (5.6 + 3.4 * r(d)));
        const double o = std::sin(4.3 * p + i);
        const double opacity = std::min((1 - p) / 0.13, 1.0);
        if (!(opacity > 0))
            continue;
        // Starts S above the top edge at p = 0 and ends at h/3 − 2. The heart outline spans about
        // ±1.03 units, so scaling by S gives hearts about 16 to 47 points wide.
        context.setTransform(
            base * Affine::translation((i + 0.5) * w / n + 18 * o, (h / 3 - 2) * p - S) *
            Affine::rotation(2 * std::numbers::pi * r(d - 158) + 0.68 * o) * Affine::scale(S, S));
        context.setOpacity(baseOpacity * opacity);
        context.fill(heart(), red);
    }
}

Hearts::CupidPose Hearts::cupidPose() const {
    // An 8-second cycle: for non-negative t, tau runs from 0 to 8.
    const double tau = t - 8 * std::trunc(t / 8);
    // a is the time since the strike at tau = 2.7 and stays 0 until then.
    const double a = std::max(tau - 2.7, 0.0);
    // A damped wobble that starts at 0 and decays quickly; it is shared by the heart's position
    // and its tilt.
    const double shake = 8 * std::sin(11 * a) * std::exp(-4.4 * a);
    const double leave = std::clamp((a - 1.1) / 2.45, 0.0, 1.0);
    CupidPose pose{};
    // leave goes from 0 to 1 between a = 1.1 and a = 3.55. Squaring it eases the exit, and at
    // leave = 1 the heart is at w + 160, past the right edge.
    pose.heartX = 0.49 * w + (w - 0.49 * w + 160) * leave * leave + shake;
    pose.heartY = h / 6 + 2.4 * std::sin(1.4 * std::min(tau, 2.7));
    pose.shake = shake;
    pose.squash = std::sin(13 * a) * std::exp(-4.6 * a);
    // The heart fades in over the first 0.65 s of each cycle.
    pose.heartOpacity = std::clamp(tau / 0.65, 0.0, 1.0);
    // Before tau = 1.05 the arrow waits at −12. Between 1.05 and 2.7 it flies to 0.49·w, which is
    // where the heart stands at the moment of the strike.
    if (a == 0) {
        // Waiting off the left edge, then flying straight at the heart.
        pose.arrowX = (0.49 * w + 12) * std::clamp((tau - 1.05) / 1.65, 0.0, 1.0) - 12;
    } else {
        // Drives on through the heart, then travels with it.
        const double k = 1 - std::min(a / 0.18, 1.0);
        // k falls from 1 to 0 over 0.18 s, so arrowX starts at heartX, with no jump at the strike,
        // and settles 52 points ahead. That is beyond the heart's right side at ±26.8, so the tip
        // shows through.
        pose.arrowX = pose.heartX + 52 * (1 - k * k);
    }
    pose.arrowY = pose.heartY + 2;
    return pose;
}

void Hearts::drawArrow(Surface context) const {
    struct Parts {
        Path shaft, highlight, feathers[6], head;
    };
    // The shapes are fixed in arrow units and built once. The shaft ends at −5 so that it meets
    // the head, which has its tip at the origin.
    static const Parts parts = [] {
        Parts p;
        p.shaft.moveTo(-99, 0);
        p.shaft.addCurve({-5, 0}, {-65, 0}, {-27, 0});
        p.highlight.moveTo(-98, -0.55);
        p.highlight.addCurve({-5, -0.55}, {-65, -0.55}, {-27, -0.55});
        int k = 0;
        // Makes three feather pairs, one above (s = −1) and one below (s = 1) at each position b.
        // The fill loop further down must walk b in this same order so that each feather gets the
        // gradient for its own b.
        for (double b : {-102.0, -97.0, -92.0})
            for (double s : {-1.0, 1.0}) {
                Path& f = p.feathers[k++];
                f.moveTo(b + 12, 0);
                f.addQuadCurve({b + 2, 7 * s}, {b + 7, 7 * s});
                f.addLine(b - 3, 8 * s);
                f.addQuadCurve({b + 4, 0}, {b, 2 * s});
                f.closeSubpath();
            }
        p.head.moveTo(0, 0);
        p.head.addLine(-14, -6);
        p.head.addLine(-11, 0);
        p.head.addLine(-14, 6);
        p.head.closeSubpath();
        return p;
    }();
    StrokeStyle shaft(2.6, LineCap::round, LineJoin::miter);
    shaft.miterLimit = 10;
    context.stroke(parts.shaft, Color::rgb255(158, 98, 68), shaft);
    context.stroke(parts.highlight, honey, StrokeStyle(1, LineCap::round));
    int k = 0;
    for (double b : {-102.0, -97.0, -92.0})
        for (int s = 0; s < 2; ++s)
            context.fill(parts.feathers[k++],
                         Shading::linearGradient(
                             {Color::rgb255(255, 208, 202), Color::rgb255(233, 105, 136)},
                             QPointF(b, -5), QPointF(b + 11, 5)));
    context.fill(parts.head, Shading::linearGradient({pearl, honey, Color::rgb255(173, 104, 58)},
                                                     QPointF(-10, -5), QPointF(-9, 5)));
}

void Hearts::cupidArrow(Surface context) const {
    const CupidPose pose = cupidPose();

    // The arrow is drawn first so that the heart, drawn afterwards, covers the shaft where it
    // passes through.
    Surface arrow = context;
    arrow.translateBy(pose.arrowX, pose.arrowY);
    arrow.rotate(-0.065);
    drawArrow(arrow);

    if (!(pose.heartOpacity > 0))
        return;
    // A short curved gleam on the heart's upper left, in heart units.
    static const Path highlight = [] {
        Path p;
        p.moveTo(-0.73, -0.33);
        p.addCurve({-0.51, -0.63}, {-0.76, -0.51}, {-0.64, -0.62});
        return p;
    }();
    const double q = pose.squash;
    Surface heartCopy = context;
    heartCopy.translateBy(pose.heartX, pose.heartY);
    heartCopy.rotate(0.012 * pose.shake - 0.1);
    // Scaled by 26, the heart is about 53 points wide. The squash widens it by up to 13 % while
    // flattening it by up to 12 %.
    heartCopy.scaleBy((1 + 0.13 * q) * 26, (1 - 0.12 * q) * 26);
    heartCopy.multiplyOpacity(pose.heartOpacity);
    heartCopy.fill(
        heart(), Shading::radialGradient({Color::rgb255(255, 160, 175), Color::rgb255(242, 85, 118),
                                          Color::rgb255(185, 35, 80)},
                                         QPointF(-0.38, -0.53), 0, 1.65));
    heartCopy.stroke(highlight, Color::white().opacity(0.76), StrokeStyle(0.075, LineCap::round));
}

namespace {

// The scene table handed to SceneFamilies. Each entry builds Hearts from the frame's art and draws
// its scene in the top third.
constexpr SceneRow rows[] = {
    {SceneID::bubbleHearts,
     [](Surface c, const SceneFrame& f) { Hearts{f.art}.bubblingHearts(c); },
     {.topThird = true}},
    {SceneID::fallingHearts,
     [](Surface c, const SceneFrame& f) { Hearts{f.art}.fallingHearts(c); },
     {.topThird = true}},
    {SceneID::cupidArrow,
     [](Surface c, const SceneFrame& f) { Hearts{f.art}.cupidArrow(c); },
     {.topThird = true}},
};

} // namespace

std::span<const SceneRow> SceneFamilies::hearts() {
    return rows;
}

} // namespace jubrix
