// Lights and lamps: string and fairy lights, Diwali, fanush, the Chinese New Year and the
// Hanukkah lamp. Glows come from per-colour sprites (Glow.h): these scenes light up to two
// hundred of them a frame.

#include "scenes/Lights.h"

#include "render/FrameCanvas.h"
#include "scenes/Flame.h"
#include "scenes/Glow.h"
#include "scenes/SceneFamilies.h"
#include "scenes/StillPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace jubrix {

namespace {

constexpr double pi = std::numbers::pi;

double r(long long n) {
    return unitHash(n);
}

// Round caps, so short strokes such as filaments and ridges end softly.
const StrokeStyle roundStroke(double width) {
    return StrokeStyle(width, LineCap::round);
}

// Arguments are start, end, then the two control points, passed to addCurve in its end-first
// order.
Path cubic(QPointF from, QPointF to, QPointF c1, QPointF c2) {
    Path p;
    p.moveTo(from);
    p.addCurve(to, c1, c2);
    return p;
}

// The three edge strands share one frame each: along the top, and down both sides hanging
// inwards.
template <class F> void alongEdges(const Surface& context, double w, double h, F&& strand) {
    // Each strand draws along its local x with its sag in positive y. The top strand is moved 9
    // points down.
    Surface top = context;
    top.translateBy(0, 9);
    strand(top, w, 0);
    Surface left = context;
    left.translateBy(9, 0);
    // A quarter turn sends local x down the screen and local y to the left. Mirroring y makes the
    // left strand sag rightwards, into the screen, like the right strand, which is not mirrored
    // and already sags leftwards.
    left.rotate(pi / 2);
    left.scaleBy(1, -1);
    strand(left, h, 1);
    Surface right = context;
    right.translateBy(w - 9, 0);
    right.rotate(pi / 2);
    // The edge index lets a strand offset its pattern, so the three strands do not match at the
    // corners.
    strand(right, h, 2);
}

// --- string lights ---

struct BulbShapes {
    // In bulb points, the socket spans about y −1 to 6 and the glass hangs from y 5 to its tip at
    // 23.
    Path glass, highlight, filament, socket, ridges;
};

const BulbShapes& bulbShapes() {
    // Built once; every ladder image reuses these paths.
    static const BulbShapes shapes = [] {
        BulbShapes s;
        s.glass.moveTo(-3.1, 5);
        s.glass.addCurve({-5, 14}, {-3, 8}, {-5.6, 10});
        s.glass.addCurve({0, 23}, {-4.3, 18}, {-1.4, 23});
        s.glass.addCurve({5, 14}, {1.4, 23}, {4.3, 18});
        s.glass.addCurve({3.1, 5}, {5.6, 10}, {3, 8});
        s.glass.closeSubpath();
        s.highlight = cubic({-2.1, 9}, {-1.9, 17}, {-3.7, 12}, {-3.2, 15});
        s.filament = cubic({-1.3, 9}, {1.3, 9}, {-2, 17}, {2, 17});
        s.socket = Path::roundedRect(QRectF(-4, -1, 8, 7), 1.6, true);
        // Three ridges across the socket, each bowed 0.4 down.
        for (double y : {0.5, 2.15, 3.8}) {
            s.ridges.moveTo(-3.3, y);
            s.ridges.addCurve({3.3, y}, {-1.3, y + 0.4}, {1.3, y + 0.4});
        }
        return s;
    }();
    return shapes;
}

const std::array<Color, 5> stringColors = {
    Color::rgb255(0xFF, 0x47, 0x3D), Color::rgb255(0x48, 0xEC, 0xAA),
    Color::rgb255(0xFF, 0xC2, 0x57), Color::rgb255(0x65, 0x9E, 0xFF),
    Color::rgb255(0xF9, 0x77, 0xD5)};

// One sprite per string colour, in the same order as stringColors, so one colour index picks both.
const std::array<GlowSprite, 5>& stringGlows() {
    static const std::array<GlowSprite, 5> glows = {
        GlowSprite(stringColors[0]), GlowSprite(stringColors[1]), GlowSprite(stringColors[2]),
        GlowSprite(stringColors[3]), GlowSprite(stringColors[4])};
    return glows;
}

// One bulb from glass to socket at brightness D, without its glow.
void drawBulb(Surface bulb, Color c, double D, Color pearl) {
    const BulbShapes& shapes = bulbShapes();
    const Color socketDark = Color::rgb255(17, 22, 25);
    bulb.fill(shapes.glass,
              Shading::linearGradient(
                  {Color::rgb255(43, 21, 29), c.opacity(0.55 + 0.45 * D), c, pearl.opacity(D)},
                  {5, 4}, {-4, 20}));
    bulb.stroke(shapes.glass, c.opacity(0.64), 0.65);
    bulb.stroke(shapes.highlight, Color::white().opacity(0.35 + 0.48 * D), roundStroke(0.85));
    bulb.stroke(shapes.filament, pearl.opacity(D), roundStroke(0.6));
    bulb.fill(shapes.socket,
              Shading::linearGradient({socketDark, Color::rgb255(81, 91, 87), socketDark}, {-4, 0},
                                      {4, 0}));
    bulb.stroke(shapes.ridges, Color::black().opacity(0.7), roundStroke(0.6));
}

// Seventy bulbs of gradients and strokes cost several times the frame budget, so each colour is
// drawn once at a ladder of brightness levels, close enough that a bulb stepping from one to the
// next does not show, and a frame draws the nearest. The ladders are kept at three pixel
// densities, each built when first needed.
const QRectF bulbBox(-6, -2, 12, 26); // the bulb's own points
// There are 24 steps from dimmest to full. Each step is (1 − 0.23)/23 ≈ 0.033 of brightness.
constexpr int bulbLevels = 24;
// Equals the lowest D christmasLights produces, so ladder level 0 is the dimmest bulb ever shown.
constexpr double dimmest = 0.23;

using BulbLadder = std::array<std::array<Image, bulbLevels>, 5>;

// Each image is bulbBox times density pixels. At density 4 that is 48 by 104.
BulbLadder drawLadder(int density, Color pearl) {
    BulbLadder ladder;
    FrameCanvas canvas;
    const SurfaceEnvironment env;
    for (int c = 0; c < 5; ++c)
        for (int k = 0; k < bulbLevels; ++k) {
            QImage bits(int(bulbBox.width() * density), int(bulbBox.height() * density),
                        QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds uninitialised pixels, so it is cleared before drawing.
            bits.fill(Qt::transparent);
            Surface s = canvas.begin(bits, &env, false);
            // Scaling first and then shifting by bulbBox's corner puts the bulb's point (−6, −2)
            // at pixel 0.
            s.scaleBy(density);
            s.translateBy(-bulbBox.left(), -bulbBox.top());
            // Step k has brightness 0.23 + 0.77·k/23: 0.23 at k = 0 and 1 at k = 23.
            drawBulb(s, stringColors[c], dimmest + (1 - dimmest) * k / (bulbLevels - 1), pearl);
            canvas.end();
            // The image carries its density, so drawing it into bulbBox keeps it at the bulb's
            // size in points.
            ladder[c][k] = Image(std::move(bits), density);
        }
    return ladder;
}

// Picks density 2, 4 or 8: the first that is at least the screen's scale, with 8 as the cap. Each
// ladder is drawn once, on first use, with the pearl colour passed in that call.
const BulbLadder& bulbLadder(double pixelsPerPoint, Color pearl) {
    if (pixelsPerPoint <= 2) {
        static const BulbLadder ladder = drawLadder(2, pearl);
        return ladder;
    }
    if (pixelsPerPoint <= 4) {
        static const BulbLadder ladder = drawLadder(4, pearl);
        return ladder;
    }
    static const BulbLadder ladder = drawLadder(8, pearl);
    return ladder;
}

} // namespace

void Lights::christmasLights(Surface context) const {
    const auto& glows = stringGlows();
    const BulbLadder& ladder = bulbLadder(context.transform().scaleX(), pearl);
    // Per-edge offsets shift both the colour order and the alternating phase.
    const int offsets[3] = {0, 3, 1};
    alongEdges(context, w, h, [&](Surface strand, double length, int edge) {
        const int offset = offsets[edge];
        // About one swag per 145 points, at least one. A length of 1000 gives lround(6.9) = 7
        // swags of 142.9.
        const int n = std::max(int(std::lround(length / 145)), 1);
        const double a = length / n;
        auto wires = [&](Surface& s) {
            Path wire, shine;
            wire.moveTo(0, 6);
            shine.moveTo(0, 5);
            for (int k = 0; k < n; ++k) {
                // Each swag's controls sit at y 21, so its middle sags to (6 + 63 + 63 + 6)/8 =
                // 17.25.
                wire.addCurve({a * (k + 1), 6}, {a * k + 0.31 * a, 21}, {a * k + 0.69 * a, 21});
                shine.addCurve({a * (k + 1), 5}, {a * k + 0.31 * a, 20}, {a * k + 0.69 * a, 20});
            }
            s.stroke(wire, Color::black(), roundStroke(2.4));
            s.stroke(shine, Color::rgb255(89, 97, 92), roundStroke(0.75));
        };
        // The wires never move, and a stroke as long as the screen is costly to rasterise
        // (most of the strands' frame time): each is drawn once and copied after that.
        drawStill(strand, {}, QStringLiteral("string wire|%1").arg(length, 0, 'g', 17),
                  QRectF(-2, 2, length + 4, 18), wires);

        // One bulb per 30 points, at least four. A length of 1000 gives 33.
        const int m = std::max(int(std::floor(length / 30)), 4);
        for (int j = 0; j < m; ++j) {
            const double u = (j + 0.5) * length / m;
            // v is the bulb's position within its swag, from 0 to 1.
            const double v = fract(u / a);
            const int colorIndex = (j + offset) % 5;
            // Neighbouring bulbs differ by π, so they glow in turn. The 0.004·u term slowly shifts
            // the phase along the strand.
            const double wave = (1 + std::sin(0.004 * u + 1.52 * t + pi * ((j + offset) % 2))) / 2;
            // The power of 1.8 keeps bulbs near dim for longer than near bright.
            const double D = dimmest + (1 - dimmest) * std::pow(wave, 1.8);
            Surface bulb = strand;
            // The parabola peaks at 45·0.25 + 6 = 17.25 when v = 0.5, matching the wire's sag at
            // the swag's middle, so bulbs ride the wire.
            bulb.translateBy(u, 45 * v * (1 - v) + 6);
            // A slow sway, plus a lean of up to 0.08 radians that follows the wire's slope at each
            // end of the swag.
            bulb.rotate(0.16 * std::sin(0.8 * t + j + offset) + 0.16 * (0.5 - v));

            glows[colorIndex].draw(bulb, 0, 14, 16 + 6 * D, 0.64 * D);
            // Maps D back onto the ladder: D = 0.23 gives level 0, D = 1 gives 23, and the clamp
            // guards rounding at the ends.
            const double level = std::clamp((D - dimmest) / (1 - dimmest), 0.0, 1.0);
            bulb.draw(ladder[colorIndex][std::lround(level * (bulbLevels - 1))], bulbBox);
        }
    });
}

// --- Diwali strands, sky lanterns and lamps ---

void Lights::diwaliLights(Surface context) const {
    // These fill colours use this object's honey. The static glows below use a default
    // FestivalArt's honey, because they are built once for all calls.
    const std::array<Color, 3> colors = {honey, Color::rgb255(249, 148, 51),
                                         Color::rgb255(252, 216, 133)};
    static const std::array<GlowSprite, 3> glows = {GlowSprite(FestivalArt{}.honey),
                                                    GlowSprite(Color::rgb255(249, 148, 51)),
                                                    GlowSprite(Color::rgb255(252, 216, 133))};
    const Path cap = Path::rect(QRectF(-2.5, 0, 5, 5));
    const Path glass = Path::ellipse(QRectF(-3.4, 3.2, 6.8, 11.6));
    const Path shine = Path::ellipse(QRectF(-1.7, 5.6, 2, 4.8));
    alongEdges(context, w, h, [&](Surface strand, double L, int) {
        Path wire;
        // The wire is 121 points joined by straight lines. The squared sine of 3πu has zeros at u
        // = 0, 1/3, 2/3 and 1: three swags, 8 points deep, below y 6.
        for (int k = 0; k <= 120; ++k) {
            const double s = std::sin(3 * pi * k / 120);
            const QPointF p(L * k / 120, 6 + 8 * s * s);
            if (k == 0)
                wire.moveTo(p);
            else
                wire.addLine(p);
        }
        strand.stroke(wire, Color::black(), 2);

        // Bulbs every 32 points or so, at least four. Their y uses the wire's formula, so each
        // sits on the wire.
        const int n = std::max(int(std::floor(L / 32)), 4);
        for (int i = 0; i < n; ++i) {
            const double x = (i + 0.5) * L / n;
            const double s = std::sin(3 * pi * x / L);
            Surface bulb = strand;
            bulb.translateBy(x, 6 + 8 * s * s);
            bulb.rotate(0.33 * std::sin(2.1 * i));
            // v runs from 0.26 to 0.98, with even and odd bulbs opposite.
            const double v = 0.62 + 0.36 * std::sin(2.35 * t + pi * (i % 2));
            // Colour and glow cycle through the three in step.
            glows[i % 3].draw(bulb, 0, 10, 16, 0.56 * v);
            bulb.fill(cap, Color::rgb255(36, 35, 34));
            bulb.fill(glass, colors[i % 3].opacity(0.45 + 0.55 * v));
            bulb.fill(shine, Color::white().opacity(v));
        }
    });
}

void Lights::fanush(Surface context, bool quiet) const {
    static const GlowSprite glow(Color::rgb255(255, 161, 67));
    static const Path body = [] {
        Path p;
        p.moveTo(-12, -16);
        p.addQuadCurve({12, -16}, {0, -24});
        p.addQuadCurve({9, 12}, {19, -5});
        p.addQuadCurve({-9, 12}, {0, 20});
        p.addQuadCurve({-12, -16}, {-18, -6});
        p.closeSubpath();
        return p;
    }();
    const Shading paper =
        Shading::linearGradient({Color::rgb255(140, 57, 38), Color::rgb255(255, 173, 86),
                                 Color::rgb255(255, 223, 139), Color::rgb255(179, 81, 53)},
                                {-15, -3}, {16, 1});
    const Path burner = Path::ellipse(QRectF(-8, 10, 16, 4));
    const Path flame = Path::ellipse(QRectF(-2.1, 9.5, 4.2, 3));
    // Quiet mode shows five lanterns, slower and at 0.55 peak opacity, behind the Diwali lamps.
    const int count = quiet ? 5 : 16;
    const double speed = quiet ? 0.024 : 0.04;
    for (int i = 0; i < count; ++i) {
        // One seed per lantern. Offsets of −158, −79 and 0 give independent start phase, column
        // and size.
        const long long e = 237 + 113LL * i;
        // g rises from 0 to 1 and wraps: one climb per 25 seconds, or about 42 when quiet.
        const double g = fract(r(e - 158) + speed * t);
        // sin(πg) fades each lantern in and out over its climb. At g = 0 the opacity is zero and
        // the lantern is skipped.
        const double opacity = (quiet ? 0.55 : 0.97) * std::sin(pi * g);
        if (!(opacity > 0))
            continue;
        Surface lantern = context;
        // Columns stay 35 points inside each side, with a ±16 wobble. y runs from h + 21 up to
        // −21, so lanterns enter and leave off screen.
        lantern.translateBy((w - 70) * r(e - 79) + 35 + 16 * std::sin(6 * g + i),
                            (h + 42) * (1 - g) - 21);
        lantern.rotate(0.1 * std::sin(8 * g));
        lantern.scaleBy(0.38 + 0.63 * r(e));
        // The fade applies to glow, paper, burner and flame alike.
        lantern.multiplyOpacity(opacity);
        glow.draw(lantern, 0, 7, 38, 0.37);
        lantern.fill(body, paper);
        lantern.fill(burner, Color::rgb255(164, 78, 52));
        lantern.fill(flame, pearl);
    }
}

void Lights::diwali(Surface context, bool quiet) const {
    // The full scene adds the light strands and quiet lanterns behind the lamps. The quiet scene
    // keeps only the lamps, with three sparks each instead of twelve.
    if (!quiet) {
        diwaliLights(context);
        fanush(context, true);
    }
    static const GlowSprite lampGlow(Color::rgb255(255, 148, 25));
    static const GlowSprite flameGlow(FestivalArt{}.honey);
    static const Path bowl = [] {
        Path p;
        p.moveTo(-48, -4);
        p.addQuadCurve({48, -4}, {0, 67});
        p.addQuadCurve({-48, -4}, {0, 6});
        return p;
    }();
    static const Path scallops = [] {
        Path p;
        for (int i = -3; i <= 3; ++i) {
            // Seven scallops along the curve Y = 12.4 − X²/140, which falls away toward the bowl's
            // sides.
            const double X = 10.8 * i, Y = 12.4 - X * X / 140;
            p.moveTo(X - 5, Y - 1);
            p.addCurve({X + 5, Y - 1}, {X - 3, Y + 7}, {X + 3, Y + 7});
        }
        return p;
    }();
    static const Path beads = [] {
        Path p;
        for (int j = -4; j <= 4; ++j)
            p.addEllipse(QRectF(8 * j - 1.6, 14 - (8.0 * j) * (8.0 * j) / 100 - 1.8, 3.2, 3.6));
        return p;
    }();
    const Shading clay = Shading::linearGradient(
        {Color::rgb255(250, 160, 75), Color::rgb255(174, 65, 39), Color::rgb255(83, 36, 45)},
        {0, -5}, {0, 29});
    const Shading oil =
        Shading::linearGradient({Color::rgb255(113, 55, 35), Color::rgb255(200, 117, 53),
                                 Color::rgb255(255, 230, 152), Color::rgb255(140, 68, 38)},
                                {-43, -5}, {44, -4});
    const Path lowerRim = cubic({-37, 2}, {37, 2}, {-22, 15}, {22, 15});
    // A Flame built from this object's FestivalArt part.
    const Flame flame{static_cast<const FestivalArt&>(*this)};
    const int sparks = quiet ? 3 : 12;
    for (int k = 0; k < 2; ++k) {
        Surface lamp = context;
        // Lamps sit 80 points in from each side and 88 above the bottom. They bob ±3, two radians
        // out of step.
        lamp.translateBy(k == 0 ? 80 : w - 80, h - 88);
        lamp.translateBy(0, 3 * std::sin(1.1 * t + 2 * k));
        lampGlow.draw(lamp, 0, 2, 76 + 8 * std::cos(t + 2 * k), 0.28);
        lamp.fill(bowl, clay);
        lamp.fill(Path::ellipse(QRectF(-48, -11, 96, 14)), honey);
        lamp.fill(Path::ellipse(QRectF(-44, -9, 88, 10)), oil);
        lamp.stroke(scallops, honey.opacity(0.84), roundStroke(1.1));
        lamp.stroke(lowerRim, pearl.opacity(0.58), roundStroke(0.85));
        lamp.fill(Path::ellipse(QRectF(-11, -5.2, 22, 2.4)),
                  pearl.opacity(0.35 + 0.13 * std::sin(3.2 * t + 2 * k)));
        lamp.fill(beads, honey);

        Surface wick = lamp;
        wick.translateBy(0, -7);
        flameGlow.draw(wick, 0, -16, 52, 0.52);
        // Offsetting the second flame by 0.38 keeps the two flames from moving alike.
        flame.lottieFlame(wick, 35, 0.38 * k);

        for (int s = 0; s < sparks; ++s) {
            // Seeds are distinct per lamp and per spark.
            const long long e = 316 + 79LL * k + 113LL * s;
            // Each spark rises from y −25.8 to −97.8 over about 7.7 seconds, swaying ±18 and
            // fading in and out with sin(πp).
            const double p = fract(0.13 * t + r(e));
            lamp.fill(
                Path::ellipse(QRectF(18 * std::sin(5 * p + s) - 1.4, -72 * p - 25.8, 2.8, 3.6)),
                honey.opacity(0.8 * std::sin(pi * p)));
        }
    }
}

// --- golden fairy lights ---

void Lights::fairyStrands(Surface context) const {
    const Color wire = Color::black().opacity(0.85);
    const Color warm = Color::rgb255(255, 237, 203);
    const Color pale = Color::rgb255(255, 251, 242);
    static const GlowSprite warmGlow(Color::rgb255(255, 237, 203));
    static const GlowSprite paleGlow(Color::rgb255(255, 251, 242));
    // A 2.8-second cycle. Even bulbs follow 0.5 + 0.5g and odd bulbs 0.5 − 0.5g, so they brighten
    // in turn.
    const double g = std::cos(2 * pi * t / 2.8);

    auto bulb = [&](Surface& s, double x, double y, int index) {
        const double d = index % 2 == 0 ? 0.5 + 0.5 * g : 0.5 - 0.5 * g;
        // The bulb hangs below (x, y): a small socket at the point, and a glass disc centred 3.4
        // lower.
        const double cy = y + 3.4;
        warmGlow.draw(s, x, cy, 6 + 7 * d, 0.18 + 0.52 * d);
        paleGlow.draw(s, x, cy, 3.5 + 2.8 * d, 0.28 + 0.5 * d);
        s.fill(Path::rect(QRectF(x - 0.9, y - 0.4, 1.8, 2.4)), wire);
        s.fill(Path::ellipse(QRectF(x - 2.25, cy - 2.25, 4.5, 4.5)), warm);
        s.fill(Path::ellipse(QRectF(x - 1.95, cy - 1.95, 3.9, 3.9)), pale.opacity(0.35 + 0.65 * d));
    };

    // About one swag per 290 points of width, at least one.
    const int n = std::max(int(std::lround(w / 290)), 1);
    const double s = w / n;
    // Sag grows with swag width, at 6.8%, capped at 20.
    const double q = std::min(0.068 * s, 20.0);
    const int m = std::max(int(std::lround(s / 26)), 4);
    StrokeStyle garlandStroke(1.15, LineCap::round, LineJoin::miter);
    garlandStroke.miterLimit = 10;
    for (int i = 0; i < n; ++i) {
        // Even swags hang q below headroom and odd ones 0.84·q. With the quad control at 2o, the
        // curve's y is exactly 4o·a(1 − a), so it sags o at its middle.
        const double o = headroom + q * (i % 2 == 0 ? 1 : 0.84);
        Path garland;
        garland.moveTo(s * i, 0);
        garland.addQuadCurve({s * (i + 1), 0}, {s * i + s / 2, 2 * o});
        context.stroke(garland, wire, garlandStroke);
        for (int j = 0; j < m; ++j) {
            const double a = (j + 0.5) / m;
            // This y is the swag's own curve at fraction a, so bulbs sit on the wire. The index
            // m·i + j carries the even/odd alternation across swags.
            bulb(context, s * i + s * a, 4 * o * a * (1 - a), m * i + j);
        }
    }

    // Six vertical drops, the two outermost near the edges. Those two hang 0.75·h, the rest two
    // thirds of h.
    const double xs[6] = {0.025, 0.18, 0.39, 0.61, 0.82, 0.975};
    for (int j = 0; j < 6; ++j) {
        const double L = (j == 0 || j == 5) ? 0.75 * h : 2 * h / 3;
        Surface strand = context;
        strand.translateBy(w * xs[j], 0);
        // Each drop sways at most 0.022 radians, at its own slowly differing rate.
        strand.rotate(0.022 * std::sin(1.4 * j + t * (0.49 + 0.018 * j)));
        Path line;
        line.moveTo(0, 0);
        line.addLine(0, L);
        strand.stroke(line, wire, 0.95);
        // About one bulb per 32 points. They sit at L/k, 2L/k and so on, down to the drop's end at
        // L.
        const int k = std::max(int(std::lround(L / 32)), 1);
        for (int b = 1; b <= k; ++b)
            bulb(strand, 0, L * b / k, j + b);
    }
}

// --- Chinese New Year ---

void Lights::newYearLanterns(Surface context) const {
    static const GlowSprite outerGlow(Color::rgb255(255, 106, 40));
    static const GlowSprite innerGlow(FestivalArt{}.honey);
    static const Path ribs = [] {
        Path p;
        for (int k = -2; k <= 2; ++k) {
            // Five ribs. Their ends sit at 0.4u and their controls at 1.68u, so outer ribs bow
            // outwards along the silk.
            const double u = 10.7 * k;
            p.moveTo(0.4 * u, -24);
            p.addCurve({0.4 * u, 24}, {1.68 * u, -13}, {1.68 * u, 13});
        }
        return p;
    }();
    const Shading silk = Shading::linearGradient(
        {Color::rgb255(142, 16, 40), Color::rgb255(230, 46, 50), Color::rgb255(255, 133, 65),
         Color::rgb255(216, 38, 48), Color::rgb255(134, 21, 40)},
        {-34, 0}, {34, 2});
    const Color capShine = Color::rgb255(255, 237, 170);
    const Color thread = Color::rgb255(240, 84, 54);
    for (int i = 0; i < 6; ++i) {
        const double a = 0.075 * std::sin(0.68 * t + 0.8 * i) + 0.02 * std::sin(1.32 * t + i);
        Surface hang = context;
        hang.translateBy(w * (i + 0.53) / 6, 0);
        hang.rotate(a);
        // Cord length and size are seeded only by the index, so each lantern keeps them across
        // frames.
        const double c = 18 + 47 * r(113LL * i + 79);
        const double m = 24 + 10 * r(113LL * i + 395);
        hang.stroke(cubic({0, 0}, {0, c}, {0, 4}, {0, c}), honey, roundStroke(1.1));

        Surface lantern = hang;
        // The body is scaled by m/32, and its top cap reaches 28.4·m/32 above the centre. For m =
        // 32 the centre is at c + 26.56 and the cap top at c − 1.84, covering the cord's end.
        lantern.translateBy(0, c + 0.83 * m);
        lantern.scaleBy(m / 32);
        const double phi = std::sin(t + i);
        // The outer glow drifts ±5 sideways with phi, which also sways the tassel threads.
        outerGlow.draw(lantern, 5 * phi, 3, 65, 0.3);
        lantern.fill(Path::ellipse(QRectF(-34, -26, 68, 52)), silk);
        innerGlow.draw(lantern, 8 * std::sin(0.9 * t + i), 1, 25, 0.34);
        lantern.stroke(ribs, Color::rgb255(159, 41, 49, 0.82), roundStroke(1.2));
        lantern.fill(Path::ellipse(QRectF(-13, -28.4, 26, 6.8)), honey);
        lantern.fill(Path::ellipse(QRectF(-11, -27.1, 22, 2.2)), capShine);
        lantern.fill(Path::ellipse(QRectF(-13, 21.6, 26, 6.8)), honey);
        lantern.fill(Path::ellipse(QRectF(-11, 22.9, 22, 2.2)), capShine);

        Surface tassel = lantern;
        tassel.translateBy(0, 26);
        // The tassel pivots at the lantern's bottom and adds 0.9·a to the lantern's own tilt, so
        // it swings further.
        tassel.rotate(0.9 * a);
        tassel.fill(Path::ellipse(QRectF(-2.5, 1, 5, 8)), honey);
        // Threads of one colour share a path: they are opaque, so one stroke draws them alike.
        Path redThreads, goldThreads;
        for (int k = -3; k <= 3; ++k) {
            // Odd k is red (−3, −1, 1, 3) and even k is gold (−2, 0, 2).
            Path& strand = k % 2 != 0 ? redThreads : goldThreads;
            strand.moveTo(0, 8);
            strand.addCurve({2 * phi + 1.4 * k, 32.0 - std::abs(k)}, {double(k), 13},
                            {phi + k, 22});
        }
        tassel.stroke(redThreads, thread, roundStroke(1));
        tassel.stroke(goldThreads, honey, roundStroke(1));
    }

    for (int j = 0; j < 5; ++j) {
        const long long e = 474 + 113LL * j;
        const double p = fract(0.07 * t + r(e));
        // Five wind streaks cross left to right, once per about 14.3 seconds, from 180 off the
        // left edge to w + 80. They fade in and out with sin(πp).
        const double x0 = (w + 260) * p - 180;
        const double y0 = h * (0.2 + 0.57 * r(e - 316));
        const Color streak = pearl.opacity(0.34 * std::sin(pi * p));
        context.stroke(cubic({x0, y0}, {x0 + 115, y0 - 3}, {x0 + 38, y0 - 13}, {x0 + 72, y0 + 14}),
                       streak, roundStroke(1.1));
        context.stroke(
            cubic({x0 + 75, y0 + 4}, {x0 + 136, y0 - 6}, {x0 + 104, y0 + 9}, {x0 + 122, y0 - 6}),
            streak, roundStroke(0.7));
    }
}

// --- the menorah ---

bool Lights::candleLit(int i, int night) {
    // i = 0 is the shamash, lit on every night.
    if (i == 0)
        return true;
    // Candles are numbered from the right, skipping the shamash.
    const int k = i > 0 ? 5 - i : 4 - i;
    // Outside −4..4 nothing is lit. Night 0 lights only the shamash.
    return i >= -4 && i <= 4 && k <= night;
}

void Lights::hanukkah(Surface context, int night, std::optional<QPointF> anchor) const {
    const Color gold = Color::rgb255(201, 171, 106);
    const Color darkBronze = Color::rgb255(99, 67, 46);
    const Color cupBronze = Color::rgb255(140, 104, 61);
    const Color footBronze = Color::rgb255(118, 81, 55);
    const Color candleBlue = Color::rgb255(105, 153, 197);
    const Color paleBlue = Color::rgb255(152, 185, 218);
    // Without an anchor the lamp stands centred at 61% of the height.
    const QPointF origin = anchor.value_or(QPointF(0.5 * w, 0.61 * h));
    Surface lamp = context;
    lamp.translateBy(origin.x(), origin.y());
    // The shamash's cup stands 21 points above the others.
    auto top = [](int i) { return i == 0 ? -53.0 : -32.0; };

    for (int i = -4; i <= 4; ++i) {
        const double x = 22 * i, yTop = top(i);
        // Each arm curves from the stem at (0, 31) out and up to its cup's base at yTop + 8.
        const Path arm = cubic({0, 31}, {x, yTop + 8}, {x, 31}, {x, 8});
        lamp.stroke(arm, darkBronze, roundStroke(5));
        lamp.stroke(arm, gold, roundStroke(3.5));
        // A thin pale line, one point left of the arm, as its highlight.
        lamp.stroke(cubic({-0.8, 30}, {x - 1, yTop + 8}, {x - 1, 30}, {x - 1, 8}),
                    pearl.opacity(0.75), roundStroke(0.9));
        Path cup;
        cup.moveTo(x - 6, yTop + 5);
        cup.addQuadCurve({x + 6, yTop + 5}, {x, yTop + 20});
        cup.closeSubpath();
        lamp.fill(cup, Shading::linearGradient({cupBronze, honey, pearl, gold}, {x - 6, yTop + 5},
                                               {x + 6, yTop + 7}));
    }

    // Candles come after every arm and cup, so they draw in front of them.
    const Flame flame{static_cast<const FestivalArt&>(*this)};
    for (int i = -4; i <= 4; ++i) {
        const double x = 22 * i, yTop = top(i);
        lamp.fill(Path::roundedRect(QRectF(x - 3, yTop - 14, 6, 21), 2, true),
                  Shading::linearGradient({candleBlue, Color::white(), paleBlue}, {x - 3, yTop},
                                          {x + 3, yTop}));
        if (!candleLit(i, night))
            continue;
        Surface wick = lamp;
        wick.translateBy(x, yTop - 16);
        // The flame is shrunk to under half size. Passing i gives each candle its own flame.
        wick.scaleBy(0.43, 0.48);
        flame.fire(wick, i);
    }

    // The foot is closed below the stem, then covered by a flat base ellipse.
    Path foot;
    foot.moveTo(-3, 25);
    foot.addQuadCurve({-27, 40}, {-2, 36});
    foot.addQuadCurve({27, 40}, {0, 49});
    foot.addQuadCurve({3, 25}, {2, 36});
    foot.closeSubpath();
    lamp.fill(foot,
              Shading::linearGradient({footBronze, pearl, honey, footBronze}, {-26, 36}, {26, 36}));
    lamp.fill(Path::ellipse(QRectF(-26, 39, 52, 4)), gold);
}

namespace {

// Each scene builds a Lights from the frame's art. Christmas lights put the snow behind, the vibe
// variant of Diwali runs quiet, and Hanukkah shows all eight nights at the default anchor.
constexpr SceneRow rows[] = {
    {SceneID::christmasLights,
     [](Surface c, const SceneFrame& f) { Lights{f.art}.christmasLights(c); },
     {.snow = SnowLayer::behind}},
    {SceneID::diwali, [](Surface c, const SceneFrame& f) { Lights{f.art}.diwali(c, false); }},
    {SceneID::diwaliVibe, [](Surface c, const SceneFrame& f) { Lights{f.art}.diwali(c, true); }},
    {SceneID::fanush, [](Surface c, const SceneFrame& f) { Lights{f.art}.fanush(c, false); }},
    {SceneID::springFestival,
     [](Surface c, const SceneFrame& f) { Lights{f.art}.newYearLanterns(c); }},
    {SceneID::fairyStrands, [](Surface c, const SceneFrame& f) { Lights{f.art}.fairyStrands(c); }},
    {SceneID::hanukkah,
     [](Surface c, const SceneFrame& f) { Lights{f.art}.hanukkah(c, 8, std::nullopt); },
     {.content = ArtworkContent::lamp}},
};

} // namespace

std::span<const SceneRow> SceneFamilies::lights() {
    return rows;
}

} // namespace jubrix
