/*
 * Forwards each FrameCanvas call to its owned PainterSurface, turning the clear flag of begin into
 * Start::clear or Start::keep; begin and end bracket each frame's drawing.
 */
#include "render/FrameCanvas.h"

#include "render/qpainter/PainterSurface.h"

namespace jubrix {

FrameCanvas::FrameCanvas() : backend(std::make_unique<PainterSurface>()) {}

FrameCanvas::~FrameCanvas() = default;

Surface FrameCanvas::begin(QImage& target, const SurfaceEnvironment* environment, bool clear) {
    return backend->begin(target, environment,
                          clear ? PainterSurface::Start::clear : PainterSurface::Start::keep);
}

void FrameCanvas::end() {
    backend->end();
}

int FrameCanvas::layersHeld(QSize size) const {
    return backend->layersHeld(size);
}

} // namespace jubrix
