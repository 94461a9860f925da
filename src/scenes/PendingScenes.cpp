// Scene routines whose drawing is not written yet: each draws nothing, so its scene shows an empty
// transparent canvas. A family's routines move out of this file into the family's own file when
// that family is drawn.

#include "scenes/FestivalArt.h"

namespace jubrix {

// Toy piles and toy scenes.
void FestivalArt::maxxing(Surface, MaxxingToy, double, bool) const {}
void FestivalArt::christmasPile(Surface, MaxxingToy) const {}
void FestivalArt::blueFluff(Surface) const {}
void FestivalArt::sunglassesSmiley(Surface) const {}
void FestivalArt::popcornPremiere(Surface, int) const {}
void FestivalArt::clawMachine(Surface) const {}
void FestivalArt::moneyMachine(Surface, int, double, std::optional<double>) const {}

// Milestones, numbers, countdowns and the winner stage.
void FestivalArt::milestone(Surface, SceneID, std::optional<int>, const RevenueAmount&,
                            const MilestoneCaption&, int) const {}
void FestivalArt::winnerMessage(Surface, const MilestoneCaption&, double, double, bool) const {}
void FestivalArt::winnerAnnouncement(Surface) const {}
void FestivalArt::numberCelebration(Surface, SceneID, int, const MilestoneCaption&,
                                    std::optional<double>) const {}
void FestivalArt::birthdayDecorations(Surface, bool) const {}
void FestivalArt::midnight2027(Surface) const {}
void FestivalArt::newYearCountdown(Surface, bool) const {}

// Ambient, weather and festival scenes.
void FestivalArt::fireworks(Surface, bool) const {}
void FestivalArt::holi(Surface) const {}
void FestivalArt::weather(Surface, bool) const {}
void FestivalArt::swayingLeaves(Surface) const {}
void FestivalArt::forestCanopy(Surface) const {}
void FestivalArt::jungle(Surface, JungleRegion) const {}
void FestivalArt::characterVibe(Surface, SceneID) const {}
void FestivalArt::christmasOrnaments(Surface, SceneID) const {}
void FestivalArt::jingleBells(Surface) const {}
void FestivalArt::eidLanterns(Surface) const {}
void FestivalArt::eidMoon(Surface) const {}
void FestivalArt::eidFloatingStars(Surface) const {}
void FestivalArt::blossoms(Surface) const {}
void FestivalArt::dragon(Surface) const {}
void FestivalArt::festivalLanterns(Surface, HangingLantern) const {}
void FestivalArt::bubblingHearts(Surface) const {}
void FestivalArt::fallingHearts(Surface) const {}
void FestivalArt::cupidArrow(Surface) const {}
void FestivalArt::driftingPetals(Surface, int) const {}

// Lights and lamps.
void FestivalArt::christmasLights(Surface) const {}
void FestivalArt::diwali(Surface, bool) const {}
void FestivalArt::fanush(Surface, bool) const {}
void FestivalArt::newYearLanterns(Surface) const {}
void FestivalArt::fairyStrands(Surface) const {}
void FestivalArt::hanukkah(Surface, int, std::optional<QPointF>) const {}

// India and Día de Muertos.
void FestivalArt::mangoMarigoldGarland(Surface) const {}
void FestivalArt::marigoldToran(Surface) const {}
void FestivalArt::janmashtami(Surface) const {}
void FestivalArt::diwaliHangings(Surface) const {}
void FestivalArt::mariachiFlowers(Surface) const {}
void FestivalArt::trumpetDuet(Surface) const {}
void FestivalArt::candleSkull(Surface) const {}
void FestivalArt::remembrance(Surface) const {}
void FestivalArt::calaveras(Surface) const {}
void FestivalArt::mangoLeaves(Surface) const {}

} // namespace jubrix
