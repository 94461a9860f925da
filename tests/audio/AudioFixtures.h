#pragma once
// Small clips and files for the audio tests, made by the tests themselves.

#include "audio/Mixer.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace jubrix::testing {

// `frames` stereo frames of a constant level.
std::shared_ptr<AudioClip> constantClip(std::int64_t frames, float left, float right);
// A sine of `hertz` at `amplitude` on both channels, starting at phase `phase`.
std::shared_ptr<AudioClip> sineClip(std::int64_t frames, double hertz, double amplitude,
                                    double phase = 0.0);

// Renders `frames` frames in blocks of `block`; returns the interleaved output.
std::vector<float> renderFrames(Mixer& mixer, std::int64_t frames, int block = 480);

// Index of the first frame (from `from`) whose either channel exceeds `threshold`, or -1.
std::int64_t firstSounding(const std::vector<float>& out, std::int64_t from = 0,
                           float threshold = 1e-4f);
// Starts of sound after at least `gap` silent frames.
std::vector<std::int64_t> onsets(const std::vector<float>& out, std::int64_t gap = 480,
                                 float threshold = 1e-4f);

// A 16-bit PCM WAV of interleaved samples (-1...1).
void writeWav(const QString& path, const std::vector<float>& samples, int rate, int channels);

// True when the ffmpeg command-line tool is available to make AAC and mp3 fixtures.
bool haveFfmpeg();
// Runs ffmpeg with `args` (quietly, overwriting); true on success.
bool runFfmpeg(const QStringList& args);

} // namespace jubrix::testing
