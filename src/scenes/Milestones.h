#pragma once
// The staged milestone scenes ("Revenue milestone", "Promotion celebration", "Follower goal",
// "Winner announcement", "Anniversary celebration"): a curtain, a bank of confetti that heaps up
// and bursts, and each scene's centrepiece, told on an eight-second story clock.

#include "catalog/Scenes.h"
#include "content/ContentValues.h"
#include "render/MaxxingToy.h"
#include "scenes/FestivalArt.h"

#include <optional>

namespace jubrix {

struct StageCurtain;

struct Milestones : FestivalArt {
    // Nothing of the composition is drawn from this story time on.
    static constexpr double storyEnd = 7.94;

    // The curtain, with the revenue stage's cash pile, fades out over this much story time before
    // the end.
    static constexpr double curtainFade = 0.45;

    // Story time s = 8 t / the scene's duration.
    static double storyTime(SceneID scene, double t);
    // Scene seconds at story time s.
    static double sceneTime(SceneID scene, double s);

    void milestone(Surface context, SceneID scene, std::optional<int> number,
                   const RevenueAmount& revenue, const MilestoneCaption& caption, int pileSeed,
                   bool reduceMotion) const;
    // t is story time here. With `behind`, that curtain (hanging still) is drawn first, as the
    // first piece of the bank's resting picture: the two then cost one copy a frame.
    void confettiBank(Surface context, SceneID scene, int seed, bool foreground,
                      const StageCurtain* behind = nullptr) const;
    // A Christmas toy pile with the "Merry Christmas" balloon dropping in over it.
    void christmasPile(Surface context, MaxxingToy toy) const;
    // The "Merry Christmas" balloon alone; `asPicture` lets it come from its cached picture once
    // its bounce has settled (tests draw it both ways).
    void christmasBalloon(Surface context, bool asPicture) const;
    // `rest` is the canvas transform the plaque settles under (the stage's, without the impact's
    // shake); by default the context's.
    void revenueTotal(Surface context, const RevenueAmount& amount, bool reduceMotion,
                      const std::optional<Affine>& rest = std::nullopt) const;
    void goldMessage(Surface context, const MilestoneCaption& caption) const;
    void winnerMessage(Surface context, const MilestoneCaption& caption, double seconds,
                       double duration, bool reducedMotion) const;

    // The reveal moment of the winner's name for a run of `duration` seconds.
    static double revealMoment(const MilestoneCaption& caption, double duration);
};

} // namespace jubrix
