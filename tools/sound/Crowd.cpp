// Audience reactions built from many individually randomised people: clappers with their own
// hands, tempo and place in the room; voices with their own pitch, vowel glide and timing; and
// party noisemakers.
//
//   jubrix-crowd SOUND_DIR --ffmpeg EXE --work DIR
//
// Writes milestone-applause, crowd-new-year, promotion-congratulations, family-yay and
// family-birthday (m4a) into SOUND_DIR.

#include "Synth.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

using namespace jubrix::sound;

namespace {

// Every reaction is normalised to this loudness with a -1.5 dB ceiling in main.
constexpr double crowdLufs = -18.0;

// ---- Hands --------------------------------------------------------------------------------

struct ClapperStyle {
    double rate = 4.2; // claps per second on average
    // start and stop bound the clapping in seconds; each clapper shifts both randomly.
    double start = 0;  // seconds
    double stop = 3;   // seconds
    double gain = 1;
};

// One person clapping: a few slightly different claps from the same pair of hands, repeated at
// their own, slightly unsteady tempo.
void clapper(Stereo& s, Rng& rng, const ClapperStyle& style) {
    // Drawn once per person, so all of one person's claps share a timbre. distance lowers both
    // level and brightness.
    const double centre = rng.range(650, 2300), q = rng.range(1.1, 2.6);
    const double decay = rng.range(0.004, 0.011);
    const double distance = rng.uniform();
    const double pan = rng.bipolar() * 0.9;
    // distance 0 gives 9000 Hz and 1 gives 3500 Hz.
    const double cut = 9000 - 5500 * distance; // far hands sound duller
    // Three variants of the same hands, each with a centre within ±8%, so repeats are not
    // identical.
    std::array<std::vector<float>, 3> claps;
    for (auto& c : claps) {
        // Seven decay times plus 4 ms lets the tail fall to about e^-7, under 0.1%.
        c.resize(framesOf(decay * 7 + 0.004));
        Biquad bp = Biquad::bandpass(centre * rng.range(0.92, 1.08), q);
        Biquad lp = Biquad::lowpass(cut, 0.7), hp = Biquad::highpass(300, 0.7);
        for (std::size_t i = 0; i < c.size(); ++i) {
            const double t = static_cast<double>(i) / sampleRate;
            // A clap is two quick impacts: the palms, then the fingers.
            double env = std::exp(-t / decay) * std::min(1.0, t / 0.0003);
            if (t > 0.0025)
                env += 0.5 * std::exp(-(t - 0.0025) / decay);
            const double n = rng.bipolar();
            // Mixes 75% band-passed and 25% raw noise, then cuts below 300 Hz and above cut.
            c[i] = static_cast<float>(lp(hp(0.75 * bp(n) + 0.25 * n)) * env);
        }
    }
    const double rate = style.rate * rng.range(0.8, 1.25);
    // The first clap falls at a random point within one period after start, so people don't begin
    // in unison.
    double t = style.start + rng.uniform() / rate;
    // Each person stops up to 0.8 s early, so the applause thins out.
    const double stop = style.stop - rng.uniform() * 0.8;
    const double level = style.gain * (1.0 - 0.6 * distance) * rng.range(0.6, 1.0);
    while (t < stop) {
        // Over the last 0.7 s the level sinks to a floor of 0.15; at 0.35 s before stop it is 0.5.
        const double fadeOut = std::clamp((stop - t) / 0.7, 0.15, 1.0);
        s.addMono(claps[static_cast<std::size_t>(rng.below(3))],
                  static_cast<std::ptrdiff_t>(framesOf(t)), level * fadeOut * rng.range(0.75, 1.0),
                  pan);
        // Each interval is jittered by a Gaussian with a spread of 5% of the period.
        t += (1.0 / rate) * (1 + 0.05 * rng.gauss());
    }
}

void applause(Stereo& s, Rng& rng, int people, double start, double stop, double gain,
              double rate = 4.2) {
    for (int i = 0; i < people; ++i)
        clapper(s, rng, {rate, start + 0.35 * std::pow(rng.uniform(), 2), stop, gain});
}

// ---- Voices -------------------------------------------------------------------------------

struct Formants {
    double f1, f2, f3;
};
enum Vowel { A, E, I, O, U, AE };
// Formant triples in Hz, indexed by Vowel, so their order must match the enum.
constexpr Formants vowels[] = {{730, 1090, 2440}, {530, 1840, 2480}, {300, 2250, 3010},
                               {570, 840, 2410},  {320, 870, 2240},  {660, 1720, 2410}};

struct Key {
    // Key lookup assumes keys sorted by at, starting at 0.
    double at; // fraction of the voice's length
    Vowel vowel;
    double pitch; // multiple of the voice's base pitch
    double amp;
};

// A shout or a sung syllable: a band-limited glottal buzz through three moving formants, with
// vibrato, a little pitch wander and breath.
std::vector<float> voice(Rng& rng, double f0, double seconds, const std::vector<Key>& keys,
                         double formantScale) {
    std::vector<float> out(framesOf(seconds));
    std::array<Biquad, 3> formant;
    const double vibRate = rng.range(4.8, 6.2), vibDepth = rng.range(0.008, 0.02);
    double phase = rng.uniform(), wander = 0;
    Biquad tilt = Biquad::lowpass(3200, 0.6), breathBand = Biquad::bandpass(2400, 0.8);
    // Finds the last key at or before x and smoothsteps formants, pitch and amp toward the next
    // key. Past the last key it holds that key's values. With keys at 0.07 and 0.45, x = 0.26
    // gives u = 0.5 and lands halfway.
    auto at = [&](double x) {
        std::size_t k = 0;
        while (k + 1 < keys.size() && keys[k + 1].at <= x)
            ++k;
        if (k + 1 >= keys.size())
            return std::array<double, 5>{vowels[keys[k].vowel].f1, vowels[keys[k].vowel].f2,
                                         vowels[keys[k].vowel].f3, keys[k].pitch, keys[k].amp};
        const auto& a = keys[k];
        const auto& b = keys[k + 1];
        double u = (x - a.at) / std::max(b.at - a.at, 1e-9);
        u = u * u * (3 - 2 * u);
        const auto& fa = vowels[a.vowel];
        const auto& fb = vowels[b.vowel];
        return std::array<double, 5>{fa.f1 + (fb.f1 - fa.f1) * u, fa.f2 + (fb.f2 - fa.f2) * u,
                                     fa.f3 + (fb.f3 - fa.f3) * u, a.pitch + (b.pitch - a.pitch) * u,
                                     a.amp + (b.amp - a.amp) * u};
    };
    std::array<double, 5> p{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // Parameters and formant filters are rebuilt every 32 frames (about 0.67 ms), not per
        // sample.
        if (i % 32 == 0) {
            p = at(t / seconds);
            formant[0] = Biquad::bandpass(p[0] * formantScale, 5);
            formant[1] = Biquad::bandpass(p[1] * formantScale, 9);
            formant[2] = Biquad::bandpass(p[2] * formantScale, 12);
        }
        // A slowly leaking random walk; it moves pitch by at most a few percent.
        wander = 0.999 * wander + 0.001 * rng.bipolar() * 3;
        const double f =
            f0 * p[3] * (1 + vibDepth * std::sin(2 * pi * vibRate * t) + 0.02 * wander);
        const double dt = f / sampleRate;
        phase += dt;
        // Keeps phase in [0, 1).
        phase -= std::floor(phase);
        // blepSaw gets the phase and its step per sample; breath is band-passed noise at 0.18.
        const double src = tilt(blepSaw(phase, dt)) + 0.18 * breathBand(rng.bipolar());
        // Three formants run in parallel with falling weights 1, 0.7 and 0.35.
        const double y = 1.0 * formant[0](src) + 0.7 * formant[1](src) + 0.35 * formant[2](src);
        // Key amplitudes start and end at 0 in every shape here, so voices fade in and out.
        out[i] = static_cast<float>(y * p[4]);
    }
    return out;
}

struct Person {
    double f0, formantScale;
};
Person person(Rng& rng, bool childrenToo) {
    const double r = rng.uniform();
    // With children a quarter of people are children; r in [0.25, 0.6), or [0, 0.6) without
    // children, is a higher adult voice; the rest are low voices.
    if (childrenToo && r < 0.25)
        return {rng.range(260, 340), 1.28};
    if (r < 0.6)
        return {rng.range(185, 255), 1.16};
    return {rng.range(98, 150), 1.0};
}

// Each shape starts and ends at amp 0; pitch rises mid-word and falls back, as an exclamation
// does.
const std::vector<Key> yay = {
    {0, I, 0.95, 0}, {0.07, E, 1.1, 1}, {0.45, E, 1.3, 1}, {0.8, I, 1.05, 0.7}, {1, I, 0.9, 0}};
const std::vector<Key> woo = {
    {0, U, 0.85, 0}, {0.1, U, 1.15, 1}, {0.45, O, 1.55, 1}, {0.85, O, 1.25, 0.6}, {1, U, 1.0, 0}};
const std::vector<Key> hey = {
    {0, AE, 1.0, 0}, {0.1, AE, 1.25, 1}, {0.6, E, 1.15, 0.8}, {1, E, 0.95, 0}};
const std::vector<Key> roar = {
    {0, A, 0.95, 0}, {0.06, A, 1.2, 1}, {0.5, AE, 1.3, 0.9}, {0.85, A, 1.15, 0.6}, {1, A, 1.0, 0}};

void shout(Stereo& s, Rng& rng, const std::vector<Key>& keys, double at, double length, double gain,
           bool childrenToo) {
    const Person p = person(rng, childrenToo);
    auto v = voice(rng, p.f0, length, keys, p.formantScale);
    // Per-shout gain is scaled by 0.6–1.0 and pan is kept within ±0.8.
    s.addMono(v, static_cast<std::ptrdiff_t>(framesOf(at)), gain * rng.range(0.6, 1.0),
              rng.bipolar() * 0.8);
}

// Approving chatter: short random syllables at speaking pitch, kept quiet and dull.
void murmur(Stereo& s, Rng& rng, int people, double start, double stop, double gain) {
    for (int i = 0; i < people; ++i) {
        const Person p = person(rng, false);
        // Each person starts within 0.5 s and keeps talking until 0.3 s before stop.
        double t = start + rng.uniform() * 0.5;
        while (t < stop - 0.3) {
            // Two to five syllables. With three, keys sit at 0, 1/3, 2/3 and 1, and the outer two
            // are silent.
            const int syllables = 2 + rng.below(4);
            std::vector<Key> keys;
            for (int k = 0; k <= syllables; ++k) {
                const double x = static_cast<double>(k) / syllables;
                keys.push_back({x, static_cast<Vowel>(rng.below(6)), rng.range(0.9, 1.15),
                                k == 0 || k == syllables ? 0.0 : rng.range(0.4, 1.0)});
            }
            // About 0.14 s per syllable, ±20%.
            const double len = 0.14 * syllables * rng.range(0.8, 1.2);
            auto v = voice(rng, p.f0, len, keys, p.formantScale);
            // An 1800 Hz low pass keeps the chatter behind the shouts.
            Biquad lp = Biquad::lowpass(1800, 0.7);
            for (auto& x : v)
                x = static_cast<float>(lp(x));
            s.addMono(v, static_cast<std::ptrdiff_t>(framesOf(t)), gain, rng.bipolar() * 0.9);
            t += len + rng.range(0.1, 0.6);
        }
    }
}

// ---- Noisemakers --------------------------------------------------------------------------

// A blown party horn: a buzzing reed through a paper tube.
void partyHorn(Stereo& s, Rng& rng, double at, double gain) {
    const double f = rng.range(380, 620), len = rng.range(0.5, 1.0);
    std::vector<float> h(framesOf(len));
    Biquad tube = Biquad::bandpass(f * 2.6, 2.5), lp = Biquad::lowpass(4500, 0.7);
    double ph = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // Pitch starts at 0.88 × f, reaches f after 60 ms and sags by up to 0.1 in the last 120
        // ms; t = 0.03 gives 0.94.
        const double bend =
            0.88 + 0.12 * std::min(1.0, t / 0.06) - 0.1 * std::max(0.0, t - (len - 0.12)) / 0.12;
        const double fi = f * bend * (1 + 0.012 * std::sin(2 * pi * 7 * t));
        ph += fi / sampleRate;
        ph -= std::floor(ph);
        // High for 30% of the period; 0.3 × 1 + 0.7 × (-0.43) is about -0.001, so the pulse has
        // almost no DC.
        const double sq = ph < 0.3 ? 1.0 : -0.43; // a reed's narrow pulse
        // A 20 ms attack and 50 ms release avoid clicks at the ends.
        const double env = std::min(1.0, t / 0.02) * std::min(1.0, (len - t) / 0.05);
        h[i] = static_cast<float>(lp(0.6 * tube(sq) + 0.25 * sq) * env);
    }
    s.addMono(h, static_cast<std::ptrdiff_t>(framesOf(at)), gain, rng.bipolar() * 0.7);
}

