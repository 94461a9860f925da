/*
 * Loads turntable sprite sheets, which are WebP grids of square frames. Each sheet is decoded at a
 * frame size picked from the drawn diameter and split into frames, and per-toy colour variants are
 * derived from it. For every frame, build records padded ink bounds, the largest fully opaque
 * rectangles, an ink outline and, for balloons and coins, a convex polygon over opaque pixels.
 * load caches finished turntables by toy, frame size and countdown flag under a byte budget, and
 * remembers failed builds by their sheet files' sizes and modification times. inked then maps one
 * frame's ink into a square of the requested size.
 */
#include "render/Turntable.h"

#include "render/ColorMatrix.h"
#include "render/WebpImage.h"
#include "services/BoundedCache.h"
#include "services/RenderCaches.h"
#include "services/Resources.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <optional>

namespace jubrix {

namespace {

// Holds at most three turntables, also bounded by the sprites byte budget with bytes() as each
// entry's cost. It is registered once with RenderCaches, which can read its total cost and clear
// it.
BoundedCache<std::shared_ptr<const Turntable>>& turntables() {
    static BoundedCache<std::shared_ptr<const Turntable>> cache(3, RenderCaches::budgets.sprites);
    static const int registered =
        RenderCaches::add({QStringLiteral("sprites"), RenderCaches::budgets.sprites,
                           [] { return cache.totalCost(); }, [] { cache.clear(); }});
    (void)registered;
    return cache;
}

// Turntables that failed to build, by cache key and the sheets' sizes and modification times: a
// broken sheet would otherwise be read and decoded again every frame. Sheets that change are
// tried afresh, and so is everything after the cache is cleared.
QMutex failedMutex;
// Read and written only while failedMutex is held.
QSet<QString> failedKeys;
// Counts every failed build; clearCache does not reset it.
std::atomic<int> failedBuildCount{0};

// Appends each sheet's name under the resource root, its byte size and its modification time to
// the cache key. A key recorded as failed stops matching once any sheet changes.
QString failureKey(const QString& key, MaxxingToy toy) {
    QString failure = key;
    for (const QString& name : Turntable::sheetNames(toy)) {
        const QString path =
            Resources::path(name, QStringLiteral("webp"), QStringLiteral("Turntables"));
        const QFileInfo info(path);
        failure += u'|' + Resources::root() + u'/' + name + u'|' + QString::number(info.size()) +
                   u'|' + QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    return failure;
}

using Rgb = std::array<double, 3>;

struct GiftColours {
    Rgb box, ribbon;
};

// Box and ribbon colours for the three recoloured gift variants drawn beside the original.
// Countdown gifts use only the single pair below.
constexpr GiftColours giftVariants[] = {
    {{0.73, 0.14, 0.24}, {1.0, 0.83, 0.55}},
    {{0.54, 0.37, 0.79}, {0.98, 0.78, 0.92}},
    {{0.09, 0.49, 0.76}, {0.87, 0.95, 1.0}},
};
constexpr GiftColours countdownGiftColours = {{0.13, 0.14, 0.17}, {0.91, 0.09, 0.16}};

} // namespace

QImage decodeWebp(const QByteArray& bytes, int maxPixelSize) {
    // Keeps the image's aspect while shrinking its longest side to maxPixelSize, never below 1
    // pixel per side. A limit of 0 or less, or an image already small enough, decodes at full
    // size. Example: 2048 × 1024 with a limit of 1024 gives k = 0.5 and 1024 × 512.
    return decodeWebpImage(bytes, [&](QSize n) {
        const int longest = std::max(n.width(), n.height());
        if (maxPixelSize <= 0 || longest <= maxPixelSize)
            return n;
        const double k = double(maxPixelSize) / longest;
        return QSize(std::max(1, int(std::lround(n.width() * k))),
                     std::max(1, int(std::lround(n.height() * k))));
    });
}

QImage readSheet(const QString& name, int columns, int framePixels) {
    const QString path =
        Resources::path(name, QStringLiteral("webp"), QStringLiteral("Turntables"));
    // A missing resource or an unreadable file gives a null image, which build treats as failure.
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A sheet is columns frames wide and half as many high, so its width is the longest side.
    // Capping that width at columns × framePixels makes each cell framePixels square, e.g. 8 × 128
    // = 1024. A framePixels of 0 keeps the full size.
    return decodeWebp(file.readAll(), framePixels > 0 ? columns * framePixels : 0);
}

std::vector<QImage> frames(const QImage& sheet, int columns) {
    // Accepts only an even column count and a sheet that divides exactly into columns × columns/2
    // square cells. Anything else yields no frames, and build then fails its count check.
    if (sheet.isNull() || columns < 2 || columns % 2 != 0)
        return {};
    const int cell = sheet.width() / columns;
    const int rows = columns / 2;
    if (cell <= 0 || sheet.width() != columns * cell || sheet.height() != cell * rows)
        return {};
    // Converting once here makes every frame premultiplied ARGB32, the only format the pixel scans
    // below accept.
    const QImage flat = sheet.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::vector<QImage> out;
    out.reserve(std::size_t(columns * rows));
    for (int i = 0; i < columns * rows; ++i)
        out.push_back(flat.copy((i % columns) * cell, (i / columns) * cell, cell, cell));
    return out;
}

namespace {

// Calls `row(y, x0, x1)` for each row of `image` (ARGB32 premultiplied) holding a pixel that is not
// clear, with the first and last such pixel.
template <class Row> void forEachInkedRow(const QImage& image, Row&& row) {
    // Clear premultiplied pixels are exactly 0, so zero words mark empty pixels.
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        int x0 = 0, x1 = image.width() - 1;
        while (x0 <= x1 && line[x0] == 0)
            ++x0;
        if (x0 > x1)
            continue;
        // Needs no bound, because line[x0] is known to be non-zero, so the scan stops there at the
        // latest.
        while (line[x1] == 0)
            --x1;
        row(y, x0, x1);
    }
}

} // namespace

// Other formats get the whole image, and a wholly clear image gives an empty QRect. Example: ink
// from (10, 5) to (20, 30) grows to (9, 4)–(21, 31), clipped to the image.
QRect paddedOpaqueRect(const QImage& image) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return image.rect();
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    forEachInkedRow(image, [&](int y, int x0, int x1) {
        left = std::min(left, x0);
        right = std::max(right, x1);
        top = std::min(top, y);
        // Rows arrive top to bottom, so the last inked row seen is the bottom.
        bottom = y;
    });
    if (right < 0)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom))
        .adjusted(-1, -1, 1, 1)
        .intersected(image.rect());
}

