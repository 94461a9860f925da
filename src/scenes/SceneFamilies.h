#pragma once
// The row tables of the scene families, merged by the registry. A new family adds one line here
// and one in SceneRegistry.cpp; a new scene in an existing family touches only its family file.

#include "scenes/SceneRegistry.h"

namespace jubrix::SceneFamilies {

std::span<const SceneRow> blasts();
std::span<const SceneRow> milestones();
std::span<const SceneRow> numberCelebrations();
std::span<const SceneRow> newYearCountdown();
std::span<const SceneRow> maxxing();
std::span<const SceneRow> vibeMaxxing();
std::span<const SceneRow> popcornPremiere();
std::span<const SceneRow> clawMachine();
std::span<const SceneRow> moneyMachine();
std::span<const SceneRow> ambientArtwork();
std::span<const SceneRow> characterClips();
std::span<const SceneRow> festivalHangings();
std::span<const SceneRow> lanternFestival();
std::span<const SceneRow> hearts();
std::span<const SceneRow> lights();
std::span<const SceneRow> indiaGarlands();
std::span<const SceneRow> diaDeMuertos();
std::span<const SceneRow> snowfall();

} // namespace jubrix::SceneFamilies
