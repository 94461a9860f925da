#include "scenes/MaxxingCover.h"

#include "render/ShrinkLevel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

namespace jubrix {

namespace {

std::atomic<bool> enabled{true};

// A texel's sample is fully opaque when the filter reads only full-alpha texels; fixed-point
// stepping along a row may stray this far (in texels) from the exact sample point.
constexpr double slack = 1.0 / 16;

// Neighbouring rows whose bands differ by up to this many tiles at either end are drawn as one:
// a draw call costs more than the few hidden pixels drawn again.
constexpr int mergeTiles = 2;
// Draws of more device pixels than this (in their whole box) may not go to our own sampler.
constexpr qint64 largeDraw = 256 * 256;

// Covered gaps up to this many tiles inside a row are drawn through.
constexpr int gapTiles = 2;

// Marks the tiles of tile rows r0...r1 whose pixel centres all lie in a convex solid part, whose
// extent along a row of centres at y is `span(y, from, to)`.
template <class Span>
void markConvex(std::vector<std::uint8_t>& covered, int columns, int tile, int r0, int r1,
                Span&& span) {
    for (int r = r0; r <= r1; ++r) {
        // The tile row's first and last rows of pixel centres both have to lie inside: the
        // solid part is convex, so every centre between them does too.
        double fromTop = 0, toTop = 0, fromBottom = 0, toBottom = 0;
        span(r * tile + 0.5, fromTop, toTop);
        span(r * tile + tile - 0.5, fromBottom, toBottom);
        const double from = std::max(fromTop, fromBottom), to = std::min(toTop, toBottom);
        if (!(to - from >= tile - 1))
            continue;
        // Tiles whose first and last columns of centres lie in [from, to].
        const int c0 = std::max(0, int(std::ceil((from - 0.5) / tile)));
        const int c1 = std::min(columns - 1, int(std::floor((to - tile + 0.5) / tile)));
        std::uint8_t* line = covered.data() + std::size_t(r) * std::size_t(columns);
        for (int c = c0; c <= c1; ++c)
            line[c] = 1;
    }
}

} // namespace

void setPileCoverEnabled(bool on) {
    enabled = on;
}

QRect PileCover::deviceBox(const Affine& m, const QRectF& rect) {
    return m.mapRect(rect).toAlignedRect().adjusted(-1, -1, 1, 1);
}

void PileCover::begin(const Surface& context, std::size_t count, bool wanted) {
    const SurfaceState& s = context.state();
    const QSize size = context.pixelSize();
    on = wanted && enabled && s.opacity == 1 && s.blend == BlendMode::normal &&
         s.filterCount == 0 && !s.clipped && !s.hasClipPath && s.clipMask.isNull() &&
         !size.isEmpty() && !context.isNull();
    if (!on)
        return;
    canvas = QRect(QPoint(0, 0), size);
    tile = size.height() > 1440 ? 16 : 8;
    columns = (size.width() + tile - 1) / tile;
    rows = (size.height() + tile - 1) / tile;
    covered.assign(std::size_t(columns) * std::size_t(rows), 0);
    bands.clear();
    bandStart.assign(count, 0);
    bandCount.assign(count, 0);
}

void PileCover::addTopDown(std::size_t k, const QRect& box) {
    // A shape cut by a clip is filled another way, a level or two apart at its edges: it is
    // drawn whole wherever any of it shows.
    addBands(k, box, true);
    if (on && bandCount[k] > 0) {
        bandCount[k] = 1;
        bands[bandStart[k]] = QRect();
    }
}

void PileCover::addBands(std::size_t k, const QRect& box, bool rowsOnly) {
    if (!on || k >= bandCount.size())
        return;
    const QRect within = box.intersected(canvas);
    bandStart[k] = std::uint32_t(bands.size());
    bandCount[k] = 0;
    if (within.isEmpty())
        return;
    const int c0 = within.left() / tile, c1 = within.right() / tile;
    const int r0 = within.top() / tile, r1 = within.bottom() / tile;
    // Bands still growing downwards, in tiles; a row's runs of uncovered tiles extend the band
    // above them when their ends are close, else start their own.
    struct Open {
        int first, last;
        std::uint32_t band;
        int row;
    };
    std::array<Open, 8> open{};
    int openCount = 0;
    for (int r = r0; r <= r1; ++r) {
        const std::uint8_t* line = covered.data() + std::size_t(r) * std::size_t(columns);
        const int top = std::max(within.top(), r * tile);
        const int bottom = std::min(within.bottom(), r * tile + tile - 1);
        if (rowsOnly) {
            // The whole row of the box, or none of it.
            int c = c0;
            while (c <= c1 && line[c])
                ++c;
            if (c > c1)
                continue;
            if (!bands.empty() && bandCount[k] > 0 && bands.back().bottom() == top - 1) {
                bands.back().setBottom(bottom);
            } else {
                bands.push_back(QRect(QPoint(within.left(), top), QPoint(within.right(), bottom)));
                ++bandCount[k];
            }
            continue;
        }
        int c = c0;
        while (c <= c1) {
            while (c <= c1 && line[c])
                ++c;
            if (c > c1)
                break;
            const int first = c;
            int last = c;
            // A short covered gap is drawn through rather than split at.
            for (;;) {
                while (c <= c1 && !line[c])
                    ++c;
                last = c - 1;
                int gapEnd = c;
                while (gapEnd <= c1 && line[gapEnd])
                    ++gapEnd;
                if (gapEnd > c1 || gapEnd - c > gapTiles)
                    break;
                c = gapEnd;
            }
            int match = -1;
            for (int o = 0; o < openCount; ++o)
                if (open[o].row == r - 1 && std::abs(open[o].first - first) <= mergeTiles &&
                    std::abs(open[o].last - last) <= mergeTiles) {
                    match = o;
                    break;
                }
            if (match >= 0) {
                Open& o = open[std::size_t(match)];
                o.first = std::min(o.first, first);
                o.last = std::max(o.last, last);
                o.row = r;
                QRect& band = bands[o.band];
                band.setLeft(std::max(within.left(), o.first * tile));
                band.setRight(std::min(within.right(), o.last * tile + tile - 1));
                band.setBottom(bottom);
            } else {
                const QRect band(QPoint(std::max(within.left(), first * tile), top),
                                 QPoint(std::min(within.right(), last * tile + tile - 1), bottom));
                // The slot of a band that has stopped growing, else a new one, else the one
                // grown least recently (it then just stops growing).
                int slot = -1;
                for (int o = 0; o < openCount && slot < 0; ++o)
                    if (open[std::size_t(o)].row < r - 1)
                        slot = o;
                if (slot < 0 && openCount < int(open.size()))
                    slot = openCount++;
                if (slot < 0) {
                    slot = 0;
                    for (int o = 1; o < openCount; ++o)
                        if (open[std::size_t(o)].row < open[std::size_t(slot)].row)
                            slot = o;
                }
                open[std::size_t(slot)] = {first, last, std::uint32_t(bands.size()), r};
                bands.push_back(band);
                ++bandCount[k];
            }
        }
    }
}

void PileCover::addTopDown(std::size_t k, const QRect& box, const Affine& m, const QRectF& source,
                           const QRectF& rect, std::span<const QRect> solid,
                           const SolidShape* shape) {
    // A draw this large may be filtered by the painter, which starts each row of a clipped draw
    // at the clip: its rows are cut only top and bottom, never from the side.
    addBands(k, box, qint64(box.width()) * box.height() > largeDraw);
    // A draw that does not show writes none of the tiles it could hide.
    if (on && bandCount[k] > 0)
        hideUnder(m, source, rect, solid, shape);
}

void PileCover::hideUnder(const Affine& m, const QRectF& source, const QRectF& rect,
                          std::span<const QRect> solid, const SolidShape* shape) {
    if (!on || !(source.width() > 0) || !(source.height() > 0))
        return;
    const QRect box = deviceBox(m, rect);
    for (const QRect& part : solid)
        if (part.width() >= 2 && part.height() >= 2)
            cover(box, m, source, rect, part);
    if (shape && shape->count >= 3)
        cover(box, m, source, rect, *shape);
}

void PileCover::cover(const QRect& box, const Affine& m, const QRectF& source, const QRectF& rect,
                      const QRect& solid) {
    // Texel (x, y) covers [x, x + 1) in the image; a sample reads the four texels about it, so it
    // is opaque when it falls between the centres of the solid rectangle's outer texels. A draw
    // shrunk k times reads texels of a halved copy made from the source's whole texels: each the
    // average of a block 2^k wide, opaque only when its whole block lies in the rectangle.
    const int k = shrinkLevel(m, source, rect);
    const double block = std::ldexp(1.0, k);
    const int ox = std::max(int(std::floor(source.left())), 0);
    const int oy = std::max(int(std::floor(source.top())), 0);
    auto first = [&](int from, int origin) {
        return origin + block * (std::ceil((from - origin) / block) + 0.5) + slack * block;
    };
    auto last = [&](int to, int origin) {
        return origin + block * (std::floor((to + 1 - origin) / block) - 0.5) - slack * block;
    };
    const double u0 = first(solid.left(), ox), u1 = last(solid.right(), ox);
    const double v0 = first(solid.top(), oy), v1 = last(solid.bottom(), oy);
    // Device point -> texel: undo m, then map rect onto source.
    const double det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(det) || std::abs(det) < 1e-12)
        return;
    const double ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det;
    const double itx = -(ia * m.tx + ic * m.ty), ity = -(ib * m.tx + id * m.ty);
    const double sx = source.width() / rect.width(), sy = source.height() / rect.height();
    // u = ua x + uc y + ue, v = vb x + vd y + vf.
    const double ua = ia * sx, uc = ic * sx, ue = (itx - rect.left()) * sx + source.left();
    const double vb = ib * sy, vd = id * sy, vf = (ity - rect.top()) * sy + source.top();

