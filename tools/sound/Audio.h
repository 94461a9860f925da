// Shared sample-level helpers of the sound generators: stereo buffers at 48 kHz, a seeded
// random source, biquad filters, loudness measurement, a peak limiter, WAV files and running
// the external renderers (FluidSynth, FFmpeg).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace jubrix::sound {

constexpr int sampleRate = 48000;
constexpr double pi = 3.14159265358979323846;

// Interleaved stereo, float samples in -1..1.
struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(std::size_t frames = 0) : l(frames, 0.f), r(frames, 0.f) {}
    std::size_t frames() const { return l.size(); }
    void resize(std::size_t n) {
        l.resize(n, 0.f);
        r.resize(n, 0.f);
    }
    // Adds a mono signal at a frame offset with constant-power pan (-1 left … +1 right).
    void addMono(const std::vector<float>& mono, std::ptrdiff_t at, double gain, double pan);
    // Same, but positions past the end wrap around to the start (for loops).
    void addMonoWrapped(const std::vector<float>& mono, std::ptrdiff_t at, double gain, double pan);
    void scale(double g);
};

// splitmix64: the same numbers on every platform, unlike the standard distributions.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    std::uint64_t next() {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double a, double b) { return a + (b - a) * uniform(); }
    double bipolar() { return uniform() * 2.0 - 1.0; }
    double gauss() {
        double u = uniform();
        if (u < 1e-300)
            u = 1e-300;
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * pi * uniform());
    }
    int below(int n) { return static_cast<int>(uniform() * n) % n; }

private:
    std::uint64_t s;
};

// RBJ cookbook biquad, direct form I.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    static Biquad lowpass(double f, double q);
    static Biquad highpass(double f, double q);
    static Biquad bandpass(double f, double q); // 0 dB peak gain
    static Biquad peaking(double f, double q, double gainDb);
    double operator()(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Integrated loudness (ITU-R BS.1770 K-weighting with the absolute and relative gates), LUFS.
// Returns -inf for silence.
double integratedLoudness(const Stereo& s);
double samplePeak(const Stereo& s);
inline double dbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}
inline double gainToDb(double g) {
    return 20.0 * std::log10(std::max(g, 1e-12));
}

// Brings the peak down to `ceiling` with a smooth gain curve that never lets a sample through
// above it (a window minimum followed by a moving average of the same width). `circular` treats
// the buffer as a loop so the curve is continuous across the seam.
void limitPeaks(Stereo& s, double ceiling, bool circular);

// Scales to `targetLufs`, limiting peaks to `ceilingDb`; returns the loudness reached.
double normalise(Stereo& s, double targetLufs, double ceilingDb, bool circular);

// Adds frames [n, end) onto [0, end - n) and truncates to n: the ringing of notes that cross
// the end of a loop sounds at its start, as it does when the loop plays on.
void foldTail(Stereo& s, std::size_t n);

// Makes a noise-like buffer of n + overlap frames loop at n with an equal-power crossfade.
void crossfadeLoop(Stereo& s, std::size_t n, std::size_t overlap);

void fadeOut(Stereo& s, std::size_t frames);
void fadeIn(Stereo& s, std::size_t frames);

// 16-bit PCM (TPDF dither from a fixed seed) or 32-bit float WAV.
void writeWav(const std::string& path, const Stereo& s, bool floatSamples);
// Raw little-endian float stereo, as FluidSynth writes it.
Stereo readRawFloat(const std::string& path);

// Runs a program with arguments (no shell); throws on a non-zero exit.
void run(const std::vector<std::string>& argv);

// FFmpeg encoding with every option that keeps the output byte-identical for identical input.
void encode(const std::string& ffmpeg, const std::string& wav, const std::string& out);

[[noreturn]] void fail(const std::string& message);

} // namespace jubrix::sound