// A spinning ratchet rattle: a quick train of wooden clicks.
void rattle(Stereo& s, Rng& rng, double at, double gain) {
    const double rate = rng.range(18, 26), len = rng.range(0.8, 1.5), pan = rng.bipolar() * 0.7;
    const double tone = rng.range(1400, 2400);
    // Each gap between clicks is jittered by ±8%.
    for (double t = 0; t < len; t += 1 / rate * rng.range(0.92, 1.08)) {
        // A new click is built for every hit; modal takes no rng, so only the noise part from rng
        // varies between hits.
        auto c = modal({{tone, 1, 0.006}, {tone * 2.3, 0.5, 0.004}}, 0.04, 0.0002);
        auto n = noiseBurst(rng, 0.03, 900, 6000, 0.0002, 0.003);
        mixInto(c, n, 0, 0.8);
        // A 0.1 s swell in and 0.25 s out over the rattle's length.
        const double env = std::min(1.0, t / 0.1) * std::min(1.0, (len - t) / 0.25);
        s.addMono(c, static_cast<std::ptrdiff_t>(framesOf(at + t)), gain * env, pan);
    }
}

// A pea whistle's trill.
void whistle(Stereo& s, Rng& rng, double at, double gain) {
    // The trill rate drives both a ±5% pitch wobble and an amplitude swing between 0.5 and 1.
    const double f = rng.range(2500, 3200), len = rng.range(0.35, 0.7), trill = rng.range(28, 40);
    std::vector<float> w(framesOf(len));
    double ph = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // Phase accumulates in radians and is never wrapped; sin takes any value.
        ph += 2 * pi * f * (1 + 0.05 * std::sin(2 * pi * trill * t)) / sampleRate;
        const double env = std::min(1.0, t / 0.015) * std::min(1.0, (len - t) / 0.04) *
                           (0.75 + 0.25 * std::sin(2 * pi * trill * t));
        w[i] = static_cast<float>(std::sin(ph) * env);
    }
    s.addMono(w, static_cast<std::ptrdiff_t>(framesOf(at)), gain, rng.bipolar() * 0.6);
}

