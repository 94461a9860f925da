// The character scenes played as vector clips: the canvas draws nothing, the playback view places
// the clip by layout.

#include "scenes/SceneFamilies.h"

namespace jubrix {

namespace {

constexpr SceneRow rows[] = {
    {SceneID::sleigh, nullptr, {.content = ArtworkContent::sleighClip, .snow = SnowLayer::above}},
    {SceneID::discoSanta,
     nullptr,
     {.content = ArtworkContent::discoSantaClip, .snow = SnowLayer::above}},
    {SceneID::orangeCat, nullptr, {.content = ArtworkContent::catClip}},
    {SceneID::tuxedoCat, nullptr, {.content = ArtworkContent::catClip}},
};

} // namespace

std::span<const SceneRow> SceneFamilies::characterClips() {
    return rows;
}

} // namespace jubrix
