#include "render/qpainter/SmallFill.h"

#include "render/qpainter/PixelMath.h"
#include "render/qpainter/SpanBlend.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jubrix {

using pixel::byteMul;

void SmallFill::addCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3) {
    // Segment count from the control polygon's deviation, for a flatness of 0.05 pixel: coarser
    // chords show as a visible dent in the edge coverage of small round shapes.
    const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
    const double dd2 = std::max(QPointF::dotProduct(d1, d1), QPointF::dotProduct(d2, d2));
    const int n = std::clamp(int(std::ceil(std::sqrt(std::sqrt(dd2) * 0.75 / 0.05))), 1, 64);
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        points.push_back(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
    }
}

QRect SmallFill::prepare(const QPainterPath& path, const Affine& m, const QRect& clip) {
    points.clear();
    contourEnds.clear();
    const int n = path.elementCount();
    int start = -1;
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p = m.map(QPointF(e.x, e.y));
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (start >= 0 && int(points.size()) > start)
                contourEnds.push_back(int(points.size()));
            start = int(points.size());
            points.push_back(p);
            break;
        case QPainterPath::LineToElement:
            if (start < 0) {
                start = 0;
                points.push_back(m.map(QPointF(0, 0)));
            }
            points.push_back(p);
            break;
        case QPainterPath::CurveToElement: {
            if (i + 2 >= n || start < 0)
                return {};
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            addCubic(points.back(), p, m.map(QPointF(c2.x, c2.y)), m.map(QPointF(end.x, end.y)));
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    if (start >= 0 && int(points.size()) > start)
        contourEnds.push_back(int(points.size()));
    if (points.empty())
        return {};
    double x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
    for (const QPointF& p : points) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return {};
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    const QRect full(QPoint(int(std::floor(x0)), int(std::floor(y0))),
                     QPoint(int(std::ceil(x1)), int(std::ceil(y1))));
    box = full.intersected(clip);
    convex = !box.isEmpty() && isConvex();
    return box;
}

void SmallFill::prefetchRows(const quint32* bits, int stridePixels) const {
    // Each row of a piece is a separate cache line (and often page) of a large target; asking for
    // them before the coverage is worked out hides most of the memory latency.
    const int w = box.width();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const char* line =
            reinterpret_cast<const char*>(bits + size_t(y) * size_t(stridePixels) + box.left());
        for (int b = 0; b < w * 4; b += 64)
            __builtin_prefetch(line + b, 1);
        __builtin_prefetch(line + w * 4 - 1, 1);
    }
}

bool SmallFill::isConvex() const {
    // Turning always the same way and going down and up once is a convex outline. Nearly straight
    // joints (flattened curves) are let through either way: their area is far below a level.
    if (contourEnds.size() != 1 || points.size() < 3)
        return false;
    const int n = int(points.size());
    auto edgeAt = [&](int i) { return points[size_t((i + 1) % n)] - points[size_t(i)]; };
    auto down = [](QPointF e) { return e.y() > 0 ? 1 : e.y() < 0 ? -1 : 0; };
    int last = n - 1;
    while (last >= 0 && down(edgeAt(last)) == 0)
        --last;
    if (last < 0)
        return false;
    int heading = down(edgeAt(last)), turns = 0;
    QPointF prev = edgeAt(last);
    double sense = 0;
    for (int i = 0; i < n; ++i) {
        const QPointF e = edgeAt(i);
        if (e.x() == 0 && e.y() == 0)
            continue;
        const double cross = prev.x() * e.y() - prev.y() * e.x();
        const double scale = QPointF::dotProduct(prev, prev) + QPointF::dotProduct(e, e);
        if (std::abs(cross) > 1e-9 * scale) {
            if (sense == 0)
                sense = cross;
            else if ((cross > 0) != (sense > 0))
                return false;
        } else if (QPointF::dotProduct(prev, e) < 0) {
            return false; // doubles back along itself
        }
        const int d = down(e);
        if (d != 0 && d != heading) {
            ++turns;
            heading = d;
        }
        prev = e;
    }
    return turns == 2;
}

