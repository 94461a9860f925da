/*
 * Builds the caption for a captioned scene from the settings store. Three scenes read two lines of
 * text, a font scale and the winner reveal timing. Two scenes read a name and a scale, and every
 * other scene gets an empty caption. Missing text becomes an empty string, and scales outside the
 * accepted range are dropped.
 */
#include "content/Captions.h"

#include "content/GalleryKeys.h"
#include "services/SettingsStore.h"

#include <algorithm>

namespace jubrix {

namespace {

// Upper bound for any stored font scale; larger values are rejected rather than clamped.
constexpr double largestScale = 5.0;

QString storedText(const SettingsStore& settings, const QString& key) {
    return settings.stringValue(key).value_or(QString());
}

MilestoneCaption lineCaption(const SettingsStore& settings, const QString& firstKey,
                             const QString& secondKey, const QString& scaleKey,
                             int sceneLengthSeconds) {
    MilestoneCaption caption;
    caption.first = storedText(settings, firstKey);
    caption.second = storedText(settings, secondKey);
    // A missing or rejected scale reads as 1.0, whereas winnerNameScale below stays empty, so its
    // absence remains visible.
    caption.scale = storedScale(settings, scaleKey).value_or(1.0);
    caption.winnerRevealSeconds = revealDelay(settings, sceneLengthSeconds);
    caption.winnerNameScale = storedScale(settings, GalleryKeys::winnerNameFontScale);
    return caption;
}

MilestoneCaption nameCaption(const SettingsStore& settings, const QString& nameKey,
                             const QString& scaleKey) {
    MilestoneCaption caption;
    caption.name = storedText(settings, nameKey);
    caption.scale = storedScale(settings, scaleKey).value_or(1.0);
    return caption;
}

} // namespace

std::optional<double> storedScale(const SettingsStore& settings, const QString& key) {
    const std::optional<double> value = settings.doubleValue(key);
    // The negated comparison also rejects NaN, so only values in (0, 5] pass; 0, -1 and 6 all give
    // none.
    if (!value || !(*value > 0.0) || *value > largestScale)
        return std::nullopt;
    return value;
}

std::int64_t revealDelay(const SettingsStore& settings, int sceneLengthSeconds) {
    // The stored seconds default to 2, are raised to at least 0 and capped at one second before
    // the scene ends: a length of 7 keeps 2, a length of 2 gives 1, and a length of 0 gives 0.
    const std::int64_t stored = settings.integerValue(GalleryKeys::winnerRevealSeconds).value_or(2);
    const std::int64_t latest = std::max<std::int64_t>(std::int64_t(sceneLengthSeconds) - 1, 0);
    return std::min(std::max<std::int64_t>(stored, 0), latest);
}

MilestoneCaption captionFor(SceneID scene, const SettingsStore& settings, int sceneLengthSeconds) {
    switch (scene) {
    case SceneID::followers:
        return lineCaption(settings, GalleryKeys::followerCaptionFirst,
                           GalleryKeys::followerCaptionSecond, GalleryKeys::followerFontScale,
                           sceneLengthSeconds);
    case SceneID::promotion:
        return lineCaption(settings, GalleryKeys::promotionCaptionFirst,
                           GalleryKeys::promotionCaptionSecond, GalleryKeys::promotionFontScale,
                           sceneLengthSeconds);
    case SceneID::winner:
        return lineCaption(settings, GalleryKeys::winnerCaptionFirst,
                           GalleryKeys::winnerCaptionSecond, GalleryKeys::winnerFontScale,
                           sceneLengthSeconds);
    // Keyed by the scene the user sees as "Birthday Blast" (the numbered one), not by the case
    // that happens to be called birthdayBlast ("Birthday confetti", which has no caption).
    case SceneID::numberedBirthday:
        return nameCaption(settings, GalleryKeys::birthdayRecipient,
                           GalleryKeys::birthdayNameScale);
    case SceneID::anniversary:
        return nameCaption(settings, GalleryKeys::anniversaryRecipient,
                           GalleryKeys::anniversaryNameScale);
    default:
        // Uncaptioned scenes get a default-constructed caption.
        return MilestoneCaption{};
    }
}

} // namespace jubrix
