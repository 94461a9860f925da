#pragma once
// A surface backend without pixels: it records what was drawn, where and how, so tests can check
// drawing routines quickly and exactly.

#include "render/SurfaceBackend.h"

#include <vector>

namespace jubrix {

class RecordingSurface final : public SurfaceBackend {
public:
    enum class Kind { fill, stroke, image, beginLayer, endLayer, beginMask, endMask };

    struct Op {
        Kind kind = Kind::fill;
        Affine ctm;
        double opacity = 1;
        BlendMode blend = BlendMode::normal;
        int filterCount = 0;
        bool clipped = false;
        QRectF clipRect;
        QRectF deviceBounds;  // bounding box of what was drawn, in device pixels
        Shading shading;      // fills and strokes
        double lineWidth = 0; // strokes
        QSize imageSize;      // images
        bool imageTemplate = false;
        bool hasMask = false;
    };

    explicit RecordingSurface(QSize size = QSize(960, 550)) : canvas(size) {}

    // The root surface for this recorder; `environment` must outlive the drawing.
    Surface surface(const SurfaceEnvironment* environment = nullptr) {
        return Surface(this, environment);
    }

    std::vector<Op> ops;
    int count(Kind kind) const;
    void clear() { ops.clear(); }

    QSize pixelSize() const override { return canvas; }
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
    Op base(Kind kind, const SurfaceState& s) const;
    QSize canvas;
};

} // namespace jubrix
