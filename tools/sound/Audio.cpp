/*
 * Implements the shared sound helpers: mixing mono signals into a Stereo buffer with
 * constant-power pan, RBJ biquad coefficients, BS.1770 loudness, a look-around peak limiter, loop
 * and fade shaping, WAV output, raw float input and spawning external programs. normalise ties
 * measurement and limiting together: it scales, calls limitPeaks, then re-measures with
 * integratedLoudness, for up to three passes. Every error goes through fail, which throws
 * std::runtime_error, so a caller catches one exception type. In the crowd tool a buffer is faded,
 * normalised, written as a float WAV and then handed to encode, which uses run.
 */
#include "Audio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

// run hands this environment to the spawned program, so it inherits the caller's variables.
extern char** environ;

namespace jubrix::sound {

// Callers such as the crowd tool's main catch std::exception and print the message.
void fail(const std::string& message) {
    throw std::runtime_error(message);
}

void Stereo::addMono(const std::vector<float>& mono, std::ptrdiff_t at, double gain, double pan) {
    // Pan -1..1 maps to an angle of 0..pi/2, and cos and sin of it give gains whose squares sum to
    // gain squared, so power stays constant. Pan 0 gives about 0.707 × gain on each side; pan -1
    // gives gain left and 0 right.
    const double a = (std::clamp(pan, -1.0, 1.0) + 1.0) * pi / 4.0;
    const float gl = static_cast<float>(gain * std::cos(a)),
                gr = static_cast<float>(gain * std::sin(a));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        const std::ptrdiff_t j = at + static_cast<std::ptrdiff_t>(i);
        // Samples before the start are skipped and those past the end stop the loop; the buffer
        // never grows.
        if (j < 0)
            continue;
        if (static_cast<std::size_t>(j) >= frames())
            break;
        l[j] += gl * mono[i];
        r[j] += gr * mono[i];
    }
}

void Stereo::addMonoWrapped(const std::vector<float>& mono, std::ptrdiff_t at, double gain,
                            double pan) {
    const double a = (std::clamp(pan, -1.0, 1.0) + 1.0) * pi / 4.0;
    const float gl = static_cast<float>(gain * std::cos(a)),
                gr = static_cast<float>(gain * std::sin(a));
    const auto n = static_cast<std::ptrdiff_t>(frames());
    for (std::size_t i = 0; i < mono.size(); ++i) {
        // In C++, % of a negative value is negative or zero, hence the correction. With n = 100
        // and at = -3, frame i = 0 lands on 97. A signal longer than the buffer wraps more than
        // once and piles onto itself.
        std::ptrdiff_t j = (at + static_cast<std::ptrdiff_t>(i)) % n;
        if (j < 0)
            j += n;
        l[j] += gl * mono[i];
        r[j] += gr * mono[i];
    }
}

void Stereo::scale(double g) {
    for (auto& v : l)
        v = static_cast<float>(v * g);
    for (auto& v : r)
        v = static_cast<float>(v * g);
}

namespace {
struct Coeffs {
    double w, cw, sw, alpha;
};
// w is the angular frequency per sample and alpha = sin(w) / (2q), the cookbook's bandwidth term.
Coeffs coeffs(double f, double q) {
    const double w = 2 * pi * f / sampleRate;
    return {w, std::cos(w), std::sin(w), std::sin(w) / (2 * q)};
}
// Dividing by a0 lets Biquad::operator() assume a0 = 1. The operator subtracts a1 and a2, so they
// are stored with the cookbook's signs.
Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    Biquad b;
    b.b0 = b0 / a0;
    b.b1 = b1 / a0;
    b.b2 = b2 / a0;
    b.a1 = a1 / a0;
    b.a2 = a2 / a0;
    return b;
}
} // namespace

Biquad Biquad::lowpass(double f, double q) {
    const auto c = coeffs(f, q);
    return normalised((1 - c.cw) / 2, 1 - c.cw, (1 - c.cw) / 2, 1 + c.alpha, -2 * c.cw,
                      1 - c.alpha);
}
Biquad Biquad::highpass(double f, double q) {
    const auto c = coeffs(f, q);
    return normalised((1 + c.cw) / 2, -(1 + c.cw), (1 + c.cw) / 2, 1 + c.alpha, -2 * c.cw,
                      1 - c.alpha);
}
Biquad Biquad::bandpass(double f, double q) {
    const auto c = coeffs(f, q);
    // b0 = alpha and b2 = -alpha give a peak gain of 1 at f.
    return normalised(c.alpha, 0, -c.alpha, 1 + c.alpha, -2 * c.cw, 1 - c.alpha);
}
Biquad Biquad::peaking(double f, double q, double gainDb) {
    const auto c = coeffs(f, q);
    // The dB value is divided by 40, so A is the square root of the linear gain; the response at f
    // is A squared, which is gainDb.
    const double A = std::pow(10.0, gainDb / 40.0);
    return normalised(1 + c.alpha * A, -2 * c.cw, 1 - c.alpha * A, 1 + c.alpha / A, -2 * c.cw,
                      1 - c.alpha / A);
}

