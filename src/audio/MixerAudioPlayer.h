#pragma once
// An audio player that plays one decoded clip as a voice of the mixer. It remembers what was
// asked of it (volume, pan, rate, loops) so that it answers at once without asking the audio
// thread; the mixer applies the same values on its next block.

#include "audio/Mixer.h"
#include "services/AudioPlayer.h"

#include <memory>

namespace jubrix {

class MixerAudioPlayer final : public AudioPlayer {
public:
    // Null when the mixer has no free voice or the clip is empty.
    static std::shared_ptr<MixerAudioPlayer> create(std::shared_ptr<Mixer> mixer,
                                                    std::shared_ptr<const AudioClip> clip);
    ~MixerAudioPlayer() override;

    double duration() const override { return clipSeconds; }
    double deviceCurrentTime() const override { return mixer->seconds(); }
    void setNumberOfLoops(int loops) override;
    int numberOfLoops() const override { return loops; }
    void setVolume(double volume, double fadeSeconds = 0.0) override;
    double volume() const override { return volume_; }
    void setPan(double pan) override;
    double pan() const override { return pan_; }
    void setEnableRate(bool enabled) override;
    void setRate(double rate) override;
    double rate() const override { return rate_; }
    bool prepareToPlay() override { return true; } // decoded on load
    bool play() override;
    bool playAtTime(double deviceTime) override;
    void stop() override;
    bool isPlaying() const override;

    int voice() const { return voice_; }

private:
    MixerAudioPlayer(std::shared_ptr<Mixer> mixer, int voice, double seconds);
    bool start(std::int64_t atFrame);

    std::shared_ptr<Mixer> mixer;
    int voice_;
    double clipSeconds;
    int loops = 0;
    double volume_ = 1.0;
    double pan_ = 0.0;
    double rate_ = 1.0;
    bool rateEnabled = false;
    bool started = false;
    std::uint32_t generation = 0;
};

} // namespace jubrix