// ---- The room -----------------------------------------------------------------------------

// A small Schroeder room, different per side, so the crowd sits in one space.
void room(Stereo& s, double wet) {
    // Per channel: four parallel feedback combs, then two allpasses in series. Right-side delays
    // are 23 and 7 frames longer so the two sides differ.
    for (int ch = 0; ch < 2; ++ch) {
        auto& x = ch == 0 ? s.l : s.r;
        const std::array<int, 4> combs = {1557 + 23 * ch, 1617 + 23 * ch, 1491 + 23 * ch,
                                          1422 + 23 * ch};
        std::vector<float> y(x.size(), 0.f);
        for (int d : combs) {
            std::vector<float> buf(static_cast<std::size_t>(d), 0.f);
            double lp = 0;
            for (std::size_t i = 0; i < x.size(); ++i) {
                // Reading the slot before writing it delays by d frames. Feedback of 0.78 passes
                // through a one-pole low pass, so each repeat gets duller.
                const float out = buf[i % buf.size()];
                lp = 0.7 * out + 0.3 * lp;
                buf[i % buf.size()] = static_cast<float>(x[i] + lp * 0.78);
                // 0.25 averages the four combs.
                y[i] += out * 0.25f;
            }
        }
        for (int d : {225 + 7 * ch, 556 + 7 * ch}) {
            std::vector<float> buf(static_cast<std::size_t>(d), 0.f);
            for (std::size_t i = 0; i < y.size(); ++i) {
                const float b = buf[i % buf.size()];
                const float in = y[i];
                // Allpass with coefficient 0.5, applied in place on y.
                y[i] = -0.5f * in + b;
                buf[i % buf.size()] = in + 0.5f * b;
            }
        }
        // Only the wet signal is added, on top of the dry one.
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] += static_cast<float>(wet * y[i]);
    }
}