void SmallFill::addSides(std::vector<Side>& out, int from, int to, int step) const {
    const int n = int(points.size());
    for (int i = from; i != to;) {
        const int j = (i + step + n) % n;
        const QPointF a = points[size_t(i)], b = points[size_t(j)];
        if (b.y() > a.y()) {
            const double dxdy = (b.x() - a.x()) / (b.y() - a.y());
            const double slope = std::max(std::abs(dxdy), 1e-6);
            out.push_back({a.y(), b.y(), a.x(), dxdy, slope, 1 / slope});
        }
        i = j;
    }
}

namespace {

// Integral of min(max(s, 0), 1).
inline double ramp(double s) {
    const double c = std::min(std::max(s, 0.0), 1.0);
    return 0.5 * c * c + std::max(s - 1, 0.0);
}

// Floor and ceiling without a library call (plain x86-64 has no rounding instruction), for values
// clamped well inside int range.
inline int floorInt(double v) {
    const int i = int(v);
    return i - (v < double(i) ? 1 : 0);
}
inline int ceilInt(double v) {
    const int i = int(v);
    return i + (v > double(i) ? 1 : 0);
}

inline std::uint8_t coverByte(double v) {
    return std::uint8_t(std::clamp(v, 0.0, 1.0) * 255 + 0.5);
}

} // namespace

void SmallFill::coverBytes(double base, const Piece* add, int addCount, const Piece* sub,
                           int subCount, int x0, int n, std::uint8_t* out) {
    // A straight piece sweeps its x range evenly, so the share of a column left of it is the mean
    // of the clamped ramp over that range; the same expression gives the whole height left of the
    // piece and nothing right of it. No branches: rows differ too much to predict them.
#if defined(__SSE2__)
    // min and max written out: the compiler keeps the scalar ones as branches.
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1), half = _mm_set1_pd(0.5);
    const __m128d full = _mm_set1_pd(255);
    auto ramp2 = [&](__m128d v) {
        const __m128d c = _mm_min_pd(_mm_max_pd(v, zero), one);
        return _mm_add_pd(_mm_mul_pd(half, _mm_mul_pd(c, c)), _mm_max_pd(_mm_sub_pd(v, one), zero));
    };
    auto twoColumns = [&](int k) {
        const __m128d x = _mm_set_pd(double(x0 + k + 1), double(x0 + k));
        __m128d sum = _mm_set1_pd(base);
        for (int i = 0; i < addCount; ++i)
            sum =
                _mm_add_pd(sum, _mm_mul_pd(_mm_sub_pd(ramp2(_mm_sub_pd(_mm_set1_pd(add[i].hi), x)),
                                                      ramp2(_mm_sub_pd(_mm_set1_pd(add[i].lo), x))),
                                           _mm_set1_pd(add[i].scale)));
        for (int i = 0; i < subCount; ++i)
            sum =
                _mm_sub_pd(sum, _mm_mul_pd(_mm_sub_pd(ramp2(_mm_sub_pd(_mm_set1_pd(sub[i].hi), x)),
                                                      ramp2(_mm_sub_pd(_mm_set1_pd(sub[i].lo), x))),
                                           _mm_set1_pd(sub[i].scale)));
        const __m128d c = _mm_min_pd(_mm_max_pd(sum, zero), one);
        return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(c, full), half));
    };
    // Four columns at a time; `out` has room for the last four.
    for (int k = 0; k < n; k += 4) {
        const __m128i v = _mm_unpacklo_epi64(twoColumns(k), twoColumns(k + 2));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
        const std::int32_t four = _mm_cvtsi128_si32(bytes);
        __builtin_memcpy(out + k, &four, 4);
    }
#else
    auto leftOf = [](const Piece& q, double x) {
        return (ramp(q.hi - x) - ramp(q.lo - x)) * q.scale;
    };
    for (int k = 0; k < n; ++k) {
        double sum = base;
        for (int i = 0; i < addCount; ++i)
            sum += leftOf(add[i], x0 + k);
        for (int i = 0; i < subCount; ++i)
            sum -= leftOf(sub[i], x0 + k);
        out[k] = coverByte(sum);
    }
#endif
}