    // The x where lo <= a + b x <= hi, narrowed into [from, to].
    auto narrow = [](double a, double b, double lo, double hi, double& from, double& to) {
        if (std::abs(b) < 1e-12) {
            if (a < lo || a > hi)
                to = from - 1;
            return;
        }
        double x0 = (lo - a) / b, x1 = (hi - a) / b;
        if (x0 > x1)
            std::swap(x0, x1);
        from = std::max(from, x0);
        to = std::min(to, x1);
    };
    // Pixel centres along a horizontal line y that sample opaque texels.
    auto span = [&](double y, double& from, double& to) {
        from = canvas.left();
        to = canvas.right() + 1;
        narrow(uc * y + ue, ua, u0, u1, from, to);
        narrow(vd * y + vf, vb, v0, v1, from, to);
    };

    const QRect reach = box.intersected(canvas);
    const int r0 = reach.top() / tile, r1 = reach.bottom() / tile;
    markConvex(covered, columns, tile, r0, r1, span);
}

void PileCover::cover(const QRect& box, const Affine& m, const QRectF& source, const QRectF& rect,
                      const SolidShape& shape) {
    // The outline in device pixels: from the image onto `rect`, then through m. It stays convex,
    // so a tile is inside when the ends of its first and last rows of pixel centres are.
    const double kx = rect.width() / source.width(), ky = rect.height() / source.height();
    std::array<QPointF, SolidShape::maxPoints> device{};
    const int n = std::min(shape.count, SolidShape::maxPoints);
    // A draw shrunk k times reads the halved copy's texels, averages of blocks 2^k wide, which
    // reach 1.5 (2^k - 1) texels further out than the image's own: the outline moves in that far
    // (in any direction, so by the diagonal).
    std::array<QPointF, SolidShape::maxPoints> inset{};
    std::copy(shape.points.begin(), shape.points.begin() + n, inset.begin());
    if (const int k = shrinkLevel(m, source, rect); k > 0 && n >= 3) {
        const double d = 1.5 * (std::ldexp(1.0, k) - 1) * std::sqrt(2.0);
        double twice = 0;
        for (int i = 0; i < n; ++i) {
            const QPointF &a = shape.points[std::size_t(i)],
                          &b = shape.points[std::size_t((i + 1) % n)];
            twice += a.x() * b.y() - b.x() * a.y();
        }
        const double turn = twice > 0 ? 1 : -1;
        // Edge i, moved in: a point p on it and its inward normal.
        auto moved = [&](int i, QPointF& p, QPointF& normal) {
            const QPointF &a = shape.points[std::size_t(i)],
                          &b = shape.points[std::size_t((i + 1) % n)];
            const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
            normal = len > 0 ? QPointF(-(b.y() - a.y()) / len * turn, (b.x() - a.x()) / len * turn)
                             : QPointF();
            p = a + normal * d;
        };
        for (int i = 0; i < n; ++i) {
            QPointF p0, n0, p1, n1;
            moved((i + n - 1) % n, p0, n0);
            moved(i, p1, n1);
            // Where the two moved edges meet: p0 + t e0 with e0 along the earlier edge.
            const QPointF e0(-n0.y(), n0.x()), e1(-n1.y(), n1.x());
            const double cross = e0.x() * e1.y() - e0.y() * e1.x();
            if (std::abs(cross) < 1e-9) {
                inset[std::size_t(i)] = p1;
                continue;
            }
            const double t = ((p1.x() - p0.x()) * e1.y() - (p1.y() - p0.y()) * e1.x()) / cross;
            inset[std::size_t(i)] = p0 + e0 * t;
        }
        // Too small an outline to move in that far turns inside out: it hides nothing then.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                QPointF p, normal;
                moved(j, p, normal);
                const QPointF& q = inset[std::size_t(i)];
                if ((q.x() - p.x()) * normal.x() + (q.y() - p.y()) * normal.y() < -1e-6)
                    return;
            }
    }
    double top = 1e300, bottom = -1e300;
    for (int i = 0; i < n; ++i) {
        const QPointF& p = inset[std::size_t(i)];
        device[std::size_t(i)] = m.map(QPointF(rect.left() + (p.x() - source.left()) * kx,
                                               rect.top() + (p.y() - source.top()) * ky));
        top = std::min(top, device[std::size_t(i)].y());
        bottom = std::max(bottom, device[std::size_t(i)].y());
    }
    if (!std::isfinite(top) || !std::isfinite(bottom))
        return;
    // Where the horizontal line y crosses the outline, for lines taken from the top down: its
    // two sides are walked down from the highest corner, each to the edge that spans y.
    int highest = 0, lowest = 0;
    for (int i = 1; i < n; ++i) {
        if (device[std::size_t(i)].y() < device[std::size_t(highest)].y())
            highest = i;
        if (device[std::size_t(i)].y() > device[std::size_t(lowest)].y())
            lowest = i;
    }
    int side[2] = {highest, highest};
    const int step[2] = {1, n - 1};
    auto span = [&](double y, double& from, double& to) {
        from = 1e300;
        to = -1e300;
        if (!(y > top && y < bottom))
            return;
        for (int k = 0; k < 2; ++k) {
            int next = (side[k] + step[k]) % n;
            while (side[k] != lowest && device[std::size_t(next)].y() < y) {
                side[k] = next;
                next = (side[k] + step[k]) % n;
            }
            const QPointF& a = device[std::size_t(side[k])];
            const QPointF& b = device[std::size_t(next)];
            const double x = a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y());
            from = std::min(from, x);
            to = std::max(to, x);
        }
    };
    const QRect reach = box.intersected(canvas);
    if (reach.isEmpty() || top > reach.bottom() || bottom < reach.top())
        return;
    const int r0 = int(std::max(double(reach.top()), std::ceil(top))) / tile;
    const int r1 = int(std::min(double(reach.bottom()), std::floor(bottom))) / tile;
    markConvex(covered, columns, tile, r0, r1, span);
}

} // namespace jubrix
