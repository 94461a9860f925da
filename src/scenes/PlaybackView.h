#pragma once
// One frame of the playback view, drawn into an image: the shared path of the overlay windows,
// the gallery previews and the headless renderer. It composes the artwork as the scene requires
// (canvas at the frame's opacity, clip scenes, snow layers) on a reusable surface whose buffers
// keep their capacity from frame to frame.

#include "render/FrameCanvas.h"
#include "render/SceneLayout.h"
#include "render/Surface.h"
#include "scenes/SceneRegistry.h"

#include <QImage>
#include <QSizeF>
#include <memory>

namespace jubrix {

class PlaybackView {
public:
    // Draws a layer that is not the canvas (vector clips). `size` is the view in points.
    using LayerPainter = void (*)(Surface& surface, QSizeF size, const Artwork& artwork);

    PlaybackView();
    ~PlaybackView();
    PlaybackView(const PlaybackView&) = delete;
    PlaybackView& operator=(const PlaybackView&) = delete;

    // Clears `target` to transparent and draws `frame` into it. The view is `target`'s pixel size
    // divided by `displayScale` points.
    void render(const PlaybackFrame& frame, QImage& target, double displayScale = 1);

    // Draws the artwork of `frame` on a surface whose units are points, over a view of `size`.
    static void paint(Surface& surface, QSizeF size, const PlaybackFrame& frame);

    // Host for the clip layer drawn by another part of the engine; unset, it draws nothing.
    static void setClipPainter(LayerPainter painter);

private:
    FrameCanvas canvas;
    SurfaceEnvironment environment;
};

} // namespace jubrix
