/*
 * Builds stereo test clips and WAV files, renders a mixer in fixed blocks, scans rendered output
 * for sound, and runs the external ffmpeg tool. Clips and render buffers are interleaved
 * left/right floats, so frame i sits at indices 2i and 2i+1, and every helper here reads or writes
 * that layout. renderFrames fills one buffer that firstSounding and onsets then scan. writeWav
 * produces files that tests read back or pass to ffmpeg through runFfmpeg, and haveFfmpeg lets
 * callers skip when the tool is absent.
 */
#include "AudioFixtures.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace jubrix::testing {

std::shared_ptr<AudioClip> constantClip(std::int64_t frames, float left, float right) {
    auto clip = std::make_shared<AudioClip>();
    clip->samples.resize(static_cast<std::size_t>(frames) * 2);
    for (std::int64_t i = 0; i < frames; ++i) {
        clip->samples[2 * i] = left;
        clip->samples[2 * i + 1] = right;
    }
    return clip;
}

std::shared_ptr<AudioClip> sineClip(std::int64_t frames, double hertz, double amplitude,
                                    double phase) {
    auto clip = std::make_shared<AudioClip>();
    clip->samples.resize(static_cast<std::size_t>(frames) * 2);
    for (std::int64_t i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(
            amplitude * std::sin(2 * std::numbers::pi * hertz * i / Mixer::sampleRate + phase));
        clip->samples[2 * i] = clip->samples[2 * i + 1] = v;
    }
    return clip;
}

std::vector<float> renderFrames(Mixer& mixer, std::int64_t frames, int block) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    for (std::int64_t done = 0; done < frames;) {
        // The last block is shorter when frames is not a multiple of block: 1000 frames in blocks
        // of 480 render as 480, 480, 40.
        const int n = static_cast<int>(std::min<std::int64_t>(block, frames - done));
        mixer.render(out.data() + 2 * done, n);
        done += n;
    }
    return out;
}

std::int64_t firstSounding(const std::vector<float>& out, std::int64_t from, float threshold) {
    // Strict comparison: a sample exactly at the threshold counts as silent.
    for (std::int64_t i = from; i < static_cast<std::int64_t>(out.size() / 2); ++i)
        if (std::abs(out[2 * i]) > threshold || std::abs(out[2 * i + 1]) > threshold)
            return i;
    return -1;
}

std::vector<std::int64_t> onsets(const std::vector<float>& out, std::int64_t gap, float threshold) {
    std::vector<std::int64_t> found;
    // Starting at gap lets a sound at frame 0 count as an onset.
    std::int64_t silent = gap;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(out.size() / 2); ++i) {
        const bool sounding =
            std::abs(out[2 * i]) > threshold || std::abs(out[2 * i + 1]) > threshold;
        // With gap 480, sound on frames 0–99 and silence on 100–579 (480 frames), frame 580 is a
        // new onset; one more sounding frame earlier and it is not.
        if (sounding && silent >= gap)
            found.push_back(i);
        silent = sounding ? 0 : silent + 1;
    }
    return found;
}

void writeWav(const QString& path, const std::vector<float>& samples, int rate, int channels) {
    QByteArray data;
    for (float s : samples) {
        // Clamped, scaled and rounded, so -1 maps to -32767; the two bytes are appended low first
        // (little-endian).
        const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767));
        data.append(static_cast<char>(v & 0xff)).append(static_cast<char>((v >> 8) & 0xff));
    }
    auto u32 = [](QByteArray& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.append(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [](QByteArray& b, std::uint16_t v) {
        b.append(static_cast<char>(v & 0xff)).append(static_cast<char>(v >> 8));
    };
    QByteArray file("RIFF");
    // 36 covers "WAVE", the 8-byte fmt chunk header, its 16-byte body and the 8-byte data chunk
    // header.
    u32(file, static_cast<std::uint32_t>(36 + data.size()));
    file.append("WAVEfmt ");
    u32(file, 16);
    // Format tag 1 marks uncompressed PCM.
    u16(file, 1);
    u16(file, static_cast<std::uint16_t>(channels));
    u32(file, static_cast<std::uint32_t>(rate));
    // Byte rate: rate × channels × 2 bytes, e.g. 192000 for 48000 Hz stereo.
    u32(file, static_cast<std::uint32_t>(rate * channels * 2));
    u16(file, static_cast<std::uint16_t>(channels * 2));
    u16(file, 16);
    file.append("data");
    u32(file, static_cast<std::uint32_t>(data.size()));
    file.append(data);
    QFile f(path);
    // If the file cannot be opened, nothing is written and the caller is not told.
    if (f.open(QIODevice::WriteOnly))
        f.write(file);
}

bool haveFfmpeg() {
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

bool runFfmpeg(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                        QStringLiteral("error"), QStringLiteral("-y")} +
                args);
    // True only if the process finishes within 60 s, exits normally and returns 0; a timeout or
    // crash gives false.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace jubrix::testing
