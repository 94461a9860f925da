#pragma once
// Draws frames into images through the raster backend. Hosts (the playback view, benchmarks) keep
// one canvas per target: its buffers keep their capacity from frame to frame, and a target it drew
// last is cleared only where that frame drew.

#include "render/Surface.h"

#include <QImage>
#include <memory>

namespace jubrix {

class PainterSurface;

class FrameCanvas {
public:
    FrameCanvas();
    ~FrameCanvas();
    FrameCanvas(const FrameCanvas&) = delete;
    FrameCanvas& operator=(const FrameCanvas&) = delete;

    // Starts a frame in `target` and returns its root surface; `environment` must outlive the
    // frame. `clear` starts from transparent, otherwise drawing goes over what the target holds.
    Surface begin(QImage& target, const SurfaceEnvironment* environment, bool clear = true);
    // Finishes the frame: the target is complete afterwards.
    void end();

    // Canvas-sized layers held for reuse, for a target of `size` pixels.
    int layersHeld(QSize size) const;

private:
    std::unique_ptr<PainterSurface> backend;
};

} // namespace jubrix
