#pragma once
// The interface a drawing backend implements behind `Surface`. Only the rendering engine sees it:
// scenes draw through `Surface` values and never know which backend holds the pixels.

#include "render/Surface.h"

namespace jubrix {

// Where drawing goes. The state passed with each call is the caller's surface value.
class SurfaceBackend {
public:
    virtual ~SurfaceBackend() = default;

    virtual QSize pixelSize() const = 0;
    virtual void fill(const SurfaceState& state, const Path& path, const Shading& shading,
                      FillStyle style) = 0;
    virtual void stroke(const SurfaceState& state, const Path& path, const Shading& shading,
                        const StrokeStyle& style) = 0;
    virtual void drawImage(const SurfaceState& state, const Image& image, const QRectF& source,
                           const QRectF& rect) = 0;

    // Layers nest: drawing between begin and end goes to the innermost layer.
    virtual void beginLayer(const SurfaceState& state) = 0;
    virtual void endLayer(const SurfaceState& state) = 0;
    // A mask layer: what is drawn, times `opacity` and times the state's own mask, becomes the
    // returned mask (canvas-sized Alpha8); a null image means "no mask" (backends without pixels).
    virtual void beginMask(const SurfaceState& state) = 0;
    virtual QImage endMask(const SurfaceState& state, double opacity) = 0;
};

} // namespace jubrix
