/*
 * Splits the mixer into a control side and an audio side. Control methods range-check the voice,
 * clamp their values, hand out voice slots from the free list, keep each clip's shared_ptr and
 * post Commands. render() drains the queue at the start of each block, applies the commands to the
 * Voice states, then mixes every attached voice with Hermite interpolation, a gain ramp, pan and a
 * final clamp. A released voice returns through the released queue to collect(), which frees its
 * clip only after the audio thread has dropped it; each play's generation is published in `ended`
 * for hasEnded().
 */
#include "audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace jubrix {

// For example 96000 frames at 48 kHz give 2.0 s.
double AudioClip::seconds() const {
    return static_cast<double>(frames()) / Mixer::sampleRate;
}

// Audio-thread state: play makes a voice scheduled, it becomes playing at startAt, and it returns
// to idle at its natural end, on stop while scheduled, or after the stop ramp.
struct Mixer::Voice {
    enum class State : std::uint8_t { idle, scheduled, playing, stopping };

    const float* data = nullptr;
    std::int64_t frames = 0;
    State state = State::idle;
    std::int64_t startAt = -1;
    // Fractional read position in clip frames, advanced by rate for each output frame.
    double position = 0;
    double rate = 1;
    int loops = 0;
    // Counts the repeats left; -1 never reaches 0, so the voice loops endlessly.
    int loopsLeft = 0;
    std::uint32_t generation = 0;
    // Level ramp, advanced in device time whether or not the voice is sounding.
    double gain = 1, target = 1, step = 0;
    std::int64_t rampLeft = 0;
    float panLeft = 1, panRight = 1;
    int stopLeft = 0;

    // Snaps to target once n covers the rest of the ramp, so rounding in step cannot overshoot it;
    // gain 0 to 1 over 48000 frames is 0.5 after 24000.
    void advanceRamp(std::int64_t n) {
        if (rampLeft <= 0)
            return;
        if (n >= rampLeft) {
            gain = target;
            rampLeft = 0;
        } else {
            gain += step * static_cast<double>(n);
            rampLeft -= n;
        }
    }

    // Sample `index` of channel `c`, wrapping around the clip while the voice loops.
    float at(std::int64_t index, int c) const {
        // Neighbours past the end wrap only while a repeat remains, and those before the start
        // wrap only for a looping voice; otherwise they read silence. With 100 frames, 101 becomes
        // 1 and -1 becomes 99.
        if (index >= frames) {
            if (loopsLeft == 0)
                return 0.0f;
            index %= frames;
        } else if (index < 0) {
            if (loops == 0)
                return 0.0f;
            index = (index % frames + frames) % frames;
        }
        return data[2 * index + c];
    }
};

// The free list is filled from high to low, so pop_back hands out voice 0 first; ended starts at
// 0, which no play generation uses.
Mixer::Mixer()
    : clips(maxVoices), generations(maxVoices, 0), ended(new std::atomic<std::uint32_t>[maxVoices]),
      voices(new Voice[maxVoices]) {
    freeList.reserve(maxVoices);
    for (int i = maxVoices - 1; i >= 0; --i) {
        freeList.push_back(i);
        ended[i].store(0, std::memory_order_relaxed);
    }
}

Mixer::~Mixer() = default;

// Overflowed commands go first to keep their order; while any remain, the new command queues
// behind them.
void Mixer::post(const Command& command) {
    while (!overflow.empty() && commands.push(overflow.front()))
        overflow.pop_front();
    if (!overflow.empty() || !commands.push(command))
        overflow.push_back(command);
    if (onCommand)
        onCommand();
}

// Only the control thread touches clips, so dropping the shared_ptr here frees a clip only after
// the audio thread has let go of its voice.
void Mixer::collect() {
    while (auto voice = released.pop()) {
        clips[*voice].reset();
        freeList.push_back(*voice);
    }
    const bool waiting = !overflow.empty();
    while (!overflow.empty() && commands.push(overflow.front()))
        overflow.pop_front();
    if (waiting && onCommand)
        onCommand();
}

int Mixer::createVoice(std::shared_ptr<const AudioClip> clip) {
    collect();
    // Returns -1 for a null or empty clip, or when every voice is taken.
    if (!clip || clip->frames() == 0 || freeList.empty())
        return -1;
    const int voice = freeList.back();
    freeList.pop_back();
    Command c{Op::attach, voice};
    // The audio thread gets a raw pointer; clips[voice] keeps the clip alive until collect().
    c.clip = clip.get();
    c.frames = clip->frames();
    clips[voice] = std::move(clip);
    post(c);
    return voice;
}

