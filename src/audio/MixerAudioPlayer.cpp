/*
 * Wraps one mixer voice as an AudioPlayer. create allocates the voice and the destructor frees it.
 * The setters clean up their input, keep it in fields for the getters and pass it on to the mixer.
 * Playback state is the started flag together with the generation that the mixer returned from
 * play, and isPlaying checks that generation against the mixer.
 */
#include "audio/MixerAudioPlayer.h"

#include <algorithm>
#include <cmath>

namespace jubrix {

std::shared_ptr<MixerAudioPlayer> MixerAudioPlayer::create(std::shared_ptr<Mixer> mixer,
                                                           std::shared_ptr<const AudioClip> clip) {
    if (!mixer || !clip)
        return nullptr;
    // The length is read before the clip is moved into createVoice, because the moved-from pointer
    // is null afterwards.
    const double seconds = clip->seconds();
    const int voice = mixer->createVoice(std::move(clip));
    if (voice < 0)
        return nullptr;
    return std::shared_ptr<MixerAudioPlayer>(
        new MixerAudioPlayer(std::move(mixer), voice, seconds));
}

MixerAudioPlayer::MixerAudioPlayer(std::shared_ptr<Mixer> mixer, int voice, double seconds)
    : mixer(std::move(mixer)), voice_(voice), clipSeconds(seconds) {}

MixerAudioPlayer::~MixerAudioPlayer() {
    mixer->destroyVoice(voice_);
}

void MixerAudioPlayer::setNumberOfLoops(int n) {
    loops = std::max(n, -1);
    mixer->setLoops(voice_, loops);
}

void MixerAudioPlayer::setVolume(double volume, double fadeSeconds) {
    volume_ = std::clamp(std::isfinite(volume) ? volume : 0.0, 0.0, 1.0);
    mixer->setVolume(voice_, volume_, fadeSeconds);
}

void MixerAudioPlayer::setPan(double pan) {
    pan_ = std::clamp(std::isfinite(pan) ? pan : 0.0, -1.0, 1.0);
    mixer->setPan(voice_, pan_);
}

void MixerAudioPlayer::setEnableRate(bool enabled) {
    rateEnabled = enabled;
    // While rate is disabled the mixer plays at 1.0, but rate_ is kept, so enabling it again
    // restores the last requested rate.
    mixer->setRate(voice_, rateEnabled ? rate_ : 1.0);
}

void MixerAudioPlayer::setRate(double rate) {
    rate_ = std::clamp(std::isfinite(rate) ? rate : 1.0, Mixer::minRate, Mixer::maxRate);
    if (rateEnabled)
        mixer->setRate(voice_, rate_);
}

bool MixerAudioPlayer::start(std::int64_t atFrame) {
    if (isPlaying())
        return true;
    // A generation of 0 counts as a failed start; any other value is kept for the later hasEnded
    // check.
    generation = mixer->play(voice_, atFrame);
    started = generation != 0;
    return started;
}

bool MixerAudioPlayer::play() {
    return start(-1);
}

bool MixerAudioPlayer::playAtTime(double deviceTime) {
    if (!std::isfinite(deviceTime))
        return false;
    return start(std::llround(deviceTime * Mixer::sampleRate));
}

void MixerAudioPlayer::stop() {
    if (started)
        mixer->stop(voice_);
    started = false;
}

bool MixerAudioPlayer::isPlaying() const {
    return started && !mixer->hasEnded(voice_, generation);
}

} // namespace jubrix
