// Santa hanging from a mirror ball by both hands, kicking his boots while the ball turns and the
// whole thing swings on its chain. The player adds the disco lighting on top.

#include "Clips.h"
#include "Style.h"

namespace clips {

namespace {

// One full cycle in frames. Every wave period used below (30, 40, 60 and 120) divides it, so each
// swing and pulse ends in the phase it started.
constexpr double loop = 120; // 4 s at 30 fps
constexpr double line = 3.6;
// Handle length, as a fraction of the radius, that makes one cubic Bezier segment approximate a
// quarter circle.
constexpr double k = 0.5522847498;

const Colour santaRed = hex(0xD01F2E);
const Colour fur = hex(0xFBF7F0);
const Colour skin = hex(0xF6C7A4);
const Colour boot = hex(0x2A2226);
const Colour silverLine = hex(0x2E3548);

// Half of a meridian seen head-on: from the top pole round to the bottom pole, bulging by a.
Bez meridian(Pt c, double r, double a) {
    Bez b;
    b.closed = false;
    // There are three vertices: the top pole, a point on the equator moved a to the side, and the
    // bottom pole. Pole handles are horizontal and k*a long, and the equator handles are vertical
    // and k*r long. So a = r draws half the ball's outline, a = 0 a straight vertical line, and a
    // negative a bulges to the left.
    b.v = {{c.x, c.y - r}, {c.x + a, c.y}, {c.x, c.y + r}};
    b.in = {{0, 0}, {0, -k * r}, {k * a, 0}};
    b.out = {{k * a, 0}, {0, k * r}, {0, 0}};
    return b;
}

Group mirrorBall(Pt c, double r) {
    Group ball("mirror ball");
    const Bez sphere = ellipse(c, r, r);
    // The base sphere is a radial gradient centred up and left of the middle, with radius 1.45r,
    // so the ball is lit from the upper left. It is outlined in silverLine.
    ball.shape(sphere, outlined(radial(c + Pt{-0.34 * r, -0.4 * r}, 1.45 * r,
                                       {{0, hex(0xFFFFFF)},
                                        {0.22, hex(0xDCE4F0)},
                                        {0.58, hex(0x8F9CB3)},
                                        {1, hex(0x353E57)}}),
                                silverLine, line));
    // Coloured reflections of the room's lights stay put while the ball turns.
    struct Glow {
        double x, y, radius;
        unsigned colour;
        double alpha;
    };
    // Offsets and radii are fractions of r. Each glow is a disc whose gradient fades from its
    // alpha at the centre to zero at the rim, so it has no hard edge. Because the glows are added
    // before the tiles, the tile lines are drawn over them.
    for (const Glow& g :
         {Glow{0.38, 0.4, 0.5, 0xFF5FD0, 0.5}, Glow{-0.42, 0.45, 0.42, 0x4FE0FF, 0.5},
          Glow{0.3, -0.5, 0.34, 0xFFD36B, 0.55}, Glow{-0.1, 0.72, 0.3, 0x9B7BFF, 0.45}}) {
        const Pt p = c + Pt{g.x * r, g.y * r};
        ball.shape(ellipse(p, g.radius * r, g.radius * r),
                   radial(p, g.radius * r, {{0, hex(g.colour, g.alpha)}, {1, hex(g.colour, 0)}}));
    }
    // Rows of mirror tiles: fixed latitudes, meridians turning 15 degrees per loop.
    for (int lat = -75; lat <= 75; lat += 15) {
        const double a = lat * pi / 180;
        const double y = c.y - r * std::sin(a), half = r * std::cos(a);
        ball.stroke(polygon({{c.x - half, y}, {c.x + half, y}}, false), hex(0x2E3548, 0.5), 2.4);
        ball.stroke(polygon({{c.x - half * 0.98, y + 2}, {c.x + half * 0.98, y + 2}}, false),
                    hex(0xFFFFFF, 0.45), 1.2);
    }
    // Thirteen meridians start 15 degrees apart, from -90 to 90, and each turns 15 degrees over
    // the loop. So bulge(loop) of meridian m equals bulge(0) of meridian m + 1. The clamp pins any
    // longitude past 90 degrees either way to the outline: meridian 12 never moves, and meridian 0
    // moves in from the left edge. For m = 6, lon runs from 0 to 15 and the bulge from 0 to about
    // 28 with r = 108.
    for (int m = 0; m <= 12; ++m) {
        auto bulge = [=](double t) {
            const double lon = std::clamp(-90 + 15.0 * m + 15.0 * t / loop, -90.0, 90.0);
            return r * std::sin(lon * pi / 180);
        };
        // The path is sampled every 4 frames, giving 31 keys over the 120-frame loop.
        ball.stroke(sampledPath([=](double t) { return meridian(c, r, bulge(t)); }, loop, 4),
                    hex(0x2E3548, 0.5), 2.4);
        // A highlight copy, 2 px right and 2% smaller, in thin white. It shares the dark
        // meridian's bulge, so the two move together.
        ball.stroke(sampledPath(
                        [=](double t) {
                            return meridian(c + Pt{2, 0}, r * 0.98, bulge(t));
                        },
                        loop, 4),
                    hex(0xFFFFFF, 0.4), 1.2);
    }
    gloss(ball, c + Pt{-0.38 * r, -0.5 * r}, 0.34 * r, 0.2 * r, -35, 0.85);
    // Glints flashing on the tiles.
    const Pt glints[] = {{-0.45, -0.2}, {0.2, -0.62}, {0.55, 0.1}, {-0.15, 0.4}, {0.05, -0.1}};
    // Each glint is its own group pivoted on its centre, so its scale pulses in place. Scale and
    // opacity run from 0 to 100 over a 40-frame period, three pulses per loop. The phase of i *
    // 2.3 makes the five glints flash at different times.
    for (int i = 0; i < 5; ++i) {
        Group glint("glint");
        const Pt p = c + Pt{glints[i].x * r, glints[i].y * r};
        glint.shape(ellipse(p, 16, 16),
                    radial(p, 16, {{0, hex(0xFFFFFF, 0.9)}, {1, hex(0xFFFFFF, 0)}}));
        glint.shape(twinkle(p, 22), solid(white));
        glint.pivot(p);
        glint.xf().scale = wave({50, 50}, {50, 50}, 40, i * 2.3, loop);
        glint.xf().opacity = wave({50}, {50}, 40, i * 2.3, loop);
        ball.add(glint);
    }
    return ball;
}

// dir is -1 for the left leg and 1 for the right. It mirrors the ankle's sideways offset, the
// direction the boot's toe points and the leg's resting angle. Trouser, boot, gloss and cuff are
// added in that order, so the fur cuff covers the top of the boot.
Group legWithBoot(const std::string& name, Pt hip, double dir, double phase) {
    Group leg(name);
    const Pt ankle = hip + Pt{dir * 8, 92};
    const Bez trouser = capsule(hip, ankle, 50, 42);
    leg.shape(trouser, volume(trouser, santaRed, line));
    const Bez bootShape =
        smooth({ankle + Pt{-24, -8}, ankle + Pt{24, -8}, ankle + Pt{dir * 28, 14},
                ankle + Pt{dir * 46, 18}, ankle + Pt{dir * 60, 32}, ankle + Pt{dir * 52, 48},
                ankle + Pt{0, 50}, ankle + Pt{-dir * 26, 46}, ankle + Pt{-dir * 28, 18}},
               true);
    leg.shape(bootShape, volume(bootShape, boot, line, 0.35, 0.2));
    gloss(leg, ankle + Pt{dir * 18, 22}, 14, 5, 0, 0.5);
    const Bez cuff = capsule(ankle + Pt{-26, -10}, ankle + Pt{26, -10}, 22, 22);
    leg.shape(cuff, volume(cuff, fur, line, 0.2, 0.18));
    leg.pivot(hip);
    // The leg kicks about the hip: it rests at -dir*4 degrees and swings 16 degrees either way,
    // four times per loop. The right leg's phase of pi keeps it half a cycle from the left.
    leg.xf().rotation = wave({-dir * 4}, {16}, 30, phase, loop);
    return leg;
}

Group santa() {
    Group s("hanging santa");
    // The grip lies between the ring (y 352) and the mittens (y 366), and the whole figure swings
    // about it.
    const Pt grip{800, 362};

    // Legs first: the coat's hem covers the hips.
    s.add(legWithBoot("left leg", {770, 640}, -1, 0));
    s.add(legWithBoot("right leg", {830, 640}, 1, pi));

    // Arms reaching up to the ring, elbows out past the head.
    for (int side : {-1, 1}) {
        // The elbows sit 80 px out, wider than the shoulders at 60 and the wrists at 22, so the
        // raised arms bend out around the head. The wrists end under the mittens.
        const Pt shoulder{800 + side * 60.0, 492};
        const Pt elbow{800 + side * 80.0, 428};
        const Pt wrist{800 + side * 22.0, 384};
        const Bez upper = capsule(shoulder, elbow, 50, 44);
        s.shape(upper, volume(upper, santaRed, line));
        const Bez fore = capsule(elbow, wrist, 44, 38);
        s.shape(fore, volume(fore, santaRed, line));
        // A fur cuff covers the forearm from 78% to 95% of the way from elbow to wrist.
        const Bez cuff = capsule(lerp(elbow, wrist, 0.78), lerp(elbow, wrist, 0.95), 44, 42);
        s.shape(cuff, volume(cuff, fur, line, 0.2, 0.18));
    }

    // Coat: a round belly, white trim, a black belt with a gold buckle.
    const Bez coat = smooth(
        {{742, 470}, {858, 470}, {890, 560}, {872, 640}, {800, 664}, {728, 640}, {710, 560}}, true);
    s.shape(coat, volume(coat, santaRed, line));
    gloss(s, {760, 520}, 22, 36, 18, 0.4);
    const Bez placket = roundRect({800, 590}, 30, 120, 12);
    s.shape(placket, volume(placket, fur, line, 0.2, 0.18));
    const Bez belt =
        smooth({{716, 590}, {800, 604}, {884, 590}, {880, 622}, {800, 636}, {720, 622}}, true);
    s.shape(belt, band(belt, hex(0x2A2226), line, 0.25, 0.1));
    const Bez buckle = roundRect({800, 614}, 44, 36, 7);
    s.shape(buckle, gold(buckle, line));
    // A smaller dark rectangle on top of the gold one leaves only a gold frame as the buckle.
    s.shape(roundRect({800, 614}, 22, 16, 4), solid(hex(0x2A2226)));
    const Bez hem =
        smooth({{724, 640}, {800, 662}, {876, 640}, {872, 668}, {800, 690}, {728, 668}}, true);
    s.shape(hem, volume(hem, fur, line, 0.2, 0.18));

    // Head tipped back, grinning up at the ball.
    Group head("head");
    const Bez face = ellipse({800, 470}, 50, 48);
    head.shape(face, volume(face, skin, line, 0.3, 0.2));
    const Bez beard = smooth({{748, 474},
                              {770, 500},
                              {800, 506},
                              {830, 500},
                              {852, 474},
                              {860, 522},
                              {840, 566},
                              {800, 584},
                              {760, 566},
                              {740, 522}},
                             true);
    head.shape(beard, volume(beard, fur, line, 0.2, 0.18));
    const Bez mouth =
        smooth({{780, 506}, {800, 504}, {820, 506}, {812, 526}, {800, 530}, {788, 526}}, true, 0.8);
    head.shape(mouth, outlined(solid(hex(0x8E2A30)), hex(0x5A1C20), 2.4));
    head.shape(ellipse({800, 524}, 9, 4), solid(hex(0xF07A82)));
    const Bez moustache = smooth({{772, 492},
                                  {800, 484},
                                  {828, 492},
                                  {844, 506},
                                  {816, 504},
                                  {800, 498},
                                  {784, 504},
                                  {756, 506}},
                                 true);
    head.shape(moustache, volume(moustache, fur, line * 0.8, 0.2, 0.2));
    const Bez nose = ellipse({800, 482}, 10, 9);
    head.shape(nose, volume(nose, hex(0xF29A86), line * 0.7, 0.35, 0.2));
    // On each side: a pupil, a white catchlight up and to the right, a translucent cheek 16 px out
    // and 18 px down, and a fur-coloured brow arc above.
    for (int side : {-1, 1}) {
        const Pt e{800 + side * 20.0, 462};
        head.shape(ellipse(e, 5.5, 7), solid(hex(0x2A1712)));
        head.shape(ellipse(e + Pt{1.5, -3}, 2, 2), solid(white));
        head.shape(ellipse(e + Pt{side * 16.0, 18}, 10, 6), solid(hex(0xF58F8F, 0.55)));
        head.stroke(smooth({e + Pt{-10, -16}, e + Pt{0, -21}, e + Pt{10, -17}}, false), fur, 5);
    }
    // The hat is a nested group so it can wobble on its own pivot inside the head. Its transform
    // must be set before head.add, which copies the group's JSON at that moment.
    Group hat("hat");
    const Bez cap = smooth({{752, 440},
                            {770, 408},
                            {812, 398},
                            {856, 412},
                            {886, 440},
                            {900, 476},
                            {886, 470},
                            {852, 440}},
                           true);
    hat.shape(cap, volume(cap, santaRed, line));
    const Bez pom = ellipse({900, 482}, 18, 18);
    hat.shape(pom, volume(pom, fur, line, 0.25, 0.2));
    hat.pivot({820, 420});
    // The hat wobbles 8 degrees either way, twice per loop.
    hat.xf().rotation = wave({0}, {8}, 60, 1.2, loop);
    head.add(hat);
    // The brim is added after the hat group, so it is drawn over the cap's lower edge.
    const Bez brim =
        smooth({{746, 446}, {800, 428}, {852, 440}, {856, 458}, {800, 446}, {746, 462}}, true);
    head.shape(brim, volume(brim, fur, line, 0.2, 0.18));
    // The head nods 3 degrees either way, twice per loop, about a point at the bottom of the face.
    head.pivot({800, 500});
    head.xf().rotation = wave({0}, {3}, 60, 0.4, loop);
    s.add(head);

    // Mittens round the ring, in front of everything.
    for (int side : {-1, 1}) {
        const Bez mitten = ellipse({800 + side * 18.0, 366}, 24, 22);
        s.shape(mitten, volume(mitten, hex(0x1F6E45), line));
        s.stroke(smooth({{800 + side * 8.0, 358}, {800 + side * 10.0, 374}}, false),
                 ink(hex(0x1F6E45)), 2.4);
    }

    // The figure swings 7 degrees either way about the grip, once per loop. Its phase of -0.9
    // against the rig's 0 makes it lag behind the chain's swing.
    s.pivot(grip);
    s.xf().rotation = wave({0}, {7}, 120, -0.9, loop);
    return s;
}

} // namespace

Clip hangingSanta() {
    Clip clip;
    clip.name = "hanging-santa";
    clip.width = 1600;
    clip.height = 900;
    clip.frameRate = 30;
    // The clip lasts exactly one loop, so every wave and sampled path spans the whole clip.
    clip.frames = loop;

    Group rig("rig");
    // Chain of alternating links from the top edge.
    for (int i = 0; i < 7; ++i) {
        const Pt p{800, 10.0 + 17 * i};
        const Bez link = i % 2 ? ellipse(p, 3, 11) : ellipse(p, 7, 11);
        if (i % 2)
            rig.shape(link, volume(link, hex(0xC9D1DE), 2.4, 0.4, 0.3));
        else
            rig.stroke(link, hex(0x59647A), 3.6);
    }
    // The cap sits at y 124, where the ball's top lands: its centre at 232 minus its radius of
    // 108.
    const Bez cap = roundRect({800, 124}, 34, 18, 6);
    rig.shape(cap, volume(cap, hex(0xC9D1DE), line * 0.8, 0.4, 0.35));
    rig.add(mirrorBall({800, 232}, 108));
    // The ring Santa holds.
    rig.stroke(ellipse({800, 352}, 20, 16), hex(0x6B3F10), 9);
    rig.stroke(ellipse({800, 352}, 20, 16), hex(0xF2C45A), 5);
    rig.add(santa());
    // Pivoting at the top centre makes the rig swing 4 degrees either way, once per loop, from
    // where the chain meets the edge. The 112% scale set below grows downward from this point: the
    // boot soles near y 782 land near 876, inside the 900-pixel height.
    rig.pivot({800, 0});
    rig.xf().rotation = wave({0}, {4}, 120, 0, loop);
    // The clip fills the display: Santa hangs from the top edge to just above the bottom one.
    rig.xf().scale = Prop({112, 112});
    // The rig is the clip's only layer.
    clip.layers.push_back(rig);
    return clip;
}

} // namespace clips