void SmallFill::sideBytes(const Piece& q, double height, int x, int n, bool left,
                          std::uint8_t* out) {
    // Most rows meet a side in one or two columns: the shares left of it follow directly.
    double share[2];
    if (n == 1) {
        share[0] = height * (0.5 * (q.lo + q.hi) - x);
    } else {
        const double lo = q.lo - x, hi = q.hi - x;
        share[0] = (hi - 0.5 - 0.5 * lo * lo) * q.scale;
        share[1] = 0.5 * (hi - 1) * (hi - 1) * q.scale;
    }
    for (int k = 0; k < n; ++k)
        out[k] = coverByte(left ? height - share[k] : share[k]);
}

void SmallFill::fillConvex(QImage& target, std::uint32_t color) {
    const int n = int(points.size());
    int top = 0, bottom = 0;
    for (int i = 1; i < n; ++i) {
        if (points[size_t(i)].y() < points[size_t(top)].y())
            top = i;
        if (points[size_t(i)].y() > points[size_t(bottom)].y())
            bottom = i;
    }
    leftSides.clear();
    rightSides.clear();
    addSides(leftSides, top, bottom, 1);
    addSides(rightSides, top, bottom, -1);
    // Of the two chains from the top down, the left one has less area to its left.
    auto moment = [](const std::vector<Side>& sides) {
        double m = 0;
        for (const Side& s : sides)
            m += (s.x0 + 0.5 * s.dxdy * (s.y1 - s.y0)) * (s.y1 - s.y0);
        return m;
    };
    const double ml = moment(leftSides), mr = moment(rightSides);
    if (ml == mr)
        return; // no area
    if (ml > mr)
        std::swap(leftSides, rightSides);

    const double yTop = points[size_t(top)].y(), yBottom = points[size_t(bottom)].y();
    const int w = box.width(), h = box.height();
    if (cover.size() < size_t(w) * size_t(h) + 16)
        cover.resize(size_t(w) * size_t(h) + 16);
    coverRows.clear();
    pieces.resize(leftSides.size() + rightSides.size());
    const int stridePixels = int(target.bytesPerLine() / 4);
    auto* bits = reinterpret_cast<quint32*>(target.bits());
    prefetchRows(bits, stridePixels);
    const double cl = box.left(), cr = box.left() + w;
    auto column = [&](int v) { return std::clamp(v, box.left(), box.left() + w); };
    auto near = [&](double v) { return std::clamp(v, cl - 2, cr + 2); };
    size_t li = 0, ri = 0, used = 0;
    for (int y = box.top(); y < box.top() + h; ++y) {
        const double t0 = std::max(double(y), yTop), t1 = std::min(double(y + 1), yBottom);
        if (!(t1 > t0))
            continue;
        Piece* const lp = pieces.data();
        auto collect = [&](const std::vector<Side>& sides, size_t& k, Piece* out, double& lo,
                           double& hi) {
            while (k < sides.size() && sides[k].y1 <= t0)
                ++k;
            lo = HUGE_VAL;
            hi = -HUGE_VAL;
            int count = 0;
            for (size_t j = k; j < sides.size() && sides[j].y0 < t1; ++j) {
                const Side& s = sides[j];
                const double a = std::max(s.y0, t0), b = std::min(s.y1, t1);
                const double xa = s.x0 + (a - s.y0) * s.dxdy, xb = s.x0 + (b - s.y0) * s.dxdy;
                // An upright piece is given a hair of width so one expression serves all.
                const double mid = 0.5 * (xa + xb), halfWidth = 0.5 * (b - a) * s.slope;
                const double pl = mid - halfWidth, ph = mid + halfWidth;
                out[count++] = {pl, ph, s.scale};
                lo = std::min(lo, pl);
                hi = std::max(hi, ph);
            }
            return count;
        };
        double lmin, lmax, rmin, rmax;
        const int leftCount = collect(leftSides, li, lp, lmin, lmax);
        Piece* const rp = lp + leftCount;
        const int rightCount = collect(rightSides, ri, rp, rmin, rmax);
        if (leftCount == 0 || rightCount == 0)
            continue;
        const double height = t1 - t0;
        std::uint8_t* out = cover.data() + used;
        raster::CoverRow row;
        const int lx = floorInt(near(lmin)), rx = ceilInt(near(rmax));
        const int x0 = column(lx);
        int a, b;
        const int e = column(rx);
        const int l1 = ceilInt(near(lmax)), r0 = floorInt(near(rmin));
        if (l1 > r0) {
            // The sides share pixels: every one needs both.
            a = b = e;
            coverBytes(0, rp, rightCount, lp, leftCount, x0, e - x0, out);
        } else {
            // Left of the right side's pixels the right side covers the row's whole height,
            // right of the left side's the left side covers nothing.
            a = column(l1);
            b = column(r0);
            if (leftCount == 1 && a - x0 == l1 - lx && l1 - lx <= 2)
                sideBytes(*lp, height, lx, l1 - lx, true, out);
            else
                coverBytes(height, nullptr, 0, lp, leftCount, x0, a - x0, out);
            std::memset(out + (a - x0), coverByte(height), size_t(b - a));
            if (rightCount == 1 && e - b == rx - r0 && rx - r0 <= 2)
                sideBytes(*rp, height, r0, rx - r0, false, out + (b - x0));
            else
                coverBytes(0, rp, rightCount, nullptr, 0, b, e - b, out + (b - x0));
            a = b = e;
        }
        if (e == x0)
            continue;
        row.target = bits + size_t(y) * size_t(stridePixels) + x0;
        row.cover = out;
        row.left = a - x0;
        row.run = b - a;
        row.right = e - b;
        used += size_t(row.left + row.right);
        coverRows.push_back(row);
    }
    raster::blendRows(coverRows.data(), int(coverRows.size()), color);
}

