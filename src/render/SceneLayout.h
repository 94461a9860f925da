#pragma once
// The scene timeline: turns the wall clock into the frame record a scene is drawn from. Every
// function here is pure: the same run and the same instant always give the same frame, so seeking
// straight to a time draws exactly what playing up to it would.

#include "catalog/Scenes.h"
#include "content/ContentValues.h"

#include <QDateTime>
#include <cstdint>
#include <optional>

namespace jubrix {

struct SnowLedge;

// The scene parameters every renderer receives (the frame record).
struct Artwork {
    // environment
    const SnowLedge* snowLedges = nullptr;
    std::size_t snowLedgeCount = 0;
    bool reduceMotion = false;
    double characterTopFraction = 0.045;

    SceneID scene = SceneID::confettiThrow;
    double elapsed = 0; // scene time in seconds
    std::optional<int> number;
    RevenueAmount revenue;
    MilestoneCaption caption;
    int pileSeed = 0; // 0...16,777,215
    std::optional<double> playbackDuration;
    std::optional<double> burstAge; // seconds since the toy pile burst; none while filling
};

// One frame of a playback: the artwork and the opacity it is drawn at.
struct PlaybackFrame {
    Artwork artwork;
    double opacity = 1;
    int loopIndex = 0;
};

// One run (or gallery preview) of a scene from its start instant.
struct Playback {
    SceneID scene = SceneID::confettiThrow;
    QDateTime start;
    std::optional<double> runLength;
    bool preview = false;
    std::optional<int> number;
    RevenueAmount revenue;
    MilestoneCaption caption;
    bool reduceMotion = false;
    double characterTopFraction = 0.045;

    // The frame at `now`: the pile timeline for toy scenes, the standard timeline otherwise.
    PlaybackFrame frame(const QDateTime& now) const;
    PlaybackFrame frameAt(double secondsSinceStart) const;

    // Seconds between timeline ticks (1 / frame rate; 0.1 under reduce motion).
    double tickInterval() const;
    // Reduce motion pauses the standard timeline (one still frame) except for three scenes.
    bool paused() const;

    PlaybackFrame standardFrame(double elapsedSeconds) const;
    PlaybackFrame pileFrame(double sinceSeconds, double length) const;
    // The length the pile timeline runs with: the run length, else the duration or 12, raised
    // to the scene's minimum.
    double pileLength() const;
};

namespace SceneLayout {

inline constexpr double designWidth = 960;
inline constexpr double designHeight = 550;

bool isBlast(SceneID scene); // the three celebration blasts faded by the timeline
bool isCountdown(SceneID scene);
bool keepsRunningUnderReduceMotion(SceneID scene);
// The still time shown under reduce motion.
double stillTime(SceneID scene);
// The 24-bit variation seed of a start instant and loop index.
int pileSeed(const QDateTime& start, int loopIndex);

// Fill time F of a toy run of length `length` (seconds after the start at which the pile bursts).
double fillSeconds(SceneID scene, double length);
inline constexpr double burstSeconds = 2.25;

// The time the canvas routine receives (the pile time for toy scenes, scene time otherwise).
double canvasTime(const Artwork& artwork);

} // namespace SceneLayout

} // namespace jubrix