// ---- The reactions ------------------------------------------------------------------------

Stereo milestoneApplause() {
    // A fixed seed makes each run identical; because every call draws from rng, reordering calls
    // changes all later random values.
    Rng rng(11);
    // Sounds reaching past 4.2 s are cut off by addMono.
    Stereo s(framesOf(4.2));
    applause(s, rng, 48, 0.0, 4.2, 0.55);
    for (int i = 0; i < 3; ++i)
        shout(s, rng, woo, rng.range(0.2, 1.4), rng.range(0.7, 1.1), 0.5, false);
    shout(s, rng, hey, 0.5, 0.5, 0.4, false);
    murmur(s, rng, 6, 0.3, 4.0, 0.08);
    room(s, 0.35);
    return s;
}

Stereo crowdNewYear() {
    Rng rng(22);
    Stereo s(framesOf(4.2));
    // All 22 shouts start within 0.25 s, every third a woo and the rest roars, as a room answering
    // midnight.
    for (int i = 0; i < 22; ++i)
        shout(s, rng, i % 3 == 0 ? woo : roar, rng.range(0.0, 0.25), rng.range(1.3, 2.4), 0.4,
              true);
    for (int i = 0; i < 6; ++i)
        shout(s, rng, yay, rng.range(1.2, 2.6), rng.range(0.7, 1.1), 0.35, true);
    applause(s, rng, 36, 0.3, 4.2, 0.45);
    for (int i = 0; i < 5; ++i)
        partyHorn(s, rng, rng.range(0.1, 2.8), 0.22);
    rattle(s, rng, 0.2, 0.2);
    rattle(s, rng, 1.6, 0.16);
    whistle(s, rng, 0.4, 0.1);
    whistle(s, rng, 2.2, 0.08);
    room(s, 0.3);
    return s;
}