void SmallFill::line(QPointF a, QPointF b) {
    // Parts of an edge outside the box's columns are clamped onto its sides below; that is only
    // exact for a piece wholly outside, so an edge crossing a side is split there first.
    const double w = box.width();
    const double ax = a.x() - box.left(), ay = a.y() - box.top();
    const double bx = b.x() - box.left(), by = b.y() - box.top();
    if ((ay <= 0 && by <= 0) || (ay >= box.height() && by >= box.height()))
        return;
    double cuts[2];
    int n = 0;
    for (double side : {0.0, w})
        if ((ax < side) != (bx < side) && ax != bx)
            cuts[n++] = (side - ax) / (bx - ax);
    if (n == 2 && cuts[0] > cuts[1])
        std::swap(cuts[0], cuts[1]);
    double fromX = ax, fromY = ay;
    for (int i = 0; i < n; ++i) {
        const double x = ax + (bx - ax) * cuts[i], y = ay + (by - ay) * cuts[i];
        edge(float(fromX), float(fromY), float(x), float(y));
        fromX = x;
        fromY = y;
    }
    edge(float(fromX), float(fromY), float(bx), float(by));
}

namespace {

// Nearest integer; the box keeps values far inside int range.
inline std::int32_t fixed(float v) {
#if defined(__SSE__)
    return _mm_cvt_ss2si(_mm_set_ss(v)); // one instruction, no branch on the sign
#else
    return std::int32_t(std::nearbyint(v));
#endif
}

// Coordinates here are inside the box, never negative: truncation is the floor.
inline int ceilNonNegative(float v) {
    const int i = int(v);
    return float(i) < v ? i + 1 : i;
}

} // namespace