std::optional<InkOutline> inkOutline(const QImage& image) {
    // Only premultiplied frames get an outline; build leaves other images without one.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return std::nullopt;
    const auto& normals = InkOutline::normals();
    InkOutline outline;
    // Wholly clear: no point lies within.
    outline.reach.fill(-1e9);
    forEachInkedRow(image, [&](int y, int x0, int x1) {
        // The row's ink lies within [x0, x1 + 1] x [y, y + 1]; the outline holds its corners.
        for (int k = 0; k < InkOutline::sides; ++k) {
            const QPointF n = normals[std::size_t(k)];
            // For each normal, the farthest corner of the row's box is picked per axis: a positive
            // x component takes x1 + 1 and a negative one takes x0, and likewise for y.
            const double along =
                std::max(n.x() * x0, n.x() * (x1 + 1)) + std::max(n.y() * y, n.y() * (y + 1));
            outline.reach[std::size_t(k)] = std::max(outline.reach[std::size_t(k)], along);
        }
    });
    // Grown by a pixel across and down: what the filter reads beside the ink (and a hair more, so
    // that the grown corners stay inside whatever the rounding).
    for (int k = 0; k < InkOutline::sides; ++k) {
        const QPointF n = normals[std::size_t(k)];
        outline.reach[std::size_t(k)] += std::abs(n.x()) + std::abs(n.y()) + 1e-6;
    }
    return outline;
}

