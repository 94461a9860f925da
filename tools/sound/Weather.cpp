/*
 * Synthesises looping stereo rain and thunder buffers from an Rng seeded from the caller's seed.
 * Rain renders slightly more than one loop of filtered hiss, hands the extra second to
 * crossfadeLoop, then adds droplet pings through addMonoWrapped. Thunder renders one or two
 * filtered brown-noise rumbles and adds them the same way at random positions.
 */
#include "Weather.h"

#include <algorithm>

namespace jubrix::sound {

Stereo rainLoop(std::size_t frames, std::uint64_t seed) {
    Rng rng(seed * 7919 + 11);
    const std::size_t overlap = sampleRate; // one second of crossfade for the hiss
    // Holds one extra second of hiss past the loop end for crossfadeLoop to blend across the seam.
    Stereo s(frames + overlap);
    // The hiss: two decorrelated noise bands, slowly breathing with a period that divides the loop.
    for (int ch = 0; ch < 2; ++ch) {
        auto& out = ch == 0 ? s.l : s.r;
        Biquad hp1 = Biquad::highpass(450, 0.7), hp2 = Biquad::highpass(450, 0.7);
        Biquad lp1 = Biquad::lowpass(6500, 0.7), lp2 = Biquad::lowpass(9000, 0.5);
        const double phase = rng.uniform() * 2 * pi;
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Time is taken modulo the loop, and the breathing has 2 and 5 whole cycles per loop,
            // so it matches at the seam.
            const double t = static_cast<double>(i % frames) / frames;
            const double breath =
                0.8 + 0.12 * std::sin(2 * pi * 2 * t + phase) + 0.08 * std::sin(2 * pi * 5 * t);
            out[i] = static_cast<float>(lp2(lp1(hp2(hp1(rng.bipolar())))) * 0.35 * breath);
        }
    }
    // Droplets are added after the crossfade, so that pass only ever sees hiss.
    crossfadeLoop(s, frames, overlap);
    // Droplets: short bright pings, and fewer, lower plops on leaves.
    const double seconds = static_cast<double>(frames) / sampleRate;
    auto drops = [&](double perSecond, double fLow, double fHigh, double decayLow, double decayHigh,
                     double gain) {
        const int count = static_cast<int>(perSecond * seconds);
        for (int d = 0; d < count; ++d) {
            const auto at = static_cast<std::ptrdiff_t>(rng.uniform() * frames);
            // Pitch is spread evenly on a log scale between fLow and fHigh.
            const double f0 = fLow * std::pow(fHigh / fLow, rng.uniform());
            const double decay = rng.range(decayLow, decayHigh);
            // Squaring the uniform draw makes most drops quiet and a few loud.
            const double amp = gain * std::pow(rng.uniform(), 2.0);
            // Six decay constants long, where the envelope has fallen to about 0.25%; a 0.004 s
            // decay gives 0.024 s.
            const auto len = static_cast<std::size_t>(decay * 6 * sampleRate);
            std::vector<float> ping(len);
            double ph = 0;
            for (std::size_t i = 0; i < len; ++i) {
                const double t = static_cast<double>(i) / sampleRate;
                const double f = f0 * (1 + 0.8 * t / (decay * 6)); // a drop's rising chirp
                ph += 2 * pi * f / sampleRate;
                // A quarter-millisecond linear attack avoids a click at the onset.
                const double attack = std::min(1.0, t * 4000);
                ping[i] = static_cast<float>(std::sin(ph) * std::exp(-t / decay) * attack);
            }
            s.addMonoWrapped(ping, at, amp, rng.bipolar() * 0.8);
        }
    };
    drops(70, 2200, 7000, 0.002, 0.006, 0.25);
    drops(9, 500, 1400, 0.008, 0.02, 0.35);
    return s;
}

Stereo thunderLoop(std::size_t frames, std::uint64_t seed) {
    Rng rng(seed * 104729 + 3);
    Stereo s(frames);
    const double seconds = static_cast<double>(frames) / sampleRate;
    const int rumbles = seconds > 20 ? 2 : 1;
    for (int k = 0; k < rumbles; ++k) {
        const double length = rng.range(5.0, 7.5);
        const auto len = static_cast<std::size_t>(length * sampleRate);
        std::vector<float> mono(len);
        // Brown noise through low passes: the far-off roll. Its loudness swells a few times as
        // echoes from different distances arrive.
        Biquad lp1 = Biquad::lowpass(140, 0.8), lp2 = Biquad::lowpass(220, 0.6);
        Biquad hp = Biquad::highpass(28, 0.7);
        double brown = 0;
        const int swells = 3 + rng.below(3);
        std::vector<double> swellAt(static_cast<std::size_t>(swells)),
            swellAmp(static_cast<std::size_t>(swells));
        for (int i = 0; i < swells; ++i) {
            // The first swell starts at once at full strength; later ones arrive 0.4 to 2.8 s in
            // at 0.4 to 0.9 of that strength.
            swellAt[static_cast<std::size_t>(i)] = (i == 0 ? 0.0 : rng.range(0.4, 2.8));
            swellAmp[static_cast<std::size_t>(i)] = i == 0 ? 1.0 : rng.range(0.4, 0.9);
        }
        for (std::size_t i = 0; i < len; ++i) {
            const double t = static_cast<double>(i) / sampleRate;
            // Leaky integration of white noise gives brown noise; the 0.998 factor keeps it from
            // drifting without bound.
            brown = 0.998 * brown + rng.bipolar() * 0.06;
            double env = 0;
            for (int j = 0; j < swells; ++j) {
                const double u = t - swellAt[static_cast<std::size_t>(j)];
                if (u > 0)
                    env += swellAmp[static_cast<std::size_t>(j)] * (1 - std::exp(-u / 0.35)) *
                           std::exp(-u / 1.6);
            }
            // A linear fade over the last 0.8 s brings the rumble to zero at its end instead of
            // stopping on a step.
            const double tailFade = std::min(1.0, (length - t) / 0.8);
            mono[i] = static_cast<float>(hp(lp2(lp1(brown))) * env * tailFade);
        }
        // Each rumble starts 0.1 to 0.6 of the way into its share of the loop: for a 30 s loop
        // with two rumbles, between 1.5 and 9 s and between 16.5 and 24 s, so a long one can cross
        // the end.
        const auto at = static_cast<std::ptrdiff_t>((k + rng.range(0.1, 0.6)) * frames / rumbles);
        s.addMonoWrapped(mono, at, 1.0, rng.range(-0.5, 0.5));
    }
    return s;
}

} // namespace jubrix::sound
