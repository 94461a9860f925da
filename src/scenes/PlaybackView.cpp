#include "scenes/PlaybackView.h"

#include "scenes/ChristmasSnow.h"

#include <atomic>

namespace jubrix {

namespace {

std::atomic<PlaybackView::LayerPainter> clipPainter{nullptr};
void paintSnow(Surface& surface, QSizeF size, const Artwork& artwork) {
    ChristmasSnow::snowLayer(surface, size, artwork);
}

} // namespace

PlaybackView::PlaybackView() = default;

PlaybackView::~PlaybackView() = default;

void PlaybackView::setClipPainter(LayerPainter painter) {
    clipPainter.store(painter);
}

void PlaybackView::render(const PlaybackFrame& frame, QImage& target, double displayScale) {
    if (target.isNull())
        return;
    if (!(displayScale > 0))
        displayScale = 1;
    const Artwork& a = frame.artwork;
    environment.reduceMotion = a.reduceMotion;
    environment.characterTopFraction = a.characterTopFraction;
    environment.displayScale = displayScale;
    environment.snowLedges = a.snowLedges;
    environment.snowLedgeCount = a.snowLedgeCount;
    Surface root = canvas.begin(target, &environment);
    root.scaleBy(displayScale, displayScale);
    paint(root, QSizeF(target.width() / displayScale, target.height() / displayScale), frame);
    canvas.end();
}

void PlaybackView::paint(Surface& surface, QSizeF size, const PlaybackFrame& frame) {
    const Artwork& a = frame.artwork;
    const SceneTraits& traits = SceneRegistry::traits(a.scene);
    const SnowLayer snow = traits.snow;
    if (snow == SnowLayer::behind)
        paintSnow(surface, size, a);

    auto draw = [&](Surface& content) {
        switch (traits.content) {
        case ArtworkContent::canvas:
        case ArtworkContent::lamp: // the overlays host the lamp themselves; previews draw it here
            SceneRegistry::paint(content, size, a);
            break;
        case ArtworkContent::snowOnly:
            break;
        case ArtworkContent::sleighClip:
        case ArtworkContent::discoSantaClip:
        case ArtworkContent::catClip:
            if (auto p = clipPainter.load())
                p(content, size, a);
            break;
        }
    };
    // The artwork fades as one picture: overlapping pieces must not show through each other.
    if (frame.opacity >= 1) {
        Surface content = surface;
        draw(content);
    } else if (frame.opacity > 0) {
        Surface faded = surface;
        faded.setOpacity(frame.opacity);
        faded.drawLayer(draw);
    }

    if (snow == SnowLayer::above)
        paintSnow(surface, size, a);
}

} // namespace jubrix