// Returns up to three largest fully opaque (alpha 255) rectangles inside within. Index 0 may have
// any shape, index 1 is at least 1.25 times as wide as tall, and index 2 at least 1.25 times as
// tall as wide. Missing ones stay null QRects.
SolidRects solidRects(const QImage& image, const QRect& within) {
    const QRect area = within.intersected(image.rect());
    SolidRects found{};
    if (image.format() != QImage::Format_ARGB32_Premultiplied || area.isEmpty())
        return found;
    // Largest rectangle under a histogram, row by row: heights[x] counts the opaque pixels
    // ending at this row in column x.
    const int width = area.width();
    // One extra zero column acts as a sentinel that forces every bar off the stack at the end of
    // each row.
    std::vector<int> heights(std::size_t(width) + 1, 0), stack;
    stack.reserve(std::size_t(width) + 1);
    std::array<qint64, 3> best{};
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y)) + area.left();
        for (int x = 0; x < width; ++x)
            heights[std::size_t(x)] = qAlpha(line[x]) == 255 ? heights[std::size_t(x)] + 1 : 0;
        stack.clear();
        for (int x = 0; x <= width; ++x) {
            const int height = heights[std::size_t(x)]; // the sentinel at `width` stays 0
            // The stack keeps column indices with non-decreasing heights. Popping a bar at least
            // as tall as the current one closes a rectangle of that bar's height, spanning from
            // just after the next lower bar to x - 1, with its bottom edge at row y.
            while (!stack.empty() && heights[std::size_t(stack.back())] >= height) {
                const int top = heights[std::size_t(stack.back())];
                stack.pop_back();
                const int left = stack.empty() ? 0 : stack.back() + 1;
                const int wide = x - left;
                // The area is 64-bit so large images cannot overflow, and comparisons are strict,
                // so among equal areas the first one found is kept. Example: a block 10 wide and 8
                // high counts as wide, since 4 × 10 ≥ 5 × 8.
                const qint64 size = qint64(top) * wide;
                const bool fits[3] = {true, 4 * wide >= 5 * top, 4 * top >= 5 * wide};
                for (std::size_t k = 0; k < 3; ++k)
                    if (fits[k] && size > best[k]) {
                        best[k] = size;
                        found[k] = QRect(area.left() + left, y - top + 1, wide, top);
                    }
            }
            stack.push_back(x);
        }
    }
    // A wide or tall one inside the largest adds nothing.
    for (std::size_t k = 1; k < 3; ++k)
        if (found[0].contains(found[k]))
            found[k] = QRect();
    return found;
}

