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
#include <QRectF>
#include <QSizeF>
#include <memory>
#include <optional>

namespace jubrix {

class LottiePlayer;
enum class LottieClip;

// Where a clip scene's player goes in a view of `size` points: its clip, its rectangle, the
// frame it is clipped to and the headroom fraction the player keeps free.
struct ClipPlacement {
    LottieClip clip;
    QRectF rect;
    std::optional<QRectF> clipFrame;
    double headroom = 0;
};
std::optional<ClipPlacement> clipPlacement(const Artwork& artwork, QSizeF size);

class PlaybackView {
public:
    PlaybackView();
    ~PlaybackView();
    PlaybackView(const PlaybackView&) = delete;
    PlaybackView& operator=(const PlaybackView&) = delete;

    // Clears `target` to transparent and draws `frame` into it. The view is `target`'s pixel size
    // divided by `displayScale` points.
    void render(const PlaybackFrame& frame, QImage& target, double displayScale = 1);

    // Makes the canvas-sized layer that a fading frame composes its artwork in, ahead of the
    // run: allocated on the first fading frame it would cost that frame tens of milliseconds.
    // Leaves `target` transparent.
    void reserveFadeLayer(QImage& target) { reserveLayers(target, 1); }
    // The same for `depth` layers nested in one another (what the run's frames were seen to
    // need when it was warmed up: a fading stage that masks inside its fade needs two or more).
    void reserveLayers(QImage& target, int depth);
    // Canvas-sized layers this view holds for a target of `size` pixels.
    int layersHeld(QSize size) const { return canvas.layersHeld(size); }

    // Draws the artwork of `frame` on a surface whose units are points, over a view of `size`.
    // Clip scenes draw through this view's player: while an event loop runs on the calling thread
    // the clip renders on a worker and the newest finished frame is shown; otherwise (headless
    // renders, tests) the frame for the requested time is rendered before it is drawn.
    void paint(Surface& surface, QSizeF size, const PlaybackFrame& frame);

    // The time into the clip of the clip frame last drawn, if a clip scene has drawn one (how far
    // the worker keeps up with the view).
    std::optional<double> clipFrameShown() const;

private:
    void paintClip(Surface& surface, QSizeF size, const Artwork& artwork);

    FrameCanvas canvas;
    SurfaceEnvironment environment;
    std::unique_ptr<LottiePlayer> player;
    SceneID playerScene = SceneID::confettiThrow;
};

} // namespace jubrix