void Mixer::destroyVoice(int voice) {
    if (voice < 0 || voice >= maxVoices || !clips[voice])
        return;
    // The slot is not freed here: it comes back through released once the audio thread has applied
    // the release.
    post({Op::release, voice});
    collect();
}

void Mixer::setLoops(int voice, int loops) {
    // Anything below -1 becomes -1, endless looping.
    if (voice >= 0 && voice < maxVoices && clips[voice])
        post({Op::loops, voice, static_cast<double>(std::max(loops, -1))});
}

void Mixer::setVolume(int voice, double volume, double fadeSeconds) {
    if (voice < 0 || voice >= maxVoices || !clips[voice])
        return;
    // NaN or infinite volume becomes 0; the fade is capped at a day, and 0.5 s becomes 24000
    // frames.
    Command c{Op::volume, voice, std::clamp(std::isfinite(volume) ? volume : 0.0, 0.0, 1.0)};
    c.frames = std::isfinite(fadeSeconds) && fadeSeconds > 0
                   ? std::llround(std::min(fadeSeconds, 86400.0) * sampleRate)
                   : 0;
    post(c);
}

void Mixer::setPan(int voice, double pan) {
    if (voice >= 0 && voice < maxVoices && clips[voice])
        post({Op::pan, voice, std::clamp(std::isfinite(pan) ? pan : 0.0, -1.0, 1.0)});
}

void Mixer::setRate(int voice, double rate) {
    if (voice >= 0 && voice < maxVoices && clips[voice])
        post({Op::rate, voice, std::clamp(std::isfinite(rate) ? rate : 1.0, minRate, maxRate)});
}

std::uint32_t Mixer::play(int voice, std::int64_t atFrame) {
    if (voice < 0 || voice >= maxVoices || !clips[voice])
        return 0;
    // Skips 0 when the counter wraps, as ended uses 0 for no play.
    std::uint32_t generation = ++generations[voice];
    if (generation == 0) // 0 means "never played"
        generation = ++generations[voice];
    Command c{Op::play, voice};
    c.frames = atFrame;
    c.generation = generation;
    post(c);
    collect();
    return generation;
}

void Mixer::stop(int voice) {
    if (voice >= 0 && voice < maxVoices && clips[voice])
        post({Op::stop, voice});
}

// ended holds the generation of the last play that ran to its end, so an earlier generation stops
// matching once a later play ends.
bool Mixer::hasEnded(int voice, std::uint32_t generation) const {
    return voice >= 0 && voice < maxVoices && generation != 0 &&
           ended[voice].load(std::memory_order_acquire) == generation;
}

void Mixer::apply(const Command& c) {
    Voice& v = voices[c.voice];
    switch (c.op) {
    case Op::attach:
        v = Voice{};
        v.data = c.clip->samples.data();
        v.frames = c.frames;
        break;
    case Op::release:
        v = Voice{};
        released.push(c.voice); // never full: it holds every voice at most once
        break;
    case Op::loops:
        v.loops = static_cast<int>(c.value);
        // loopsLeft follows the new count at once, including for a voice already playing.
        v.loopsLeft = v.loops;
        break;
    case Op::volume:
        v.target = c.value;
        if (c.frames <= 0) {
            v.gain = v.target;
            v.rampLeft = 0;
        } else {
            // The step starts from the current gain, so a fade begun mid-ramp continues from where
            // the level is.
            v.step = (v.target - v.gain) / static_cast<double>(c.frames);
            v.rampLeft = c.frames;
        }
        break;
    case Op::pan: {
        // Constant power: left² + right² stays 2, and the centre leaves both at unity.
        const double angle = (c.value + 1.0) * std::numbers::pi / 4.0;
        v.panLeft = static_cast<float>(std::numbers::sqrt2 * std::cos(angle));
        v.panRight = static_cast<float>(std::numbers::sqrt2 * std::sin(angle));
        // Pan 0 is set to exactly 1, as √2·cos(π/4) in floating point need not be; pan -1 gives
        // angle 0, left √2 and right 0.
        if (c.value == 0.0)
            v.panLeft = v.panRight = 1.0f;
        break;
    }
    case Op::rate:
        v.rate = c.value;
        break;
    case Op::play:
        // A play reaching a voice with no clip attached does nothing.
        if (!v.data)
            break;
        v.state = Voice::State::scheduled;
        v.startAt = c.frames;
        // position is kept, so a play after stop resumes where the voice stopped; loopsLeft is
        // refilled.
        v.loopsLeft = v.loops;
        v.generation = c.generation;
        v.stopLeft = 0;
        break;
    case Op::stop:
        if (v.state == Voice::State::playing) {
            v.state = Voice::State::stopping;
            v.stopLeft = stopRampFrames;
        } else if (v.state == Voice::State::scheduled) {
            v.state = Voice::State::idle;
        }
        break;
    }
}

