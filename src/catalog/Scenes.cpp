/*
 * Looks up scene and group facts in two static tables indexed by enumeration value. Each accessor
 * is a single array read, and the name lookups are linear scans that compare display names
 * exactly. Reaction timing is computed per scene from the run length and, for the winner scene,
 * the reveal delay. isAdjustable decides by group alone.
 */
#include "catalog/Scenes.h"

#include <algorithm>

namespace jubrix {

using namespace Qt::StringLiterals;

namespace {

// One row of sceneTable; duration is empty for scenes that play until stopped, and minimumSeconds
// and frameRate are returned unchanged by the accessors below.
struct SceneInfo {
    const char16_t* name;
    SceneGroup group;
    std::optional<double> duration;
    int minimumSeconds;
    int frameRate;
};

// Indexed by SceneID; the order must match the enumeration.
const SceneInfo sceneTable[sceneCount] = {
    {u"Like buttons", SceneGroup::rireZizxing, 12.0, 3, 60},
    {u"Jelly hearts", SceneGroup::rireZizxing, 12.0, 3, 60},
    {u"Gold foil balloons", SceneGroup::rireZizxing, 12.0, 3, 60},
    {u"Ribbon gifts", SceneGroup::rireZizxing, 12.0, 3, 60},
    {u"Pastel plushies", SceneGroup::rireZizxing, 12.0, 3, 60},
    {u"Merry Christmas trees", SceneGroup::rireZizxing, 12.0, 3, 60},
    {u"Merry Christmas gifts", SceneGroup::rireZizxing, 12.0, 3, 60},
    {u"Blue Fluff", SceneGroup::rireZizxing, 12.0, 3, 60},
    {u"Penny coins", SceneGroup::rireZizxing, 12.0, 3, 60},
    {u"Ivory skulls", SceneGroup::rireZizxing, 12.0, 3, 60},
    {u"Ice cubes", SceneGroup::rireZizxing, 12.0, 3, 60},
    {u"Red pill, blue pill", SceneGroup::rireZizxing, 12.0, 3, 60},
    {u"Sunglasses Smiley", SceneGroup::rireZizxing, 12.0, 3, 60},
    {u"Popcorn Premiere", SceneGroup::rireZizxing, 12.0, 3, 60},
    {u"Claw Machine", SceneGroup::rireZizxing, 12.0, 3, 60},
    {u"Money making machine", SceneGroup::rireZizxing, 14.0, 14, 60},
    {u"Golden confetti throw", SceneGroup::celebrationBlasts, 12.0, 1, 60},
    {u"Colorful confetti throw", SceneGroup::celebrationBlasts, 12.0, 1, 60},
    {u"Marigold and mango garland", SceneGroup::india, std::nullopt, 1, 30},
    {u"Revenue milestone", SceneGroup::celebrationBlasts, 8.0, 1, 60},
    {u"Happy New Year", SceneGroup::newYear, 9.0, 1, 30},
    {u"Midnight 2027", SceneGroup::newYear, 9.0, 1, 30},
    {u"New Year countdown", SceneGroup::newYear, 12.0, 10, 30},
    {u"Fluffy New Year countdown", SceneGroup::newYear, 12.0, 10, 30},
    {u"Hanging stockings", SceneGroup::christmas, std::nullopt, 1, 30},
    {u"Hanging Santas", SceneGroup::christmas, std::nullopt, 1, 30},
    {u"Snowfall", SceneGroup::christmas, std::nullopt, 1, 30},
    {u"Twinkling string lights", SceneGroup::christmas, std::nullopt, 1, 30},
    {u"Santa’s sleigh", SceneGroup::christmas, std::nullopt, 1, 30},
    {u"Christmas jingle bells", SceneGroup::christmas, std::nullopt, 1, 30},
    {u"Hanging marigolds", SceneGroup::india, std::nullopt, 1, 30},
    {u"Eid lanterns", SceneGroup::eid, std::nullopt, 1, 30},
    {u"Eid moon and clouds", SceneGroup::eid, std::nullopt, 1, 30},
    {u"Floating stars", SceneGroup::eid, std::nullopt, 1, 30},
    {u"Holi", SceneGroup::india, 9.0, 1, 30},
    {u"Diwali", SceneGroup::india, std::nullopt, 1, 30},
    {u"Fanush lanterns", SceneGroup::india, std::nullopt, 1, 30},
    {u"Janmashtami", SceneGroup::india, std::nullopt, 1, 30},
    {u"Hanami", SceneGroup::japan, std::nullopt, 1, 30},
    {u"Chinese New Year", SceneGroup::china, std::nullopt, 1, 30},
    {u"Dragon dance", SceneGroup::china, std::nullopt, 1, 30},
    {u"Silk globe lanterns", SceneGroup::china, std::nullopt, 1, 30},
    {u"Palace lanterns", SceneGroup::china, std::nullopt, 1, 30},
    {u"Pleated lanterns", SceneGroup::china, std::nullopt, 1, 30},
    {u"Ivory paper lanterns", SceneGroup::china, std::nullopt, 1, 30},
    {u"Bubbling hearts", SceneGroup::vibeAllDay, std::nullopt, 1, 15},
    {u"Falling hearts", SceneGroup::vibeAllDay, std::nullopt, 1, 15},
    {u"Cupid’s arrow", SceneGroup::vibeAllDay, std::nullopt, 1, 30},
    {u"Golden fairy lights", SceneGroup::vibeAllDay, std::nullopt, 1, 15},
    {u"Kandil and hanging diyas", SceneGroup::india, std::nullopt, 1, 30},
    {u"Mariachi flower shower", SceneGroup::mexico, std::nullopt, 1, 30},
    {u"Trumpet and maracas", SceneGroup::mexico, std::nullopt, 1, 30},
    {u"Candlelit calavera", SceneGroup::mexico, std::nullopt, 1, 30},
    {u"Marigolds and candles", SceneGroup::mexico, std::nullopt, 1, 30},
    {u"Dancing calaveras", SceneGroup::mexico, std::nullopt, 1, 30},
    {u"Promotion celebration", SceneGroup::celebrationBlasts, 7.0, 1, 60},
    {u"Follower goal", SceneGroup::celebrationBlasts, 14.0, 1, 60},
    {u"Winner announcement", SceneGroup::celebrationBlasts, 7.0, 1, 60},
    {u"Birthday confetti", SceneGroup::celebrationBlasts, 7.0, 1, 60},
    {u"Birthday Blast", SceneGroup::celebrationBlasts, 8.0, 6, 60},
    {u"Anniversary celebration", SceneGroup::celebrationBlasts, 8.0, 1, 60},
    {u"Hanging mango leaves", SceneGroup::india, std::nullopt, 1, 30},
    {u"Birthday glow", SceneGroup::vibeAllDay, std::nullopt, 1, 15},
    {u"Diwali glow", SceneGroup::vibeAllDay, std::nullopt, 1, 15},
    {u"Hanukkah lights", SceneGroup::vibeAllDay, std::nullopt, 1, 15},
    {u"Orange balloon cat", SceneGroup::vibeAllDay, std::nullopt, 1, 24},
    {u"Tuxedo cat", SceneGroup::vibeAllDay, std::nullopt, 1, 25},
    {u"Amazon heliconias", SceneGroup::vibeAllDay, std::nullopt, 1, 15},
    {u"Congo Basin lianas", SceneGroup::vibeAllDay, std::nullopt, 1, 15},
    {u"Western Ghats monsoon", SceneGroup::vibeAllDay, std::nullopt, 1, 15},
    {u"Borneo pitcher plants", SceneGroup::vibeAllDay, std::nullopt, 1, 15},
    {u"Sleeping sloth", SceneGroup::vibeAllDay, std::nullopt, 1, 15},
    {u"Disco ball Santa", SceneGroup::christmas, std::nullopt, 1, 30},
    {u"Hanging bats", SceneGroup::vibeAllDay, std::nullopt, 1, 15},
    {u"Flower breeze", SceneGroup::vibeAllDay, std::nullopt, 1, 15},
    {u"Light rain", SceneGroup::vibeAllDay, std::nullopt, 1, 15},
    {u"Distant storm", SceneGroup::vibeAllDay, std::nullopt, 1, 15},
    {u"Swaying leaves", SceneGroup::vibeAllDay, std::nullopt, 1, 15},
    {u"Forest canopy", SceneGroup::vibeAllDay, std::nullopt, 1, 15},
};

// Indexed by SceneGroup in declaration order, so rawValue and sceneGroupFromRawValue stay correct
// only while this list and the enumeration keep the same order.
constexpr const char16_t* groupNames[sceneGroupCount] = {
    u"New Year", u"Christmas",          u"India",        u"Japan",        u"Eid", u"China",
    u"Mexico",   u"Celebration blasts", u"Vibe All Day", u"Rire ZIZXing",
};

// Uses the enumeration value as the row position in sceneTable; every per-scene accessor below
// goes through here.
const SceneInfo& info(SceneID scene) {
    return sceneTable[static_cast<int>(scene)];
}

} // namespace

// Converts the group's stored UTF-16 literal into a QString.
QString rawValue(SceneGroup group) {
    return QString::fromUtf16(groupNames[static_cast<int>(group)]);
}

// Tries each group name in order and returns the first exact match; any other spelling, including
// a different case, gives no group.
std::optional<SceneGroup> sceneGroupFromRawValue(QStringView raw) {
    for (int i = 0; i < sceneGroupCount; ++i)
        if (raw == QStringView(groupNames[i]))
            return static_cast<SceneGroup>(i);
    return std::nullopt;
}

namespace Scenes {

const std::array<SceneID, sceneCount>& allCases() {
    // Built once on the first call by the lambda, which fills positions 0 to 78 with the matching
    // enumeration values.
    static const auto cases = [] {
        std::array<SceneID, sceneCount> all{};
        for (int i = 0; i < sceneCount; ++i)
            all[i] = static_cast<SceneID>(i);
        return all;
    }();
    return cases;
}

// A linear scan over all 79 names; the index of the first equal name is cast back to a SceneID,
// and no match yields none.
std::optional<SceneID> fromRawValue(QStringView raw) {
    for (int i = 0; i < sceneCount; ++i)
        if (raw == QStringView(sceneTable[i].name))
            return static_cast<SceneID>(i);
    return std::nullopt;
}

} // namespace Scenes

QString rawValue(SceneID scene) {
    return QString::fromUtf16(info(scene).name);
}
// The catalogue index is the enumeration's declaration position, from 0 to 78.
int index(SceneID scene) {
    return static_cast<int>(scene);
}
SceneGroup group(SceneID scene) {
    return info(scene).group;
}
std::optional<double> duration(SceneID scene) {
    return info(scene).duration;
}
int minimumSeconds(SceneID scene) {
    return info(scene).minimumSeconds;
}
int frameRate(SceneID scene) {
    return info(scene).frameRate;
}

// Each case turns the run length d into a delay in seconds; only the winner case uses w, and
// scenes not listed get no reaction.
std::optional<AudienceReaction> audienceReaction(SceneID scene, double d, double w) {
    switch (scene) {
    case SceneID::revenue:
        // For d = 8 this is 8 × 4.45 × 0.125 + 0.35 = 4.8 seconds.
        return AudienceReaction{u"milestone-applause"_s, d * 4.45 * 0.125 + 0.35};
    case SceneID::newYear:
    case SceneID::golden2027:
        // Scales with the run, so d = 9 gives 0.72 seconds.
        return AudienceReaction{u"crowd-new-year"_s, d * 0.08};
    case SceneID::foilCountdown:
    case SceneID::fluffyCountdown:
        // A fixed 8 seconds, whatever the run length.
        return AudienceReaction{u"crowd-new-year"_s, 8.0};
    case SceneID::promotion:
        // For d = 7 the clip starts at 1.4 seconds.
        return AudienceReaction{u"promotion-congratulations"_s, d * 0.2};
    case SceneID::followers:
    case SceneID::anniversary:
        // For d = 14 the clip starts at 7.84 seconds.
        return AudienceReaction{u"family-yay"_s, d * 0.56};
    case SceneID::winner:
        // The delay is w, kept no later than one second before the end and no lower than zero: d =
        // 7 with w = 2 gives 2, d = 7 with w = 9 gives 6, and d = 0.5 gives 0.
        return AudienceReaction{u"milestone-applause"_s,
                                std::min(std::max(d - 1.0, 0.0), std::max(w, 0.0))};
    case SceneID::birthdayBlast:
        // For d = 7 this gives 0.84 seconds.
        return AudienceReaction{u"family-birthday"_s, d * 0.12};
    case SceneID::numberedBirthday:
        // Runs shorter than 6 seconds count as 6, so the earliest delay is 3.4 seconds; d = 10
        // gives 7.4.
        return AudienceReaction{u"family-birthday"_s, std::max(d, 6.0) - 4.6 + 2.0};
    default:
        return std::nullopt;
    }
}

// Exactly three groups count as adjustable; every other group returns false.
bool isAdjustable(SceneGroup group) {
    return group == SceneGroup::celebrationBlasts || group == SceneGroup::rireZizxing ||
           group == SceneGroup::newYear;
}

} // namespace jubrix
