// The engine with its own audio thread: on a machine without a sound server (CI) the null
// output keeps the device clock running while anything plays, and players started from this
// thread finish there.

#include "AudioFixtures.h"
#include "platform/audio/AudioEngine.h"
#include "services/Resources.h"

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace jubrix::testing {
namespace {

// Waits (generously: the machine may be busy) until `done` holds.
template <typename F> bool eventually(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// With nothing to play the null output rests instead of rendering silence every few
// milliseconds; the next sound wakes it and plays in full.
TEST(AudioEngine, TheNullOutputRestsWhileNothingPlays) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Sound"));
    std::vector<float> samples(2 * 2400, 0.25f);
    writeWav(dir.filePath("Sound/tick.wav"), samples, 48000, 2);
    Resources::setRoot(dir.path());
    AudioEngine engine(AudioEngine::Output::silent);
    for (int round = 0; round < 3; ++round) {
        // The last sound's release is a command too: the clock settles once it is taken.
        std::int64_t resting = -1;
        for (int tries = 0; tries < 40 && engine.mixer().frame() != resting; ++tries) {
            resting = engine.mixer().frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        ASSERT_EQ(engine.mixer().frame(), resting) << "rendered silence while nothing played";
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(engine.mixer().frame(), resting) << "rendered silence while nothing played";
        auto player = engine.load("tick", "wav", "Sound");
        ASSERT_TRUE(player);
        const double before = player->deviceCurrentTime();
        ASSERT_TRUE(player->playAtTime(before + 0.03));
        ASSERT_TRUE(eventually([&] { return !player->isPlaying(); }));
        // 30 ms wait plus 50 ms of clip.
        EXPECT_GE(player->deviceCurrentTime(), before + 0.08) << round;
    }
    Resources::setRoot({});
}

TEST(AudioEngine, ClockRunsAndPlayersFinishWithOrWithoutADevice) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Sound"));
    std::vector<float> samples(2 * 2400, 0.25f);
    writeWav(dir.filePath("Sound/tick.wav"), samples, 48000, 2);
    Resources::setRoot(dir.path());
    for (const auto output : {AudioEngine::Output::device, AudioEngine::Output::silent}) {
        AudioEngine engine(output);
        {
            auto first = engine.load("tick", "wav", "Sound");
            ASSERT_TRUE(first);
            ASSERT_TRUE(first->playAtTime(first->deviceCurrentTime() + 0.05));
            ASSERT_TRUE(eventually([&] { return !first->isPlaying(); }));
            EXPECT_GE(engine.mixer().frame(), 4800);
        }
        // Many players made, started and dropped while the audio thread renders.
        for (int round = 0; round < 20; ++round) {
            std::vector<std::shared_ptr<AudioPlayer>> players;
            for (int i = 0; i < 6; ++i) {
                auto p = engine.load("tick", "wav", "Sound");
                ASSERT_TRUE(p);
                p->setVolume(0.5, 0.01);
                p->setPan(i % 2 ? 0.3 : -0.3);
                p->playAtTime(p->deviceCurrentTime() + 0.001 * i);
                players.push_back(std::move(p));
            }
        }
        auto player = engine.load("tick", "wav", "Sound");
        ASSERT_TRUE(player);
        const double before = player->deviceCurrentTime();
        ASSERT_TRUE(player->playAtTime(before + 0.02));
        EXPECT_TRUE(player->isPlaying());
        // 20 ms wait plus 50 ms of clip, then the audio thread reports the end.
        EXPECT_TRUE(eventually([&] { return !player->isPlaying(); }));
        EXPECT_GE(player->deviceCurrentTime(), before + 0.07);
        player.reset();
        EXPECT_TRUE(eventually([&] {
            engine.mixer().collect();
            return engine.mixer().freeVoices() == Mixer::maxVoices;
        }));
    }
    Resources::setRoot({});
}

} // namespace
} // namespace jubrix::testing