// Finds a convex polygon around seed, in image coordinates, inside which any bilinear sample reads
// only fully opaque pixels. The default shape comes back when none is found, when area or seed is
// under 3 × 3, or when seed lies outside area.
SolidShape solidShape(const QImage& image, const QRect& within, const QRect& seed) {
    SolidShape shape;
    const QRect area = within.intersected(image.rect());
    if (image.format() != QImage::Format_ARGB32_Premultiplied || area.width() < 3 ||
        area.height() < 3 || seed.width() < 3 || seed.height() < 3 || !area.contains(seed))
        return shape;
    const int W = area.width(), H = area.height();
    // Cell (i, j) lies between the centres of pixels i, i + 1 and rows j, j + 1 of the area: a
    // sample there reads those four, so it is opaque when all four are.
    std::vector<std::uint8_t> full(std::size_t(W) * std::size_t(H));
    for (int y = 0; y < H; ++y) {
        const auto* line =
            reinterpret_cast<const quint32*>(image.constScanLine(area.top() + y)) + area.left();
        for (int x = 0; x < W; ++x)
            full[std::size_t(y) * std::size_t(W) + std::size_t(x)] = qAlpha(line[x]) == 255;
    }
    // There is one cell fewer than pixels each way, so a 3 × 3 area has 2 × 2 cells.
    const int cw = W - 1, ch = H - 1;
    std::vector<std::uint8_t> safe(std::size_t(cw) * std::size_t(ch));
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i) {
            const std::size_t a = std::size_t(j) * std::size_t(W) + std::size_t(i);
            safe[std::size_t(j) * std::size_t(cw) + std::size_t(i)] =
                full[a] && full[a + 1] && full[a + std::size_t(W)] && full[a + std::size_t(W) + 1];
        }
    // Per row of cells, how many of those before each are not solid: a run is checked at once.
    std::vector<int> strayBefore(std::size_t(cw + 1) * std::size_t(ch), 0);
    // Row j's sums start at j × (cw + 1) with a leading 0, so the unsafe cells from first to last
    // number strayBefore[last + 1] - strayBefore[first].
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i) {
            const std::size_t at = std::size_t(j) * std::size_t(cw + 1) + std::size_t(i);
            strayBefore[at + 1] =
                strayBefore[at] + !safe[std::size_t(j) * std::size_t(cw) + std::size_t(i)];
        }
    // The cell a sample point falls in, as the sampler picks its pixels (area coordinates).
    auto safeCell = [&](int i, int j) {
        return i >= 0 && j >= 0 && i < cw && j < ch &&
               safe[std::size_t(j) * std::size_t(cw) + std::size_t(i)];
    };
    auto safeAt = [&](double u, double v) {
        // Pixel centres lie at i + 0.5, so a sample at u = 3.7 reads pixels 3 and 4, in cell
        // floor(3.2) = 3.
        return safeCell(int(std::floor(u - 0.5)), int(std::floor(v - 0.5)));
    };

    // An intersection of half-planes is convex whatever their offsets: each starts where a ray
    // from the seed's centre leaves the solid cells, and is pulled in while the outline holds a
    // cell that is not solid.
    constexpr int sides = 16;
    constexpr double slack = 1.0 / 16;
    const QPointF centre(seed.left() - area.left() + seed.width() / 2.0,
                         seed.top() - area.top() + seed.height() / 2.0);
    std::array<QPointF, sides> normal{};
    std::array<double, sides> reach{};
    // Sixteen directions, one every 22.5 degrees. Each reach is how far, in quarter-pixel steps, a
    // ray from the seed's centre stays on safe cells, capped at W + H.
    for (int k = 0; k < sides; ++k) {
        const double angle = 2 * std::numbers::pi * k / sides;
        normal[k] = QPointF(std::cos(angle), std::sin(angle));
        double t = 0;
        while (t < W + H && safeAt(centre.x() + (t + 0.25) * normal[k].x(),
                                   centre.y() + (t + 0.25) * normal[k].y()))
            t += 0.25;
        reach[k] = t;
    }
    using Outline = std::vector<QPointF>;
    // Clips the rectangle of pixel centres by each side's half-plane n · p ≤ reach + n · centre -
    // inset, keeping inside vertices and adding edge crossings. A polygon that vanishes ends the
    // clipping early.
    auto outlineOf = [&](double inset) {
        Outline poly = {QPointF(0.5, 0.5), QPointF(W - 0.5, 0.5), QPointF(W - 0.5, H - 0.5),
                        QPointF(0.5, H - 0.5)};
        Outline next;
        for (int k = 0; k < sides && !poly.empty(); ++k) {
            const QPointF n = normal[k];
            const double limit = reach[k] - inset + n.x() * centre.x() + n.y() * centre.y();
            auto outside = [&](const QPointF& p) { return n.x() * p.x() + n.y() * p.y() - limit; };
            next.clear();
            for (std::size_t i = 0; i < poly.size(); ++i) {
                const QPointF& a = poly[i];
                const QPointF& b = poly[(i + 1) % poly.size()];
                const double da = outside(a), db = outside(b);
                if (da <= 0)
                    next.push_back(a);
                if ((da < 0 && db > 0) || (da > 0 && db < 0))
                    next.push_back(a + (b - a) * (da / (da - db)));
            }
            poly.swap(next);
        }
        return poly;
    };
    // A cell the outline reaches that is not solid, checked row of cells by row: within a row
    // the convex outline spans one interval of cells.
    auto strayCell = [&](const Outline& poly) -> std::optional<QPointF> {
        // Visits every cell row within the polygon's vertical extent and finds the polygon's
        // horizontal span between v0 and v1, the pixel-centre rows bounding that cell row.
        double top = H, bottom = 0;
        for (const QPointF& p : poly) {
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        for (int j = int(std::floor(top - 0.5)); j <= int(std::floor(bottom - 0.5)); ++j) {
            const double v0 = j + 0.5, v1 = j + 1.5;
            double left = W, right = 0;
            for (std::size_t i = 0; i < poly.size(); ++i) {
                QPointF a = poly[i], b = poly[(i + 1) % poly.size()];
                if (a.y() > b.y())
                    std::swap(a, b);
                if (b.y() < v0 || a.y() > v1)
                    continue;
                if (b.y() - a.y() < 1e-9) { // level with the row
                    left = std::min({left, a.x(), b.x()});
                    right = std::max({right, a.x(), b.x()});
                    continue;
                }
                // A sloped edge is evaluated at both ends of its overlap with the band, which is
                // enough to bound a convex polygon's span.
                for (double v : {std::max(a.y(), v0), std::min(b.y(), v1)}) {
                    const double u = a.x() + (b.x() - a.x()) * (v - a.y()) / (b.y() - a.y());
                    left = std::min(left, u);
                    right = std::max(right, u);
                }
            }
            const int first = int(std::floor(left - 0.5)), last = int(std::floor(right - 0.5));
            // When the span lies inside the grid and the prefix sums show no unsafe cell, the row
            // passes. Otherwise its cells are scanned, and cells off the grid count as unsafe.
            if (j >= 0 && j < ch && first >= 0 && last < cw && first <= last &&
                strayBefore[std::size_t(j) * std::size_t(cw + 1) + std::size_t(last + 1)] ==
                    strayBefore[std::size_t(j) * std::size_t(cw + 1) + std::size_t(first)])
                continue;
            for (int i = first; i <= last; ++i)
                if (!safeCell(i, j))
                    return QPointF(std::clamp(i + 1.0, left, right),
                                   std::clamp(j + 1.0, top, bottom));
        }
        return std::nullopt;
    };
    // Shrinks sides until no stray cell remains. The default shape comes back after 400 rounds, on
    // a collapsed outline, or once any reach drops below a pixel.
    for (int round = 0;; ++round) {
        const Outline poly = outlineOf(0);
        if (poly.size() < 3 || round > 400)
            return shape;
        const auto stray = strayCell(poly);
        if (!stray)
            break;
        // Pull in the sides next to it (at least one moves, so this ends).
        const QPointF d = *stray - centre;
        int nearest = 0;
        double nearestGap = 1e9;
        for (int k = 0; k < sides; ++k) {
            const double along = normal[k].x() * d.x() + normal[k].y() * d.y();
            const double gap = reach[k] - along;
            if (gap < nearestGap) {
                nearestGap = gap;
                nearest = k;
            }
            // Every side within a pixel of the stray point's projection moves in to half a pixel
            // short of it, and by at least a quarter pixel. Example: reach 10.6 with the point at
            // 10 along gives min(10.35, 9.5) = 9.5.
            if (gap < 1)
                reach[k] = std::min(reach[k] - 0.25, along - 0.5);
        }
        if (nearestGap >= 1)
            reach[nearest] = std::min(reach[nearest] - 0.25, normal[nearest].x() * d.x() +
                                                                 normal[nearest].y() * d.y() - 0.5);
        if (*std::min_element(reach.begin(), reach.end()) < 1)
            return shape;
    }
    // A final inset of 1/16 pixel leaves a margin from the unsafe cells. Outlines with more than
    // SolidShape::maxPoints vertices are dropped.
    const Outline poly = outlineOf(slack);
    if (poly.size() < 3 || int(poly.size()) > SolidShape::maxPoints)
        return shape;
    for (const QPointF& p : poly)
        shape.points[std::size_t(shape.count++)] = p + QPointF(area.topLeft());
    return shape;
}

