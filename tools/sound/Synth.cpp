/*
 * Builds mono float sample buffers: modal sums decaying sine partials, noiseBurst filters and
 * envelopes noise, mixInto adds a scaled buffer at an offset, and blepSaw returns one band-limited
 * sawtooth sample. Both generators size their output with framesOf.
 */
#include "Synth.h"

#include <algorithm>

namespace jubrix::sound {

std::vector<float> modal(const std::vector<Mode>& modes, double seconds, double attack) {
    std::vector<float> out(framesOf(seconds));
    for (const auto& m : modes) {
        double phase = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = static_cast<double>(i) / sampleRate;
            // Pitch starts at freq*bend and relaxes towards freq; with bend 2 and bendTime 0.02 it
            // is about 1.37x freq after 20 ms.
            const double f = m.freq * (1 + (m.bend - 1) * std::exp(-t / m.bendTime));
            // Accumulating phase keeps the wave continuous through the glide.
            phase += 2 * pi * f / sampleRate;
            const double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
            out[i] += static_cast<float>(m.amp * a * std::exp(-t / m.decay) * std::sin(phase));
        }
    }
    return out;
}

std::vector<float> noiseBurst(Rng& rng, double seconds, double lowCut, double highCut,
                              double attack, double decay) {
    std::vector<float> out(framesOf(seconds));
    // Non-positive cutoffs fall back to 20 Hz and 20 kHz, leaving that side of the band open.
    Biquad hp = Biquad::highpass(lowCut > 0 ? lowCut : 20, 0.7);
    Biquad lp = Biquad::lowpass(highCut > 0 ? highCut : 20000, 0.7);
    Biquad lp2 = Biquad::lowpass(highCut > 0 ? highCut : 20000, 0.7);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
        out[i] = static_cast<float>(lp2(lp(hp(rng.bipolar()))) * a * std::exp(-t / decay));
    }
    return out;
}

void mixInto(std::vector<float>& dst, const std::vector<float>& src, std::ptrdiff_t at,
             double gain) {
    for (std::size_t i = 0; i < src.size(); ++i) {
        const std::ptrdiff_t j = at + static_cast<std::ptrdiff_t>(i);
        // Negative targets are skipped and writing stops at the end of dst, so src is clipped at
        // both sides.
        if (j < 0)
            continue;
        if (static_cast<std::size_t>(j) >= dst.size())
            break;
        dst[static_cast<std::size_t>(j)] += static_cast<float>(gain * src[i]);
    }
}

double blepSaw(double p, double dt) {
    double v = 2 * p - 1;
    if (p < dt) {
        const double x = p / dt;
        // At p = 0 the naive -1 becomes 0, halfway across the reset.
        v -= x + x - x * x - 1;
    } else if (p > 1 - dt) {
        const double x = (p - 1) / dt;
        v -= x * x + x + x + 1;
    }
    return v;
}

} // namespace jubrix::sound
