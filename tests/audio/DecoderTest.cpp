// Decoding to 48 kHz stereo float: WAV written here, AAC and mp3 made with the ffmpeg tool.

#include "AudioFixtures.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioEngine.h"
#include "services/Resources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace jubrix::testing {
namespace {

class Decoding : public ::testing::Test {
protected:
    QString file(const QString& name) const { return dir.filePath(name); }

    // Interleaved samples of a sine at `rate`.
    static std::vector<float> sine(int rate, int channels, double seconds, double hertz,
                                   double amplitude, double phase = 0) {
        const auto frames = static_cast<std::int64_t>(std::llround(seconds * rate));
        std::vector<float> s;
        for (std::int64_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                s.push_back(static_cast<float>(
                    amplitude * std::sin(2 * std::numbers::pi * hertz * i / rate + c + phase)));
        return s;
    }

    static void truncate(const QString& path, double keep) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(static_cast<qint64>(f.size() * keep)));
    }

    QTemporaryDir dir;
};

TEST_F(Decoding, WavAtTheMixerRateIsExact) {
    const auto samples = sine(48000, 2, 0.5, 440, 0.5);
    writeWav(file("a.wav"), samples, 48000, 2);
    const auto clip = decodeAudioFile(file("a.wav"));
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->frames(), 24000);
    for (std::size_t i = 0; i < samples.size(); i += 101)
        ASSERT_NEAR(clip->samples[i], samples[i], 1.0 / 32767 + 1e-6) << i;
}

TEST_F(Decoding, OtherRatesAndMonoBecome48kStereo) {
    writeWav(file("mono.wav"), sine(44100, 1, 1.0, 441, 0.5), 44100, 1);
    const auto clip = decodeAudioFile(file("mono.wav"));
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->frames(), 48000, 2);
    double peak = 0;
    for (std::int64_t i = 1000; i < clip->frames() - 1000; ++i) {
        ASSERT_FLOAT_EQ(clip->samples[2 * i], clip->samples[2 * i + 1]);
        peak = std::max<double>(peak, std::abs(clip->samples[2 * i]));
    }
    // Mono is spread to both channels at its own level (within the resampler's ripple).
    EXPECT_NEAR(peak, 0.5, 0.02);
}

TEST_F(Decoding, MissingDamagedOrEmptyFilesGiveNothing) {
    writeWav(file("whole.wav"), sine(48000, 2, 1.0, 440, 0.5), 48000, 2);
    QFile::copy(file("whole.wav"), file("cut.wav"));
    truncate(file("cut.wav"), 0.5);
    writeWav(file("empty.wav"), {}, 48000, 2);
    QFile junk(file("junk.m4a"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, '\x5a'));
    junk.close();
    QFile(file("zero.mp3")).open(QIODevice::WriteOnly);

    EXPECT_TRUE(decodeAudioFile(file("whole.wav")));
    for (const char* name : {"absent.wav", "cut.wav", "empty.wav", "junk.m4a", "zero.mp3"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(decodeAudioFile(file(QString::fromLatin1(name))));
    }
    EXPECT_FALSE(decodeAudioFile(QString()));
}

// AAC and mp3 fixtures come from the ffmpeg tool, which the bootstrap installs.
class Compressed : public Decoding {
protected:
    void SetUp() override {
        if (!haveFfmpeg())
            GTEST_SKIP() << "ffmpeg tool not installed";
    }
    // 1.5 s of 480 Hz starting on a crest: a whole number of periods, so a gapless file loops
    // without a seam, while leftover padding or priming would open a gap of silence.
    // The same on both channels: the encoder codes that cleanly.
    std::vector<float> source = [] {
        std::vector<float> s;
        for (float v : sine(48000, 1, 1.5, 480, 0.5, std::numbers::pi / 2))
            s.insert(s.end(), {v, v});
        return s;
    }();

    bool encode(const QString& name, const QStringList& codec) {
        writeWav(file("source.wav"), source, 48000, 2);
        return runFfmpeg(QStringList{QStringLiteral("-i"), file("source.wav")} + codec +
                         QStringList{file(name)});
    }
};

TEST_F(Compressed, AacIsTrimmedToItsDeclaredLength) {
    for (const bool faststart : {false, true}) {
        SCOPED_TRACE(faststart);
        QStringList codec{"-c:a", "aac", "-b:a", "160k"};
        if (faststart)
            codec << "-movflags"
                  << "+faststart";
        ASSERT_TRUE(encode("a.m4a", codec));
        const auto clip = decodeAudioFile(file("a.m4a"));
        ASSERT_TRUE(clip);
        ASSERT_EQ(clip->frames(), 72000); // not the 73728 of whole packets
        // Aligned with the source: priming dropped exactly, not a frame more or less.
        auto error = [&](int offset) {
            double e = 0;
            for (std::size_t i = 4000; i < 68000; ++i)
                e += std::pow(clip->samples[2 * (i + offset)] - source[2 * i], 2);
            return e;
        };
        EXPECT_LT(error(0) * 20, std::min(error(-1), error(1)));
        // Gapless: across the loop seam the level stays near the crest (codec noise aside).
        EXPECT_GT(clip->samples[0], 0.3f);
        EXPECT_GT(clip->samples[2 * (clip->frames() - 1)], 0.3f);

        truncate(file("a.m4a"), 0.6);
        EXPECT_FALSE(decodeAudioFile(file("a.m4a")));
    }
}

TEST_F(Compressed, Mp3KeepsItsDecodedLength) {
    ASSERT_TRUE(encode("a.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}));
    const auto clip = decodeAudioFile(file("a.mp3"));
    ASSERT_TRUE(clip);
    // LAME's gapless header lets the decoder drop its delay and padding.
    EXPECT_NEAR(clip->frames(), 72000, 48);
    EXPECT_GT(std::abs(clip->samples[2 * 10]), 0.05);

    truncate(file("a.mp3"), 0.5);
    EXPECT_FALSE(decodeAudioFile(file("a.mp3")));
}

TEST_F(Decoding, EngineLoadsResourcesAndCachesByFile) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("Sound"));
    writeWav(file("Sound/hit.wav"), sine(48000, 2, 0.25, 440, 0.5), 48000, 2);
    Resources::setRoot(dir.path());
    AudioEngine engine(AudioEngine::Output::offline, 1u << 20);
    auto a = engine.load("hit", "wav", "Sound");
    auto b = engine.load("hit", "wav", "Sound");
    ASSERT_TRUE(a && b);
    EXPECT_DOUBLE_EQ(a->duration(), 0.25);
    EXPECT_EQ(engine.cachedBytes(), std::size_t(12000 * 8)); // decoded once
    EXPECT_FALSE(engine.load("hit", "wav", ""));
    EXPECT_FALSE(engine.load("miss", "wav", "Sound"));

    // A clip larger than the whole budget plays but is not kept.
    writeWav(file("Sound/long.wav"), sine(48000, 2, 5.0, 440, 0.5), 48000, 2);
    EXPECT_TRUE(engine.load("long", "wav", "Sound"));
    EXPECT_EQ(engine.cachedBytes(), std::size_t(12000 * 8));
    Resources::setRoot({});
}

} // namespace
} // namespace jubrix::testing
