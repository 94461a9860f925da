// The engine with its own audio thread: on a machine without a sound server (CI) the null
// output keeps the device clock running, and players started from this thread finish there.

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

TEST(AudioEngine, ClockRunsAndPlayersFinishWithOrWithoutADevice) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Sound"));
    std::vector<float> samples(2 * 2400, 0.25f);
    writeWav(dir.filePath("Sound/tick.wav"), samples, 48000, 2);
    Resources::setRoot(dir.path());
    for (const auto output : {AudioEngine::Output::device, AudioEngine::Output::silent}) {
        AudioEngine engine(output);
        ASSERT_TRUE(eventually([&] { return engine.mixer().frame() > 4800; }));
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
