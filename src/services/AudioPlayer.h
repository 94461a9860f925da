#pragma once
// One loaded sound clip that can be started now or at an exact time of the audio device's clock.

#include <QString>
#include <memory>

namespace jubrix {

class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;

    // Length of the clip itself in seconds, whatever the rate.
    virtual double duration() const = 0;
    // The device clock in seconds; all players of one factory share it.
    virtual double deviceCurrentTime() const = 0;

    // -1 loops endlessly, 0 plays once, n plays n + 1 times.
    virtual void setNumberOfLoops(int loops) = 0;
    virtual int numberOfLoops() const = 0;
    // Moves linearly to `volume` (0...1) over `fadeSeconds` (0: at once).
    virtual void setVolume(double volume, double fadeSeconds = 0.0) = 0;
    virtual double volume() const = 0;
    // -1 (left) ... +1 (right).
    virtual void setPan(double pan) = 0;
    virtual double pan() const = 0;
    virtual void setEnableRate(bool enabled) = 0;
    // Playback speed; honoured only when rate change is enabled.
    virtual void setRate(double rate) = 0;
    virtual double rate() const = 0;

    // Readies the clip for playing; false when it cannot be played.
    virtual bool prepareToPlay() = 0;
    virtual bool play() = 0;
    virtual bool playAtTime(double deviceTime) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
};

class AudioPlayerFactory {
public:
    virtual ~AudioPlayerFactory() = default;
    // Loads resource `name`.`extension` from `folder` of the resources ("" for the top level).
    // Null when the file is missing, truncated or undecodable.
    virtual std::shared_ptr<AudioPlayer> load(const QString& name, const QString& extension,
                                              const QString& folder) = 0;
    // Decodes the clip ahead of `load` (on any thread), so that loading it later is quick. A
    // factory without a decode cache has nothing to do.
    virtual void preload(const QString& name, const QString& extension, const QString& folder) {
        (void)name;
        (void)extension;
        (void)folder;
    }
};

} // namespace jubrix
