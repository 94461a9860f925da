#pragma once
// The sounds of one run: soundtrack, impact hits on the drawing's beats, a one-shot accent, the
// toy-pile filling loop and the audience reaction. Players are created when a run is prepared and
// released when it stops; timed starts use the players' device clock so simultaneous sounds stay
// aligned, and only the bubble stop and the soundtrack fade-out use main-thread tasks.

#include "catalog/SceneBeats.h"
#include "catalog/Scenes.h"
#include "content/ContentValues.h"
#include "services/AudioPlayer.h"
#include "services/TaskScheduler.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace jubrix {

namespace SoundLevels {
inline constexpr double audience = 0.75;
inline constexpr double accent = 0.52;
inline constexpr double fillBubbles = 0.4;
inline constexpr std::array<double, 4> impactHits{0.64, 0.54, 0.72, 0.9};
inline constexpr double revenueImpact = 0.9;
inline constexpr double winnerHitPan = 0.12;
inline constexpr double soundtrackFadeIn = 0.08;
inline constexpr double toyEndFade = 0.45;
double soundtrack(SceneID scene);
} // namespace SoundLevels

// Resource name and extension of the scene's music, in the folder "Sound".
struct SoundFile {
    QString name;
    QString extension;
    QString folder;
    bool operator==(const SoundFile&) const = default;
};
SoundFile soundtrackFile(SceneID scene);
// The accent a scene plays once, if it has one.
std::optional<SoundFile> accentFile(SceneID scene);
// Seconds over which the music fades out at the end of a run of `runLength` seconds.
double soundtrackFadeSeconds(double runLength);

class SceneSound {
public:
    SceneSound(AudioPlayerFactory& factory, TaskScheduler& tasks);
    ~SceneSound();
    SceneSound(const SceneSound&) = delete;
    SceneSound& operator=(const SceneSound&) = delete;

    // Every file `prepare` loads for such a run, in the order it loads them.
    static std::vector<SoundFile> filesFor(SceneID scene, std::optional<double> runLength,
                                           const MilestoneCaption& caption);
    // Creates and loads the run's players without starting any.
    void prepare(SceneID scene, std::optional<double> runLength, const MilestoneCaption& caption);
    // Volumes from the mute setting; `elapsed` is the run time so far (for the final fade).
    void applySoundLevel(SceneID scene, bool muted, std::optional<double> runLength,
                         double elapsed);
    // Starts the prepared players at their times; the run starts now.
    void start(SceneID scene, bool muted, std::optional<double> runLength);
    // Arms the soundtrack fade that ends with the run.
    void startFadeOut(std::optional<double> runLength);
    // Toy runs: the accent sounds when the pile bursts, `seconds` from now.
    void scheduleAccent(double seconds);
    // Toy runs, at the burst: the filling loop stops and the music fades out.
    void endToyRun();
    // Stops and releases every player and cancels every task; safe in any state.
    void stop();

    const std::shared_ptr<AudioPlayer>& soundtrack() const { return soundtrack_; }
    const std::shared_ptr<AudioPlayer>& audience() const { return audience_; }
    const std::shared_ptr<AudioPlayer>& blastAccent() const { return blastAccent_; }
    const std::shared_ptr<AudioPlayer>& fillBubbles() const { return fillBubbles_; }
    const std::vector<std::shared_ptr<AudioPlayer>>& drumHits() const { return drumHits_; }
    bool hasPendingTasks() const;

private:
    void prepareImpactSounds(SceneID scene, const std::vector<double>& beats);
    std::shared_ptr<AudioPlayer> loadPrepared(const SoundFile& file);

    AudioPlayerFactory& factory;
    TaskScheduler& tasks;

    std::shared_ptr<AudioPlayer> soundtrack_;
    std::shared_ptr<AudioPlayer> audience_;
    std::shared_ptr<AudioPlayer> blastAccent_;
    std::shared_ptr<AudioPlayer> fillBubbles_;
    std::vector<std::shared_ptr<AudioPlayer>> drumHits_;
    double audienceDelay = 0;
    TaskHandle soundFade;
    TaskHandle bubbleEnd;
    double bubbleStart = 0, bubbleStop = 0;
};

} // namespace jubrix
