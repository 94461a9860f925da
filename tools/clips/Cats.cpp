// The two cats of the ambient scenes: an orange tabby holding a balloon, and a tuxedo cat lying
// down. Both loop calm idle motion: breathing, blinking, ear flicks, a swishing tail.

#include "Clips.h"
#include "Style.h"

namespace clips {

namespace {

// Builds two looping cat animations as Clip values, each a stack of Groups holding filled shapes
// and strokes. CatLook carries one cat's palette and outline width into the shared eye, ear and
// whiskers helpers, so both cats are drawn from the same parts. Each clip's frame count equals its
// loop length, and that same length is passed to every animated property, so all motion repeats
// together. Motion is either a transform property on a group turning or scaling about its pivot,
// or a path rebuilt for each time by a lambda handed to sampledPath for tails and the balloon
// string.
struct CatLook {
    Colour fur, furShade, light, inner, iris, nose;
    double line;
};

// Almond eye with iris, pupil and two catch-lights; blinks about its centre.
Group eye(const std::string& name, Pt c, double rx, double ry, const CatLook& look, double slit,
          const Prop& blinking) {
    // Shapes are added back to front: white, iris, pupil, then the two catch-lights on top.
    Group g(name);
    const Bez sclera = ellipse(c, rx, ry);
    g.shape(sclera, outlined(solid(hex(0xFFFDF6)), ink(look.fur), look.line));
    // The iris sits one unit below centre and slightly inside the eye; for a 20 by 24 eye its
    // radii are 17.2 by 21.6.
    const Bez iris = ellipse(c + Pt{0, 1}, rx * 0.86, ry * 0.9);
    g.shape(
        iris,
        radial(c + Pt{0, ry * 0.35}, ry,
               {{0, lighter(look.iris, 0.45)}, {0.6, look.iris}, {1, darker(look.iris, 0.45)}}));
    // Pupil width is rx times slit while its height is always 0.7 of ry: the orange cat's 0.28
    // gives 5.6 by 16.8, a narrow slit, and the tuxedo's 0.16 gives 3.2.
    const Bez pupil = ellipse(c + Pt{0, 2}, rx * slit, ry * 0.7);
    g.shape(pupil, solid(hex(0x1A1214)));
    g.shape(ellipse(c + Pt{-rx * 0.3, -ry * 0.38}, rx * 0.26, ry * 0.2), solid(white));
    g.shape(ellipse(c + Pt{rx * 0.32, ry * 0.3}, rx * 0.12, ry * 0.09), solid(hex(0xFFFFFF, 0.8)));
    // With the pivot at the centre the blink scale closes the eye toward its middle; both cats
    // pass one Prop to both eyes, so they blink together.
    g.pivot(c);
    g.xf().scale = blinking;
    return g;
}

// A rounded ear: outer fur and a pink inside, tip pointing along the angle.
Group ear(const std::string& name, Pt base, double size, double angle, const CatLook& look,
          const Prop& twitch) {
    Group g(name);
    // Points are multiples of size, so one outline serves every ear; the outer tip lies at -1.0
    // times size, 66 units up for the orange cat's ears before the angle turns it.
    const Bez outer = transformed(smooth({{-0.55 * size, 0.2 * size},
                                          {-0.42 * size, -0.45 * size},
                                          {-0.08 * size, -1.0 * size},
                                          {0.12 * size, -0.98 * size},
                                          {0.48 * size, -0.42 * size},
                                          {0.6 * size, 0.2 * size}},
                                         true, 0.8),
                                  base, 1, angle);
    g.shape(outer, volume(outer, look.fur, look.line));
    // The inside reaches only 0.76 of size and is narrower, leaving a rim of fur around it; it is
    // drawn with a zero outline width.
    const Bez inner = transformed(smooth({{-0.32 * size, 0.1 * size},
                                          {-0.24 * size, -0.35 * size},
                                          {0.0, -0.76 * size},
                                          {0.28 * size, -0.32 * size},
                                          {0.36 * size, 0.1 * size}},
                                         true, 0.8),
                                  base, 1, angle);
    g.shape(inner, volume(inner, look.inner, 0, 0.3, 0.25));
    // The twitch rotates the whole ear about its base, so the root stays attached to the head.
    g.pivot(base);
    g.xf().rotation = twitch;
    return g;
}

void whiskers(Group& g, Pt c, double dir, Colour colour, double width) {
    // dy runs -8, 0, 8, so the three whiskers spread apart toward their ends: the top one goes
    // from -3.2 through -10.8 to -12, the bottom from 3.2 through 6.8 to 20.
    for (int i = 0; i < 3; ++i) {
        const double dy = -8 + 8.0 * i;
        // dir of -1 sends the whiskers out to the left of c, 1 to the right, reaching 86 units
        // out.
        g.stroke(smooth({c + Pt{dir * 10, dy * 0.4}, c + Pt{dir * 48, dy * 1.1 - 2},
                         c + Pt{dir * 86, dy * 2.0 + 4}},
                        false),
                 colour, width);
    }
}

} // namespace

Clip orangeCat() {
    constexpr double loop = 96; // 4 s at 24 fps
    Clip clip;
    clip.name = "orange-cat";
    clip.width = 600;
    clip.height = 600;
    clip.frameRate = 24;
    clip.frames = loop;
    // Fields follow CatLook's order: fur, furShade, light, inner, iris, nose, then an outline
    // width of 3.4.
    const CatLook look{hex(0xF39A3A),
                       hex(0xD9702A),
                       hex(0xFFF0D8),
                       hex(0xF7A6B0),
                       hex(0x8CC152),
                       hex(0xEE7F8E),
                       3.4};
    const Colour stripe = hex(0xC9621F);
    // The string's start, the fist and the balloon's pivot all use paw, so moving it moves them
    // together.
    const Pt paw{382, 312};

    // Balloon with its string, swaying about the paw that holds it.
    Group balloon("balloon");
    const Colour red = hex(0xF03E5A);
    // The string is stroked twice along the same sampled path, wide and dark under narrow and
    // light, giving an outlined cord; both lambdas must change together or the two strokes part.
    balloon.stroke(
        sampledPath(
            [&](double t) {
                // The two middle points move in opposite directions, 400+s and 432-s, so the
                // string bends while its ends stay at the paw and at 452,188 under the knot.
                const double s = 7 * osc(t, 48, 0.8);
                return smooth({paw, Pt{400 + s, 266}, Pt{432 - s, 222}, Pt{452, 188}}, false);
            },
            loop, 4),
        hex(0x9A8C7E), 4.5);
    balloon.stroke(
        sampledPath(
            [&](double t) {
                const double s = 7 * osc(t, 48, 0.8);
                return smooth({paw, Pt{400 + s, 266}, Pt{432 - s, 222}, Pt{452, 188}}, false);
            },
            loop, 4),
        hex(0xFAF6EE), 2.2);
    const Bez knot = polygon({{444, 190}, {460, 190}, {455, 178}, {449, 178}});
    balloon.shape(knot, outlined(solid(darker(red, 0.15)), ink(red), 2.4));
    // The balloon's first point, 452,180, sits just above the knot at the string's end.
    const Bez skin = smooth({{452, 180},
                             {406, 144},
                             {390, 90},
                             {414, 42},
                             {466, 30},
                             {516, 54},
                             {526, 108},
                             {496, 156}},
                            true);
    balloon.shape(skin, outlined(radial({436, 74}, 140,
                                        {{0, hex(0xFF9FAE)}, {0.42, red}, {1, hex(0x9E1730)}}),
                                 hex(0x8A1328), 3.4));
    gloss(balloon, {432, 74}, 17, 26, 28, 0.85);
    balloon.shape(ellipse({500, 128}, 6, 10), solid(hex(0xFFFFFF, 0.35)));
    // The balloon rotates about the paw, with the same 48 that the string's bend uses.
    balloon.pivot(paw);
    balloon.xf().rotation = wave({0}, {6}, 48, 0, loop);
    clip.layers.push_back(balloon);

    Group cat("orange cat");
    // Tail curling round from behind, its tip swishing.
    cat.shape(sampledPath(
                  [&](double t) {
                      // The first three tail points are fixed and the last three move by 6, 16 and
                      // 26 times s, so the base stays put and the tip swings most.
                      const double s = osc(t, 48, 0.0);
                      return ribbon({{318, 520},
                                     {372, 528},
                                     {420, 506},
                                     {438 + 6 * s, 466},
                                     {430 + 16 * s, 426},
                                     {410 + 26 * s, 398}},
                                    34, 24);
                  },
                  loop, 4),
              outlined(linear({318, 520}, {430, 400},
                              {{0, look.fur}, {0.75, lighter(look.fur, 0.12)}, {1, stripe}}),
                       ink(look.fur), look.line));

    // Body and haunches, breathing.
    Group torso("torso");
    // The body's lowest point, 252,548, is the torso's pivot, so breathing scales it without
    // lifting it off the ground.
    const Bez body = smooth({{196, 350},
                             {252, 326},
                             {310, 350},
                             {342, 430},
                             {334, 516},
                             {252, 548},
                             {168, 516},
                             {160, 430}},
                            true);
    torso.shape(body, volume(body, look.fur, look.line));
    // side mirrors each stripe about x 252: side -1 gives x 174, 190 and 202, side 1 gives 330,
    // 314 and 302.
    for (int side : {-1, 1}) {
        const Bez s1 = ribbon(
            {{252 + side * 78.0, 392}, {252 + side * 62.0, 404}, {252 + side * 50.0, 420}}, 10, 3);
        torso.shape(s1, solid(stripe));
        const Bez s2 = ribbon(
            {{252 + side * 86.0, 432}, {252 + side * 68.0, 446}, {252 + side * 56.0, 462}}, 10, 3);
        torso.shape(s2, solid(stripe));
    }
    const Bez chest =
        smooth({{252, 352}, {296, 392}, {300, 470}, {252, 520}, {204, 470}, {208, 392}}, true);
    torso.shape(chest, volume(chest, look.light, 0, 0.3, 0.18));
    // Haunches sit at x 182 and 322 with the feet at 200 and 304, again mirrored about 252.
    for (int side : {-1, 1}) {
        const Bez haunch = ellipse({252 + side * 70.0, 508}, 52, 40);
        torso.shape(haunch, volume(haunch, look.fur, look.line));
        const Bez foot = ellipse({252 + side * 52.0, 544}, 30, 14);
        torso.shape(foot, volume(foot, look.light, look.line, 0.3, 0.2));
    }
    // Resting paw in front.
    const Bez arm = capsule({218, 404}, {224, 518}, 50, 40);
    torso.shape(arm, volume(arm, look.fur, look.line));
    const Bez restPaw = ellipse({226, 526}, 27, 16);
    torso.shape(restPaw, volume(restPaw, look.light, look.line, 0.3, 0.2));
    torso.pivot({252, 548});
    torso.xf().scale = wave({100, 100}, {0.8, 1.6}, 48, 0, loop);
    cat.add(torso);

    // Raised arm holding the string.
    Group raised("raised arm");
    // The raised arm ends at 374,318, next to paw at 382,312, so the fist drawn on the paw caps
    // it.
    const Bez up = capsule({300, 400}, {374, 318}, 40, 32);
    raised.shape(up, volume(up, look.fur, look.line));
    raised.shape(ribbon({{322, 372}, {338, 362}, {346, 348}}, 9, 3), solid(stripe));
    const Bez fist = ellipse(paw + Pt{-2, 2}, 20, 18);
    raised.shape(fist, volume(fist, look.light, look.line, 0.3, 0.2));
    // Two short light strokes across the fist mark the gaps between its fingers.
    raised.stroke(smooth({paw + Pt{-10, -6}, paw + Pt{-12, 4}}, false), ink(look.light), 2);
    raised.stroke(smooth({paw + Pt{0, -8}, paw + Pt{-2, 4}}, false), ink(look.light), 2);
    cat.add(raised);

    // Head: ears, face, eyes and whiskers; it tilts gently.
    Group head("head");
    // The ears flick in opposite directions and at different times, 30 and 70, so they never move
    // as one.
    head.add(ear("left ear", {188, 214}, 66, -22, look, flick(-9, {30}, loop)));
    head.add(ear("right ear", {314, 212}, 66, 20, look, flick(10, {70}, loop)));
    const Bez skull = smooth({{252, 184},
                              {318, 198},
                              {350, 254},
                              {340, 318},
                              {296, 352},
                              {252, 358},
                              {208, 352},
                              {164, 318},
                              {154, 254},
                              {186, 198}},
                             true);
    head.shape(skull, volume(skull, look.fur, look.line));
    for (int i = -1; i <= 1; ++i) {
        // x offsets of 22, 18 and 14 times i draw the outer forehead marks toward the middle as
        // they go down, while the centre one stays at 252.
        const Bez mark =
            ribbon({{252 + 22.0 * i, 190}, {252 + 18.0 * i, 208}, {252 + 14.0 * i, 226}}, 11, 3);
        head.shape(mark, solid(stripe));
    }
    for (int side : {-1, 1}) {
        const Bez cheekStripe = ribbon(
            {{252 + side * 98.0, 288}, {252 + side * 82.0, 292}, {252 + side * 68.0, 294}}, 9, 3);
        head.shape(cheekStripe, solid(stripe));
    }
    gloss(head, {220, 214}, 40, 14, -18, 0.4);
    const Bez muzzle = smooth({{252, 290},
                               {280, 282},
                               {304, 302},
                               {296, 330},
                               {252, 344},
                               {208, 330},
                               {200, 302},
                               {224, 282}},
                              true);
    head.shape(muzzle, volume(muzzle, look.light, 0, 0.3, 0.15));
    const Prop blinking = blink({40, 84}, loop);
    head.add(eye("left eye", {212, 262}, 20, 24, look, 0.28, blinking));
    head.add(eye("right eye", {292, 262}, 20, 24, look, 0.28, blinking));
    // Cheek blushes sit at x 190 and 314, mirrored about the face's centre line at 252.
    head.shape(ellipse({190, 300}, 16, 9), solid(hex(0xFF7F8C, 0.4)));
    head.shape(ellipse({314, 300}, 16, 9), solid(hex(0xFF7F8C, 0.4)));
    const Bez nose = smooth({{240, 293}, {264, 293}, {252, 306}}, true, 0.5);
    head.shape(nose, volume(nose, look.nose, 2.2, 0.4, 0.2));
    // Both halves of the mouth start below the nose's lowest point at 252,306.
    head.stroke(smooth({{252, 306}, {252, 314}, {242, 322}, {232, 316}}, false), ink(look.light),
                2.6);
    head.stroke(smooth({{252, 314}, {262, 322}, {272, 316}}, false), ink(look.light), 2.6);
    // Whisker centres sit 40 either side of 252, one fanning left and one right.
    whiskers(head, {212, 308}, -1, hex(0xFFFFFF), 2.2);
    whiskers(head, {292, 308}, 1, hex(0xFFFFFF), 2.2);
    // The head tilts about a point near its chin, once over the whole 96-frame loop.
    head.pivot({252, 350});
    head.xf().rotation = wave({0}, {3.5}, 96, 0.6, loop);
    cat.add(head);

    clip.layers.push_back(cat);
    return clip;
}

Clip tuxedoCat() {
    constexpr double loop = 100; // 4 s at 25 fps
    Clip clip;
    clip.name = "tuxedo-cat";
    clip.width = 700;
    clip.height = 500;
    clip.frameRate = 25;
    clip.frames = loop;
    // Same order as the orange cat's look, with an outline width of 3.2.
    const CatLook look{hex(0x2C2C36),
                       hex(0x1C1C24),
                       hex(0xFBF8F2),
                       hex(0xF2A0AE),
                       hex(0xB9D43C),
                       hex(0xF08C9C),
                       3.2};
    // The tail is outlined with furLine rather than ink(look.fur), as the orange tail is.
    const Colour furLine = hex(0x121217);

    Group cat("tuxedo cat");
    // Tail rising behind the body and swaying.
    cat.shape(
        sampledPath(
            [&](double t) {
                // s2 uses a different phase from s, so the tail's tip does not swing in step with
                // its middle; the first three points stay fixed.
                const double s = osc(t, 50, 0.0);
                const double s2 = osc(t, 50, -1.1);
                return ribbon({{190, 400},
                               {130, 384},
                               {100, 340},
                               {104 + 10 * s, 290},
                               {126 + 24 * s2, 250},
                               {150 + 30 * s2, 232}},
                              36, 26);
            },
            loop, 4),
        outlined(linear({180, 400}, {150, 230}, {{0, look.fur}, {1, lighter(look.fur, 0.12)}}),
                 furLine, look.line));

    Group body("body");
    // The loaf's lowest points reach y 458, the height of the body's pivot, so breathing keeps it
    // resting on the ground.
    const Bez loaf = smooth({{150, 380},
                             {190, 300},
                             {300, 272},
                             {430, 282},
                             {520, 320},
                             {560, 400},
                             {520, 448},
                             {330, 458},
                             {180, 450}},
                            true);
    body.shape(loaf, volume(loaf, look.fur, look.line, 0.22, 0.3));
    const Bez haunch = ellipse({232, 384}, 86, 64);
    body.shape(haunch, volume(haunch, look.fur, look.line, 0.2, 0.3));
    gloss(body, {300, 300}, 90, 12, 2, 0.22);
    gloss(body, {214, 340}, 40, 10, -24, 0.2);
    const Bez hindPaw = ellipse({300, 446}, 40, 15);
    body.shape(hindPaw, volume(hindPaw, look.light, look.line, 0.2, 0.2));
    // White bib.
    const Bez bib =
        smooth({{440, 300}, {500, 308}, {530, 372}, {506, 430}, {456, 420}, {440, 360}}, true);
    body.shape(bib, volume(bib, look.light, 0, 0.2, 0.18));
    body.pivot({350, 458});
    body.xf().scale = wave({100, 100}, {0.6, 1.5}, 50, 0, loop);
    cat.add(body);

    // Front paws stretched forward; the near one kneads now and then.
    const Bez farArm = capsule({470, 410}, {580, 436}, 40, 34);
    cat.shape(farArm, volume(farArm, look.fur, look.line, 0.2, 0.3));
    const Bez farPaw = ellipse({590, 438}, 28, 16);
    cat.shape(farPaw, volume(farPaw, look.light, look.line, 0.2, 0.2));
    Group nearArm("near arm");
    const Bez arm = capsule({430, 424}, {536, 452}, 42, 36);
    nearArm.shape(arm, volume(arm, look.fur, look.line, 0.2, 0.3));
    const Bez nearPaw = ellipse({548, 454}, 30, 17);
    nearArm.shape(nearPaw, volume(nearPaw, look.light, look.line, 0.2, 0.2));
    // Two short strokes on the near paw, at x 556 and 564, mark its toes.
    for (int i = 0; i < 2; ++i)
        nearArm.stroke(smooth({{556.0 + 8 * i, 446}, {560.0 + 8 * i, 462}}, false), hex(0xC9C2B8),
                       2);
    // The pivot sits at the shoulder end of the arm, so the flick turns the whole paw about it.
    nearArm.pivot({440, 426});
    nearArm.xf().rotation = flick(-4, {56, 72}, loop);
    cat.add(nearArm);

    // Bow tie, because a tuxedo needs one.
    Group bow("bow tie");
    const Colour bowRed = hex(0xD42A3C);
    const Bez wingL = smooth({{486, 336}, {456, 318}, {450, 350}, {458, 370}, {486, 350}}, true);
    const Bez wingR = smooth({{506, 336}, {536, 318}, {544, 350}, {536, 370}, {506, 350}}, true);
    bow.shape(wingL, volume(wingL, bowRed, look.line * 0.8));
    bow.shape(wingR, volume(wingR, bowRed, look.line * 0.8));
    const Bez knot = roundRect({496, 343}, 20, 22, 6);
    bow.shape(knot, volume(knot, darker(bowRed, 0.15), look.line * 0.8));
    // The bow turns about its knot, once over the whole 100-frame loop.
    bow.pivot({496, 343});
    bow.xf().rotation = wave({0}, {3}, 100, 0.9, loop);
    cat.add(bow);

    // Head with a white blaze, tilting as if listening.
    Group head("head");
    // The ears flick in opposite directions at different times; the right ear is given two times,
    // 64 and 78.
    head.add(ear("left ear", {446, 176}, 64, -26, look, flick(-12, {24}, loop)));
    head.add(ear("right ear", {556, 172}, 64, 22, look, flick(11, {64, 78}, loop)));
    const Bez skull = smooth({{500, 150},
                              {566, 166},
                              {596, 226},
                              {580, 290},
                              {530, 320},
                              {470, 320},
                              {420, 290},
                              {404, 226},
                              {434, 166}},
                             true);
    head.shape(skull, volume(skull, look.fur, look.line, 0.22, 0.3));
    gloss(head, {470, 184}, 34, 10, -16, 0.25);
    // The blaze runs from the forehead down to y 320, the head's lowest point, so it meets the
    // white bib below.
    const Bez blaze = smooth({{500, 196},
                              {514, 240},
                              {552, 278},
                              {530, 314},
                              {500, 320},
                              {470, 314},
                              {448, 278},
                              {486, 240}},
                             true);
    head.shape(blaze, volume(blaze, look.light, 0, 0.2, 0.15));
    // One blinking Prop for both eyes, given three times where the orange cat has two.
    const Prop blinking = blink({46, 50, 90}, loop);
    head.add(eye("left eye", {460, 238}, 20, 22, look, 0.16, blinking));
    head.add(eye("right eye", {540, 238}, 20, 22, look, 0.16, blinking));
    const Bez nose = smooth({{488, 270}, {512, 270}, {500, 283}}, true, 0.5);
    head.shape(nose, volume(nose, look.nose, 2, 0.4, 0.2));
    head.stroke(smooth({{500, 283}, {500, 290}, {490, 298}, {481, 292}}, false), hex(0x8A7E74),
                2.4);
    head.stroke(smooth({{500, 290}, {510, 298}, {519, 292}}, false), hex(0x8A7E74), 2.4);
    head.shape(ellipse({452, 282}, 13, 7), solid(hex(0xFF8FA0, 0.35)));
    head.shape(ellipse({548, 282}, 13, 7), solid(hex(0xFF8FA0, 0.35)));
    whiskers(head, {470, 286}, -1, hex(0xE9E6E0), 2);
    whiskers(head, {530, 286}, 1, hex(0xE9E6E0), 2);
    // The head tilts about 500,320, the bottom of its skull, once over the whole 100-frame loop.
    head.pivot({500, 320});
    head.xf().rotation = wave({0}, {5}, 100, 0.3, loop);
    cat.add(head);

    clip.layers.push_back(cat);
    return clip;
}

} // namespace clips
