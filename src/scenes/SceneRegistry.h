#pragma once
// Everything the program knows about drawing one scene, in one row: the routine that draws its
// canvas and the traits the playback view, the overlays and the decorations ask about. Each scene
// family keeps a constant table of its rows next to its routines; the registry merges them.
// Adding a scene means writing its routine and its row in its family file, nothing else.

#include "catalog/Scenes.h"
#include "render/MaxxingToy.h"
#include "render/SceneLayout.h"
#include "scenes/FestivalArt.h"

#include <QSizeF>
#include <optional>
#include <span>
#include <vector>

namespace jubrix {

// What a scene shows: its canvas, one of the vector clips placed by layout, only the desktop snow,
// or (on the desktop) the draggable lamp, whose canvas routine the previews still draw.
enum class ArtworkContent { canvas, sleighClip, discoSantaClip, catClip, snowOnly, lamp };
// Where a scene's snow layer sits, if it has one.
enum class SnowLayer { none, behind, above };

struct SceneTraits {
    ArtworkContent content = ArtworkContent::canvas;
    SnowLayer snow = SnowLayer::none;
    std::optional<MaxxingToy> toy; // the toy a pile scene is made of
    bool unscaled = false;         // drawn at scale 1 whatever the canvas size
    bool topThird = false;         // clipped to the top third of the canvas
};

// What a routine is drawn from: the design-space frame (w, h, t, headroom) and the frame record
// (scene, content values, variation seed, run length, burst age, environment).
struct SceneFrame {
    FestivalArt art;
    const Artwork& artwork;
};

using SceneDraw = void (*)(Surface context, const SceneFrame& frame);

struct SceneRow {
    SceneID scene;
    SceneDraw draw; // null: the scene draws nothing on the canvas (clips)
    SceneTraits traits;
};

// The draw function of a row whose routine is not written yet: it draws nothing, and the registry
// reports the scene as not built.
void notBuilt(Surface context, const SceneFrame& frame);

namespace SceneRegistry {

// Every row of every family. A scene with no row or two rows is a fault the registry tests catch;
// `row` of such a scene returns an unbuilt placeholder rather than another scene's row.
std::span<const SceneRow> rows();
const SceneRow& row(SceneID scene);
inline const SceneTraits& traits(SceneID scene) {
    return row(scene).traits;
}
bool isBuilt(SceneID scene);
std::vector<SceneID> notBuiltScenes();

// Canvas scale for a W × H canvas: 1 for the unscaled scenes, else min(W/960, H/550); 0 when the
// canvas is empty.
double canvasScale(SceneID scene, double width, double height);

// Draws one frame of the artwork's canvas on a canvas of `size` points: fits the 960 × 550 design
// space and calls the scene's routine at the canvas time (the pile time for toy scenes).
void paint(Surface context, QSizeF size, const Artwork& artwork);

} // namespace SceneRegistry

} // namespace jubrix