// Example: a 200-pixel diameter decodes 256-pixel frames, and anything above 256 returns 0, which
// decodes the sheet at full size.
int Turntable::framePixelsFor(double pixelDiameter) {
    if (pixelDiameter <= 128)
        return 128;
    if (pixelDiameter <= 256)
        return 256;
    return 0;
}

QString Turntable::cacheKey(MaxxingToy toy, int framePixels, bool countdownGift) {
    return rawValue(toy) + u'/' + QString::number(framePixels) + u'/' +
           (countdownGift ? QStringLiteral("true") : QStringLiteral("false"));
}

QStringList Turntable::sheetNames(MaxxingToy toy) {
    if (toy == MaxxingToy::plush)
        return {QStringLiteral("plush-rose-bunny"), QStringLiteral("plush-lilac-bear"),
                QStringLiteral("plush-mint-dino")};
    return {rawValue(toy)};
}

// Returns null when the build fails, or when it already failed for the same key and unchanged
// sheet files.
std::shared_ptr<const Turntable> Turntable::load(MaxxingToy toy, double pixelDiameter,
                                                 bool countdownGift) {
    const int framePixels = framePixelsFor(pixelDiameter);
    const QString key = cacheKey(toy, framePixels, countdownGift);
    // A cache hit skips the failure check and the file lookups it costs.
    if (auto cached = turntables().get(key))
        return *cached;
    const QString failure = failureKey(key, toy);
    {
        QMutexLocker lock(&failedMutex);
        if (failedKeys.contains(failure))
            return nullptr;
    }
    auto built = build(toy, framePixels, countdownGift);
    if (built) {
        turntables().insert(key, built, built->bytes());
    } else {
        QMutexLocker lock(&failedMutex);
        // Bounds the failure set by forgetting every entry at 256, so those sheets are tried once
        // more.
        if (failedKeys.size() >= 256)
            failedKeys.clear();
        failedKeys.insert(failure);
        ++failedBuildCount;
    }
    return built;
}