// Each channel is K-weighted and squared, mean energies are taken over 400 ms blocks overlapping
// by 75%, and two gates choose which blocks count.
double integratedLoudness(const Stereo& s) {
    // K-weighting at 48 kHz: the high shelf and the high pass of BS.1770.
    auto kweight = [](const std::vector<float>& x) {
        // The lambda builds new filters with zero state for each channel. The fixed coefficients
        // hold only at 48 kHz.
        Biquad shelf;
        shelf.b0 = 1.53512485958697;
        shelf.b1 = -2.69169618940638;
        shelf.b2 = 1.19839281085285;
        shelf.a1 = -1.69065929318241;
        shelf.a2 = 0.73248077421585;
        Biquad hp;
        hp.b0 = 1.0;
        hp.b1 = -2.0;
        hp.b2 = 1.0;
        hp.a1 = -1.99004745483398;
        hp.a2 = 0.99007225036621;
        std::vector<double> sq(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double y = hp(shelf(x[i]));
            sq[i] = y * y;
        }
        return sq;
    };
    const auto ql = kweight(s.l), qr = kweight(s.r);
    // block = 19200 frames (0.4 s) and hop = 4800 (0.1 s). A buffer shorter than one block reports
    // -inf, the same as silence.
    const std::size_t block = sampleRate * 4 / 10, hop = block / 4;
    if (s.frames() < block)
        return -INFINITY;
    std::vector<double> energies;
    for (std::size_t start = 0; start + block <= s.frames(); start += hop) {
        double sum = 0;
        for (std::size_t i = start; i < start + block; ++i)
            sum += ql[i] + qr[i];
        energies.push_back(sum / block);
    }
    // Adds BS.1770's -0.691 offset; the 1e-30 floor keeps the log finite for silent blocks.
    auto lufs = [](double e) { return -0.691 + 10 * std::log10(std::max(e, 1e-30)); };
    auto gatedMean = [&](double gate) {
        double sum = 0;
        int n = 0;
        for (double e : energies)
            if (lufs(e) > gate) {
                sum += e;
                ++n;
            }
        return n ? sum / n : 0.0;
    };
    // If no block is above -70 LUFS, gatedMean returns 0 and the result is -inf.
    const double absolute = gatedMean(-70.0);
    if (absolute <= 0)
        return -INFINITY;
    // The relative gate sits 10 LU below the absolute-gated mean. An absolute-gated mean of -20
    // LUFS gives a gate of -30.
    const double relative = gatedMean(lufs(absolute) - 10.0);
    return relative > 0 ? lufs(relative) : -INFINITY;
}

double samplePeak(const Stereo& s) {
    double p = 0;
    for (std::size_t i = 0; i < s.frames(); ++i)
        p = std::max(
            {p, std::fabs(static_cast<double>(s.l[i])), std::fabs(static_cast<double>(s.r[i]))});
    return p;
}