Stereo promotionCongratulations() {
    Rng rng(33);
    Stereo s(framesOf(4.5));
    applause(s, rng, 30, 0.1, 4.5, 0.55);
    shout(s, rng, woo, 0.3, 1.0, 0.55, false);
    shout(s, rng, hey, 0.9, 0.55, 0.45, false);
    shout(s, rng, woo, 1.5, 0.9, 0.45, false);
    shout(s, rng, yay, 2.3, 0.8, 0.35, false);
    murmur(s, rng, 10, 0.2, 4.3, 0.12);
    room(s, 0.35);
    return s;
}

Stereo familyYay() {
    Rng rng(44);
    Stereo s(framesOf(3.0));
    for (int i = 0; i < 7; ++i)
        shout(s, rng, yay, rng.range(0.0, 0.15), rng.range(0.9, 1.3), 0.5, true);
    shout(s, rng, woo, 1.3, 0.8, 0.35, true);
    // Family clappers clap a little faster, at 4.8 per second.
    applause(s, rng, 8, 0.4, 3.0, 0.7, 4.8);
    room(s, 0.25);
    return s;
}

Stereo familyBirthday() {
    Rng rng(55);
    Stereo s(framesOf(3.4));
    // A drawn-out "yaaay" together, a couple of whoops, party horns and the family clapping.
    for (int i = 0; i < 6; ++i)
        shout(s, rng, yay, rng.range(0.0, 0.12), rng.range(1.3, 1.7), 0.5, true);
    shout(s, rng, woo, 1.4, 0.9, 0.35, true);
    partyHorn(s, rng, 0.25, 0.3);
    partyHorn(s, rng, 1.2, 0.25);
    partyHorn(s, rng, 2.1, 0.22);
    applause(s, rng, 9, 0.3, 3.4, 0.7, 4.8);
    room(s, 0.25);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc < 2)
            fail("usage: jubrix-crowd SOUND_DIR --ffmpeg EXE --work DIR");
        const std::string soundDir = argv[1];
        std::string ffmpeg = "ffmpeg", work = ".";
        // Options come in pairs; a final option without a value is skipped by the loop condition.
        for (int i = 2; i + 1 < argc; i += 2) {
            const std::string k = argv[i];
            if (k == "--ffmpeg")
                ffmpeg = argv[i + 1];
            else if (k == "--work")
                work = argv[i + 1];
            else
                fail("unknown option " + k);
        }
        std::filesystem::create_directories(soundDir);
        std::filesystem::create_directories(work);
        struct Reaction {
            const char* name;
            Stereo (*make)();
        };
        const Reaction reactions[] = {{"milestone-applause", milestoneApplause},
                                      {"crowd-new-year", crowdNewYear},
                                      {"promotion-congratulations", promotionCongratulations},
                                      {"family-yay", familyYay},
                                      {"family-birthday", familyBirthday}};
        for (const auto& r : reactions) {
            Stereo s = r.make();
            // Faded before normalising so the measured loudness includes the fade; not circular,
            // since reactions don't loop.
            fadeOut(s, framesOf(0.3));
            const double lufs = normalise(s, crowdLufs, -1.5, false);
            const std::string wav = work + "/" + r.name + ".wav";
            // A float WAV avoids quantising and dithering before the encoder.
            writeWav(wav, s, true);
            // The .m4a suffix makes encode use AAC.
            encode(ffmpeg, wav, soundDir + "/" + r.name + ".m4a");
            std::filesystem::remove(wav);
            std::printf("%s.m4a: %.3f s, %.1f LUFS\n", r.name,
                        static_cast<double>(s.frames()) / sampleRate, lufs);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jubrix-crowd: %s\n", e.what());
        return 1;
    }
}
