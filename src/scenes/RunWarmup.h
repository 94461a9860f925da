#pragma once
// Before a run shows its first frame, the frames it will show are drawn once off screen, so that
// images are decoded, lettering textures built and sprite frames cut before anyone is watching.

#include "render/SceneLayout.h"

#include <QSize>
#include <vector>

namespace jubrix::RunWarmup {

// The seconds into the run whose frames are drawn ahead: the start, and for timed runs the
// moments later artwork enters (quarters of the run; a toy pile full and bursting) and the fade
// just before the end.
std::vector<double> times(const Playback& playback);

// Draws those frames into a scratch image of `pixels` at `displayScale`. Safe on a worker thread:
// it shares only the caches, which are thread-safe. Notes how many canvas-sized layers the
// frames nested (see `layersNeeded`).
void warm(const Playback& playback, QSize pixels, double displayScale);

// The deepest nesting of canvas-sized layers the last warm-up of `scene` at `pixels` saw (0 when
// none was seen): a view reserves that many before the run shows, since a layer allocated on the
// frame that first needs it costs that frame tens of milliseconds.
int layersNeeded(SceneID scene, QSize pixels);

} // namespace jubrix::RunWarmup
