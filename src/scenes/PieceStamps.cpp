#include "scenes/PieceStamps.h"

#include "render/FrameCanvas.h"
#include "services/RenderCaches.h"

#include <QMutex>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace jubrix {

namespace {

struct Stamp {
    QImage image; // over the set's pixels; null for a piece that draws nothing on the canvas
    QPoint at;    // device pixel of its top left corner
};

struct StampSet {
    RestingKey key;
    QSize canvas;
    std::vector<Stamp> stamps;
    // One block for every stamp of the run: a buffer per stamp took longer to allocate and
    // fault in than sampling the stamps.
    std::unique_ptr<std::uint32_t[]> pixels;
    std::int64_t capacity = 0; // pixels
    bool tooLarge = false;     // the run's stamps do not fit the budget: its pieces are sampled
    std::uint64_t used = 0;

    void startOver(const RestingKey& k, QSize size) {
        key = k;
        canvas = size;
        stamps.clear();
        tooLarge = false;
    }
};

QMutex mutex;
// An overlay per screen and a preview beside them. A run's sets all stay until it ends (the
// caches are trimmed then): a screen that took another's set would make it again every frame.
std::array<StampSet, 4> sets;
std::uint64_t clock = 0;

std::atomic<bool> enabled{true};

// Set while this thread makes stamps: a piece drawn into its stamp at the canvas's corner looks
// like a draw onto the canvas, and must be sampled.
thread_local bool making = false;

std::int64_t heldBytes() {
    std::int64_t sum = 0;
    for (const StampSet& s : sets)
        sum += s.capacity * 4;
    return sum;
}

void registerStamps() {
    static const int handle =
        RenderCaches::add({QStringLiteral("piece stamps"), RenderCaches::budgets.stamps,
                           [] {
                               QMutexLocker lock(&mutex);
                               return heldBytes();
                           },
                           [] {
                               QMutexLocker lock(&mutex);
                               for (StampSet& s : sets)
                                   s = StampSet{};
                           }});
    (void)handle;
}

// A sampled draw multiplies its sample by the opacity on a 0...255 scale, a pixel-for-pixel draw
// on QPainter's 0...256 scale (then turned to 0...255 its own way): the stamp is drawn at the
// opacity whose factor there is the sampler's, so both blend the same integers.
double blitOpacity(double opacity) {
    const auto factor = std::uint32_t(std::clamp(opacity, 0.0, 1.0) * 255 + 0.5);
    return factor >= 255 ? 1.0 : (factor + 1) / 256.0;
}

} // namespace

void setPieceStampsEnabled(bool on) {
    enabled = on;
}

bool drawStamped(Surface& context, const RestingKey& key, std::size_t count, PieceBox box,
                 DrawPiece draw, void* routine) {
    registerStamps();
    const SurfaceState& state = context.state();
    const QSize size = context.pixelSize();
    if (!enabled || !key.shiftable || !(state.opacity < 1) || state.blend != BlendMode::normal ||
        state.filterCount > 0 || state.clipped || state.hasClipPath || !state.clipMask.isNull() ||
        size.isEmpty() || context.isNull() || count == 0)
        return false;
    const QRect canvas(QPoint(0, 0), size);

    QMutexLocker lock(&mutex);
    StampSet* set = nullptr;
    for (StampSet& s : sets)
        if (s.used > 0 && s.key == key && s.canvas == size)
            set = &s;
    if (!set) {
        for (StampSet& s : sets)
            if (s.used == 0 && (!set || s.capacity > set->capacity))
                set = &s;
        if (!set) // more canvases than sets: the least recently used gives way
            set = &*std::min_element(
                sets.begin(), sets.end(),
                [](const StampSet& a, const StampSet& b) { return a.used < b.used; });
        set->startOver(key, size);
    }
    set->used = ++clock;
    if (set->tooLarge)
        return false;
    if (set->stamps.size() < count) {
        // Made all at once in one block (more resting pieces than before start it over).
        set->startOver(key, size);
        static thread_local std::vector<QRect> boxes;
        boxes.resize(count);
        std::int64_t needed = 0;
        for (std::size_t n = 0; n < count; ++n) {
            // Cut to the canvas, as a draw onto it is: the sampler starts its rows there.
            boxes[n] = box(routine, n).intersected(canvas);
            if (!boxes[n].isEmpty())
                needed += std::int64_t(boxes[n].width()) * boxes[n].height();
        }
        if (needed > set->capacity) {
            set->pixels.reset();
            set->capacity = 0;
            if (heldBytes() + needed * 4 > RenderCaches::budgets.stamps) {
                set->tooLarge = true;
                return false;
            }
            set->pixels.reset(new (std::nothrow) std::uint32_t[std::size_t(needed)]);
            if (!set->pixels)
                return false;
            set->capacity = needed;
        }
        FrameCanvas painter;
        const SurfaceEnvironment environment = context.environment();
        making = true;
        set->stamps.resize(count);
        std::uint32_t* next = set->pixels.get();
        for (std::size_t n = 0; n < count; ++n) {
            const QRect& within = boxes[n];
            Stamp& stamp = set->stamps[n];
            stamp = Stamp{};
            if (within.isEmpty())
                continue;
            stamp.image =
                QImage(reinterpret_cast<uchar*>(next), within.width(), within.height(),
                       qsizetype(within.width()) * 4, QImage::Format_ARGB32_Premultiplied);
            next += std::size_t(within.width()) * std::size_t(within.height());
            stamp.at = within.topLeft();
            Surface surface = painter.begin(stamp.image, &environment, true);
            surface.setTransform(Affine::translation(-within.left(), -within.top()) * key.base);
            draw(routine, surface, n);
            painter.end();
        }
        making = false;
    }

    const auto factor = std::uint32_t(std::clamp(state.opacity, 0.0, 1.0) * 255 + 0.5);
    if (factor == 0) // a sampled draw leaves the canvas as it is
        return true;
    Surface device = context;
    device.setTransform(Affine());
    device.setOpacity(blitOpacity(state.opacity));
    for (std::size_t n = 0; n < count; ++n) {
        const Stamp& stamp = set->stamps[n];
        if (!stamp.image.isNull())
            device.draw(Image(stamp.image), QRectF(QPointF(stamp.at), QSizeF(stamp.image.size())));
    }
    return true;
}

bool drawFromStamp(Surface& context, const RestingKey& key, std::size_t n) {
    const SurfaceState& state = context.state();
    const QSize size = context.pixelSize();
    if (making || !enabled || !key.shiftable || !(state.opacity > 0) ||
        state.blend != BlendMode::normal || state.filterCount > 0 || state.hasClipPath ||
        !state.clipMask.isNull() || size.isEmpty() || context.isNull())
        return false;
    QMutexLocker lock(&mutex);
    for (StampSet& set : sets) {
        if (set.used == 0 || set.tooLarge || !(set.key == key) || set.canvas != size ||
            n >= set.stamps.size())
            continue;
        set.used = ++clock;
        const Stamp& stamp = set.stamps[n];
        if (stamp.image.isNull()) // nothing of it on the canvas
            return true;
        Surface device = context;
        device.setTransform(Affine());
        device.setOpacity(blitOpacity(state.opacity));
        device.draw(Image(stamp.image), QRectF(QPointF(stamp.at), QSizeF(stamp.image.size())));
        return true;
    }
    return false;
}

} // namespace jubrix
