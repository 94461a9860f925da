/*
 * Computes each frame of a scene from the seconds since its start, keeping no state between calls.
 * frameAt picks one of two timelines: pileFrame for the toy-pile group, which fills, bursts and
 * fades, and standardFrame for every other scene, which stretches scene time to the run length,
 * loops previews and freezes on a still time under reduce motion. The SceneLayout helpers supply
 * the seeds, still times and fill times both timelines use.
 */
#include "render/SceneLayout.h"

#include <algorithm>
#include <cmath>

namespace jubrix {

namespace {

// Falls back when the value is absent, zero, negative, NaN or infinite; NaN already fails `*value
// > 0`.
double positiveOr(std::optional<double> value, double fallback) {
    return value && *value > 0 && std::isfinite(*value) ? *value : fallback;
}

std::uint64_t mix(std::uint64_t x) { // splitmix64 finaliser
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

} // namespace

namespace SceneLayout {

bool isBlast(SceneID s) {
    return s == SceneID::birthdayBlast || s == SceneID::confettiThrow ||
           s == SceneID::colorfulThrow;
}

bool isCountdown(SceneID s) {
    return s == SceneID::foilCountdown || s == SceneID::fluffyCountdown;
}

bool keepsRunningUnderReduceMotion(SceneID s) {
    return s == SceneID::winner || isCountdown(s);
}

double stillTime(SceneID s) {
    switch (s) {
    case SceneID::revenue:
    case SceneID::promotion:
    case SceneID::followers:
    case SceneID::winner:
    case SceneID::anniversary: {
        const auto d = duration(s);
        // 67% of the scene's duration, or 5.36 when it has none; for example, a duration of 8 s
        // also gives 5.36.
        return d ? *d * 0.67 : 5.36;
    }
    case SceneID::eidStars:
        return 12;
    case SceneID::cupidArrow:
        return 3.1;
    default:
        return 1.5;
    }
}

int pileSeed(const QDateTime& start, int loopIndex) {
    const std::uint64_t h = mix(std::uint64_t(start.toMSecsSinceEpoch()));
    // The loop index is added after mixing, so successive loops of one run get consecutive seeds
    // before the mask, and a negative index wraps through the unsigned conversion.
    return int((h + std::uint64_t(std::int64_t(loopIndex))) & 0xFFFFFFu);
}

double fillSeconds(SceneID scene, double length) {
    // Runs shorter than 3 s count as 3 s. The money machine bursts 2.25 s (burstSeconds) before
    // the end, so its cycle is exactly the length; other toys burst 2 s after it. Length 12 gives
    // 9.75 or 14.
    const double l = std::max(length, 3.0);
    return scene == SceneID::moneyMachine ? l - 2.25 : l + 2.0;
}

double canvasTime(const Artwork& a) {
    // Only non-money toy scenes remap time; for them `elapsed` is the pile timeline's time.
    if (group(a.scene) != SceneGroup::rireZizxing || a.scene == SceneID::moneyMachine)
        return a.elapsed;
    // While filling, the elapsed share of the playback duration (12 when absent, never below 3)
    // maps onto 0...5.72; elapsed 6 of 12 gives 2.86.
    if (!a.burstAge)
        return std::clamp(a.elapsed / std::max(a.playbackDuration.value_or(12), 3.0), 0.0, 1.0) *
               5.72;
    // After the burst, time restarts at 5.75 and runs on with the burst age; a negative age counts
    // as 0.
    return std::max(*a.burstAge, 0.0) + 5.75;
}

} // namespace SceneLayout

// --- Playback ------------------------------------------------------------------------------------

PlaybackFrame Playback::frame(const QDateTime& now) const {
    return frameAt(start.msecsTo(now) / 1000.0);
}

PlaybackFrame Playback::frameAt(double secondsSinceStart) const {
    // A NaN or infinite offset becomes the start, so the scene never receives a NaN time.
    if (!std::isfinite(secondsSinceStart))
        secondsSinceStart = 0;
    if (group(scene) == SceneGroup::rireZizxing)
        return pileFrame(secondsSinceStart, pileLength());
    return standardFrame(secondsSinceStart);
}

double Playback::tickInterval() const {
    // Reduce motion ticks every 0.1 s for every scene; otherwise a frame rate of 0 or less counts
    // as 1.
    if (reduceMotion)
        return 0.1;
    if (group(scene) == SceneGroup::rireZizxing)
        return 1.0 / 60;
    return 1.0 / std::max(frameRate(scene), 1);
}

bool Playback::paused() const {
    // The toy group keeps its timer under reduce motion; pileFrame fixes its time instead.
    return reduceMotion && group(scene) != SceneGroup::rireZizxing &&
           !SceneLayout::keepsRunningUnderReduceMotion(scene);
}

PlaybackFrame Playback::standardFrame(double since) const {
    const double elapsed = std::max(0.0, since);
    const double still = SceneLayout::stillTime(scene);
    PlaybackFrame f;
    Artwork& a = f.artwork;
    a.reduceMotion = reduceMotion;
    a.characterTopFraction = characterTopFraction;
    a.scene = scene;
    a.number = number;
    a.revenue = revenue;
    a.caption = caption;

    // Blasts run on unscaled wall time. Without reduce motion or preview they fade in over the
    // first 0.25 s and out over the last 0.5 s of the run; with l = 7, t = 0.1 and t = 6.8 both
    // give 0.4.
    if (SceneLayout::isBlast(scene)) {
        a.elapsed = reduceMotion ? still : elapsed;
        if (preview || reduceMotion) {
            f.opacity = 1;
        } else {
            const double l = positiveOr(runLength, duration(scene).value_or(7));
            f.opacity =
                std::clamp(std::min(std::min(4 * elapsed, 1.0), 2 * (l - elapsed)), 0.0, 1.0);
        }
        return f; // seed 0, no playback duration, no burst age
    }

    double sceneTime = elapsed;
    int loop = 0;
    // Countdowns also run on unscaled time; only a preview loops them, with period p.
    if (SceneLayout::isCountdown(scene)) {
        if (preview) {
            const double p = positiveOr(runLength, duration(scene).value_or(12));
            sceneTime = std::fmod(elapsed, p);
            loop = reduceMotion ? 0 : int(std::floor(elapsed / p));
        }
    } else {
        const auto d0 = duration(scene);
        // A missing or non-positive duration counts as 1. Scene time is stretched to the run
        // length: with d = 8 and a run of 16, elapsed 4 gives 2. Previews loop only when the scene
        // has a duration.
        const double d = d0 && *d0 > 0 ? *d0 : 1;
        const double run = positiveOr(runLength, d);
        sceneTime = elapsed * d / run;
        if (preview && d0) {
            sceneTime = std::fmod(sceneTime, d);
            if (!reduceMotion)
                loop = int(std::floor(elapsed / run));
        }
    }
    // Loop 0 outside previews and under reduce motion, so the seed is fixed there; each preview
    // loop varies it.
    a.pileSeed = SceneLayout::pileSeed(start, loop);
    if (reduceMotion && !SceneLayout::keepsRunningUnderReduceMotion(scene))
        sceneTime = still;
    a.elapsed = sceneTime;
    // The raw run length, absent when the run has none.
    a.playbackDuration = runLength;
    f.loopIndex = loop;
    return f;
}

double Playback::pileLength() const {
    // With no run length and no duration this is 12, raised to minimumSeconds when that is larger.
    const double base = positiveOr(runLength, duration(scene).value_or(12));
    return std::max(base, double(minimumSeconds(scene)));
}

PlaybackFrame Playback::pileFrame(double since0, double length) const {
    const bool money = scene == SceneID::moneyMachine;
    const double fill = SceneLayout::fillSeconds(scene, length);
    const double cycle = fill + SceneLayout::burstSeconds;
    double since = std::max(0.0, since0);
    int loop = 0;
    // Only previews repeat the fill-and-burst cycle; a normal run keeps counting, so after the
    // fill it stays bursting with a growing burst age.
    if (preview && cycle > 0) {
        loop = int(std::floor(since / cycle));
        since = std::fmod(since, cycle);
    }
    const bool filling = since < fill;
    const double burstAge = since - fill;

    double sceneTime = since;
    if (money) {
        // The money machine ramps from 0 to 6.35 over fill − 2 s (1 s when fill ≤ 2), plus the
        // burst age once filled. Length 12: fill 9.75, ramp 7.75, and since 3.875 gives 3.175.
        const double ramp = fill - 2 > 0 ? fill - 2 : 1;
        sceneTime = (filling ? 0 : burstAge) + std::min(since / ramp, 1.0) * 6.35;
    }
    const double burstFade =
        filling ? 1 : std::clamp((2.25 - burstAge) / (reduceMotion ? 2.25 : 0.35), 0.0, 1.0);
    // A non-preview money run fades out over the last 0.45 s of its length.
    const double endFade = money && !preview ? std::clamp((length - since) / 0.45, 0.0, 1.0) : 1;

    PlaybackFrame f;
    Artwork& a = f.artwork;
    a.reduceMotion = reduceMotion;
    a.characterTopFraction = characterTopFraction;
    a.scene = scene;
    // Toy frames carry the sample amount and an empty caption, whatever the playback holds, and
    // leave `number` unset.
    a.revenue = RevenueAmount::sample();
    a.caption = MilestoneCaption{};
    // The seed uses loop 0, so every preview loop rebuilds the same pile.
    a.pileSeed = SceneLayout::pileSeed(start, 0);
    a.playbackDuration = length;
    if (reduceMotion) {
        // Reduce motion freezes time and leaves burstAge unset; canvasTime then maps elapsed ==
        // length to the full 5.72 when the length is at least 3 s.
        sceneTime = money ? 6.35 : length;
    } else if (!filling) {
        a.burstAge = burstAge;
    }
    a.elapsed = sceneTime;
    // Whichever fade is lower wins.
    f.opacity = std::min(endFade, burstFade);
    f.loopIndex = loop;
    return f;
}

} // namespace jubrix
