#pragma once
// Draws on a copy of an image at a forced raster level, for the differential tests.

#include "render/qpainter/PainterSurface.h"
#include "render/qpainter/SpanBlend.h"

#include <QImage>
#include <functional>

namespace jubrix::testing {

inline QImage drawAt(raster::Level level, const QImage& start,
                     const std::function<void(Surface&)>& draw) {
    raster::forceLevel(level);
    QImage img = start.copy();
    PainterSurface backend;
    SurfaceEnvironment env;
    Surface s = backend.begin(img, &env);
    draw(s);
    backend.end();
    return img;
}

} // namespace jubrix::testing
