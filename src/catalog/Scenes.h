#pragma once
// Every scene the application can play, its group and the numbers the controller and the
// timeline need before anything is drawn. A scene's display name is its identity: it is what
// settings store and what the gallery shows.

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace jubrix {

enum class SceneGroup {
    newYear,
    christmas,
    india,
    japan,
    eid,
    china,
    mexico,
    celebrationBlasts,
    vibeAllDay,
    rireZizxing,
};

inline constexpr int sceneGroupCount = 10;

QString rawValue(SceneGroup group);
std::optional<SceneGroup> sceneGroupFromRawValue(QStringView raw);

// Declaration order is the catalogue order (index 0 to 78).
enum class SceneID {
    likeButtons,
    jellyHearts,
    foilBalloons,
    ribbonGifts,
    pastelPlushies,
    treePile,
    christmasGifts,
    blueFluff,
    coins,
    skullPile,
    icePile,
    capsules,
    sunglassesSmiley,
    popcornPremiere,
    clawMachine,
    moneyMachine,
    confettiThrow,
    colorfulThrow,
    mangoMarigoldGarland,
    revenue,
    newYear,
    golden2027,
    foilCountdown,
    fluffyCountdown,
    stockings,
    santaHats,
    snow,
    christmasLights,
    sleigh,
    jingleBells,
    marigoldToran,
    eidLanterns,
    eidMoon,
    eidStars,
    holi,
    diwali,
    fanush,
    janmashtami,
    hanami,
    springFestival,
    dragon,
    silkGlobes,
    palaceLanterns,
    pleatedLanterns,
    ivoryLanterns,
    bubbleHearts,
    fallingHearts,
    cupidArrow,
    fairyStrands,
    kandilDiyas,
    mariachiFlowers,
    trumpet,
    candleSkull,
    muertos,
    skulls,
    promotion,
    followers,
    winner,
    birthdayBlast,
    numberedBirthday,
    anniversary,
    mangoLeaves,
    birthdayVibe,
    diwaliVibe,
    hanukkah,
    orangeCat,
    tuxedoCat,
    amazon,
    congo,
    westernGhats,
    borneo,
    sloth,
    discoSanta,
    batRoost,
    petals,
    rain,
    storm,
    leaves,
    forest,
};

inline constexpr int sceneCount = 79;

struct AudienceReaction {
    QString clip;   // sound clip name
    double delay{}; // seconds after the start of the run
    bool operator==(const AudienceReaction&) const = default;
};

namespace Scenes {

// All 79 scenes in catalogue order.
const std::array<SceneID, sceneCount>& allCases();

// Exact lookup by display name (case, spaces and typographic apostrophes all count).
std::optional<SceneID> fromRawValue(QStringView raw);

} // namespace Scenes

QString rawValue(SceneID scene);
int index(SceneID scene);
SceneGroup group(SceneID scene);
// The scene's nominal length in seconds; none for scenes that play until stopped.
std::optional<double> duration(SceneID scene);
// The shortest run the controller allows.
int minimumSeconds(SceneID scene);
// Frames per second of the standard timeline (toy scenes tick their pile timeline at 60).
int frameRate(SceneID scene);
// The audience clip and its delay for a run of `runLength` seconds and a winner reveal of
// `winnerDelay` seconds; none for scenes without a reaction.
std::optional<AudienceReaction> audienceReaction(SceneID scene, double runLength,
                                                 double winnerDelay);

// The groups whose run length the user chooses and which can be scheduled.
bool isAdjustable(SceneGroup group);
inline bool isAdjustable(SceneID scene) {
    return isAdjustable(group(scene));
}

} // namespace jubrix
