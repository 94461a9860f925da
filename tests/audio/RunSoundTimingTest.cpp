// The run sounds through the real engine, rendered offline: the controller plays a scene with
// fixture clips in a temporary resources tree while the mixer renders in step with the clock.

#include "AudioFixtures.h"
#include "app/Desktop.h"
#include "platform/audio/AudioEngine.h"
#include "services/Resources.h"
#include "support/Doubles.h"

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>

namespace jubrix::testing {
namespace {

// 480 frames at 48000 Hz.
constexpr int block = 480;              // 10 ms
// 12345 frames, not a multiple of the block, are rendered before the run so run time 0 falls at a
// non-zero device frame off a block edge.
constexpr std::int64_t preroll = 12345; // device time is not run time

struct Clip {
    QString name, extension, folder;
};

class RunSound : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // A single 1920×1080 display.
        displays.setSingle(FakeDisplays::make(1, QRectF(0, 0, 1920, 1080)));
    }
    // Clears the root so the next test cannot find this test's resources tree.
    void TearDown() override { Resources::setRoot({}); }

    // A fresh resources tree holding only `clip`, `seconds` long; false when it cannot be made.
    bool onlyClip(const Clip& clip, double seconds, double hertz = 0) {
        // Each call makes a new numbered tree, so clips from earlier cases cannot be found.
        const QString root = dir.filePath(QString::number(++trees));
        // An empty folder puts the clip directly in the root.
        const QString folder = clip.folder.isEmpty() ? root : root + '/' + clip.folder;
        if (!QDir().mkpath(folder))
            return false;
        const auto frames = std::llround(seconds * Mixer::sampleRate);
        std::vector<float> samples;
        for (std::int64_t i = 0; i < frames; ++i) {
            // A tone for compressed clips (AAC cannot hold a constant level), else a level.
            const float v =
                hertz > 0
                    ? static_cast<float>(0.5 * std::cos(2 * std::numbers::pi * hertz * i / 48000))
                    : 0.5f;
            samples.push_back(v);
            samples.push_back(v);
        }
        const QString target = folder + '/' + clip.name + '.' + clip.extension;
        if (clip.extension == "wav") {
            writeWav(target, samples, 48000, 2);
        } else {
            // Compressed clips are made with ffmpeg, so without it no fixture can be made.
            if (!haveFfmpeg())
                return false;
            writeWav(root + "/source.wav", samples, 48000, 2);
            const QStringList codec = clip.extension == "mp3"
                                          ? QStringList{"-c:a", "libmp3lame", "-b:a", "192k"}
                                          : QStringList{"-c:a", "aac", "-b:a", "160k"};
            if (!runFfmpeg(QStringList{"-i", root + "/source.wav"} + codec + QStringList{target}))
                return false;
        }
        // The root is set only once the clip exists.
        Resources::setRoot(root);
        return true;
    }

    // Plays the scene and renders `seconds` of it in 10 ms steps with the clock in lockstep;
    // `during` runs before each step with the run time. Returns the output from the run start.
    std::vector<float> run(SceneID scene, double runLength, double seconds,
                           const std::function<void(Desktop&, double)>& during = {}) {
        // An offline engine renders only when the test calls render(), so output and clock advance
        // together.
        AudioEngine engine(AudioEngine::Output::offline);
        renderFrames(engine.mixer(), preroll);
        Desktop desktop({settings, time, time, displays, presentation, engine, nullptr});
        desktop.play(scene, runLength, std::nullopt, RevenueAmount::sample(), MilestoneCaption{});
        // Starting the scene must not render anything, so output index 0 is run time 0.
        EXPECT_EQ(engine.mixer().frame(), preroll);
        std::vector<float> out(static_cast<std::size_t>(std::llround(seconds * 48000)) * 2);
        // Each step renders 480 frames and then advances the clock 10 ms; at done = 288000,
        // `during` sees t = 144000 / 48000 = 3.0 exactly.
        for (std::size_t done = 0; done < out.size(); done += 2 * block) {
            if (during)
                during(desktop, static_cast<double>(done / 2) / 48000);
            engine.mixer().render(out.data() + done, block);
            time.advance(double(block) / 48000);
        }
        desktop.stop();
        return out;
    }

    QTemporaryDir dir;
    int trees = 0;
    ManualTime time;
    MemorySettingsStore settings;
    FakeDisplays displays;
    RecordedPresentationOptions presentation;
};

// An unknown name fails the test but returns the revenue scene so the loop can go on.
SceneID scene(const char16_t* name) {
    const auto found = Scenes::fromRawValue(QStringView(name));
    EXPECT_TRUE(found) << QString::fromUtf16(name).toStdString();
    return found.value_or(SceneID::revenue);
}