void Mixer::renderVoice(int index, float* out, int n, std::int64_t blockStart) {
    Voice& v = voices[index];
    int i = 0;
    // Idle voices still advance their ramp, so a fade runs in device time.
    if (v.state == Voice::State::idle) {
        v.advanceRamp(n);
        return;
    }
    if (v.state == Voice::State::scheduled) {
        // With startAt 1000, blockStart 960 and n 256, offset is 40: the ramp advances 40 frames
        // and sound begins at frame 40 of the block. A start of -1 or already past gives offset ≤
        // 0 and starts at once.
        const std::int64_t offset = v.startAt - blockStart;
        if (offset >= n) {
            v.advanceRamp(n);
            return;
        }
        if (offset > 0) {
            v.advanceRamp(offset);
            i = static_cast<int>(offset);
        }
        v.state = Voice::State::playing;
    }
    const double frames = static_cast<double>(v.frames);
    for (; i < n; ++i) {
        double g = v.gain;
        if (v.state == Voice::State::stopping)
            g *= static_cast<double>(v.stopLeft) / stopRampFrames;

        float left, right;
        const double whole = std::floor(v.position);
        const auto k = static_cast<std::int64_t>(whole);
        const double t = v.position - whole;
        // A whole position reads the sample itself, skipping the interpolation.
        if (t == 0.0) {
            left = v.data[2 * k];
            right = v.data[2 * k + 1];
        } else {
            // Cubic Hermite between k and k + 1.
            auto hermite = [&](int c) {
                const double y0 = v.at(k - 1, c), y1 = v.at(k, c), y2 = v.at(k + 1, c),
                             y3 = v.at(k + 2, c);
                // Catmull-Rom coefficients: t = 0 gives y1 and t = 1 gives y2.
                const double c1 = 0.5 * (y2 - y0);
                const double c2 = y0 - 2.5 * y1 + 2.0 * y2 - 0.5 * y3;
                const double c3 = 0.5 * (y3 - y0) + 1.5 * (y1 - y2);
                return static_cast<float>(((c3 * t + c2) * t + c1) * t + y1);
            };
            left = hermite(0);
            right = hermite(1);
        }
        out[2 * i] += left * static_cast<float>(g) * v.panLeft;
        out[2 * i + 1] += right * static_cast<float>(g) * v.panRight;
        v.advanceRamp(1);

        // Once the stop ramp ends the voice is idle, and its level ramp still advances over the
        // rest of the block.
        if (v.state == Voice::State::stopping && --v.stopLeft <= 0) {
            v.state = Voice::State::idle;
            v.advanceRamp(n - i - 1);
            return;
        }
        v.position += v.rate;
        while (v.position >= frames) {
            if (v.loopsLeft == 0) {
                v.state = Voice::State::idle;
                v.position = 0;
                // Release store pairing with the acquire load in hasEnded().
                ended[index].store(v.generation, std::memory_order_release);
                v.advanceRamp(n - i - 1);
                return;
            }
            // Subtracting instead of resetting keeps the fractional phase across the loop point.
            v.position -= frames;
            if (v.loopsLeft > 0)
                --v.loopsLeft;
        }
    }
}

void Mixer::render(float* out, int frames) {
    if (frames <= 0)
        return;
    // Commands take effect only here, at the start of a block.
    while (auto command = commands.pop())
        apply(*command);
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * channels, 0.0f);
    const std::int64_t blockStart = frame_.load(std::memory_order_relaxed);
    bool nothing = true;
    for (int i = 0; i < maxVoices; ++i)
        if (voices[i].data) {
            renderVoice(i, out, frames, blockStart);
            nothing = nothing && voices[i].state == Voice::State::idle;
        }
    // True only when every attached voice is idle after this block; silent() also needs an empty
    // queue.
    quiet = nothing;
    // Voices are summed, so the mix can leave [-1, 1] and is clamped here.
    for (std::ptrdiff_t s = 0; s < static_cast<std::ptrdiff_t>(frames) * channels; ++s)
        out[s] = std::clamp(out[s], -1.0f, 1.0f);
    // The clock advances after the block is mixed, so the next block starts where this one ended.
    frame_.store(blockStart + frames, std::memory_order_release);
}

} // namespace jubrix
