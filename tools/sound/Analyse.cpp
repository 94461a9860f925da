// Looks at generated clips without listening: length, loudness, peak, clipped samples, a
// loudness envelope, the spectral centroid and flatness (tone versus noise) per second, and how
// smoothly a loop joins its end to its start.
//
//   jubrix-sound-analyse [--envelope] FILE...     (decodes with the ffmpeg CLI)

#include "Audio.h"

#include <algorithm>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace jubrix::sound;

namespace {

double declaredSeconds(const std::string& file) {
    const std::string tmp = "/tmp/jubrix-analyse-" + std::to_string(getpid()) + ".txt";
    run({"sh", "-c", "ffprobe -v error -show_entries stream=duration -of csv=p=0 \"$0\" > \"$1\"",
         file, tmp});
    FILE* f = std::fopen(tmp.c_str(), "r");
    double d = 0;
    if (f) {
        if (std::fscanf(f, "%lf", &d) != 1)
            d = 0;
        std::fclose(f);
    }
    std::filesystem::remove(tmp);
    return d;
}

void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2 * pi / static_cast<double>(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (std::size_t j = 0; j < len / 2; ++j) {
                const auto u = a[i + j], v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    bool envelope = false;
    std::printf("%-34s %8s %7s %7s %6s %8s %7s %9s\n", "clip", "seconds", "LUFS", "peak", "clips",
                "centroid", "flat", "seam");
    // seam: the jump at the loop point over the largest nearby step (above 1 is a click)
    for (int a = 1; a < argc; ++a) {
        const std::string file = argv[a];
        if (file == "--envelope") {
            envelope = true;
            continue;
        }
        const std::string raw = "/tmp/jubrix-analyse-" + std::to_string(getpid()) + ".raw";
        run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", file, "-f", "f32le", "-ac", "2",
             "-ar", "48000", raw});
        Stereo s = readRawFloat(raw);
        std::filesystem::remove(raw);
        const double declared = declaredSeconds(file);
        if (declared > 0)
            s.resize(std::min(s.frames(), static_cast<std::size_t>(declared * sampleRate + 0.5)));
        const std::size_t n = s.frames();
        int clipped = 0;
        for (std::size_t i = 0; i < n; ++i)
            clipped += std::fabs(s.l[i]) >= 0.999f || std::fabs(s.r[i]) >= 0.999f;
        // Spectrum over 4096-frame windows: centroid (Hz) and flatness (1 = white noise).
        double centroidSum = 0, flatSum = 0;
        int windows = 0;
        std::vector<std::pair<double, double>> perSecond;
        for (std::size_t start = 0; start + 4096 <= n; start += 4096) {
            std::vector<std::complex<double>> x(4096);
            double energy = 0;
            for (std::size_t i = 0; i < 4096; ++i) {
                const double w = 0.5 - 0.5 * std::cos(2 * pi * i / 4095);
                x[i] = w * 0.5 * (s.l[start + i] + s.r[start + i]);
                energy += std::norm(x[i]);
            }
            if (energy < 1e-6)
                continue;
            fft(x);
            double num = 0, den = 0, logSum = 0;
            for (std::size_t k = 1; k < 2048; ++k) {
                const double p = std::norm(x[k]) + 1e-20;
                num += p * k * sampleRate / 4096.0;
                den += p;
                logSum += std::log(p);
            }
            const double centroid = num / den;
            const double flat = std::exp(logSum / 2047) / (den / 2047);
            centroidSum += centroid;
            flatSum += flat;
            ++windows;
            perSecond.emplace_back(centroid, flat);
        }
        // Seam: the jump from the last sample to the first, against the largest step within
        // 10 ms either side of it (a musical onset at the start has steps as large right after).
        double local = 0;
        for (std::size_t i = 1; i < std::min<std::size_t>(n, 480); ++i)
            local = std::max({local, static_cast<double>(std::fabs(s.l[i] - s.l[i - 1])),
                              static_cast<double>(std::fabs(s.l[n - i] - s.l[n - i - 1]))});
        const double seam = n > 1 ? std::fabs(s.l[0] - s.l[n - 1]) : 0;
        const double p999 = local;
        std::printf("%-34s %8.3f %7.1f %7.1f %6d %8.0f %7.3f %5.2f\n",
                    std::filesystem::path(file).filename().c_str(),
                    static_cast<double>(n) / sampleRate, integratedLoudness(s),
                    gainToDb(samplePeak(s)), clipped, windows ? centroidSum / windows : 0,
                    windows ? flatSum / windows : 0, p999 > 0 ? seam / p999 : 0);
        if (envelope) {
            // RMS in dBFS per quarter second.
            std::printf("  rms/0.25s:");
            for (std::size_t start = 0; start < n; start += sampleRate / 4) {
                double e = 0;
                const std::size_t end = std::min(n, start + sampleRate / 4);
                for (std::size_t i = start; i < end; ++i)
                    e += 0.5 * (s.l[i] * s.l[i] + s.r[i] * s.r[i]);
                std::printf(" %.0f", 10 * std::log10(e / (end - start) + 1e-12));
            }
            std::printf("\n");
        }
    }
    return 0;
}