void SmallFill::edge(float ax, float ay, float bx, float by) {
    // Signed area accumulation (as in font rasterisers): each edge adds its coverage change to
    // the cells it crosses; a running sum along the row turns that into coverage. A row's share
    // is split over its cells in fixed point, the last cell taking the rest, so the coverage
    // right of an edge is exactly its share of the row whatever the split.
    const int w = box.width(), h = box.height(), stride = w + 2;
    if (ay == by)
        return;
    std::int32_t dir = raster::coverageOne;
    if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
        dir = -dir;
    }
    if (by <= 0 || ay >= float(h))
        return;
    // Curves flatten into many short pieces, most within one row: they need no slope.
    const bool oneRow = ay >= 0 && ceilNonNegative(by) - int(ay) <= 1;
    const float dxdy = oneRow ? 0.0f : (bx - ax) / (by - ay);
    const float dydx = oneRow ? 0.0f : 1.0f / std::abs(dxdy); // cells per unit of x, whole rows
    const float fw = float(w);
    float x = ax, top = ay;
    if (ay < 0) {
        x -= ay * dxdy;
        top = 0;
    }
    const int yEnd = std::min(h, ceilNonNegative(by));
    for (int y = int(top); y < yEnd; ++y) {
        std::int32_t* row = acc.data() + size_t(y) * size_t(stride);
        const float bottom = std::min(float(y + 1), by);
        const float dy = bottom - top;
        const float xnext = oneRow ? bx : x + dxdy * dy;
        top = bottom;
        const std::int32_t d = fixed(dy * float(dir));
        // Parts left of the box still count: clamp into [0, w].
        const float cx0 = std::clamp(std::min(x, xnext), 0.0f, fw);
        const float cx1 = std::clamp(std::max(x, xnext), 0.0f, fw);
        x = xnext;
        const int x0i = int(cx0);
        const int x1i = ceilNonNegative(cx1);
        rowMin[size_t(y)] = std::min(rowMin[size_t(y)], x0i);
        rowMax[size_t(y)] = std::max(rowMax[size_t(y)], std::max(x1i, x0i + 1) + 1);
        if (x1i <= x0i + 1) {
            const float xmf = 0.5f * (cx0 + cx1) - float(x0i);
            const std::int32_t left = fixed(float(d) * (1 - xmf));
            row[x0i] += left;
            row[x0i + 1] += d - left;
            continue;
        }
        const float s = dy == 1.0f && !oneRow ? dydx : 1.0f / (cx1 - cx0);
        const float x0f = cx0 - float(x0i);
        const float a0 = 0.5f * s * (1 - x0f) * (1 - x0f);
        const float x1f = cx1 - float(x1i) + 1;
        const float am = 0.5f * s * x1f * x1f;
        std::int32_t given = fixed(float(d) * a0);
        row[x0i] += given;
        if (x1i == x0i + 2) {
            const std::int32_t v = fixed(float(d) * (1 - a0 - am));
            row[x0i + 1] += v;
            given += v;
        } else {
            const float a1 = s * (1.5f - x0f);
            std::int32_t v = fixed(float(d) * (a1 - a0));
            row[x0i + 1] += v;
            given += v;
            const std::int32_t step = fixed(float(d) * s);
            for (int xi = x0i + 2; xi < x1i - 1; ++xi) {
                row[xi] += step;
                given += step;
            }
            const float a2 = a1 + float(x1i - x0i - 3) * s;
            v = fixed(float(d) * (1 - a2 - am));
            row[x1i - 1] += v;
            given += v;
        }
        row[x1i] += d - given;
    }
}

void SmallFill::fill(QImage& target, QRgb color, double opacity) {
    if (box.isEmpty())
        return;
    const std::uint32_t scaled = byteMul(color, quint32(std::clamp(opacity, 0.0, 1.0) * 255 + 0.5));
    if (convex && scanlineConvex) {
        fillConvex(target, scaled);
        return;
    }
    const int w = box.width(), h = box.height(), stride = w + 2;
    const size_t cells = size_t(stride) * size_t(h);
    if (acc.size() < cells)
        acc.resize(cells, 0);
    rowMin.assign(size_t(h), stride);
    rowMax.assign(size_t(h), 0);
    const int stridePixels = int(target.bytesPerLine() / 4);
    auto* bits = reinterpret_cast<quint32*>(target.bits());
    prefetchRows(bits, stridePixels);
    int begin = 0;
    for (int end : contourEnds) {
        for (int i = begin; i < end; ++i)
            line(points[size_t(i)], points[size_t(i + 1 < end ? i + 1 : begin)]);
        begin = end;
    }
    raster::SpanRows rows;
    rows.cells = acc.data();
    rows.cellStride = stride;
    rows.rowMin = rowMin.data();
    rows.rowMax = rowMax.data();
    rows.target = bits + size_t(box.top()) * size_t(stridePixels) + box.left();
    rows.targetStride = stridePixels;
    rows.width = w;
    rows.height = h;
    rows.color = scaled;
    raster::blendSpans(rows);
}

} // namespace jubrix
