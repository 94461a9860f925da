// The mixer rendered offline: exact starts, pan law, rate, fades, loop seams and stops.

#include "audio/Mixer.h"
#include "AudioFixtures.h"
#include "audio/MixerAudioPlayer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace jubrix::testing {
namespace {

// The start must not depend on where the frame falls in a block: the cases cover frame 0, both
// sides of a 480-frame block edge, an odd block of 37 and single-frame blocks.
TEST(Mixer, ScheduledVoiceStartsExactlyAtItsFrame) {
    struct Case {
        std::int64_t at;
        int block;
    };
    for (const Case c : {Case{0, 480}, Case{1, 480}, Case{479, 480}, Case{480, 480},
                         Case{12345, 37}, Case{48000, 512}, Case{96001, 1}}) {
        SCOPED_TRACE(::testing::Message() << "frame " << c.at << ", block " << c.block);
        Mixer mixer;
        const int voice = mixer.createVoice(constantClip(2000, 0.25f, -0.25f));
        // The test treats a negative voice index as a failure to create a voice.
        ASSERT_GE(voice, 0);
        mixer.play(voice, c.at);
        // Rendering 1000 frames past the start ensures the clip's first frame is in the output.
        const auto out = renderFrames(mixer, c.at + 1000, c.block);
        EXPECT_EQ(firstSounding(out), c.at);
        EXPECT_FLOAT_EQ(out[2 * c.at], 0.25f);
        EXPECT_FLOAT_EQ(out[2 * c.at + 1], -0.25f);
    }
}

TEST(Mixer, StartInThePastOrNowPlaysFromTheNextBlock) {
    Mixer mixer;
    renderFrames(mixer, 960);
    const int late = mixer.createVoice(constantClip(100, 0.5f, 0.5f));
    // Frame 100 is already behind the mixer's counter at 960, so the voice starts at the first
    // frame of the next render; the counter then reads 960 + 480 = 1440.
    mixer.play(late, 100); // long gone
    const auto out = renderFrames(mixer, 480);
    EXPECT_EQ(firstSounding(out), 0);
    EXPECT_EQ(mixer.frame(), 1440);
}

TEST(Mixer, ConstantPowerPan) {
    for (const double pan : {-1.0, -0.5, -0.12, 0.0, 0.12, 0.5, 1.0}) {
        SCOPED_TRACE(pan);
        Mixer mixer;
        const int voice = mixer.createVoice(constantClip(480, 0.5f, 0.5f));
        mixer.setPan(voice, pan);
        mixer.play(voice);
        const auto out = renderFrames(mixer, 480);
        // Indices 200 and 201 are the left and right samples of frame 100.
        const double l = out[200], r = out[201];
        // Power stays that of the centred clip; the angle follows the pan.
        EXPECT_NEAR(l * l + r * r, 2 * 0.25, 1e-5);
        // pan -1 gives angle 0 (left only), 0 gives π/4 and 1 gives π/2; at the centre cos = sin =
        // √2/2, so each side is 0.5, and l² + r² stays 0.5 for every pan.
        const double angle = (pan + 1) * std::numbers::pi / 4;
        EXPECT_NEAR(l, 0.5 * std::numbers::sqrt2 * std::cos(angle), 1e-5);
        EXPECT_NEAR(r, 0.5 * std::numbers::sqrt2 * std::sin(angle), 1e-5);
        if (pan < 0) {
            EXPECT_GT(l, r);
        } else if (pan > 0) {
            EXPECT_GT(r, l);
        }
    }
    // Centre pan must pass a clip whose channels differ through unchanged, so the gains at pan 0
    // are exactly one.
    Mixer mixer;
    const int voice = mixer.createVoice(constantClip(480, 0.3f, -0.2f));
    mixer.play(voice);
    const auto centred = renderFrames(mixer, 480);
    EXPECT_FLOAT_EQ(centred[100], 0.3f); // the centre leaves a stereo clip untouched
    EXPECT_FLOAT_EQ(centred[101], -0.2f);
}

// Positive-going zero crossings per second between frames [from, to).
double frequency(const std::vector<float>& out, std::int64_t from, std::int64_t to) {
    // Counts periods between the first and last positive-going crossings on the left channel: at
    // 48000 Hz, a 600 Hz tone crosses every 80 frames.
    int crossings = 0;
    std::int64_t first = -1, last = -1;
    for (std::int64_t i = from + 1; i < to; ++i) {
        if (out[2 * (i - 1)] < 0 && out[2 * i] >= 0) {
            if (first < 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    // Fewer than two crossings give no full period to measure, so the result is 0.
    return crossings > 1 ? (crossings - 1) * double(Mixer::sampleRate) / double(last - first) : 0;
}

TEST(Mixer, RateSpeedsUpByResamplingAndKeepsTheClipsOwnDuration) {
    for (const double rate : {1.0, 4.0 / 3.0, 1.5, 2.0}) {
        SCOPED_TRACE(rate);
        auto mixer = std::make_shared<Mixer>();
        auto player = MixerAudioPlayer::create(mixer, sineClip(48000, 600, 0.5, 0.3));
        ASSERT_TRUE(player);
        player->setEnableRate(true);
        player->setRate(rate);
        EXPECT_DOUBLE_EQ(player->duration(), 1.0);
        player->play();
        const auto out = renderFrames(*mixer, 60000);
        // The sped-up clip ends after 48000/rate frames: 32000 at 1.5 and 36000 at 4/3.
        const std::int64_t end = std::llround(48000 / rate);
        // Measuring stops 10 frames early so the clip's end does not disturb the last period.
        EXPECT_NEAR(frequency(out, 0, end - 10), 600 * rate, 1.0);
        // Sounding until the resampled end, silent after.
        const auto tail = firstSounding(out, end - 200);
        // The tone must still sound in the last 200 frames before the end, and nothing may sound
        // from two frames after it.
        EXPECT_TRUE(tail >= 0 && tail < end) << tail;
        EXPECT_EQ(firstSounding(out, end + 2), -1);
        EXPECT_FALSE(player->isPlaying());
        // duration() reports the clip's own length, not the time it takes at the faster rate.
        EXPECT_DOUBLE_EQ(player->duration(), 1.0);
    }
}

TEST(Mixer, RateIsIgnoredUntilEnabled) {
    auto mixer = std::make_shared<Mixer>();
    auto player = MixerAudioPlayer::create(mixer, sineClip(48000, 600, 0.5, 0.3));
    // Without setEnableRate(true) the rate is ignored, so the tone stays at 600 Hz.
    player->setRate(2.0);
    player->play();
    const auto out = renderFrames(*mixer, 24000);
    EXPECT_NEAR(frequency(out, 0, 24000), 600, 1.0);
}

TEST(Mixer, VolumeFadesLinearlyFromTheCurrentLevel) {
    struct Case {
        double from, to, seconds;
    };
    for (const Case c : {Case{0, 1, 0.1}, Case{1, 0.25, 0.05}, Case{0.5, 0.5, 0.2}}) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to << " over " << c.seconds);
        Mixer mixer;
        const int voice = mixer.createVoice(constantClip(48000, 0.5f, 0.5f));
        mixer.setVolume(voice, c.from, 0);
        mixer.play(voice);
        // The first 1000 frames play at the starting level, so the fade begins from a steady
        // value.
        renderFrames(mixer, 1000);
        mixer.setVolume(voice, c.to, c.seconds);
        // The odd block size of 333 makes the fade cross block edges at varied offsets.
        const auto out = renderFrames(mixer, 20000, 333);
        const auto length = std::llround(c.seconds * Mixer::sampleRate);
        for (std::int64_t k = 0; k < 20000; k += 97) {
            // For 1 → 0.25 over 0.05 s (2400 frames), frame 1200 expects 0.5 × (1 − 0.75 × 0.5) =
            // 0.3125.
            const double expected =
                0.5 * (k >= length ? c.to : c.from + (c.to - c.from) * double(k) / length);
            ASSERT_NEAR(out[2 * k], expected, 1e-4) << "frame " << k;
        }
    }
}

TEST(Mixer, FadeRunsWhileAScheduledVoiceWaits) {
    Mixer mixer;
    const int voice = mixer.createVoice(constantClip(48000, 0.5f, 0.5f));
    mixer.setVolume(voice, 0, 0);
    // The fade starts when it is asked for, not at play: by frame 2400 it is halfway, so a gain of
    // 0.5 gives 0.25; by frame 5000 it has ended at full level.
    mixer.setVolume(voice, 1, 0.1); // 4800 frames
    mixer.play(voice, 2400);
    const auto out = renderFrames(mixer, 6000);
    EXPECT_EQ(firstSounding(out), 2400);
    EXPECT_NEAR(out[2 * 2400], 0.25, 1e-4);
    EXPECT_NEAR(out[2 * 5000], 0.5, 1e-6);
}

TEST(Mixer, LoopSeamIsSeamless) {
    // 100 Hz: exactly one period in 480 frames, so a perfect loop repeats the clip.
    for (const double rate : {1.0, 1.25}) {
        SCOPED_TRACE(rate);
        // 0.8 amplitude and a non-zero phase, so a seam would show as a step in the output.
        const auto clip = sineClip(480, 100, 0.8, 1.0);
        Mixer mixer;
        const int voice = mixer.createVoice(clip);
        mixer.setLoops(voice, -1);
        mixer.setRate(voice, rate);
        mixer.play(voice);
        const auto out = renderFrames(mixer, 480 * 12, 256);
        double largestStep = 0;
        for (std::size_t i = 2; i < out.size(); i += 2)
            largestStep = std::max<double>(largestStep, std::abs(out[i] - out[i - 2]));
        // The steepest step of the sine itself, sped up.
        const double sineStep = 0.8 * 2 * std::numbers::pi * 100 * rate / Mixer::sampleRate;
        EXPECT_LE(largestStep, sineStep * 1.01);
        if (rate == 1.0) {
            // At rate 1 each output sample must equal the clip sample at the same position in the
            // loop, bit for bit.
            for (std::size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i], clip->samples[i % clip->samples.size()]) << i;
        }
    }
}

TEST(Mixer, NumberOfLoopsPlaysThatManyRepeatsThenEnds) {
    auto mixer = std::make_shared<Mixer>();
    auto player = MixerAudioPlayer::create(mixer, constantClip(1000, 0.5f, 0.5f));
    // Two loops give three passes of 1000 frames: sound through frame 2999 and silence from 3000.
    player->setNumberOfLoops(2);
    player->play();
    EXPECT_TRUE(player->isPlaying());
    const auto out = renderFrames(*mixer, 5000);
    EXPECT_EQ(firstSounding(out, 0), 0);
    EXPECT_GT(std::abs(out[2 * 2999]), 0.f);
    EXPECT_EQ(firstSounding(out, 3000), -1);
    EXPECT_FALSE(player->isPlaying());
}

TEST(Mixer, StoppingMidFadeRampsToSilenceAndStays) {
    auto mixer = std::make_shared<Mixer>();
    auto player = MixerAudioPlayer::create(mixer, constantClip(96000, 0.5f, 0.5f));
    player->setNumberOfLoops(-1);
    player->play();
    // Fades from 1 to 0 over 1 s; after 24000 frames (0.5 s) the gain is 0.5, so the output is
    // 0.25.
    player->setVolume(0, 1.0);
    const auto before = renderFrames(*mixer, 24000);
    EXPECT_NEAR(before[2 * 23999], 0.25, 1e-3); // halfway down
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    const auto after = renderFrames(*mixer, 48000);
    float previous = before[2 * 23999];
    // During the stop ramp the level may only fall from where the fade left it.
    for (int i = 0; i < Mixer::stopRampFrames; ++i) {
        ASSERT_LE(after[2 * i], previous) << i;
        previous = after[2 * i];
    }
    EXPECT_EQ(firstSounding(after, Mixer::stopRampFrames), -1);
    // The fade went on while stopped: playing again resumes at its end level, silence.
    player->play();
    // By now 1.5 s have passed since the fade began, so its end level is 0 and playing again is
    // silent until the volume is set.
    EXPECT_EQ(firstSounding(renderFrames(*mixer, 4800)), -1);
    player->setVolume(1, 0);
    EXPECT_NEAR(renderFrames(*mixer, 480)[100], 0.5, 1e-6);
}

TEST(Mixer, StoppingAScheduledVoiceKeepsItSilent) {
    Mixer mixer;
    const int voice = mixer.createVoice(constantClip(1000, 0.5f, 0.5f));
    mixer.play(voice, 2000);
    renderFrames(mixer, 1000);
    // Stopped at frame 1000, before its start at 2000, so it must never sound.
    mixer.stop(voice);
    EXPECT_EQ(firstSounding(renderFrames(mixer, 4000)), -1);
}

TEST(Mixer, VoicesSumAndClampToFullScale) {
    Mixer mixer;
    for (int i = 0; i < 3; ++i)
        mixer.play(mixer.createVoice(constantClip(480, 0.4f, -0.2f)));
    const auto out = renderFrames(mixer, 480);
    // Three voices at 0.4 sum to 1.2, which is clamped to 1.0; -0.6 is within range and passes.
    EXPECT_FLOAT_EQ(out[10], 1.0f); // 1.2 clamped
    EXPECT_NEAR(out[11], -0.6f, 1e-6);
}

TEST(Mixer, CommandsBeyondTheQueueAreKeptInOrder) {
    Mixer mixer;
    const int voice = mixer.createVoice(constantClip(480, 0.5f, 0.5f));
    // 3002 volume commands plus play outrun the queue: the first render drains part of them, and
    // play arrives only after two collect() calls.
    for (int i = 0; i < 3000; ++i)
        mixer.setVolume(voice, (i % 10) / 10.0, 0);
    mixer.setVolume(voice, 0.5, 0);
    mixer.play(voice);
    // Each block drains what fits; the rest is sent with the next command or collect().
    EXPECT_EQ(firstSounding(renderFrames(mixer, 480)), -1);
    mixer.collect();
    EXPECT_EQ(firstSounding(renderFrames(mixer, 480)), -1);
    mixer.collect();
    const auto out = renderFrames(mixer, 480);
    // 0.5 is the last volume sent before play, so the output is 0.5 × 0.5.
    EXPECT_NEAR(out[2], 0.25, 1e-6); // played, at the last volume asked for
}

TEST(Mixer, VoicesComeBackOnlyAfterTheAudioSideLetGo) {
    auto mixer = std::make_shared<Mixer>();
    std::vector<std::shared_ptr<MixerAudioPlayer>> players;
    auto clip = constantClip(480, 0.1f, 0.1f);
    // Players are created until create returns null, which happens once every voice is taken.
    while (auto p = MixerAudioPlayer::create(mixer, clip))
        players.push_back(p);
    EXPECT_EQ(players.size(), std::size_t(Mixer::maxVoices));
    // One reference is held locally and one for each voice holding the clip.
    EXPECT_EQ(clip.use_count(), 1 + Mixer::maxVoices);
    players.clear();
    // Dropping the players does not free their voices until a render lets the audio side release
    // them and collect() hands them back.
    EXPECT_EQ(mixer->freeVoices(), 0); // the audio thread may still be reading the clip
    renderFrames(*mixer, 64);
    mixer->collect();
    EXPECT_EQ(mixer->freeVoices(), Mixer::maxVoices);
    EXPECT_EQ(clip.use_count(), 1);
}

TEST(Mixer, DeviceTimeIsTheFrameCounter) {
    auto mixer = std::make_shared<Mixer>();
    auto player = MixerAudioPlayer::create(mixer, constantClip(480, 0.5f, 0.5f));
    // 72000 frames at 48000 Hz make a device time of 1.5 s.
    renderFrames(*mixer, 72000, 512);
    EXPECT_DOUBLE_EQ(player->deviceCurrentTime(), 1.5);
    player->playAtTime(player->deviceCurrentTime() + 0.25);
    const auto out = renderFrames(*mixer, 24000);
    // 0.25 s after the current time is 12000 frames into the next render.
    EXPECT_EQ(firstSounding(out), 12000);
}

} // namespace
} // namespace jubrix::testing
