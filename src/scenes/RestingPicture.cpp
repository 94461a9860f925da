#include "scenes/RestingPicture.h"

#include "render/FrameCanvas.h"
#include "services/RenderCaches.h"

#include <QMutex>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>

namespace jubrix {

namespace {

struct Picture {
    RestingKey key;
    QImage image;
    std::unique_ptr<FrameCanvas> painter;
    std::size_t count = 0;
    std::size_t shrunkTo = 0; // the smaller count seen last, while it holds more
    int margin = 0;           // device pixels of picture beyond each side of the canvas
    std::uint64_t used = 0;
};

QMutex mutex;
// A milestone stage keeps four at once (its confetti bank behind and in front, and its toy pile's
// grid and heap); a preview beside a playing overlay needs others.
std::array<Picture, 6> pictures;
std::uint64_t clock = 0;

std::atomic<bool> enabled{true};
std::atomic<std::int64_t> piecesDrawn{0};

std::int64_t bytesOf(const Picture& p) {
    return std::int64_t(p.image.bytesPerLine()) * p.image.height();
}

// A stage that shakes moves its whole canvas by whole pixels: the pieces at rest are the same
// picture, shifted. The margin keeps pieces beyond the canvas's edges in it, to be shifted in.
int marginFor(QSize canvas) {
    return (canvas.height() + 47) / 48;
}

// The shift, in whole device pixels within the margin, that moves a picture drawn under `drawn`
// to where `wanted` draws; none when the two differ by more than that.
std::optional<QPoint> shiftBetween(const RestingKey& drawn, const RestingKey& wanted, int margin) {
    RestingKey moved = drawn;
    moved.base.tx = wanted.base.tx;
    moved.base.ty = wanted.base.ty;
    if (!(moved == wanted))
        return std::nullopt;
    if (!wanted.shiftable && !(drawn.base == wanted.base))
        return std::nullopt;
    const double dx = wanted.base.tx - drawn.base.tx, dy = wanted.base.ty - drawn.base.ty;
    if (dx != std::round(dx) || dy != std::round(dy) || std::abs(dx) > margin ||
        std::abs(dy) > margin)
        return std::nullopt;
    return QPoint(int(dx), int(dy));
}

} // namespace

void setRestingPicturesEnabled(bool on) {
    enabled = on;
}

std::int64_t restingPiecesDrawn() {
    return piecesDrawn.load();
}

bool drawResting(Surface& context, const RestingKey& key, std::size_t count, DrawPiece draw,
                 void* routine, std::size_t minimum) {
    static const int registered = RenderCaches::addPictures(
        QStringLiteral("resting pictures"), RenderCaches::budgets.resting, mutex, pictures);
    (void)registered;
    const SurfaceState& state = context.state();
    const QSize size = context.pixelSize();
    if (!enabled || state.opacity != 1 || state.blend != BlendMode::normal ||
        state.filterCount > 0 || state.hasClipPath || !state.clipMask.isNull() || size.isEmpty())
        return false;
    QMutexLocker lock(&mutex);
    const int margin = key.shiftable ? marginFor(size) : 0;
    const QSize pictureSize = size + QSize(2 * margin, 2 * margin);
    Picture* picture = nullptr;
    QPoint shift;
    for (Picture& p : pictures)
        if (p.image.size() == pictureSize && p.margin == margin)
            if (const auto moved = shiftBetween(p.key, key, margin)) {
                if (!picture || *moved == QPoint()) {
                    picture = &p;
                    shift = *moved;
                }
            }
    if (picture && picture->count > count) {
        // Fewer pieces rest than the picture holds: a burst is taking them, or the run has
        // started again. While the count keeps falling the pieces are drawn directly (a picture
        // redrawn every frame costs more than that); once it holds for a second frame, or so few
        // rest that drawing them is cheap, the picture starts over.
        if (count >= minimum && picture->shrunkTo != count) {
            picture->shrunkTo = count;
            return false;
        }
        picture->count = 0;
        picture->key = key;
        shift = QPoint();
    }
    if (picture)
        picture->shrunkTo = 0;
    if (count < minimum || count == 0)
        return false;
    if (!picture) {
        picture =
            &*std::min_element(pictures.begin(), pictures.end(),
                               [](const Picture& a, const Picture& b) { return a.used < b.used; });
        if (picture->image.size() != pictureSize) {
            picture->image = QImage();
            // Within budget: the least recently used of the others go first, and one of this
            // size gives up its buffer instead (moving on to another key, such as the smiley's
            // shades or the next run of a pile, then allocates nothing).
            const std::int64_t needed =
                std::int64_t(pictureSize.width()) * pictureSize.height() * 4;
            for (;;) {
                std::int64_t held = 0;
                Picture* oldest = nullptr;
                for (Picture& p : pictures) {
                    held += bytesOf(p);
                    if (&p != picture && !p.image.isNull() && (!oldest || p.used < oldest->used))
                        oldest = &p;
                }
                if (held + needed <= RenderCaches::budgets.resting || !oldest)
                    break;
                if (oldest->image.size() == pictureSize)
                    picture->image = std::move(oldest->image);
                *oldest = Picture{};
                if (!picture->image.isNull())
                    break;
            }
            if (picture->image.isNull()) {
                if (needed > RenderCaches::budgets.resting)
                    return false;
                picture->image = QImage(pictureSize, QImage::Format_ARGB32_Premultiplied);
            }
        }
        if (picture->image.isNull())
            return false;
        picture->key = key;
        picture->count = 0;
        picture->shrunkTo = 0;
        picture->margin = margin;
        shift = QPoint();
    }
    if (picture->count < count) {
        if (!picture->painter)
            picture->painter = std::make_unique<FrameCanvas>();
        const SurfaceEnvironment environment = context.environment();
        // Started from clear, the picture is known to be clear outside the tiles its pieces
        // touched, which compositing it then skips.
        Surface surface =
            picture->painter->begin(picture->image, &environment, picture->count == 0);
        surface.setTransform(Affine::translation(margin, margin) * picture->key.base);
        for (std::size_t n = picture->count; n < count; ++n)
            draw(routine, surface, n);
        picture->painter->end();
        piecesDrawn += std::int64_t(count - picture->count);
        picture->count = count;
    }
    picture->used = ++clock;
    Surface device = context;
    device.setTransform(Affine());
    device.draw(Image(picture->image),
                QRectF(QPointF(shift - QPoint(margin, margin)), QSizeF(pictureSize)));
    return true;
}

} // namespace jubrix
