/*
 * Picks and drives the audio for one scene run. `prepare` loads each player through the factory
 * and readies it without starting it: impact hits, soundtrack, accent, bubble loop and audience
 * reaction, in that order. `start` then sets the volumes and places each sound on its player's
 * device clock. `startFadeOut`, `scheduleAccent` and `endToyRun` adjust sounds while the run
 * plays, and `stop` releases every player and resets the timing fields. `filesFor` runs `prepare`
 * against a factory that records names and returns silent players, so it lists the files a real
 * run would load without playing anything.
 */
#include "app/SceneSound.h"

#include "render/MaxxingTiming.h"

#include <algorithm>

namespace jubrix {

using namespace Qt::StringLiterals;

namespace {

// Every sound here loads from this folder except the winner drum hit, which is loaded with no
// folder set.
const QString soundFolder = u"Sound"_s;

bool isToyScene(SceneID scene) {
    return group(scene) == SceneGroup::rireZizxing;
}

// Scenes with a one-shot accent are the five listed plus every toy scene; `accentFile` returns
// nothing for any other scene.
bool hasAccent(SceneID scene) {
    switch (scene) {
    case SceneID::revenue:
    case SceneID::promotion:
    case SceneID::followers:
    case SceneID::winner:
    case SceneID::anniversary:
        return true;
    default:
        return isToyScene(scene);
    }
}

// Music that plays once instead of looping: both are composed to the scene's length.
bool playsOnce(SceneID scene) {
    return scene == SceneID::winner || scene == SceneID::foilCountdown;
}

} // namespace

// Toy and celebration-blast scenes get 0.65 and all others 0.48; `applySoundLevel` uses this as
// the full level before mute and the final fade.
double SoundLevels::soundtrack(SceneID scene) {
    const SceneGroup g = group(scene);
    return g == SceneGroup::celebrationBlasts || g == SceneGroup::rireZizxing ? 0.65 : 0.48;
}

SoundFile soundtrackFile(SceneID scene) {
    // A few scenes share another scene's music.
    SceneID source = scene;
    switch (scene) {
    case SceneID::confettiThrow:
    case SceneID::colorfulThrow:
        source = SceneID::promotion;
        break;
    case SceneID::blueFluff:
        source = SceneID::pastelPlushies;
        break;
    case SceneID::mangoMarigoldGarland:
        source = SceneID::marigoldToran;
        break;
    case SceneID::fluffyCountdown:
        source = SceneID::petals;
        break;
    case SceneID::eidStars:
        source = SceneID::eidMoon;
        break;
    default:
        break;
    }
    // The name follows the source scene, but the extension follows the requested one:
    // `confettiThrow` loads promotion's name as m4a, and only `winner` loads an mp3.
    return {rawValue(source), scene == SceneID::winner ? u"mp3"_s : u"m4a"_s, soundFolder};
}

std::optional<SoundFile> accentFile(SceneID scene) {
    if (!hasAccent(scene))
        return std::nullopt;
    // The cases below only refine the choice among scenes that passed `hasAccent`, so every other
    // toy scene gets the pile burst.
    switch (scene) {
    case SceneID::revenue:
        return SoundFile{u"revenue-kaching"_s, u"wav"_s, soundFolder};
    case SceneID::clawMachine:
        return SoundFile{u"claw-lift"_s, u"wav"_s, soundFolder};
    case SceneID::sunglassesSmiley:
        return SoundFile{u"smiley-shutter"_s, u"wav"_s, soundFolder};
    default:
        return SoundFile{u"pile-burst"_s, u"wav"_s, soundFolder};
    }
}

// A quarter of the run, capped at 0.45 s: a 1 s run fades over 0.25 s, and any run of 1.8 s or
// more fades over 0.45 s.
double soundtrackFadeSeconds(double runLength) {
    return std::min(runLength * 0.25, 0.45);
}

SceneSound::SceneSound(AudioPlayerFactory& factory, TaskScheduler& tasks)
    : factory(factory), tasks(tasks) {}

SceneSound::~SceneSound() {
    stop();
}

// Returns null when the file fails to load or to prepare, so callers hold either a ready player or
// nothing.
std::shared_ptr<AudioPlayer> SceneSound::loadPrepared(const SoundFile& file) {
    auto player = factory.load(file.name, file.extension, file.folder);
    if (!player || !player->prepareToPlay())
        return nullptr;
    return player;
}

void SceneSound::prepareImpactSounds(SceneID scene, const std::vector<double>& beats) {
    const bool winner = scene == SceneID::winner;
    const SoundFile file = winner ? SoundFile{u"winner-drum-hit"_s, u"wav"_s, QString()}
                                  : SoundFile{u"revenue-ground-impact"_s, u"wav"_s, soundFolder};
    std::vector<std::shared_ptr<AudioPlayer>> hits;
    // One player per beat, so hits that fall close together can overlap.
    for (std::size_t i = 0; i < beats.size(); ++i) {
        auto player = factory.load(file.name, file.extension, file.folder);
        if (!player)
            return; // missing file: no hits at all
        // Winner hits alternate sides: even indexes pan left by `winnerHitPan` and odd ones pan
        // right.
        if (winner)
            player->setPan(i % 2 == 0 ? -SoundLevels::winnerHitPan : SoundLevels::winnerHitPan);
        // A hit that fails to prepare is dropped here, which makes the count check below discard
        // the whole set.
        if (player->prepareToPlay())
            hits.push_back(std::move(player));
    }
    // All or none: a partial set would put the hits off the drawing's beats.
    if (hits.size() == beats.size())
        drumHits_ = std::move(hits);
}

void SceneSound::prepare(SceneID scene, std::optional<double> runLength,
                         const MilestoneCaption& caption) {
    // Only `winner` and `revenue` have impact hits; each is prepared from the same beat table that
    // `start` later uses to time them.
    if (scene == SceneID::winner)
        prepareImpactSounds(
            scene, {SceneBeats::winnerDrumBeats.begin(), SceneBeats::winnerDrumBeats.end()});
    else if (scene == SceneID::revenue)
        prepareImpactSounds(scene, {SceneBeats::revenueImpactBeat});

    const SoundFile music = soundtrackFile(scene);
    if (auto player = factory.load(music.name, music.extension, music.folder)) {
        // Zero loops plays the file once; -1 loops it until stopped.
        player->setNumberOfLoops(playsOnce(scene) ? 0 : -1);
        // Loaded silent, so that `applySoundLevel` sets the audible level when the run starts.
        player->setVolume(0.0, 0.0);
        if (player->prepareToPlay())
            soundtrack_ = std::move(player);
    }

    if (auto accent = accentFile(scene))
        blastAccent_ = loadPrepared(*accent);

    // The bubble loop needs a run length, because its start and stop times are derived from it.
    if (isToyScene(scene) && runLength) {
        if (auto player = factory.load(u"pile-bubbles"_s, u"m4a"_s, soundFolder)) {
            player->setNumberOfLoops(-1);
            if (player->prepareToPlay()) {
                fillBubbles_ = std::move(player);
                if (scene == SceneID::moneyMachine) {
                    // For a 10 s money-machine run, the bubbles play from 0.18 s to 8 s.
                    bubbleStart = 0.18;
                    bubbleStop = *runLength - 2.0;
                } else {
                    const SecondsRange window =
                        MaxxingTiming{std::max(*runLength, 3.0)}.bubbleWindow(scene);
                    bubbleStart = window.lower;
                    bubbleStop = window.upper;
                }
            }
        }
    }

    // The audience reaction is only considered for runs of known length.
    if (runLength) {
        const auto reaction =
            audienceReaction(scene, *runLength, static_cast<double>(caption.winnerRevealSeconds));
        if (reaction) {
            const double remaining = *runLength - reaction->delay;
            auto player = factory.load(reaction->clip, u"m4a"_s, soundFolder);
            // No time to hear at least half of it: leave it out. A run already over (or a clip
            // with no length) would otherwise ask for an infinite or undefined rate.
            if (player && remaining > 0 && player->duration() > 0 &&
                player->duration() / 2 <= remaining) {
                player->setEnableRate(true);
                // The rate only speeds a clip up: a 4 s clip with 2.5 s left plays at 1.6, and one
                // with 6 s left plays at 1.0.
                player->setRate(std::max(player->duration() / remaining, 1.0));
                if (player->prepareToPlay()) {
                    audience_ = std::move(player);
                    audienceDelay = reaction->delay;
                }
            }
        }
    }
}

namespace {

// Records what a run asks for and hands out players that hold nothing.
class InertPlayer final : public AudioPlayer {
public:
    // A duration of zero makes `prepare` drop the audience player, but only after loading it, so
    // its file is still recorded.
    double duration() const override { return 0; }
    double deviceCurrentTime() const override { return 0; }
    void setNumberOfLoops(int) override {}
    int numberOfLoops() const override { return 0; }
    void setVolume(double, double) override {}
    double volume() const override { return 0; }
    void setPan(double) override {}
    double pan() const override { return 0; }
    void setEnableRate(bool) override {}
    void setRate(double) override {}
    double rate() const override { return 1; }
    // Succeeds, so `prepare` keeps every other player and goes on to load the same files a working
    // factory would.
    bool prepareToPlay() override { return true; }
    bool play() override { return false; }
    bool playAtTime(double) override { return false; }
    void stop() override {}
    bool isPlaying() const override { return false; }
};

// Records each distinct file once, in first-load order; the per-beat impact hits therefore appear
// as a single entry.
class RecordingFactory final : public AudioPlayerFactory {
public:
    std::shared_ptr<AudioPlayer> load(const QString& name, const QString& extension,
                                      const QString& folder) override {
        const SoundFile file{name, extension, folder};
        if (std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(file);
        return std::make_shared<InertPlayer>();
    }
    std::vector<SoundFile> files;
};

class NoTasks final : public TaskScheduler {
public:
    // Hands back an empty handle and never runs the function.
    TaskHandle schedule(double, std::function<void()>) override { return nullptr; }
};

} // namespace

std::vector<SoundFile> SceneSound::filesFor(SceneID scene, std::optional<double> runLength,
                                            const MilestoneCaption& caption) {
    RecordingFactory recorder;
    NoTasks tasks;
    // A throwaway instance, so nothing in the caller's state is touched; it only lives for this
    // call.
    SceneSound dry(recorder, tasks);
    dry.prepare(scene, runLength, caption);
    dry.stop();
    return recorder.files;
}

void SceneSound::applySoundLevel(SceneID scene, bool muted, std::optional<double> runLength,
                                 double elapsed) {
    if (audience_)
        audience_->setVolume(muted ? 0 : SoundLevels::audience);
    if (blastAccent_)
        blastAccent_->setVolume(muted ? 0 : SoundLevels::accent);
    if (fillBubbles_)
        fillBubbles_->setVolume(muted ? 0 : SoundLevels::fillBubbles);
    // Only the first four hits get a volume here, since the loop is bounded by the `impactHits`
    // table; revenue's single hit uses `revenueImpact` instead.
    for (std::size_t i = 0; i < drumHits_.size() && i < SoundLevels::impactHits.size(); ++i) {
        const double level =
            scene == SceneID::revenue ? SoundLevels::revenueImpact : SoundLevels::impactHits[i];
        drumHits_[i]->setVolume(muted ? 0 : level);
    }
    if (!soundtrack_)
        return;
    const double level = muted ? 0 : SoundLevels::soundtrack(scene);
    if (runLength) {
        // Example: with a 10 s run at 9.8 s elapsed, 0.2 s remain, which is under the 0.45 s fade.
        // The volume jumps to level × 0.2 / 0.45 and then ramps to zero over 0.2 s.
        const double remaining = std::max(*runLength - elapsed, 0.0);
        const double fade = soundtrackFadeSeconds(*runLength);
        if (remaining < fade) {
            // Already in the final fade: pick it up where it would be and finish on time.
            soundtrack_->setVolume(level * remaining / fade, 0.0);
            soundtrack_->setVolume(0.0, remaining);
            return;
        }
    }
    // Outside the final fade the music ramps to its level over `soundtrackFadeIn`, and a mute
    // takes effect at once.
    soundtrack_->setVolume(level, muted ? 0.0 : SoundLevels::soundtrackFadeIn);
}

void SceneSound::start(SceneID scene, bool muted, std::optional<double> runLength) {
    // Volumes are set before anything plays, as at elapsed time zero.
    applySoundLevel(scene, muted, runLength, 0.0);
    if (audience_)
        audience_->playAtTime(audience_->deviceCurrentTime() + audienceDelay);
    if (fillBubbles_) {
        fillBubbles_->playAtTime(fillBubbles_->deviceCurrentTime() + bubbleStart);
        // The task holds its own reference to the player, so the stop still reaches it if `stop()`
        // has already reset `fillBubbles_`.
        bubbleEnd = tasks.schedule(bubbleStop, [player = fillBubbles_] { player->stop(); });
    }
    // Hits need the scene's design length to scale their beats to this run.
    const auto designLength = duration(scene);
    if (!drumHits_.empty() && runLength && designLength) {
        const std::vector<double> beats =
            scene == SceneID::winner ? std::vector<double>(SceneBeats::winnerDrumBeats.begin(),
                                                           SceneBeats::winnerDrumBeats.end())
                                     : std::vector<double>{SceneBeats::revenueImpactBeat};
        // Hits stretch with the run so they land on the drawing's beats.
        const double t0 = drumHits_.front()->deviceCurrentTime();
        for (std::size_t i = 0; i < drumHits_.size() && i < beats.size(); ++i)
            drumHits_[i]->playAtTime(t0 + *runLength * beats[i] / *designLength);
    }
    if (blastAccent_ && runLength && !isToyScene(scene))
        blastAccent_->playAtTime(blastAccent_->deviceCurrentTime() + *runLength * 5.75 / 8.0);
    if (soundtrack_)
        soundtrack_->play();
}

void SceneSound::startFadeOut(std::optional<double> runLength) {
    if (!soundtrack_ || !runLength)
        return;
    const double fade = soundtrackFadeSeconds(*runLength);
    // For a 10 s run, the task runs at 9.55 s and ramps the music to zero over 0.45 s. The handle
    // is kept so that `stop` can reset it and `hasPendingTasks` can see it.
    soundFade = tasks.schedule(*runLength - fade,
                               [player = soundtrack_, fade] { player->setVolume(0.0, fade); });
}

void SceneSound::scheduleAccent(double seconds) {
    if (blastAccent_)
        blastAccent_->playAtTime(blastAccent_->deviceCurrentTime() + std::max(seconds, 0.0));
}

void SceneSound::endToyRun() {
    if (fillBubbles_)
        fillBubbles_->stop();
    // Only the music fades; the bubble loop stops at once.
    if (soundtrack_)
        soundtrack_->setVolume(0.0, SoundLevels::toyEndFade);
}

void SceneSound::stop() {
    // Task handles are reset along with the players, and the timing fields are zeroed, so the next
    // `prepare` starts from defaults.
    soundFade.reset();
    for (auto* player : {&soundtrack_, &audience_, &blastAccent_}) {
        if (*player)
            (*player)->stop();
        player->reset();
    }
    bubbleEnd.reset();
    if (fillBubbles_)
        fillBubbles_->stop();
    fillBubbles_.reset();
    for (auto& hit : drumHits_)
        hit->stop();
    drumHits_.clear();
    audienceDelay = 0;
    bubbleStart = bubbleStop = 0;
}

bool SceneSound::hasPendingTasks() const {
    // True while the fade-out or the bubble stop is still scheduled.
    return (soundFade && soundFade->isPending()) || (bubbleEnd && bubbleEnd->isPending());
}

} // namespace jubrix
