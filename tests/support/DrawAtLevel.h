#pragma once
// Raster levels for the differential tests: drawing on a copy of an image at a forced level, the
// levels this CPU runs, and putting the process's level back when a test ends.

#include "render/qpainter/PainterSurface.h"
#include "render/qpainter/SpanBlend.h"

#include <QImage>
#include <functional>
#include <vector>

namespace jubrix::testing {

// Restores the process's level when a test ends, whatever it forced.
class LevelGuard {
public:
    LevelGuard() : saved(raster::level()) {}
    ~LevelGuard() { raster::forceLevel(saved); }

private:
    raster::Level saved;
};

// The portable kernel and every faster one this CPU runs.
inline std::vector<raster::Level> fastLevels() {
    std::vector<raster::Level> levels{raster::Level::portable};
    for (raster::Level l : {raster::Level::sse41, raster::Level::avx2})
        if (raster::bestLevel() >= l)
            levels.push_back(l);
    return levels;
}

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
