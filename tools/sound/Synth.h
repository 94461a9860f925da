// Small building blocks shared by the effect and crowd generators.
#pragma once

#include "Audio.h"

#include <vector>

namespace jubrix::sound {

inline std::size_t framesOf(double seconds) {
    return static_cast<std::size_t>(std::max(0.0, seconds) * sampleRate + 0.5);
}

// A struck resonance: a damped sine with an optional pitch glide from `bend` x f down to f
// (time constant `bendTime`).
struct Mode {
    double freq, amp, decay;
    double bend = 1.0, bendTime = 0.02;
};
std::vector<float> modal(const std::vector<Mode>& modes, double seconds, double attack = 0.0005);

// White noise through a band (band-pass if both set, else low or high pass), shaped by an
// attack and an exponential decay.
std::vector<float> noiseBurst(Rng& rng, double seconds, double lowCut, double highCut,
                              double attack, double decay);

void mixInto(std::vector<float>& dst, const std::vector<float>& src, std::ptrdiff_t at,
             double gain);

// PolyBLEP sawtooth step: one band-limited sample at phase p (0..1) with increment dt.
double blepSaw(double p, double dt);

} // namespace jubrix::sound