// need[i] is the gain that would bring frame i down to the ceiling. A ceiling of 0.84 and a peak
// of 1.2 give 0.7.
void limitPeaks(Stereo& s, double ceiling, bool circular) {
    const std::size_t n = s.frames();
    if (n == 0)
        return;
    const std::ptrdiff_t half = sampleRate / 400; // 2.5 ms either side
    std::vector<double> need(n);
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        const double p = std::max(std::fabs(s.l[i]), std::fabs(s.r[i]));
        need[i] = p > ceiling ? ceiling / p : 1.0;
        any = any || need[i] < 1.0;
    }
    // With nothing over the ceiling, the samples are left untouched.
    if (!any)
        return;
    const auto N = static_cast<std::ptrdiff_t>(n);
    // Reads past either end wrap around for loops, or repeat the edge value otherwise.
    auto at = [&](const std::vector<double>& v, std::ptrdiff_t i) {
        if (circular)
            return v[((i % N) + N) % N];
        return v[std::clamp<std::ptrdiff_t>(i, 0, N - 1)];
    };
    // Sliding minimum (monotonic deque), then a moving average over the same window: every
    // averaged value is at most the need of the sample it centres on.
    std::vector<double> minimum(n);
    std::deque<std::ptrdiff_t> q;
    // The deque holds indices in increasing need, so its front is the minimum over [centre - half,
    // centre + half]. Running half past each end gives every frame a full window of 241 frames.
    for (std::ptrdiff_t i = -half; i < N + half; ++i) {
        while (!q.empty() && at(need, q.back()) >= at(need, i))
            q.pop_back();
        q.push_back(i);
        const std::ptrdiff_t centre = i - half;
        while (q.front() < centre - half)
            q.pop_front();
        if (centre >= 0)
            minimum[centre] = at(need, q.front());
    }
    // minimum[j] covers frame i whenever |j - i| <= half, so each term averaged here is at most
    // need[i], and the averaged gain never exceeds it.
    double sum = 0;
    for (std::ptrdiff_t i = -half; i <= half; ++i)
        sum += at(minimum, i);
    const double width = 2.0 * half + 1.0;
    for (std::ptrdiff_t i = 0; i < N; ++i) {
        const double g = sum / width;
        s.l[i] = static_cast<float>(s.l[i] * g);
        s.r[i] = static_cast<float>(s.r[i] * g);
        // The running sum drops the value leaving the window and adds the one entering it. at()
        // keeps the ends consistent with the minimum pass.
        sum += at(minimum, i + half + 1) - at(minimum, i - half);
    }
}

// Throws on silent input. Stops once within 0.05 LU, or after three passes, so the returned
// loudness can still miss the target.
double normalise(Stereo& s, double targetLufs, double ceilingDb, bool circular) {
    double lufs = integratedLoudness(s);
    if (!std::isfinite(lufs))
        fail("normalise: the signal is silent");
    // The limiter lowers loudness a little; a second pass makes up most of it.
    for (int pass = 0; pass < 3 && std::fabs(lufs - targetLufs) > 0.05; ++pass) {
        // Measuring -21 with a target of -18 scales by dbToGain(3), about 1.41.
        s.scale(dbToGain(targetLufs - lufs));
        limitPeaks(s, dbToGain(ceilingDb), circular);
        lufs = integratedLoudness(s);
    }
    return lufs;
}

// A buffer of n frames or fewer is only padded with zeros. Because of the modulo, a tail longer
// than n wraps again: with n = 100, frames 100 and 200 both land on 0.
void foldTail(Stereo& s, std::size_t n) {
    if (s.frames() <= n) {
        s.resize(n);
        return;
    }
    for (std::size_t i = n; i < s.frames(); ++i) {
        s.l[(i - n) % n] += s.l[i];
        s.r[(i - n) % n] += s.r[i];
    }
    s.resize(n);
}

// The start fades in with sin while the frames after n, which continue the end, fade out with cos.
// sin² + cos² = 1 keeps noise power even. At i = 0 frame 0 becomes s[n], the natural successor of
// the kept frame n - 1.
void crossfadeLoop(Stereo& s, std::size_t n, std::size_t overlap) {
    if (s.frames() < n + overlap)
        fail("crossfadeLoop: buffer too short");
    for (std::size_t i = 0; i < overlap; ++i) {
        const double a = pi / 2 * i / overlap;
        const double in = std::sin(a), out = std::cos(a);
        s.l[i] = static_cast<float>(s.l[i] * in + s.l[n + i] * out);
        s.r[i] = static_cast<float>(s.r[i] * in + s.r[n + i] * out);
    }
    s.resize(n);
}

// frames is clamped to the buffer. The gain falls to exactly 0 at the last frame, where i + 1 =
// frames gives cos(pi) = -1.
void fadeOut(Stereo& s, std::size_t frames) {
    frames = std::min(frames, s.frames());
    const std::size_t start = s.frames() - frames;
    for (std::size_t i = 0; i < frames; ++i) {
        const double g = 0.5 + 0.5 * std::cos(pi * (i + 1) / frames);
        s.l[start + i] = static_cast<float>(s.l[start + i] * g);
        s.r[start + i] = static_cast<float>(s.r[start + i] * g);
    }
}

// The first frame gets gain 0. The gain rises toward 1 without reaching it inside the faded span.
void fadeIn(Stereo& s, std::size_t frames) {
    frames = std::min(frames, s.frames());
    for (std::size_t i = 0; i < frames; ++i) {
        const double g = 0.5 - 0.5 * std::cos(pi * i / frames);
        s.l[i] = static_cast<float>(s.l[i] * g);
        s.r[i] = static_cast<float>(s.r[i] * g);
    }
}