// An out-of-range variant or frame, or a wholly clear frame, returns the default cell.
InkedCell Turntable::inked(std::size_t variant, std::size_t frame, double size) const {
    InkedCell cell;
    if (variant >= variants.size() || frame >= variants[variant].size())
        return cell;
    const Image& image = variants[variant][frame];
    const bool known = variant < opaque.size() && frame < opaque[variant].size();
    // Without a stored rectangle the whole bitmap is used.
    const QRect part = known ? opaque[variant][frame] : image.bitmap().rect();
    if (part.isEmpty())
        return cell;
    // Maps the ink part into a size × size square centred on the origin. Example: a 128-pixel
    // frame drawn at 64 with part (10, 20, 50, 40) gives kx = 0.5 and rect (-27, -22, 25, 20).
    const double kx = size / image.bitmap().width(), ky = size / image.bitmap().height();
    cell.image = &image;
    cell.source = QRectF(part);
    cell.rect = QRectF(-size / 2 + part.x() * kx, -size / 2 + part.y() * ky, part.width() * kx,
                       part.height() * ky);
    if (variant < solid.size() && frame < solid[variant].size())
        cell.solid = solid[variant][frame];
    // shapes only holds frames for balloons and coins, so other toys keep the cell's default
    // shape.
    if (variant < shapes.size() && frame < shapes[variant].size())
        cell.shape = &shapes[variant][frame];
    return cell;
}

