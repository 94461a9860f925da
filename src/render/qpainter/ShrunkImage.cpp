/*
 * Makes and keeps halved copies of images for draws that shrink them. `pick` rejects images the
 * sampler cannot take, asks `shrinkLevel` for the level k, and requests level k of the source's
 * whole-texel part from a cache. `level` builds k from k-1 recursively, down to one 2x2 box
 * halving of the part. Each result goes into a mutex-guarded list keyed by image cache key, part
 * and k, whose least recently used entries are evicted past the byte budget. The shared cache
 * registers itself once with the program's cache registry.
 */
#include "render/qpainter/ShrunkImage.h"

#include "services/RenderCaches.h"

#include <algorithm>
#include <cmath>

namespace jubrix::ShrunkImage {

// Exactly 2^-k: k = 3 gives 0.125.
double levelScale(int k) {
    return std::ldexp(1.0, -k);
}

QImage halved(const QImage& image) {
    const int w = image.width(), h = image.height();
    // Rounded up so an odd edge keeps its last texel: 5x3 becomes 3x2.
    QImage out((w + 1) / 2, (h + 1) / 2, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return out;
    auto texel = [&](int x, int y) -> quint32 {
        return x < w && y < h ? reinterpret_cast<const quint32*>(image.constScanLine(y))[x] : 0;
    };
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const quint32 p[4] = {texel(2 * x, 2 * y), texel(2 * x + 1, 2 * y),
                                  texel(2 * x, 2 * y + 1), texel(2 * x + 1, 2 * y + 1)};
            quint32 result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                // Starting at 2 makes the shift by 2 round to nearest: channels 1, 1, 1, 0 sum to
                // 5, giving 1. Alpha is averaged like the colour channels, so the result stays
                // premultiplied.
                quint32 sum = 2;
                for (quint32 q : p)
                    sum += (q >> shift) & 0xff;
                result |= (sum >> 2) << shift;
            }
            line[x] = result;
        }
    }
    return out;
}

std::optional<QImage> Cache::find(qint64 key, const QRect& part, int k) {
    QMutexLocker lock(&mutex_);
    for (Entry& e : entries_)
        if (e.key == key && e.k == k && e.part == part) {
            // A strictly increasing clock marks the use, and eviction removes the smallest mark.
            e.used = ++clock_;
            return e.image;
        }
    return std::nullopt;
}

void Cache::keep(qint64 key, const QRect& part, int k, const QImage& image) {
    const std::int64_t cost = std::int64_t(image.bytesPerLine()) * image.height();
    QMutexLocker lock(&mutex_);
    // An image larger than the whole budget is never stored.
    if (cost > budget_)
        return;
    for (const Entry& e : entries_)
        if (e.key == key && e.k == k && e.part == part)
            return; // another thread made it meanwhile
    // Moving the back entry into the evicted slot avoids shifting the vector; order does not
    // matter because eviction searches by `used`.
    while (bytes_ + cost > budget_ && !entries_.empty()) {
        auto oldest =
            std::min_element(entries_.begin(), entries_.end(),
                             [](const Entry& a, const Entry& b) { return a.used < b.used; });
        bytes_ -= std::int64_t(oldest->image.bytesPerLine()) * oldest->image.height();
        *oldest = std::move(entries_.back());
        entries_.pop_back();
    }
    entries_.push_back({key, part, k, image, ++clock_});
    bytes_ += cost;
}

std::optional<QImage> Cache::level(const QImage& image, int k, QRect part) {
    if (part.isNull())
        part = image.rect();
    // Parts are clipped to the image so that equal requests share one key.
    part = part.intersected(image.rect());
    if (k < 1 || part.isEmpty())
        return std::nullopt;
    const qint64 key = image.cacheKey();
    if (auto found = find(key, part, k))
        return found;
    QImage made;
    if (k == 1) {
        made = halved(part == image.rect() ? image : image.copy(part));
    } else {
        // Each intermediate level is cached on the way; when one of them does not fit the budget,
        // no deeper level is made.
        const auto from = level(image, k - 1, part);
        if (!from)
            return std::nullopt;
        made = halved(*from);
    }
    if (made.isNull())
        return std::nullopt;
    keep(key, part, k, made);
    // Kept only when it fits: a level made for one draw alone would cost more than the draw saves.
    return find(key, part, k);
}

std::int64_t Cache::bytes() const {
    QMutexLocker lock(&mutex_);
    return bytes_;
}

void Cache::clear() {
    QMutexLocker lock(&mutex_);
    entries_.clear();
    bytes_ = 0;
}

Cache& Cache::shared() {
    static Cache cache(RenderCaches::budgets.shrunkImages);
    // A function-local static is initialised once, so the cache registers a single time.
    static const int registered =
        RenderCaches::add({QStringLiteral("shrunk images"), RenderCaches::budgets.shrunkImages,
                           [] { return cache.bytes(); }, [] { cache.clear(); }});
    (void)registered;
    return cache;
}

std::optional<Level> pick(const QImage& image, const QRectF& source, const QRectF& rect,
                          const Affine& m, Cache& cache) {
    // The sampler's fixed point holds no larger image.
    if (image.format() != QImage::Format_ARGB32_Premultiplied || image.width() > 8192 ||
        image.height() > 8192)
        return std::nullopt;
    const int k = shrinkLevel(m, source, rect);
    if (k == 0)
        return std::nullopt;
    // Rounded outward to whole texels: a source of (0.5, 0.5, 10, 10) uses the part (0, 0, 11,
    // 11).
    const QRect part = source.toAlignedRect().intersected(image.rect());
    if (part.isEmpty())
        return std::nullopt;
    auto made = cache.level(image, k, part);
    if (!made)
        return std::nullopt;
    const double s = levelScale(k);
    // Source moved to the part's origin and scaled: left 10.5 with part left 10 at k = 2 becomes
    // 0.125.
    return Level{*made, QRectF((source.left() - part.left()) * s, (source.top() - part.top()) * s,
                               source.width() * s, source.height() * s)};
}

} // namespace jubrix::ShrunkImage
