// The scenes' sound effects, synthesised from resonances and filtered noise:
//
//   jubrix-sound-effects SOUND_DIR TOP_DIR --ffmpeg EXE --work DIR
//
// SOUND_DIR receives revenue-ground-impact, revenue-kaching, claw-lift, smiley-shutter and
// pile-burst (wav) and pile-bubbles (m4a, loops); TOP_DIR receives winner-drum-hit (wav).

#include "Synth.h"

#include <cstdio>
#include <filesystem>

using namespace jubrix::sound;

namespace {

constexpr double effectCeilingDb = -1.0;

constexpr double effectMaxLufs = -14.0;

// Transients go up to the ceiling; a sustained effect (the motor) is held to the loudness of the
// others so that no accent towers over the rest.
void peakNormalise(Stereo& s, double db) {
    const double p = samplePeak(s);
    if (p <= 0)
        fail("effect is silent");
    s.scale(dbToGain(db) / p);
    const double lufs = integratedLoudness(s);
    if (std::isfinite(lufs) && lufs > effectMaxLufs)
        s.scale(dbToGain(effectMaxLufs - lufs));
}

// A heavy object landing: a falling low thump, a crunch and a settling rumble.
Stereo groundImpact() {
    Rng rng(101);
    Stereo s(framesOf(1.7));
    auto thump = modal({{42, 1.0, 0.32, 2.6, 0.06}, {71, 0.35, 0.18, 2.0, 0.05}}, 1.7, 0.002);
    s.addMono(thump, 0, 1.0, 0);
    for (int ch = 0; ch < 2; ++ch) {
        auto crunch = noiseBurst(rng, 0.5, 120, 2200, 0.001, 0.045);
        auto debris = noiseBurst(rng, 1.4, 60, 650, 0.01, 0.28);
        auto& out = ch == 0 ? s.l : s.r;
        for (std::size_t i = 0; i < crunch.size(); ++i)
            out[i] += 0.55f * crunch[i];
        for (std::size_t i = 0; i < debris.size(); ++i)
            out[i + framesOf(0.02)] += 0.4f * debris[i];
    }
    // Pebbles settling after the hit.
    for (int k = 0; k < 14; ++k) {
        const double at = 0.08 + 0.6 * std::pow(rng.uniform(), 1.6);
        auto tick = modal(
            {{rng.range(700, 1800), 1, rng.range(0.01, 0.03)}, {rng.range(2000, 3500), 0.5, 0.01}},
            0.15);
        s.addMono(tick, static_cast<std::ptrdiff_t>(framesOf(at)),
                  0.08 * (1 - at) * rng.range(0.4, 1), rng.bipolar() * 0.7);
    }
    fadeOut(s, framesOf(0.3));
    return s;
}

// A big concert drum struck with a hard stick: membrane modes with the pitch drop of a struck
// skin, and the stick's click.
Stereo drumHit() {
    Rng rng(202);
    const double f0 = 92;
    const double ratios[] = {1.0, 1.59, 2.14, 2.30, 2.65, 2.92, 3.16, 3.50};
    std::vector<Mode> modes;
    for (int i = 0; i < 8; ++i)
        modes.push_back({f0 * ratios[i], 1.0 / (1 + 0.9 * i), 0.55 / (1 + 0.8 * i), 1.18, 0.04});
    auto body = modal(modes, 1.3, 0.0008);
    auto stick = noiseBurst(rng, 0.08, 1500, 9000, 0.0002, 0.006);
    auto slap = noiseBurst(rng, 0.3, 150, 1200, 0.0005, 0.03);
    std::vector<float> mono(body.size());
    mixInto(mono, body, 0, 1.0);
    mixInto(mono, stick, 0, 0.5);
    mixInto(mono, slap, 0, 0.6);
    Stereo s(mono.size());
    s.addMono(mono, 0, 1.0, 0);
    fadeOut(s, framesOf(0.25));
    return s;
}

// A cash register: the drawer's clunk, the bell, then coins spilling and settling.
Stereo kaching() {
    Rng rng(303);
    Stereo s(framesOf(1.7));
    for (int k = 0; k < 3; ++k) { // ratchet
        auto click = noiseBurst(rng, 0.05, 800, 5000, 0.0002, 0.004);
        s.addMono(click, static_cast<std::ptrdiff_t>(framesOf(0.022 * k)), 0.35, -0.1);
    }
    auto clunk = modal({{150, 1, 0.05, 1.3, 0.01}, {410, 0.4, 0.03}}, 0.3, 0.001);
    s.addMono(clunk, static_cast<std::ptrdiff_t>(framesOf(0.06)), 0.55, 0);
    auto drawer = noiseBurst(rng, 0.25, 300, 2500, 0.002, 0.035);
    s.addMono(drawer, static_cast<std::ptrdiff_t>(framesOf(0.06)), 0.4, 0);
    // The bell, with a slight beat between two strikes of the same tongue.
    const double fb = 2093;
    std::vector<Mode> bell;
    const double ratios[] = {1.0, 2.32, 4.25, 6.63};
    const double decays[] = {0.9, 0.45, 0.22, 0.12};
    for (int i = 0; i < 4; ++i) {
        bell.push_back({fb * ratios[i], 0.6 / (1 + i), decays[i]});
        bell.push_back({fb * ratios[i] + 1.7, 0.5 / (1 + i), decays[i]});
    }
    auto ring = modal(bell, 1.5, 0.0005);
    s.addMono(ring, static_cast<std::ptrdiff_t>(framesOf(0.1)), 0.9, 0.05);
    // Coins: many small metal pings, dense at first.
    for (int k = 0; k < 34; ++k) {
        const double at = 0.16 + 0.75 * std::pow(rng.uniform(), 1.8);
        const double f = rng.range(3200, 7200);
        auto coin = modal({{f, 1, rng.range(0.03, 0.1)},
                           {f * rng.range(1.4, 1.6), 0.6, 0.03},
                           {f * rng.range(2.1, 2.5), 0.3, 0.02}},
                          0.4);
        s.addMono(coin, static_cast<std::ptrdiff_t>(framesOf(at)),
                  0.22 * (1.2 - at) * rng.range(0.4, 1.0), rng.bipolar() * 0.6);
    }
    fadeOut(s, framesOf(0.35));
    return s;
}

// The claw's winch: a clank, then a motor spinning up and whirring, then a stop.
Stereo clawLift() {
    Rng rng(404);
    const double seconds = 1.8;
    Stereo s(framesOf(seconds));
    std::vector<float> motor(s.frames());
    Biquad lp = Biquad::lowpass(2400, 0.7), whineBand = Biquad::bandpass(1450, 8);
    Biquad brushBand = Biquad::bandpass(3200, 2);
    double ph = 0, ph2 = 0;
    for (std::size_t i = 0; i < motor.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double spin = std::min(1.0, t / 0.35);
        const double f = 80 + 55 * spin * spin + 3 * std::sin(2 * pi * 6.5 * t);
        ph += f / sampleRate;
        ph -= std::floor(ph);
        ph2 += 11 * f / sampleRate; // gear whine: eleven teeth per turn
        ph2 -= std::floor(ph2);
        const double saw = blepSaw(ph, f / sampleRate);
        const double brush = brushBand(rng.bipolar()) * (0.6 + 0.4 * std::sin(2 * pi * ph));
        const double env = std::min(1.0, t / 0.06) * std::min(1.0, (seconds - 0.12 - t) / 0.2);
        motor[i] =
            static_cast<float>(std::max(0.0, env) * (0.5 * lp(saw) + 0.25 * std::sin(2 * pi * ph2) +
                                                     0.3 * whineBand(saw) + 0.25 * brush));
    }
    s.addMono(motor, 0, 0.8, 0);
    auto clank = modal({{1180, 1, 0.05}, {2730, 0.6, 0.035}, {4410, 0.3, 0.02}}, 0.3);
    s.addMono(clank, 0, 0.5, -0.2);
    auto stop = modal({{220, 1, 0.06, 1.4, 0.01}, {940, 0.4, 0.03}}, 0.25, 0.001);
    s.addMono(stop, static_cast<std::ptrdiff_t>(framesOf(seconds - 0.2)), 0.5, 0.1);
    fadeOut(s, framesOf(0.05));
    return s;
}

// A camera shutter: the mirror and the curtain, two metallic clicks close together.
Stereo shutter() {
    Rng rng(505);
    Stereo s(framesOf(0.4));
    auto click = [&](double at, double gain, double pan) {
        auto n = noiseBurst(rng, 0.06, 1200, 12000, 0.0002, 0.005);
        auto ring = modal({{3150, 1, 0.012}, {5200, 0.7, 0.009}, {7400, 0.4, 0.006}}, 0.06);
        auto thud = modal({{420, 1, 0.015}}, 0.06, 0.0005);
        std::vector<float> m(n.size());
        mixInto(m, n, 0, 0.8);
        mixInto(m, ring, 0, 0.35);
        mixInto(m, thud, 0, 0.4);
        s.addMono(m, static_cast<std::ptrdiff_t>(framesOf(at)), gain, pan);
    };
    click(0.0, 1.0, -0.05);
    click(0.055, 0.75, 0.05);
    // A short spring wind after the curtain.
    auto wind = noiseBurst(rng, 0.15, 2500, 6000, 0.01, 0.03);
    s.addMono(wind, static_cast<std::ptrdiff_t>(framesOf(0.1)), 0.12, 0);
    fadeOut(s, framesOf(0.05));
    return s;
}

// The pile bursting: a round pop, a puff of air, and a shower of sparkles.
Stereo pileBurst() {
    Rng rng(606);
    Stereo s(framesOf(1.9));
    auto pop = modal({{95, 1, 0.09, 2.2, 0.015}, {190, 0.4, 0.05, 1.8, 0.01}}, 0.5, 0.0005);
    s.addMono(pop, 0, 0.9, 0);
    for (int ch = 0; ch < 2; ++ch) {
        auto puff = noiseBurst(rng, 0.4, 250, 6000, 0.0003, 0.03);
        auto& out = ch == 0 ? s.l : s.r;
        for (std::size_t i = 0; i < puff.size(); ++i)
            out[i] += 0.55f * puff[i];
    }
    for (int k = 0; k < 70; ++k) {
        const double at = 0.03 + 1.1 * std::pow(rng.uniform(), 1.5);
        const double f = 2600 * std::pow(3.2, rng.uniform());
        auto sparkle = modal({{f, 1, rng.range(0.04, 0.22)}, {f * 2.76, 0.25, 0.04}}, 0.8);
        s.addMono(sparkle, static_cast<std::ptrdiff_t>(framesOf(at)),
                  0.13 * (1.3 - at) * rng.range(0.3, 1.0), rng.bipolar() * 0.85);
    }
    fadeOut(s, framesOf(0.4));
    return s;
}

// Bubbles rising through liquid: many small rising chirps (the resonance of a bubble climbs as
// it nears the surface), placed around the loop so that it repeats without a seam.
Stereo pileBubbles() {
    Rng rng(707);
    const double seconds = 4.0;
    Stereo s(framesOf(seconds));
    const int count = static_cast<int>(seconds * 24);
    for (int k = 0; k < count; ++k) {
        const double f0 = 380 * std::pow(4.0, std::pow(rng.uniform(), 1.3));
        const double decay = rng.range(0.012, 0.035) * 700 / f0 * 1.5;
        const double len = decay * 6;
        std::vector<float> b(framesOf(len));
        double ph = 0;
        for (std::size_t i = 0; i < b.size(); ++i) {
            const double t = static_cast<double>(i) / sampleRate;
            const double f = f0 * (1 + 2.2 * t / len);
            ph += 2 * pi * f / sampleRate;
            b[i] =
                static_cast<float>(std::sin(ph) * std::exp(-t / decay) * std::min(1.0, t * 3000));
        }
        const auto at = static_cast<std::ptrdiff_t>(rng.uniform() * s.frames());
        s.addMonoWrapped(b, at, 0.25 * rng.range(0.3, 1.0), rng.bipolar() * 0.7);
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc < 3)
            fail("usage: jubrix-sound-effects SOUND_DIR TOP_DIR --ffmpeg EXE --work DIR");
        const std::string soundDir = argv[1], topDir = argv[2];
        std::string ffmpeg = "ffmpeg", work = ".";
        for (int i = 3; i + 1 < argc; i += 2) {
            const std::string k = argv[i];
            if (k == "--ffmpeg")
                ffmpeg = argv[i + 1];
            else if (k == "--work")
                work = argv[i + 1];
            else
                fail("unknown option " + k);
        }
        std::filesystem::create_directories(soundDir);
        std::filesystem::create_directories(topDir);
        std::filesystem::create_directories(work);
        struct Effect {
            const char* name;
            Stereo (*make)();
            bool top;
        };
        const Effect effects[] = {{"revenue-ground-impact", groundImpact, false},
                                  {"winner-drum-hit", drumHit, true},
                                  {"revenue-kaching", kaching, false},
                                  {"claw-lift", clawLift, false},
                                  {"smiley-shutter", shutter, false},
                                  {"pile-burst", pileBurst, false}};
        for (const auto& e : effects) {
            Stereo s = e.make();
            peakNormalise(s, effectCeilingDb);
            const std::string path = (e.top ? topDir : soundDir) + "/" + e.name + ".wav";
            writeWav(path, s, false);
            std::printf("%s.wav: %.3f s, %.1f LUFS\n", e.name,
                        static_cast<double>(s.frames()) / sampleRate, integratedLoudness(s));
        }
        Stereo bubbles = pileBubbles();
        const double lufs = normalise(bubbles, -20.0, -3.0, true);
        writeWav(work + "/pile-bubbles.wav", bubbles, true);
        encode(ffmpeg, work + "/pile-bubbles.wav", soundDir + "/pile-bubbles.m4a");
        std::filesystem::remove(work + "/pile-bubbles.wav");
        std::printf("pile-bubbles.m4a: %.3f s, %.1f LUFS, loop\n",
                    static_cast<double>(bubbles.frames()) / sampleRate, lufs);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jubrix-sound-effects: %s\n", e.what());
        return 1;
    }
}
