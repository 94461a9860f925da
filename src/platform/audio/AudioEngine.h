#pragma once
// The application's sound: a mixer, the device that plays it and the factory that makes players.
//
// Output: SDL2 audio on SDL's own thread (about 10 ms buffers). The device is opened on a
// background thread so that a slow or absent sound server never holds up the GUI; until it
// opens, and for good when it cannot, a null output driven by a steady clock renders in its
// place, so the device clock runs the same either way.

#include "audio/Mixer.h"
#include "services/AudioPlayer.h"
#include "services/BoundedCache.h"
#include "services/RenderCaches.h"

#include <QHash>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace jubrix {

class AudioEngine final : public AudioPlayerFactory {
public:
    enum class Output {
        device,  // SDL when a device opens, the null output otherwise
        silent,  // only the null output (muted runs, headless tools)
        offline, // nothing renders: the caller drives mixer().render() (tests, benchmarks)
    };
    static constexpr std::size_t defaultCacheBytes = std::size_t(RenderCaches::budgets.sound);

    explicit AudioEngine(Output output = Output::device,
                         std::size_t cacheBytes = defaultCacheBytes);
    ~AudioEngine() override;
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    std::shared_ptr<AudioPlayer> load(const QString& name, const QString& extension,
                                      const QString& folder) override;
    void preload(const QString& name, const QString& extension, const QString& folder) override;
    // Decodes (or takes from the cache) the clip at an absolute path.
    std::shared_ptr<const AudioClip> clip(const QString& path);

    Mixer& mixer() { return *mixer_; }
    // True once an SDL device plays the mix.
    bool deviceOpen() const { return deviceOpen_.load(); }
    std::size_t cachedBytes() const;

private:
    void runNullOutput();
    void openDevice();
    void startDevice();

    std::shared_ptr<Mixer> mixer_;
    Output output;

    BoundedCache<std::shared_ptr<const AudioClip>> cache;
    int cacheHandle = 0;

    std::atomic<bool> quitting{false};
    std::atomic<bool> nullOutputRuns{false};
    // The null output rests while nothing plays; a command (or the end of the null output) wakes
    // it. Shared with the mixer, which players may keep beyond the engine.
    struct Wake {
        std::mutex mutex;
        std::condition_variable cv;
        bool woken = false;
        void operator()() {
            {
                std::lock_guard lock(mutex);
                woken = true;
            }
            cv.notify_one();
        }
    };
    std::shared_ptr<Wake> wake = std::make_shared<Wake>();
    void stopNullOutput();
    std::atomic<bool> deviceOpen_{false};
    std::thread nullThread;
    std::thread opener;
    std::uint32_t device = 0;
    bool sdlStarted = false;
};

} // namespace jubrix
