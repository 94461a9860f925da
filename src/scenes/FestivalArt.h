#pragma once
// The design-space frame every scene routine draws in, the canvas dispatch, and every scene
// routine. Routines are static in spirit: they read the frame's w, h and t and fixed seeds and
// keep no state, so any frame can be drawn without the ones before it. Each routine receives its
// own copy of the surface.

#include "catalog/Scenes.h"
#include "content/ContentValues.h"
#include "render/Surface.h"

#include <QPointF>
#include <QSizeF>
#include <optional>

namespace jubrix {

enum class MaxxingToy;

// Lantern styles of the four hanging-lantern scenes, in scene order.
enum class HangingLantern { silkGlobe, palace, pleated, ivoryPaper };
// Regions of the jungle ambiences; the image is "jungle-" + the case name.
enum class JungleRegion { amazon, congo, ghats, borneo };

// The deterministic noise of every particle routine: the fractional part of sin(n) × 43758.5453.
double unitHash(long long n);

struct FestivalArt {
    double w = 960;
    double h = 550;
    double t = 0;
    double headroom = 0;
    Color honey{1.0, 205 / 255.0, 103 / 255.0};
    Color pearl{1.0, 244 / 255.0, 212 / 255.0};

    // Draws one frame of a canvas scene on a canvas of `size` points.
    static void paint(Surface context, QSizeF size, SceneID scene, double t,
                      std::optional<int> number, const RevenueAmount& revenue,
                      const MilestoneCaption& caption, int pileSeed,
                      std::optional<double> playbackDuration, std::optional<double> burstAge);

    // Paper confetti and blasts.
    void confettiThrow(Surface context, bool colorful) const;
    void blast(Surface context, SceneID scene) const;
    void silverShower(Surface context) const;
    void goldShower(Surface context, int count, double speed, double sizeScale) const;
    void promotionRibbons(Surface context) const;
    void winnerAnnouncement(Surface context) const;

    // Confetti stress (benchmark): `count` paper pieces with the throw's shapes, colours, sizes and
    // tumble, spread over the canvas and falling.
    void paperStress(Surface context, int count) const;

    // Toy piles and toy scenes.
    void maxxing(Surface context, MaxxingToy toy, double entryDelay, bool bursts) const;
    void christmasPile(Surface context, MaxxingToy toy) const;
    void blueFluff(Surface context) const;
    void sunglassesSmiley(Surface context) const;
    void popcornPremiere(Surface context, int seed) const;
    void clawMachine(Surface context) const;
    void moneyMachine(Surface context, int seed, double duration,
                      std::optional<double> burstAge) const;

    // Milestones, numbers and countdowns.
    void milestone(Surface context, SceneID scene, std::optional<int> number,
                   const RevenueAmount& revenue, const MilestoneCaption& caption,
                   int pileSeed) const;
    void winnerMessage(Surface context, const MilestoneCaption& caption, double seconds,
                       double duration, bool reducedMotion) const;
    void numberCelebration(Surface context, SceneID scene, int value,
                           const MilestoneCaption& caption,
                           std::optional<double> playbackDuration) const;
    void birthdayDecorations(Surface context, bool blast) const;
    void midnight2027(Surface context) const;
    void newYearCountdown(Surface context, bool fluffy) const;

    // Ambient, weather and festival scenes.
    void fireworks(Surface context, bool diwali) const;
    void holi(Surface context) const;
    void weather(Surface context, bool storm) const;
    void swayingLeaves(Surface context) const;
    void forestCanopy(Surface context) const;
    void jungle(Surface context, JungleRegion region) const;
    void characterVibe(Surface context, SceneID scene) const;
    void christmasOrnaments(Surface context, SceneID scene) const;
    void jingleBells(Surface context) const;
    void eidLanterns(Surface context) const;
    void eidMoon(Surface context) const;
    void eidFloatingStars(Surface context) const;
    void blossoms(Surface context) const;
    void dragon(Surface context) const;
    void festivalLanterns(Surface context, HangingLantern style) const;
    void bubblingHearts(Surface context) const;
    void fallingHearts(Surface context) const;
    void cupidArrow(Surface context) const;
    void driftingPetals(Surface context, int count) const;

    // Lights and lamps.
    void christmasLights(Surface context) const;
    void diwali(Surface context, bool quiet) const;
    void fanush(Surface context, bool quiet) const;
    void newYearLanterns(Surface context) const;
    void fairyStrands(Surface context) const;
    void hanukkah(Surface context, int night, std::optional<QPointF> anchor) const;

    // India and Día de Muertos.
    void mangoMarigoldGarland(Surface context) const;
    void marigoldToran(Surface context) const;
    void janmashtami(Surface context) const;
    void diwaliHangings(Surface context) const;
    void mariachiFlowers(Surface context) const;
    void trumpetDuet(Surface context) const;
    void candleSkull(Surface context) const;
    void remembrance(Surface context) const;
    void calaveras(Surface context) const;
    void mangoLeaves(Surface context) const;
};

} // namespace jubrix
