#pragma once
// The software mixer behind every audio player: decoded clips play as voices that loop, fade,
// pan, change rate and start at an exact frame. Its frame counter is the device clock (48 kHz).
//
// Threads: the control side (every method but render) belongs to one thread, normally the GUI
// thread; render() belongs to one audio thread (the device callback, a null output, or a test
// calling it directly). Commands travel through a lock-free queue and take effect at the start
// of the next rendered block; a scheduled start is exact to the frame whatever the block size.
// Neither side ever blocks, and render() never allocates.

#include "audio/SpscQueue.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace jubrix {

// Decoded sound: interleaved stereo float frames at the mixer's rate.
struct AudioClip {
    std::vector<float> samples;

    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size() / 2); }
    double seconds() const;
    std::size_t bytes() const { return samples.size() * sizeof(float); }
};

class Mixer {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;
    static constexpr int maxVoices = 128;
    // A stopped voice ramps down over this many frames (2 ms) instead of clicking.
    static constexpr int stopRampFrames = 96;
    // Rates outside this range are clamped.
    static constexpr double minRate = 0.5, maxRate = 2.0;

    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // --- Control thread ---
    // A voice for the clip, or -1 when every voice is taken. The clip stays alive until the
    // audio thread has let go of the voice.
    int createVoice(std::shared_ptr<const AudioClip> clip);
    void destroyVoice(int voice);
    // -1 loops endlessly, 0 plays once, n plays n + 1 times.
    void setLoops(int voice, int loops);
    // Moves linearly from the current level to `volume` over `fadeSeconds` (0: at once).
    void setVolume(int voice, double volume, double fadeSeconds);
    // Constant-power pan, -1 (left) ... +1 (right); 0 leaves both channels at unity.
    void setPan(int voice, double pan);
    // Playback speed by resampling (pitch follows).
    void setRate(int voice, double rate);
    // Starts at device frame `atFrame` (a frame already past, or -1: at the next block).
    // Returns the play's generation, which hasEnded() recognises.
    std::uint32_t play(int voice, std::int64_t atFrame = -1);
    // Silences the voice within stopRampFrames; a later play resumes where it stopped.
    void stop(int voice);
    // True once the play of that generation ran to its natural end.
    bool hasEnded(int voice, std::uint32_t generation) const;
    // Takes back voices the audio thread has let go of; called by every control method too.
    void collect();
    int freeVoices() const { return static_cast<int>(freeList.size()); }
    // Called after each command is queued, so that an audio thread resting while nothing plays
    // can wake for it. Set once, before any command is sent.
    void setOnCommand(std::function<void()> wake) { onCommand = std::move(wake); }

    // --- Any thread ---
    // Frames rendered so far: the device clock.
    std::int64_t frame() const { return frame_.load(std::memory_order_acquire); }
    double seconds() const { return static_cast<double>(frame()) / sampleRate; }

    // --- Audio thread ---
    // Mixes `frames` interleaved stereo frames into `out` (overwritten) and advances the clock.
    void render(float* out, int frames);
    // Nothing to render until a command comes: the last block left every voice idle and no
    // command waits. Rendering on would only produce silence.
    bool silent() const { return quiet && commands.empty(); }

private:
    enum class Op : std::uint8_t { attach, release, loops, volume, pan, rate, play, stop };
    struct Command {
        Op op = Op::stop;
        int voice = 0;
        double value = 0;
        std::int64_t frames = 0;
        std::uint32_t generation = 0;
        const AudioClip* clip = nullptr;
    };
    struct Voice; // audio thread state

    void post(const Command& command);
    void apply(const Command& command);
    void renderVoice(int index, float* out, int frames, std::int64_t blockStart);

    // Control thread.
    std::vector<int> freeList;
    std::vector<std::shared_ptr<const AudioClip>> clips;
    std::vector<std::uint32_t> generations;
    std::deque<Command> overflow; // commands that found the queue full; sent first next time

    // Shared.
    SpscQueue<Command, 1024> commands;
    std::function<void()> onCommand;
    bool quiet = true; // audio thread: no voice played, waited or stopped in the last block
    SpscQueue<int, 256> released; // voices the audio thread let go of
    std::unique_ptr<std::atomic<std::uint32_t>[]> ended;
    std::atomic<std::int64_t> frame_{0};

    // Audio thread.
    std::unique_ptr<Voice[]> voices;
};

} // namespace jubrix
