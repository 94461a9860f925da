#pragma once
// The caption a scene carries, built from the user's stored scene settings.

#include "catalog/Scenes.h"
#include "content/ContentValues.h"

#include <optional>

namespace jubrix {

class SettingsStore;

// A stored text-size multiplier. None when the key is absent or holds something no slider could
// have written: a wrong type, a non-finite number, or a value outside (0, 5] (the largest size
// any slider offers), which would draw mirrored, invisible or absurdly large text.
std::optional<double> storedScale(const SettingsStore& settings, const QString& key);

// The winner reveal delay for a scene of `sceneLengthSeconds`: the stored "winnerRevealSeconds"
// (2 when absent or unreadable), at least 0 and at most one second before the end.
std::int64_t revealDelay(const SettingsStore& settings, int sceneLengthSeconds);

// The caption of `scene` from stored settings; the default caption for scenes without one.
// Keys that are absent or unreadable give their defaults.
MilestoneCaption captionFor(SceneID scene, const SettingsStore& settings, int sceneLengthSeconds);

} // namespace jubrix