TEST_F(RunSound, TimedSoundsLandWithinAMillisecond) {
    const Clip impact{"revenue-ground-impact", "wav", "Sound"};
    const Clip kaching{"revenue-kaching", "wav", "Sound"};
    const Clip applause{"milestone-applause", "m4a", "Sound"};
    const Clip drum{"winner-drum-hit", "wav", ""};
    const Clip burst{"pile-burst", "wav", "Sound"};
    const SceneID winner = scene(u"Winner announcement");
    const auto winnerReaction = audienceReaction(winner, 7, 2);
    ASSERT_TRUE(winnerReaction);
    const Clip winnerAudience{winnerReaction->clip, "m4a", "Sound"};
    struct Case {
        SceneID scene;
        double runLength;
        Clip clip;
        std::vector<double> at;
    };
    const SceneID revenue = scene(u"Revenue milestone");
    const Case cases[] = {
        {revenue, 8, impact, {4.45}},
        {revenue, 8, kaching, {5.75}},
        {revenue, 8, applause, {4.80}},
        {revenue, 16, impact, {8.9}},
        {revenue, 16, kaching, {11.5}},
        {revenue, 16, applause, {9.25}},
        {winner, 7, drum, {0.68, 1.04, 1.4, 1.76}},
        {winner, 7, winnerAudience, {2.0}},
        {scene(u"Like buttons"), 3, burst, {5.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << rawValue(c.scene).toStdString() << " " << c.runLength
                                          << " s, " << c.clip.name.toStdString());
        // Every fixture lasts 50 ms: a constant level for WAV, a 1000 Hz tone otherwise.
        if (!onlyClip(c.clip, 0.05, c.clip.extension == "wav" ? 0 : 1000)) {
            ADD_FAILURE() << "fixture not made (ffmpeg missing?)";
            continue;
        }
        // Renders half a second past the last expected sound so that sound is fully captured.
        const auto out = run(c.scene, c.runLength, c.at.back() + 0.5);
        // With the default 480-frame gap, 50 ms clips spaced 0.36 s apart each count as separate
        // onsets.
        const auto found = onsets(out);
        ASSERT_EQ(found.size(), c.at.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            // 0.001 s is 48 frames.
            EXPECT_NEAR(double(found[i]) / 48000, c.at[i], 0.001) << "sound " << i;
            if (c.clip.name == "winner-drum-hit") {
                // Left, right, left, right.
                const auto f = found[i] + 100;
                // 100 frames into each hit, the louder left channel marks a left hit; even hits
                // are left.
                const bool left = out[2 * f] > out[2 * f + 1];
                EXPECT_EQ(left, i % 2 == 0) << "hit " << i;
            }
        }
    }
}

TEST_F(RunSound, SoundtrackFadesInFollowsMuteAndFadesOutByTheEnd) {
    const SceneID revenue = scene(u"Revenue milestone");
    const SoundFile music = soundtrackFile(revenue);
    // A 3-second 1000 Hz tone, shorter than the run, so the soundtrack must loop.
    if (!onlyClip({music.name, music.extension, music.folder}, 3.0, 1000))
        GTEST_SKIP() << "ffmpeg tool not installed";
    const double level = SoundLevels::soundtrack(revenue);
    // Mutes for the steps starting at 3.0 s and unmutes at 4.0 s; the step times are exact, so the
    // 1e-6 match hits once each.
    const auto out = run(revenue, 8, 8.5, [](Desktop& desktop, double t) {
        if (std::abs(t - 3.0) < 1e-6)
            desktop.setSoundMuted(true);
        if (std::abs(t - 4.0) < 1e-6)
            desktop.setSoundMuted(false);
    });
    // The tone's amplitude over each 10 ms window (from its RMS, which codec ringing at the
    // clip's loop points hardly moves).
    auto peak = [&](double t) {
        const auto from = std::llround(t * 48000);
        double sum = 0;
        for (auto i = from; i < from + block; ++i)
            sum += double(out[2 * i]) * out[2 * i];
        // The RMS of a sine of amplitude A is A/√2, so √(2 × mean square) recovers A from the left
        // channel.
        return std::sqrt(2 * sum / block);
    };
    // Envelope: an 80 ms fade-in, silence while muted, an 80 ms fade back in, and a fade from 7.55
    // s to zero at 8 s, e.g. half level at 7.775 s.
    auto expected = [&](double t) {
        if (t < 0.08)
            return level * t / 0.08; // fade-in
        if (t >= 3.0 && t < 4.0)
            return 0.0; // muted
        if (t >= 4.0 && t < 4.08)
            return level * (t - 4.0) / 0.08;
        if (t >= 7.55)
            return std::max(0.0, level * (8.0 - t) / 0.45);
        return level;
    };
    for (double t = 0.0; t < 8.4; t += 0.01) {
        // Each window spans 10 ms of a possible ramp, so the band uses the larger and smaller
        // envelope value at its two ends, times the tone's 0.5 amplitude, with 5% and 0.01 slack.
        const double hi = std::max(expected(t), expected(t + 0.01)) * 0.5 * 1.05 + 0.01;
        const double lo = std::min(expected(t), expected(t + 0.01)) * 0.5 * 0.95 - 0.01;
        ASSERT_LE(peak(t), hi) << "at " << t << " s";
        ASSERT_GE(peak(t), lo) << "at " << t << " s";
    }
    // Loops across its 3-second length, and muting silences at once.
    EXPECT_GT(peak(6.0), 0.5 * level * 0.95);
    // Nothing sounds from 3 s until the unmute at 4 s (within 4 frames); later, after 8 s plus the
    // stop ramp, the output must be silent.
    EXPECT_NEAR(firstSounding(out, 3 * 48000), 4 * 48000, 4);
    // Stopped with the run.
    EXPECT_EQ(firstSounding(out, 8 * 48000 + Mixer::stopRampFrames), -1);
}

} // namespace
} // namespace jubrix::testing
