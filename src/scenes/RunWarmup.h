#pragma once
// Before a run shows its first frame, the frames it will show are drawn once off screen, so that
// images are decoded, lettering textures built and sprite frames cut before anyone is watching.

#include "render/SceneLayout.h"

#include <QSize>
#include <vector>

namespace jubrix::RunWarmup {

// The seconds into the run whose frames are drawn ahead: the start, and for timed runs the
// moments later artwork enters (quarters of the run; a toy pile full and bursting).
std::vector<double> times(const Playback& playback);

// Draws those frames into a scratch image of `pixels` at `displayScale`. Safe on a worker thread:
// it shares only the caches, which are thread-safe.
void warm(const Playback& playback, QSize pixels, double displayScale);

} // namespace jubrix::RunWarmup
