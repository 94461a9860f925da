/*
 * Draws one playback frame into an image. `render` fills the drawing environment from the frame,
 * scales by the display scale and calls `paint` in points. `paint` draws snow behind or above the
 * content, and fades the content as one layer when the frame's opacity is below 1. Clip scenes go
 * through a LottiePlayer that the view keeps and recreates when the scene or clip changes;
 * `clipPlacement` sizes and positions it. Clip frames are drawn on the calling thread, and every
 * other scene goes through `paintOnOneThread`.
 */
#include "scenes/PlaybackView.h"

#include "render/LottiePlayer.h"
#include "render/OneThreadPainting.h"
#include "scenes/ChristmasSnow.h"

#include <QThread>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace jubrix {

namespace {

void paintSnow(Surface& surface, QSizeF size, const Artwork& artwork) {
    ChristmasSnow::snowLayer(surface, size, artwork);
}

bool isClip(ArtworkContent content) {
    return content == ArtworkContent::sleighClip || content == ArtworkContent::discoSantaClip ||
           content == ArtworkContent::catClip;
}

} // namespace

// Sleigh example: W = 1000, H = 600, c = 0 gives s = min(800, 1000) / 2 = 400 and band b = 200. At
// f = 0.5, x = 1400 · 0.5 − 200 = 500, the centre; x runs from −s/2 to W + s/2, so the sleigh
// enters and leaves fully off screen.
std::optional<ClipPlacement> clipPlacement(const Artwork& a, QSizeF size) {
    const double W = size.width(), H = size.height();
    if (!(W > 0) || !(H > 0))
        return std::nullopt;
    const double c = H * a.characterTopFraction;
    switch (SceneRegistry::traits(a.scene).content) {
    case ArtworkContent::sleighClip: {
        // One crossing every 14 seconds, bobbing inside the band below the headroom.
        double f = a.elapsed / 14 + 0.2;
        f = a.reduceMotion ? 0.5 : f - std::floor(f);
        const double s = 0.5 * std::min((H - c) * 4 / 3, W);
        const double b = std::max(H / 3 - c, 0.0);
        if (!(s > 0) || !(b > 0))
            return std::nullopt;
        const double x = (W + s) * f - s / 2;
        // Two bobs per crossing, swinging ±6.5% of the band height about its middle.
        const double y = c + b * (0.5 + 0.065 * std::sin(4 * std::numbers::pi * f));
        return ClipPlacement{LottieClip::sleigh, QRectF(x - s / 2, y - 0.375 * s, s, 0.75 * s),
                             QRectF(0, c, W, b), 0};
    }
    case ArtworkContent::discoSantaClip:
        return ClipPlacement{LottieClip::hangingSanta, QRectF(0, 0, W, H), std::nullopt,
                             a.characterTopFraction};
    case ArtworkContent::catClip: {
        const bool orange = a.scene == SceneID::orangeCat;
        const double k = orange ? 1.0 : 1.4;
        // `k` is the width-to-height ratio, `m` the height, capped by 28% of the width and by a
        // quarter of the height under the headroom (at least 1). Orange example: W = 1000, H =
        // 800, c = 0 gives m = min(280, 200) = 200, so the rect is x 120 to 320.
        const double m = std::min(W * 0.28 / k, std::max(H * 0.25 - c, 1.0));
        const double x = (orange ? 0.22 : 0.84) * W;
        return ClipPlacement{orange ? LottieClip::orangeCat : LottieClip::tuxedoCat,
                             QRectF(x - k * m / 2, c, k * m, m), std::nullopt, 0};
    }
    default:
        return std::nullopt;
    }
}

PlaybackView::PlaybackView() = default;

PlaybackView::~PlaybackView() = default;

void PlaybackView::render(const PlaybackFrame& frame, QImage& target, double displayScale) {
    if (target.isNull())
        return;
    // Zero, negative or NaN scales fall back to 1.
    if (!(displayScale > 0))
        displayScale = 1;
    const Artwork& a = frame.artwork;
    environment.reduceMotion = a.reduceMotion;
    environment.characterTopFraction = a.characterTopFraction;
    environment.displayScale = displayScale;
    environment.snowLedges = a.snowLedges;
    environment.snowLedgeCount = a.snowLedgeCount;
    auto draw = [&] {
        Surface root = canvas.begin(target, &environment);
        root.scaleBy(displayScale, displayScale);
        paint(root, QSizeF(target.width() / displayScale, target.height() / displayScale), frame);
        canvas.end();
    };
    // A clip's player belongs to the thread that drives it (its finished frames arrive through
    // that thread's events); its frame is one image draw anyway.
    if (isClip(SceneRegistry::traits(a.scene).content))
        draw();
    else
        paintOnOneThread(draw);
}

void PlaybackView::reserveLayers(QImage& target, int depth) {
    if (target.isNull() || depth < 1)
        return;
    // Held layers are reused whatever their depth: nesting empty ones allocates the count.
    depth = std::min(depth, 8);
    struct Nest {
        int left;
        void operator()(Surface& s) {
            if (--left > 0) {
                s.setOpacity(0.5);
                s.drawLayer(*this);
            }
        }
    };
    Surface root = canvas.begin(target, &environment);
    root.setOpacity(0.5);
    root.drawLayer(Nest{depth});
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
            paintClip(content, size, a);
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

// The elapsed time of the player's latest finished frame; empty before a player exists or before
// its first frame.
std::optional<double> PlaybackView::clipFrameShown() const {
    if (!player)
        return std::nullopt;
    const auto frame = player->latestFrame();
    if (!frame)
        return std::nullopt;
    return frame->state.elapsed;
}

void PlaybackView::paintClip(Surface& surface, QSizeF size, const Artwork& a) {
    const auto placed = clipPlacement(a, size);
    if (!placed)
        return;
    // Switching scenes (even between the two cats) starts a fresh player.
    if (!player || playerScene != a.scene || player->clip() != placed->clip) {
        player = std::make_unique<LottiePlayer>(placed->clip);
        playerScene = a.scene;
    }
    const Affine& m = surface.transform();
    // Pixel size for the clip. Example: a 400 × 300 point rect at display scale 2 and transform
    // scale 1 gives 800 × 600.
    const double perPoint = surface.environment().displayScale * std::max(m.scaleX(), m.scaleY());
    const QSize pixels(int(std::lround(placed->rect.width() * perPoint)),
                       int(std::lround(placed->rect.height() * perPoint)));
    if (pixels.isEmpty())
        return;
    // A view driven by an event loop must not wait for the clip; a headless one must show the
    // requested time.
    if (QThread::currentThread()->loopLevel() > 0)
        player->update(a.elapsed, placed->headroom, pixels);
    else if (!player->renderNow(a.elapsed, placed->headroom, pixels))
        return;
    Surface clipped = surface;
    // Only the sleigh has a band; the sleigh is cut to it.
    if (placed->clipFrame)
        clipped.clipToRect(*placed->clipFrame);
    player->draw(clipped, placed->rect);
}

} // namespace jubrix
