// The canvas dispatch: fits the 960 × 550 design space to the canvas and calls the scene's
// routine.

#include "scenes/FestivalArt.h"

#include "render/MaxxingToy.h"
#include "render/SceneLayout.h"

namespace jubrix {

namespace {

// Maps the pile scenes to a toy kind. ribbonGifts and christmasGifts both give gift, and any other
// scene falls back to button.
MaxxingToy toyOf(SceneID scene) {
    switch (scene) {
    case SceneID::likeButtons:
        return MaxxingToy::button;
    case SceneID::jellyHearts:
        return MaxxingToy::heart;
    case SceneID::foilBalloons:
        return MaxxingToy::balloon;
    case SceneID::ribbonGifts:
        return MaxxingToy::gift;
    case SceneID::pastelPlushies:
        return MaxxingToy::plush;
    case SceneID::coins:
        return MaxxingToy::coin;
    case SceneID::skullPile:
        return MaxxingToy::skull;
    case SceneID::icePile:
        return MaxxingToy::ice;
    case SceneID::capsules:
        return MaxxingToy::pill;
    case SceneID::treePile:
        return MaxxingToy::tree;
    case SceneID::christmasGifts:
        return MaxxingToy::gift;
    default:
        return MaxxingToy::button;
    }
}

} // namespace

void FestivalArt::paint(Surface context, QSizeF size, SceneID scene, double t,
                        std::optional<int> number, const RevenueAmount& revenue,
                        const MilestoneCaption& caption, int pileSeed,
                        std::optional<double> playbackDuration, std::optional<double> burstAge) {
    // k is the design-to-canvas scale. When it is zero, negative or NaN, nothing is drawn.
    const double k = SceneLayout::canvasScale(scene, size.width(), size.height());
    if (!(k > 0))
        return;
    // After scaling, routines draw in design units. w and h are the canvas size in those units;
    // for example, a 1920 × 1100 canvas at k = 2 gives 960 × 550.
    context.scaleBy(k, k);
    FestivalArt art;
    art.w = size.width() / k;
    art.h = size.height() / k;
    art.t = t;
    // headroom is the band at the top that the environment's characterTopFraction reserves.
    art.headroom = art.h * context.environment().characterTopFraction;

    // Milestone scenes are handled here and return, so the second switch only lists them to keep
    // it complete.
    switch (scene) {
    case SceneID::revenue:
    case SceneID::promotion:
    case SceneID::followers:
    case SceneID::winner:
    case SceneID::anniversary: {
        // Falls back to 7 seconds when the scene has no duration.
        const double d = duration(scene).value_or(7);
        if (scene == SceneID::winner) {
            FestivalArt frame = art;
            // Reduced motion freezes the stage at 67% of the duration (4.69 s when the scene has
            // no duration, since 0.67 × 7 = 4.69) and drops the headroom. Only the copied frame
            // changes, so art keeps the real time.
            if (context.environment().reduceMotion) {
                frame.t = duration(scene) ? *duration(scene) * 0.67 : 4.69;
                frame.headroom = 0;
            }
            frame.milestone(context, scene, number, revenue, caption, pileSeed);
            // The message follows the real clock even when the stage is frozen.
            const double run = playbackDuration.value_or(d);
            // Rescales the scene clock onto the playback length. For example, with d = 7 and run =
            // 14, t = 3.5 becomes 7.
            art.winnerMessage(context, caption, t * run / d, run,
                              context.environment().reduceMotion);
        } else {
            art.milestone(context, scene, number, revenue, caption, pileSeed);
        }
        return;
    }
    default:
        break;
    }

    // Every other scene calls its routine on the frame set up above.
    switch (scene) {
    case SceneID::likeButtons:
    case SceneID::jellyHearts:
    case SceneID::foilBalloons:
    case SceneID::ribbonGifts:
    case SceneID::pastelPlushies:
    case SceneID::coins:
    case SceneID::skullPile:
    case SceneID::icePile:
    case SceneID::capsules:
        art.maxxing(context, toyOf(scene), 0, true);
        break;
    case SceneID::treePile:
        art.christmasPile(context, toyOf(scene));
        break;
    case SceneID::christmasGifts:
        art.christmasPile(context, toyOf(scene));
        break;
    case SceneID::blueFluff:
        art.blueFluff(context);
        break;
    case SceneID::sunglassesSmiley:
        art.sunglassesSmiley(context);
        break;
    case SceneID::popcornPremiere:
        art.popcornPremiere(context, pileSeed);
        break;
    case SceneID::clawMachine:
        art.clawMachine(context);
        break;
    case SceneID::moneyMachine:
        // The money machine assumes 14 seconds of playback when none is given.
        art.moneyMachine(context, pileSeed, playbackDuration.value_or(14), burstAge);
        break;
    case SceneID::confettiThrow:
        art.confettiThrow(context, false);
        break;
    case SceneID::colorfulThrow:
        art.confettiThrow(context, true);
        break;
    case SceneID::mangoMarigoldGarland:
        art.mangoMarigoldGarland(context);
        break;
    case SceneID::newYear:
        art.fireworks(context, false);
        break;
    case SceneID::golden2027:
        art.midnight2027(context);
        break;
    case SceneID::foilCountdown:
        art.newYearCountdown(context, false);
        break;
    case SceneID::fluffyCountdown:
        art.newYearCountdown(context, true);
        break;
    case SceneID::stockings:
    case SceneID::santaHats:
        art.christmasOrnaments(context, scene);
        break;
    case SceneID::christmasLights:
        art.christmasLights(context);
        break;
    case SceneID::jingleBells:
        art.jingleBells(context);
        break;
    case SceneID::marigoldToran:
        art.marigoldToran(context);
        break;
    case SceneID::eidLanterns:
        art.eidLanterns(context);
        break;
    case SceneID::eidMoon:
        art.eidMoon(context);
        break;
    case SceneID::eidStars:
        art.eidFloatingStars(context);
        break;
    case SceneID::holi:
        art.holi(context);
        break;
    case SceneID::diwali:
        art.diwali(context, false);
        break;
    case SceneID::fanush:
        art.fanush(context, false);
        break;
    case SceneID::janmashtami:
        art.janmashtami(context);
        break;
    case SceneID::hanami:
        art.blossoms(context);
        break;
    case SceneID::springFestival:
        art.newYearLanterns(context);
        break;
    case SceneID::dragon:
        art.dragon(context);
        break;
    case SceneID::silkGlobes:
        art.festivalLanterns(context, HangingLantern::silkGlobe);
        break;
    case SceneID::palaceLanterns:
        art.festivalLanterns(context, HangingLantern::palace);
        break;
    case SceneID::pleatedLanterns:
        art.festivalLanterns(context, HangingLantern::pleated);
        break;
    case SceneID::ivoryLanterns:
        art.festivalLanterns(context, HangingLantern::ivoryPaper);
        break;
    case SceneID::bubbleHearts:
    case SceneID::fallingHearts:
    case SceneID::cupidArrow:
        // These three draw in the top third only.
        context.clipToRect(QRectF(0, 0, art.w, art.h / 3));
        if (scene == SceneID::bubbleHearts)
            art.bubblingHearts(context);
        else if (scene == SceneID::fallingHearts)
            art.fallingHearts(context);
        else
            art.cupidArrow(context);
        break;
    case SceneID::fairyStrands:
        art.fairyStrands(context);
        break;
    case SceneID::kandilDiyas:
        art.diwaliHangings(context);
        break;
    case SceneID::mariachiFlowers:
        art.mariachiFlowers(context);
        break;
    case SceneID::trumpet:
        art.trumpetDuet(context);
        break;
    case SceneID::candleSkull:
        art.candleSkull(context);
        break;
    case SceneID::muertos:
        art.remembrance(context);
        break;
    case SceneID::skulls:
        art.calaveras(context);
        break;
    case SceneID::birthdayBlast:
        art.blast(context, scene);
        break;
    case SceneID::numberedBirthday:
        // Falls back to 100 when no number is given.
        art.numberCelebration(context, scene, number.value_or(100), caption, playbackDuration);
        break;
    case SceneID::mangoLeaves:
        art.mangoLeaves(context);
        break;
    case SceneID::birthdayVibe:
        art.birthdayDecorations(context, false);
        break;
    case SceneID::diwaliVibe:
        art.diwali(context, true);
        break;
    case SceneID::hanukkah:
        art.hanukkah(context, 8, std::nullopt);
        break;
    case SceneID::amazon:
        art.jungle(context, JungleRegion::amazon);
        break;
    case SceneID::congo:
        art.jungle(context, JungleRegion::congo);
        break;
    case SceneID::westernGhats:
        art.jungle(context, JungleRegion::ghats);
        break;
    case SceneID::borneo:
        art.jungle(context, JungleRegion::borneo);
        break;
    case SceneID::sloth:
    case SceneID::batRoost:
        art.characterVibe(context, scene);
        break;
    case SceneID::petals:
        art.driftingPetals(context, 19);
        break;
    case SceneID::rain:
        art.weather(context, false);
        break;
    case SceneID::storm:
        art.weather(context, true);
        break;
    case SceneID::leaves:
        art.swayingLeaves(context);
        break;
    case SceneID::forest:
        art.forestCanopy(context);
        break;
    // Drawn by clips or by the snow layer, never on the canvas.
    case SceneID::snow:
    case SceneID::sleigh:
    case SceneID::orangeCat:
    case SceneID::tuxedoCat:
    case SceneID::discoSanta:
        break;
    // Handled above.
    case SceneID::revenue:
    case SceneID::promotion:
    case SceneID::followers:
    case SceneID::winner:
    case SceneID::anniversary:
        break;
    }
}

} // namespace jubrix
