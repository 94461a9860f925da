#pragma once
// Smaller copies of images that are drawn shrunk. A bilinear filter shrinking an image by more than
// its step reads texels far apart (slow: each lands on its own cache line) and skips over detail
// (sparkle on moving edges). A draw shrunk by at least a level's factor samples the smallest copy
// it still shrinks (never enlarges), which holds the skipped texels averaged in.
//
// Level k is the image at 2^-k of its size, each the one before it halved (2x2 box). Levels are
// made on first use and kept in one cache with a byte budget. Draws shrunk less than twice keep
// the image itself: a copy at 1 / sqrt(2) measured no faster there than the image, in our sampler
// or in QPainter's filter, and would only soften them.

#include "render/ShrinkLevel.h"
#include "render/Surface.h"

#include <QImage>
#include <QMutex>
#include <QRectF>
#include <cstdint>
#include <optional>
#include <vector>

namespace jubrix::ShrunkImage {

// Scale of level `k` against the image.
double levelScale(int k);

// Premultiplied ARGB32 in and out: 2x2 blocks averaged. Past the image is transparent: an
// odd-sized image's last texels average its edge with clear pixels, so a level covers exactly the
// image halved.
QImage halved(const QImage& image);

struct Level {
    QImage image;
    QRectF source; // the draw's source rectangle in the level's texels
};

// Levels of images, least recently used first out once over `budget` bytes.
class Cache {
public:
    explicit Cache(std::int64_t budget) : budget_(budget) {}
    // Level `k` >= 1 of the `part` of `image` (the whole image by default), made (with the levels
    // it comes from) when missing; nothing when it does not fit the budget.
    std::optional<QImage> level(const QImage& image, int k, QRect part = {});
    std::int64_t bytes() const;
    void clear();

    // The cache every draw uses, registered with the program's caches.
    static Cache& shared();

private:
    struct Entry {
        qint64 key = 0;
        QRect part;
        int k = 0;
        QImage image;
        std::uint64_t used = 0;
    };
    std::optional<QImage> find(qint64 key, const QRect& part, int k);
    void keep(qint64 key, const QRect& part, int k, const QImage& image);

    mutable QMutex mutex_;
    std::vector<Entry> entries_;
    std::int64_t budget_;
    std::int64_t bytes_ = 0;
    std::uint64_t clock_ = 0;
};

// The level a draw of `source` of `image` into `rect` under `m` samples, or nothing when it does
// not shrink past the first level (`shrinkLevel`) or no level fits. A level is made of the source's
// whole texels alone: texels outside them count as clear, as they do for the draw of the image
// itself.
std::optional<Level> pick(const QImage& image, const QRectF& source, const QRectF& rect,
                          const Affine& m, Cache& cache = Cache::shared());

} // namespace jubrix::ShrunkImage
