// Santa in his sleigh behind two galloping reindeer. The scene moves the clip across the screen;
// the clip only loops the flight: galloping legs, bobbing, a scarf streaming in the wind.

#include "Clips.h"
#include "Style.h"

namespace clips {

namespace {

// Sets clip.frames, so the clip is 60 frames long; every period handed to wave and osc below (20,
// 30 and 15 frames) divides 60, as wave requires for a seamless repeat.
constexpr double loop = 60;   // frames at 30 fps
// 60 / 20 gives exactly three strides per loop, so legs, head nod and deer bob all come back to
// their start on the last frame.
constexpr double gallop = 20; // frames per stride
// Base outline width; smaller parts draw with a fraction of it (0.8, 0.7, 0.6).
constexpr double line = 3.2;

const Colour santaRed = hex(0xD01F2E);
const Colour fur = hex(0xFBF7F0);
const Colour skin = hex(0xF6C7A4);
const Colour deerBrown = hex(0xA8683A);
const Colour deerCream = hex(0xF0DAB4);
const Colour antler = hex(0xD9B27A);

// The sleigh rises and falls on a 30-frame cycle, twice per loop; the same function drives the
// sleigh position, Santa's hand and the traces, so their ends stay together.
double sleighBob(double t) {
    return 7 * osc(t, 30, 0.0);
}
// The bob repeats once per stride; phase lets each reindeer bob out of step with the other.
double deerBob(double t, double phase) {
    return 8 * osc(t, gallop, phase);
}

// One leg: a thigh turning at the hip and a shin turning at the knee.
Group leg(const std::string& name, Pt hip, double length, double width, Colour c, double phase,
          double swing, double reach, double bend, double bendPhase) {
    // The two parts add up to 1.02 of length, and the knee sits 2 units above the thigh's end. For
    // length 62: upper 32.24, knee at hip + 30.24, shin 31 long, hoof centre at hip + 62.24.
    const double upper = 0.52 * length, lower = 0.5 * length;
    Group thigh(name);
    // The capsule is built twice, once as the shape and once as the input to volume, so both
    // describe the same outline.
    thigh.shape(capsule(hip, hip + Pt{0, upper}, width, 0.66 * width),
                volume(capsule(hip, hip + Pt{0, upper}, width, 0.66 * width), c, line));
    Group shin(name + " shin");
    // Moving the knee 2 units up the thigh makes the shin overlap it, so no gap opens at the joint
    // when the shin turns.
    const Pt knee = hip + Pt{0, upper - 2};
    const Bez s = capsule(knee, knee + Pt{0, lower}, 0.62 * width, 0.48 * width);
    shin.shape(s, volume(s, c, line));
    // The hoof belongs to the shin group, so it swings with the shin about the knee.
    const Bez hoof = ellipse(knee + Pt{0, lower + 1}, 0.36 * width, 0.3 * width);
    shin.shape(hoof, volume(hoof, hex(0x3B2A22), line * 0.8, 0.3, 0.2));
    // Group keeps children only as Json in items_, so the shin's pivot and rotation must be set
    // before thigh.add copies it in; later changes would not reach the output.
    shin.pivot(knee);
    // The shin turns about the knee by bend ± 18 degrees, e.g. fore legs (bend 36) between 18 and
    // 54 degrees, on top of whatever the thigh is doing.
    shin.xf().rotation = wave({bend}, {18}, gallop, bendPhase, loop);
    thigh.add(shin);
    thigh.pivot(hip);
    // The thigh swings about the hip by reach ± swing, e.g. fore legs (reach -30, swing 30)
    // between -60 and 0 degrees; the shin inherits this turn.
    thigh.xf().rotation = wave({reach}, {swing}, gallop, phase, loop);
    return thigh;
}

// A reindeer facing right, body centred on origin o; phase offsets its stride.
Group reindeer(const std::string& name, Pt o, double phase, bool leader) {
    Group deer(name);
    // Every body-part coordinate below is an offset from the body centre o, so one reindeer
    // drawing serves any position.
    auto at = [&](double x, double y) { return o + Pt{x, y}; };
    // Far legs get a darker brown so they read as being behind the body.
    const Colour far = darker(deerBrown, 0.25);

    // Far legs, behind the body.
    deer.add(leg(name + " far hind", at(-34, 8), 62, 17, far, phase + pi + 0.5, 28, 22, -26,
                 phase + 1.2));
    // Fore legs use the stride phase, hind legs add pi (half a stride); far legs add 0.5 more than
    // their near pair, so no two legs move in unison.
    deer.add(
        leg(name + " far fore", at(30, 10), 62, 16, far, phase + 0.5, 30, -30, 36, phase + 2.2));

    // Tail.
    const Bez tail = transformed(ellipse({0, 0}, 12, 7), at(-66, -16), 1, -30);
    // Drawn before the body, so the body covers the tail's root.
    deer.shape(tail, volume(tail, fur, line));

    // Body and belly.
    const Bez body = smooth({at(-64, -6), at(-50, -27), at(-10, -33), at(34, -29), at(60, -12),
                             at(60, 10), at(40, 27), at(0, 29), at(-44, 25), at(-66, 9)},
                            true);
    // Shapes paint in call order: far legs, tail, body, belly, harness, head, then near legs on
    // top.
    deer.shape(body, volume(body, deerBrown, line));
    const Bez belly =
        smooth({at(-38, 14), at(0, 10), at(38, 12), at(30, 25), at(0, 28), at(-34, 24)}, true);
    // A flat fill with no outline, laid over the body's lower half.
    deer.shape(belly, solid(deerCream));
    gloss(deer, at(-8, -20), 34, 7, -4, 0.45);

    // Harness band with a bell.
    const Bez strap = capsule(at(14, -31), at(10, 28), 9, 9);
    // The strap runs from near the top of the body to its belly edge, in front of the belly patch.
    deer.shape(strap, band(strap, hex(0xC21F30), line * 0.8));

    // Neck and head, nodding with the stride.
    Group head(name + " head");
    const Bez neck =
        smooth({at(28, -20), at(46, -58), at(66, -74), at(84, -66), at(70, -34), at(56, 2)}, true);
    head.shape(neck, volume(neck, deerBrown, line));
    const Bez collar = capsule(at(46, -40), at(72, -28), 9, 9);
    head.shape(collar, band(collar, hex(0xC21F30), line * 0.8));
    const Bez bell = ellipse(at(62, -24), 7.5, 7.5);
    // Collar and bell sit in the head group, so they nod with the head.
    head.shape(bell, gold(bell, line * 0.7));

    // Antlers: the far one leans forward, the near one sweeps back; a dark edge under a
    // lighter core.
    const std::vector<Bez> farAntler = {
        smooth({at(80, -94), at(86, -118), at(98, -134), at(112, -140)}, false),
        smooth({at(86, -118), at(80, -134), at(80, -148)}, false),
        smooth({at(97, -132), at(98, -150)}, false),
    };
    const std::vector<Bez> nearAntler = {
        smooth({at(72, -92), at(64, -118), at(50, -134), at(34, -140)}, false),
        smooth({at(64, -118), at(72, -134), at(74, -148)}, false),
        smooth({at(52, -132), at(52, -150)}, false),
    };
    // Each antler branch is stroked twice: 10 wide, then 6 wide on top, leaving a 2-unit border on
    // each side; the far antler's core is darker than the near one's.
    for (const Bez& b : farAntler) {
        head.stroke(b, ink(antler), 10);
        head.stroke(b, darker(antler, 0.2), 6);
    }
    for (const Bez& b : nearAntler) {
        head.stroke(b, ink(antler), 10);
        head.stroke(b, antler, 6);
    }
    // Ear.
    const Bez ear = smooth({at(68, -88), at(52, -104), at(44, -100), at(58, -82)}, true);
    head.shape(ear, volume(ear, deerBrown, line));
    const Bez skull = smooth({at(62, -84), at(80, -96), at(100, -86), at(120, -70), at(120, -56),
                              at(104, -50), at(82, -54), at(64, -66)},
                             true);
    head.shape(skull, volume(skull, deerBrown, line));
    const Bez snout = ellipse(at(108, -60), 14, 10);
    head.shape(snout, volume(snout, deerCream, line * 0.8, 0.3, 0.15));
    const Bez eye = ellipse(at(90, -78), 5, 6);
    head.shape(eye, solid(hex(0x24160F)));
    head.shape(ellipse(at(91.5, -80.5), 1.8, 1.8), solid(white));
    // Only the lead reindeer gets the glowing nose: a radius-24 radial fill fading from alpha 0.7
    // to 0, drawn first so the larger red nose sits on top.
    if (leader) {
        const Bez glow = ellipse(at(122, -62), 24, 24);
        head.shape(glow,
                   radial(at(122, -62), 24, {{0, hex(0xFF5A4A, 0.7)}, {1, hex(0xFF5A4A, 0)}}));
        const Bez nose = ellipse(at(122, -62), 8.5, 8);
        head.shape(nose, volume(nose, hex(0xE8252B), line * 0.8, 0.55, 0.2));
    } else {
        const Bez nose = ellipse(at(121, -62), 7, 6);
        head.shape(nose, volume(nose, hex(0x3A2620), line * 0.8, 0.3, 0.2));
    }
    const Bez smile = smooth({at(104, -52), at(110, -50), at(116, -53)}, false);
    head.stroke(smile, ink(deerBrown), 2.2);
    // The head turns about a point near the neck base, at offset (40, -20).
    head.pivot(at(40, -20));
    // A ±4 degree nod on the stride period, shifted 0.9 from the stride phase.
    head.xf().rotation = wave({0}, {4}, gallop, phase + 0.9, loop);
    deer.add(head);

    // Near legs, in front of the body.
    deer.add(leg(name + " near hind", at(-44, 10), 64, 19, deerBrown, phase + pi, 28, 22, -26,
                 phase + 0.7));
    // Near legs go last so they overlap the body; colours and hips differ slightly from the far
    // pair.
    deer.add(
        leg(name + " near fore", at(40, 12), 64, 18, deerBrown, phase, 30, -30, 36, phase + 1.7));

    // x stays 0; y is deerBob sampled every 2 frames, and this offset is added to the whole
    // reindeer.
    deer.xf().position = sampled(
        [=](double t) {
            return std::vector<double>{0, deerBob(t, phase)};
        },
        loop, 2);
    return deer;
}

} // namespace

// Builds the clip's layers back to front: dust, traces, both reindeer, the sleigh, then the reins
// on top.
Clip sleighSanta() {
    Clip clip;
    clip.name = "sleigh-santa";
    clip.width = 800;
    clip.height = 600;
    clip.frameRate = 30;
    // The clip length equals loop, so every 60-frame wave and sample set spans the whole clip.
    clip.frames = loop;

    // Magic dust trailing behind the sleigh.
    Group dust("dust");
    for (int i = 0; i < 7; ++i) {
        Group star("twinkle");
        // (i * 5) % 7 visits 0, 5, 3, 1, 6, 4, 2 for i = 0..6, giving each star its own row. E.g.
        // i = 1 gives (77, 400) and i = 2 gives (52, 340).
        const Pt c{70.0 - 9 * i + 16 * (i % 2), 250.0 + 30 * ((i * 5) % 7)};
        // Radii shrink from 22 for the first star to 13 for the last.
        const double r = 22 - 1.5 * i;
        star.shape(ellipse(c, 1.2 * r, 1.2 * r),
                   radial(c, 1.2 * r, {{0, hex(0xFFD86B, 0.55)}, {1, hex(0xFFD86B, 0)}}));
        star.shape(twinkle(c, r), outlined(solid(hex(0xFFE9A8)), hex(0xE0A22E), 1.5));
        star.shape(ellipse(c, 0.18 * r, 0.18 * r), solid(white));
        star.pivot(c);
        // Scale swings between 30 and 110 percent, twice per loop; phase i * 1.9 staggers the
        // stars so they twinkle at different times.
        star.xf().scale = wave({70, 70}, {40, 40}, 30, i * 1.9, loop);
        // The opacity phase matches the scale phase, so a star is brightest when it is largest (20
        // to 100 percent).
        star.xf().opacity = wave({60}, {40}, 30, i * 1.9, loop);
        dust.add(star);
    }
    clip.layers.push_back(dust);

    // Different phases keep the two reindeer from galloping in lockstep.
    const double p1 = 0.0, p2 = 1.1; // stride phases of the rear and lead reindeer
    // The lead reindeer stands 150 right of and 50 above the rear one.
    const Pt deer1{500, 372}, deer2{650, 322};

    // Reins from Santa's hand to both collars.
    Group reins("reins");
    // (338, 322) is next to the mitten's centre (340, 322), and the same sleighBob moves the
    // sleigh group, so the reins start at the hand on every frame.
    auto hand = [](double t) { return Pt{338, 322 + sleighBob(t)}; };
    reins.stroke(sampledPath(
                     [&](double t) {
                         const Pt h = hand(t);
                         // (60, -34) is about the midpoint of the collar capsule, which runs from
                         // (46, -40) to (72, -28); adding deerBob keeps the rein on the bobbing
                         // collar.
                         const Pt c1 = deer1 + Pt{60, -34 + deerBob(t, p1)};
                         const Pt c2 = deer2 + Pt{60, -34 + deerBob(t, p2)};
                         // Five points on every frame, so all sampled shapes share a vertex count
                         // as sampledPath requires; the midpoints are pushed 22 and 16 down so the
                         // reins sag.
                         return smooth({h, lerp(h, c1, 0.5) + Pt{0, 22}, c1,
                                        lerp(c1, c2, 0.5) + Pt{0, 16}, c2},
                                       false);
                     },
                     loop, 2),
                 hex(0x7A2A16), 3.5);
    // Traces from the sleigh's nose to the rear reindeer's chest, behind the team.
    Group traces("traces");
    // The traces are sampled like the reins: three points, every 2 frames.
    traces.stroke(sampledPath(
                      [&](double t) {
                          const Pt a{412, 380 + sleighBob(t)};
                          // The end follows the rear reindeer's bob and its position (500, 372).
                          const Pt b = deer1 + Pt{48, -6 + deerBob(t, p1)};
                          return smooth({a, lerp(a, b, 0.5) + Pt{0, 14}, b}, false);
                      },
                      loop, 2),
                  hex(0x5C2A18), 4);
    // Pushed before the reindeer so the traces pass behind the team.
    clip.layers.push_back(traces);
    // The rear reindeer is pushed first, so the lead reindeer draws over it where they overlap.
    clip.layers.push_back(reindeer("rear reindeer", deer1, p1, false));
    clip.layers.push_back(reindeer("lead reindeer", deer2, p2, true));

    Group sleigh("sleigh");
    // Sack of presents behind Santa.
    const Bez present1 = roundRect({150, 262}, 56, 48, 6);
    sleigh.shape(present1, band(present1, hex(0x2F7FD6), line));
    // The ribbon has the first present's centre and height but width 10, so it runs down its
    // middle.
    sleigh.shape(roundRect({150, 262}, 10, 48, 2),
                 band(roundRect({150, 262}, 10, 48, 2), hex(0xF4C542), 0));
    const Bez present2 = transformed(roundRect({0, 0}, 46, 40, 6), {196, 250}, 1, 12);
    sleigh.shape(present2, band(present2, hex(0x35A853), line));
    const Bez ribbon2 = transformed(roundRect({0, 0}, 46, 9, 2), {196, 250}, 1, 12);
    sleigh.shape(ribbon2, band(ribbon2, hex(0xF7E9B0), 0));
    // The sack is drawn after both presents, so it covers their lower edges.
    const Bez sack = smooth(
        {{118, 292}, {126, 262}, {160, 270}, {206, 268}, {228, 300}, {220, 340}, {120, 340}}, true);
    sleigh.shape(sack, volume(sack, hex(0xB5804F), line));

    // Santa: coat, then the sleigh side hides his lap.
    const Bez coat = smooth(
        {{196, 268}, {250, 250}, {300, 276}, {312, 330}, {290, 370}, {200, 370}, {186, 320}}, true);
    // The coat's lower part is later covered by the sleigh body, drawn at the end of this group.
    sleigh.shape(coat, volume(coat, santaRed, line));
    gloss(sleigh, {232, 282}, 22, 10, -20, 0.5);

    // Head: face, beard, hat.
    Group head("santa head");
    const Bez face = ellipse({258, 222}, 36, 34);
    head.shape(face, volume(face, skin, line, 0.3, 0.2));
    const Bez beard = smooth({{222, 220},
                              {236, 248},
                              {256, 252},
                              {280, 246},
                              {296, 222},
                              {302, 252},
                              {292, 286},
                              {262, 304},
                              {230, 292},
                              {214, 262}},
                             true);
    head.shape(beard, volume(beard, fur, line, 0.2, 0.18));
    const Bez moustache = smooth({{244, 236},
                                  {258, 230},
                                  {276, 234},
                                  {284, 246},
                                  {264, 244},
                                  {258, 240},
                                  {250, 246},
                                  {236, 246}},
                                 true);
    head.shape(moustache, volume(moustache, fur, line * 0.8, 0.2, 0.2));
    head.shape(ellipse({262, 226}, 7, 6),
               volume(ellipse({262, 226}, 7, 6), hex(0xF29A86), line * 0.6, 0.35, 0.2));
    head.shape(ellipse({280, 214}, 4, 5), solid(hex(0x2A1712)));
    head.shape(ellipse({248, 214}, 4, 5), solid(hex(0x2A1712)));
    head.shape(ellipse({238, 228}, 7, 4.5), solid(hex(0xF58F8F, 0.55)));
    head.shape(ellipse({290, 228}, 6, 4.5), solid(hex(0xF58F8F, 0.55)));
    head.stroke(smooth({{240, 203}, {248, 199}, {256, 202}}, false), fur, 4.5);
    head.stroke(smooth({{272, 201}, {280, 198}, {288, 202}}, false), fur, 4.5);
    // Hat, its tip blown back.
    Group hatTip("hat tip");
    const Bez hat = smooth({{222, 196},
                            {238, 168},
                            {210, 156},
                            {176, 168},
                            {160, 190},
                            {182, 180},
                            {214, 178},
                            {268, 170},
                            {296, 196}},
                           true);
    hatTip.shape(hat, volume(hat, santaRed, line));
    const Bez pom = ellipse({158, 194}, 15, 15);
    hatTip.shape(pom, volume(pom, fur, line, 0.25, 0.2));
    // The hat tip swings ±4 degrees about (250, 190) on a 15-frame period, four times per loop.
    hatTip.pivot({250, 190});
    hatTip.xf().rotation = wave({0}, {4}, 15, 0.6, loop);
    // Added before the brim so the brim covers the hat's base; as a child of head it also follows
    // the head's sway.
    head.add(hatTip);
    const Bez brim =
        smooth({{214, 200}, {250, 184}, {296, 192}, {302, 206}, {256, 200}, {216, 214}}, true);
    head.shape(brim, volume(brim, fur, line, 0.2, 0.18));
    head.pivot({258, 260});
    // The whole head, hat included, sways ±2.5 degrees about (258, 260) near the neck.
    head.xf().rotation = wave({0}, {2.5}, 30, 1.3, loop);
    sleigh.add(head);

    // Sleigh body with gold trim and swirl.
    const Bez body = smooth({{78, 262},
                             {112, 248},
                             {132, 286},
                             {152, 330},
                             {300, 336},
                             {356, 326},
                             {392, 300},
                             {424, 306},
                             {418, 352},
                             {384, 396},
                             {326, 420},
                             {136, 424},
                             {96, 408},
                             {76, 352}},
                            true);
    // Drawn after the coat and head, so it hides Santa's lap.
    sleigh.shape(body, volume(body, hex(0xC8162C), line, 0.32, 0.35));
    const Bez trim = smooth({{152, 338}, {300, 343}, {356, 334}, {394, 310}}, false);
    // Dark stroke under a narrower gold one, leaving a 2-unit dark edge on each side.
    sleigh.stroke(trim, hex(0x7A4A12), 9);
    sleigh.stroke(trim, hex(0xF2C45A), 5);
    const Bez swirl =
        smooth({{190, 392}, {230, 372}, {270, 384}, {262, 404}, {244, 396}, {250, 386}}, false);
    sleigh.stroke(swirl, hex(0x7A4A12), 8);
    sleigh.stroke(swirl, hex(0xF6D270), 4.5);
    gloss(sleigh, {110, 300}, 12, 30, 10, 0.45);
    gloss(sleigh, {300, 358}, 60, 8, 0, 0.35);

    // Santa's scarf streams behind him.
    Group scarf("scarf");
    const Colour scarfGreen = hex(0x1E9C5A);
    // Eight points stepping 24 left and 6.5 up from (214, 262); the sway grows from 2 at the neck
    // to 17 at the tip (k from 0 to 1), and the phase shift of -1.2 per point makes the wave
    // travel along the scarf.
    auto scarfLine = [](double t, double lift) {
        std::vector<Pt> c;
        for (int i = 0; i < 8; ++i) {
            const double k = i / 7.0;
            c.push_back(
                {214 - 24.0 * i, 262 - 6.5 * i + lift + (2 + 15 * k) * osc(t, 15, -1.2 * i)});
        }
        return c;
    };
    // The gradient runs from x 226 to 76 along the scarf; the ribbon from eight points is sampled
    // every 2.5 frames.
    scarf.shape(sampledPath([&](double t) { return ribbon(scarfLine(t, 0), 22, 15); }, loop, 2.5),
                outlined(linear({226, 250}, {76, 250},
                                {{0, scarfGreen},
                                 {0.6, lighter(scarfGreen, 0.15)},
                                 {1, darker(scarfGreen, 0.2)}}),
                         ink(scarfGreen), line));
    // White stripes near the fringed end.
    for (int s = 0; s < 2; ++s)
        scarf.stroke(sampledPath(
                         [&, s](double t) {
                             const auto c = scarfLine(t, 0);
                             // Stripe s crosses the segment between points 4 + s and 3 + s, near
                             // the scarf's free end.
                             const Pt a = c[4 + s], b = c[3 + s];
                             const Pt m = lerp(a, b, 0.5);
                             // d is the segment turned by 90 degrees. Leaving out the wave term, b
                             // - a = (24, 6.5) gives d = (-6.5, 24), length about 24.9.
                             const Pt d{-(b.y - a.y), b.x - a.x};
                             // Never zero: consecutive points always differ by 24 in x.
                             const double len = std::hypot(d.x, d.y);
                             // A 16-unit open line across the scarf centred on the segment
                             // midpoint; two vertices on every frame keep the count fixed.
                             return polygon({m + d * (8 / len), m - d * (8 / len)}, false);
                         },
                         loop, 2.5),
                     fur, 5);
    // Added after the coat and body, so the scarf streams in front of them.
    sleigh.add(scarf);

    // Arm holding the reins.
    const Bez sleeve = capsule({282, 292}, {330, 318}, 28, 22);
    sleigh.shape(sleeve, volume(sleeve, santaRed, line));
    const Bez cuff = capsule({324, 313}, {330, 318}, 22, 22);
    sleigh.shape(cuff, volume(cuff, fur, line, 0.2, 0.2));
    // Its centre sits next to where the reins begin, at (338, 322).
    const Bez mitten = ellipse({340, 322}, 13, 12);
    sleigh.shape(mitten, volume(mitten, hex(0x1F6E45), line));

    // Struts and the curled gold runner.
    for (double x : {150.0, 330.0}) {
        const Bez strut = roundRect({x, 440}, 11, 40, 4);
        sleigh.shape(strut, gold(strut, line * 0.8));
    }
    const Bez runner = smooth({{56, 440},
                               {70, 458},
                               {200, 460},
                               {380, 458},
                               {428, 440},
                               {438, 408},
                               {420, 394},
                               {404, 404},
                               {412, 416}},
                              false);
    // 13 under 8.5 leaves a 2.25-unit dark edge on each side of the gold; the thin pale stroke
    // adds a shine along the bottom.
    sleigh.stroke(runner, hex(0x6B3F10), 13);
    sleigh.stroke(runner, hex(0xE5AE45), 8.5);
    sleigh.stroke(smooth({{80, 455}, {200, 456}, {370, 454}}, false), hex(0xFFF1C0), 2.5);

    // The same sleighBob drives the hand and the traces, so everything fixed to the sleigh moves
    // together.
    sleigh.xf().position = sampled(
        [](double t) {
            return std::vector<double>{0, sleighBob(t)};
        },
        loop, 2);
    clip.layers.push_back(sleigh);
    // Pushed last so the reins run over the sleigh, the mitten and both reindeer.
    clip.layers.push_back(reins);
    return clip;
}

} // namespace clips