namespace {
// Writes little-endian whatever the host's order, as the WAV format needs.
void put16(std::ofstream& f, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    f.write(b, 2);
}
void put32(std::ofstream& f, std::uint32_t v) {
    put16(f, static_cast<std::uint16_t>(v & 0xffff));
    put16(f, static_cast<std::uint16_t>(v >> 16));
}
} // namespace

// Writes the 44-byte canonical header: the RIFF size is 36 plus the data bytes, and format code 3
// marks IEEE float while 1 marks PCM.
void writeWav(const std::string& path, const Stereo& s, bool floatSamples) {
    std::ofstream f(path, std::ios::binary);
    if (!f)
        fail("cannot write " + path);
    const std::uint16_t bits = floatSamples ? 32 : 16;
    const std::uint32_t bytes = static_cast<std::uint32_t>(s.frames() * 2 * bits / 8);
    f.write("RIFF", 4);
    put32(f, 36 + bytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, floatSamples ? 3 : 1);
    put16(f, 2);
    put32(f, sampleRate);
    put32(f, sampleRate * 2 * bits / 8);
    put16(f, 2 * bits / 8);
    put16(f, bits);
    f.write("data", 4);
    put32(f, bytes);
    // A fixed seed makes the same buffer always write the same bytes. The difference of two
    // uniforms gives triangular dither spanning ±1 LSB.
    Rng dither(0x5eed);
    for (std::size_t i = 0; i < s.frames(); ++i) {
        for (float v : {s.l[i], s.r[i]}) {
            if (floatSamples) {
                std::uint32_t u;
                // The float's bits are copied unchanged, and put32 stores them little-endian.
                std::memcpy(&u, &v, 4);
                put32(f, u);
            } else {
                const double d = (dither.uniform() - dither.uniform());
                // Clamps to the int16 range: 1.0 scales to 32767 plus dither and is held at 32767.
                const double x = std::clamp(std::round(v * 32767.0 + d), -32768.0, 32767.0);
                put16(f, static_cast<std::uint16_t>(static_cast<std::int16_t>(x)));
            }
        }
    }
    if (!f)
        fail("cannot write " + path);
}

Stereo readRawFloat(const std::string& path) {
    // Opening at the end makes tellg return the file size. Integer division drops a trailing
    // partial float and an unpaired last sample.
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f)
        fail("cannot read " + path);
    const auto size = static_cast<std::size_t>(f.tellg());
    f.seekg(0);
    std::vector<float> data(size / sizeof(float));
    f.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size));
    Stereo s(data.size() / 2);
    for (std::size_t i = 0; i < s.frames(); ++i) {
        s.l[i] = data[2 * i];
        s.r[i] = data[2 * i + 1];
    }
    return s;
}

// The c_str pointers stay valid while argv lives. posix_spawnp searches PATH.
void run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        fail("cannot start " + argv[0]);
    int status = 0;
    // It also fails when the program is killed by a signal rather than exiting.
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(argv[0] + " failed");
}

void encode(const std::string& ffmpeg, const std::string& wav, const std::string& out) {
    // Only a name ending in ".mp3" and longer than that suffix selects MP3; every other name is
    // encoded as AAC in an MP4 container.
    const bool mp3 = out.size() > 4 && out.substr(out.size() - 4) == ".mp3";
    // Dropping metadata, using bitexact flags and a single thread keep version strings and
    // thread-dependent output out of the file.
    std::vector<std::string> argv = {ffmpeg,    "-nostdin",  "-hide_banner",  "-loglevel",
                                     "error",   "-y",        "-threads",      "1",
                                     "-i",      wav,         "-map_metadata", "-1",
                                     "-fflags", "+bitexact", "-flags:a",      "+bitexact"};
    if (mp3) {
        argv.insert(argv.end(), {"-c:a", "libmp3lame", "-b:a", "192k", "-write_xing", "1",
                                 "-id3v2_version", "0"});
    } else {
        // The edit list that hides the encoder's priming is written in the movie time scale: at
        // the default (milliseconds) the declared length is rounded and a loop loses samples.
        argv.insert(argv.end(), {"-c:a", "aac", "-b:a", "160k", "-movflags", "+faststart",
                                 "-movie_timescale", "48000"});
    }
    argv.push_back(out);
    run(argv);
}

} // namespace jubrix::sound
