#include "render/qpainter/ShrunkImage.h"

#include "services/RenderCaches.h"

#include <algorithm>
#include <cmath>

namespace jubrix::ShrunkImage {

double levelScale(int k) {
    return std::ldexp(k % 2 ? 1 / firstLevelStep : 1.0, -(k / 2));
}

int levelFor(double stepX, double stepY) {
    const double step = std::min(stepX, stepY);
    if (!(step >= firstLevelStep * (1 - 1e-9)))
        return 0;
    return std::min(int(std::floor(2 * std::log2(step) + 1e-6)), maxLevel);
}

QImage halved(const QImage& image) {
    const int w = image.width(), h = image.height();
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

namespace {

// Which input pixels cover output texel i of a shrink by `scale`, and by how much (the weights of
// a whole texel sum to one).
struct Taps {
    std::vector<int> first;     // per output texel
    std::vector<int> count;     // per output texel
    std::vector<double> weight; // count[i] per output texel, in order
};

Taps taps(int inputs, int outputs, double scale) {
    Taps t;
    t.first.resize(outputs);
    t.count.resize(outputs);
    for (int i = 0; i < outputs; ++i) {
        const double from = i / scale, to = (i + 1) / scale;
        const int j0 = int(std::floor(from)), j1 = std::min(int(std::ceil(to)), inputs);
        t.first[i] = j0;
        t.count[i] = std::max(j1 - j0, 0);
        for (int j = j0; j < j1; ++j)
            t.weight.push_back((std::min(to, j + 1.0) - std::max(from, double(j))) * scale);
    }
    return t;
}

} // namespace

QImage areaShrunk(const QImage& image, double scale) {
    const int w = image.width(), h = image.height();
    const int ow = std::max(int(std::ceil(w * scale - 1e-9)), 1);
    const int oh = std::max(int(std::ceil(h * scale - 1e-9)), 1);
    QImage out(ow, oh, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return out;
    const Taps across = taps(w, ow, scale), down = taps(h, oh, scale);
    // Across each input row first, then down the columns of that.
    std::vector<double> rows(std::size_t(h) * ow * 4);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        double* row = rows.data() + std::size_t(y) * ow * 4;
        std::size_t tap = 0;
        for (int x = 0; x < ow; ++x) {
            double sum[4] = {0, 0, 0, 0};
            for (int n = 0; n < across.count[x]; ++n, ++tap) {
                const quint32 p = line[across.first[x] + n];
                for (int c = 0; c < 4; ++c)
                    sum[c] += across.weight[tap] * ((p >> (8 * c)) & 0xff);
            }
            std::copy(sum, sum + 4, row + 4 * x);
        }
    }
    std::size_t tap = 0;
    for (int y = 0; y < oh; ++y) {
        auto* line = reinterpret_cast<quint32*>(out.scanLine(y));
        const std::size_t first = tap;
        for (int x = 0; x < ow; ++x) {
            double sum[4] = {0, 0, 0, 0};
            tap = first;
            for (int n = 0; n < down.count[y]; ++n, ++tap) {
                const double* in = rows.data() + (std::size_t(down.first[y] + n) * ow + x) * 4;
                for (int c = 0; c < 4; ++c)
                    sum[c] += down.weight[tap] * in[c];
            }
            // Rounding is monotonic, so a channel stays within its alpha.
            quint32 p = 0;
            for (int c = 0; c < 4; ++c)
                p |= quint32(std::clamp(int(std::lround(sum[c])), 0, 255)) << (8 * c);
            line[x] = p;
        }
    }
    return out;
}

std::optional<QImage> Cache::find(qint64 key, int k) {
    QMutexLocker lock(&mutex_);
    for (Entry& e : entries_)
        if (e.key == key && e.k == k) {
            e.used = ++clock_;
            return e.image;
        }
    return std::nullopt;
}

void Cache::keep(qint64 key, int k, const QImage& image) {
    const std::int64_t cost = std::int64_t(image.bytesPerLine()) * image.height();
    QMutexLocker lock(&mutex_);
    if (cost > budget_)
        return;
    for (const Entry& e : entries_)
        if (e.key == key && e.k == k)
            return; // another thread made it meanwhile
    while (bytes_ + cost > budget_ && !entries_.empty()) {
        auto oldest =
            std::min_element(entries_.begin(), entries_.end(),
                             [](const Entry& a, const Entry& b) { return a.used < b.used; });
        bytes_ -= std::int64_t(oldest->image.bytesPerLine()) * oldest->image.height();
        *oldest = std::move(entries_.back());
        entries_.pop_back();
    }
    entries_.push_back({key, k, image, ++clock_});
    bytes_ += cost;
}

std::optional<QImage> Cache::level(const QImage& image, int k) {
    if (k < 1 || image.isNull())
        return std::nullopt;
    const qint64 key = image.cacheKey();
    if (auto found = find(key, k))
        return found;
    QImage made;
    if (k == 1) {
        made = areaShrunk(image, levelScale(1));
    } else if (k == 2) {
        made = halved(image);
    } else {
        const auto from = level(image, k - 2);
        if (!from)
            return std::nullopt;
        made = halved(*from);
    }
    if (made.isNull())
        return std::nullopt;
    keep(key, k, made);
    // Kept only when it fits: a level made for one draw alone would cost more than the draw saves.
    return find(key, k);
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
    // A level averages texels across the whole image: a part of it would bleed its neighbours in.
    if (source != QRectF(image.rect()) || !(rect.width() > 0 && rect.height() > 0))
        return std::nullopt;
    const double det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(det) || std::abs(det) < 1e-12)
        return std::nullopt;
    // Device pixel -> texel, and how far it stretches a device step at the most and at the least
    // (its singular values): a turned, squashed draw shrinks along the image's axes, not the
    // canvas's.
    const double sx = source.width() / rect.width(), sy = source.height() / rect.height();
    const double ua = m.d / det * sx, uc = -m.c / det * sx;
    const double vb = -m.b / det * sy, vd = m.a / det * sy;
    const double sum = ua * ua + uc * uc + vb * vb + vd * vd, area = std::abs(ua * vd - uc * vb);
    const double spread = std::sqrt(std::max(sum * sum - 4 * area * area, 0.0));
    const int k = levelFor(std::sqrt((sum + spread) / 2), std::sqrt((sum - spread) / 2));
    if (k == 0)
        return std::nullopt;
    auto made = cache.level(image, k);
    if (!made)
        return std::nullopt;
    const double s = levelScale(k);
    return Level{*made, QRectF(0, 0, source.width() * s, source.height() * s)};
}

} // namespace jubrix::ShrunkImage
