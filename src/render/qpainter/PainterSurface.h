#pragma once
// The surface backend that rasterises with QPainter into an ARGB32-premultiplied QImage. One
// object is reused frame after frame: its layer buffers keep their capacity, so a steady
// animation allocates nothing per frame once warmed up.

#include "render/SurfaceBackend.h"

#include <memory>

namespace jubrix {

class PainterSurface final : public SurfaceBackend {
public:
    PainterSurface();
    ~PainterSurface() override;
    PainterSurface(const PainterSurface&) = delete;
    PainterSurface& operator=(const PainterSurface&) = delete;

    enum class Start {
        keep,  // draw over what the target holds
        clear, // start from a transparent target
    };
    // Starts drawing into `target` (converted to ARGB32 premultiplied if it is not) and returns
    // the root surface: identity transform, scaled by nothing, no clip. `environment` must outlive
    // the drawing. With `Start::clear`, a target that is the one this backend drew last and has
    // not been changed since is cleared only where that frame drew.
    Surface begin(QImage& target, const SurfaceEnvironment* environment, Start start = Start::keep);
    // Finishes drawing (flushes the painter); the target is complete afterwards.
    void end();

    // Layers of `size` held for reuse (a frame nesting n layers deep holds n).
    int layersHeld(QSize size) const;

    QSize pixelSize() const override;
    void fill(const SurfaceState& state, const Path& path, const Shading& shading,
              FillStyle style) override;
    void stroke(const SurfaceState& state, const Path& path, const Shading& shading,
                const StrokeStyle& style) override;
    void drawImage(const SurfaceState& state, const Image& image, const QRectF& source,
                   const QRectF& rect) override;
    void beginLayer(const SurfaceState& state) override;
    void endLayer(const SurfaceState& state) override;
    void beginMask(const SurfaceState& state) override;
    QImage endMask(const SurfaceState& state, double opacity) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace jubrix