std::shared_ptr<const Turntable> Turntable::build(MaxxingToy toy, int framePixels,
                                                  bool countdownGift) {
    // Every sheet must read and decode, or the build fails.
    const int columns = sheetColumns(toy);
    std::vector<QImage> sheets;
    for (const QString& name : sheetNames(toy)) {
        QImage sheet = readSheet(name, columns, framePixels);
        if (sheet.isNull())
            return nullptr;
        sheets.push_back(std::move(sheet));
    }

    std::vector<QImage> variantSheets;
    // Coins get the original plus two tints, and pills the original plus a blue copy. Gifts get
    // the original plus three recolours, or only the countdown colours on countdowns, and other
    // toys one variant per sheet (three for plush). A failed gift recolour is skipped rather than
    // failing the build.
    switch (toy) {
    case MaxxingToy::coin: {
        variantSheets.push_back(sheets[0]);
        for (const ColorMatrix& tint : {ColorMatrix::luminanceTint(0.66, 0.39, 0.19),
                                        ColorMatrix::luminanceTint(1.35, 0.99, 0.37)}) {
            QImage tinted = tint.apply(sheets[0]);
            if (tinted.isNull())
                return nullptr;
            variantSheets.push_back(std::move(tinted));
        }
        break;
    }
    case MaxxingToy::pill: {
        QImage blue = ColorMatrix::redToBlue().apply(sheets[0]);
        if (blue.isNull())
            return nullptr;
        variantSheets = {sheets[0], std::move(blue)};
        break;
    }
    case MaxxingToy::gift: {
        auto recolour = [&](const GiftColours& c) {
            QImage v = ColorMatrix::giftRecolour(c.box, c.ribbon).apply(sheets[0]);
            if (!v.isNull())
                variantSheets.push_back(std::move(v));
        };
        if (countdownGift) {
            recolour(countdownGiftColours);
        } else {
            variantSheets.push_back(sheets[0]);
            for (const GiftColours& c : giftVariants)
                recolour(c);
        }
        break;
    }
    default:
        variantSheets = sheets;
        break;
    }

    // Each variant must split into exactly columns × columns/2 frames, e.g. 32 for 8 columns.
    const std::size_t expected = std::size_t(columns * (columns / 2));
    auto made = std::make_shared<Turntable>();
    double shares = 0;
    int frameCount = 0;
    for (const QImage& sheet : variantSheets) {
        std::vector<QImage> cells = frames(sheet, columns);
        if (cells.size() != expected)
            return nullptr;
        std::vector<Image> variant;
        std::vector<QRect> opaque;
        std::vector<SolidRects> solid;
        std::vector<SolidShape> shapes;
        variant.reserve(cells.size());
        opaque.reserve(cells.size());
        solid.reserve(cells.size());
        for (QImage& cell : cells) {
            opaque.push_back(paddedOpaqueRect(cell));
            solid.push_back(solidRects(cell, opaque.back()));
            // Round toys are drawn by their outlines: swaying balloons never rest, and coins
            // thrown by the burst hide a tenth more of what lies under them than by rectangles.
            // Other toys gain too little to lengthen the run's warm-up for it.
            if (toy == MaxxingToy::balloon || toy == MaxxingToy::coin)
                shapes.push_back(solidShape(cell, opaque.back(), solid.back()[0]));
            // Counts every non-zero pixel, so partly transparent pixels count as ink here, while
            // solidRects counts only fully opaque ones.
            qint64 inked = 0;
            for (int y = 0; y < cell.height(); ++y) {
                const auto* line = reinterpret_cast<const quint32*>(cell.constScanLine(y));
                for (int x = 0; x < cell.width(); ++x)
                    inked += line[x] != 0;
            }
            const QRect& largest = solid.back()[0];
            // solidShare averages, over every frame of every variant, the largest opaque
            // rectangle's area divided by the inked pixel count: 1600 of 2000 gives 0.8. Clear
            // frames add nothing but still count in frameCount.
            if (inked > 0)
                shares += double(largest.width()) * largest.height() / double(inked);
            ++frameCount;
            auto outline = inkOutline(cell);
            Image image = Image(std::move(cell), 1).interpolation(Image::Interpolation::high);
            if (outline)
                image = image.inkedWithin(std::make_shared<const InkOutline>(*outline));
            variant.push_back(std::move(image));
        }
        made->variants.push_back(std::move(variant));
        made->opaque.push_back(std::move(opaque));
        made->solid.push_back(std::move(solid));
        made->shapes.push_back(std::move(shapes));
    }
    // An empty variant list, as when the only countdown gift recolour fails, counts as a failure.
    if (made->variants.empty())
        return nullptr;
    made->solidShare = frameCount > 0 ? shares / frameCount : 0;
    return made;
}

// The cache cost: the bytes of every frame bitmap, row padding included.
std::int64_t Turntable::bytes() const {
    std::int64_t sum = 0;
    for (const auto& frames : variants)
        for (const Image& frame : frames)
            sum += std::int64_t(frame.bitmap().bytesPerLine()) * frame.bitmap().height();
    return sum;
}

// Also forgets recorded failures, so every toy is built afresh; failedBuilds keeps counting.
void Turntable::clearCache() {
    turntables().clear();
    QMutexLocker lock(&failedMutex);
    failedKeys.clear();
}

int Turntable::failedBuilds() {
    return failedBuildCount.load();
}
int Turntable::cachedCount() {
    return turntables().count();
}

} // namespace jubrix
