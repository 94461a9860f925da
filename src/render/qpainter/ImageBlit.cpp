#include "render/qpainter/ImageBlit.h"

#include "render/qpainter/ImageBlitScalar.h"
#include "render/qpainter/SpanBlend.h"
#include "services/RenderCaches.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace jubrix::ImageBlit {

namespace {

// How far from whole pixels and scale 1 a draw may be and still be copied pixel for pixel: far
// below what a filtered draw could show, wide enough for a picture drawn at 1 / scale points per
// pixel.
constexpr double tolerance = 1.0 / 512;

bool near(double a, double b) {
    return std::abs(a - b) <= tolerance;
}

bool whole(double v) {
    return near(v, std::round(v));
}

// Images drawn from clear and the tiles they were drawn on. A frame canvas's own target goes in
// too, every frame; it is never drawn as an image and so is the first to go.
struct Drawn {
    qint64 key = 0;
    DirtyTiles tiles;
    std::uint64_t used = 0;
};

std::mutex drawnMutex;
std::array<Drawn, 24> drawn;
std::uint64_t drawnClock = 0;

std::int64_t drawnBytes() {
    std::int64_t sum = 0;
    for (const Drawn& d : drawn)
        sum += d.tiles.bytes();
    return sum;
}

void registerDrawn() {
    static const int handle =
        RenderCaches::add({QStringLiteral("drawn tiles"), RenderCaches::budgets.drawnTiles,
                           [] {
                               std::lock_guard lock(drawnMutex);
                               return drawnBytes();
                           },
                           [] { forgetDrawn(); }});
    (void)handle;
}

void blendRegion(QImage& target, const QImage& image, const QRect& from, QPoint to, int alpha) {
    Rows rows;
    const std::ptrdiff_t sourceStride = image.bytesPerLine() / 4;
    const std::ptrdiff_t targetStride = target.bytesPerLine() / 4;
    rows.source = reinterpret_cast<const std::uint32_t*>(image.constBits()) +
                  from.top() * sourceStride + from.left();
    rows.sourceStride = sourceStride;
    rows.target = reinterpret_cast<std::uint32_t*>(target.bits()) + to.y() * targetStride + to.x();
    rows.targetStride = targetStride;
    rows.width = from.width();
    rows.height = from.height();
    rows.alpha = alpha;
    blend(rows);
}

// Composites the pixels of `from` (within `image`) at `from` shifted by `shift`, within `clip`;
// only the tiles remembered as drawn when there are any. Returns the device box written.
QRect blit(QImage& target, const QImage& image, QRect from, QPoint shift, const QRect& clip,
           int alpha) {
    from = from.intersected(image.rect());
    const QRect to =
        from.translated(shift).intersected(clip).intersected(QRect(QPoint(0, 0), target.size()));
    if (to.isEmpty() || alpha <= 0)
        return {};
    from = to.translated(-shift);
    // Looking up costs a lock: worth it only where skipping tiles can save something.
    static thread_local DirtyTiles tiles;
    if (qint64(from.width()) * from.height() >= 4 * DirtyTiles::tileSize * DirtyTiles::tileSize &&
        recallDrawn(image.cacheKey(), tiles) && tiles.canvas() == image.size()) {
        QRect box;
        tiles.forEachRun([&](const QRect& run) {
            const QRect r = run.intersected(from);
            if (r.isEmpty())
                return;
            blendRegion(target, image, r, r.topLeft() + shift, alpha);
            box = box.united(r.translated(shift));
        });
        return box;
    }
    blendRegion(target, image, from, to.topLeft(), alpha);
    return to;
}

} // namespace

void blendPortable(const Rows& r) {
    for (int y = 0; y < r.height; ++y)
        blendPixels(r.source + y * r.sourceStride, r.target + y * r.targetStride, r.width, r.alpha);
}

void blend(const Rows& rows) {
    switch (raster::level()) {
    case raster::Level::avx2:
        blendAvx2(rows);
        return;
    case raster::Level::sse41:
        blendSse41(rows);
        return;
    case raster::Level::reference:
    case raster::Level::portable:
        blendPortable(rows);
        return;
    }
}

int alphaOf(double opacity) {
    return int(std::lround(std::clamp(opacity, 0.0, 1.0) * 256));
}

std::optional<QPoint> wholePixelShift(const QRectF& source, const QRectF& rect, const Affine& m) {
    if (!near(m.b, 0) || !near(m.c, 0) || !(m.a > 0) || !(m.d > 0))
        return std::nullopt;
    const double x = m.a * rect.x() + m.tx, y = m.d * rect.y() + m.ty;
    if (!near(m.a * rect.width(), source.width()) || !near(m.d * rect.height(), source.height()) ||
        !whole(x) || !whole(y) || !whole(source.x()) || !whole(source.y()) ||
        !whole(source.width()) || !whole(source.height()))
        return std::nullopt;
    return QPoint(int(std::lround(x - source.x())), int(std::lround(y - source.y())));
}

std::optional<QRect> draw(QImage& target, const QImage& image, const QRectF& source,
                          const QRectF& rect, const Affine& m, const QRect& clip, double opacity) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied ||
        target.format() != QImage::Format_ARGB32_Premultiplied)
        return std::nullopt;
    const auto shift = wholePixelShift(source, rect, m);
    if (!shift)
        return std::nullopt;
    const QRect from(int(std::lround(source.x())), int(std::lround(source.y())),
                     int(std::lround(source.width())), int(std::lround(source.height())));
    return blit(target, image, from, *shift, clip, alphaOf(opacity));
}

void composite(QImage& target, const QImage& layer, const QRect& region, double opacity) {
    blit(target, layer, region, QPoint(), QRect(QPoint(0, 0), target.size()), alphaOf(opacity));
}

void rememberDrawn(qint64 key, const DirtyTiles& tiles) {
    registerDrawn();
    std::lock_guard lock(drawnMutex);
    Drawn* slot = nullptr;
    for (Drawn& d : drawn)
        if (d.key == key)
            slot = &d;
    if (!slot)
        slot = &*std::min_element(drawn.begin(), drawn.end(),
                                  [](const Drawn& a, const Drawn& b) { return a.used < b.used; });
    slot->key = key;
    slot->tiles = tiles;
    slot->used = ++drawnClock;
    // Within budget: huge canvases push out the least recently used.
    while (drawnBytes() > RenderCaches::budgets.drawnTiles) {
        Drawn* oldest = nullptr;
        for (Drawn& d : drawn)
            if (&d != slot && d.key != 0 && (!oldest || d.used < oldest->used))
                oldest = &d;
        if (!oldest)
            break;
        *oldest = Drawn{};
    }
}

bool recallDrawn(qint64 key, DirtyTiles& tiles) {
    if (key == 0)
        return false;
    std::lock_guard lock(drawnMutex);
    for (Drawn& d : drawn)
        if (d.key == key) {
            d.used = ++drawnClock;
            tiles = d.tiles;
            return true;
        }
    return false;
}

void forgetDrawn() {
    std::lock_guard lock(drawnMutex);
    for (Drawn& d : drawn)
        d = Drawn{};
}

} // namespace jubrix::ImageBlit
