#include "render/qpainter/SmallFill.h"

#include "render/qpainter/PixelMath.h"
#include "render/qpainter/SpanBlend.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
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
    // Forward differences: three additions a point instead of the Bernstein sums; the end point
    // is taken as given so contours close exactly.
    const double h = 1.0 / n;
    const QPointF a = 3 * (p1 - p2) + p3 - p0, b = 3 * (p0 - 2 * p1 + p2), c = 3 * (p1 - p0);
    QPointF f = p0, df = ((a * h + b) * h + c) * h, d2f = (6 * a * h + 2 * b) * h * h;
    const QPointF d3f = 6 * a * h * h * h;
    for (int i = 1; i < n; ++i) {
        f += df;
        df += d2f;
        d2f += d3f;
        points.push_back(f);
    }
    points.push_back(p3);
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
    // Far past any canvas, a coordinate would overflow the conversion to int: held at a bound
    // that still leaves the box covering the whole clip.
    static constexpr double far = 1 << 24;
    auto held = [](double v) { return std::clamp(v, -far, far); };
    const QRect full(QPoint(int(std::floor(held(x0))), int(std::floor(held(y0)))),
                     QPoint(int(std::ceil(held(x1))), int(std::ceil(held(y1)))));
    box = full.intersected(clip);
    clipped = box != full;
    return box;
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

#if defined(__SSE2__)
const __m128 one4 = _mm_set1_ps(1.0f);
const __m128 iota = _mm_setr_ps(0, 1, 2, 3);

inline __m128 clamp01(__m128 v) {
    return _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), one4);
}

// Integral of min(max(s, 0), 1), four at a time.
inline __m128 ramp4(__m128 s) {
    const __m128 c = clamp01(s);
    return _mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.5f), _mm_mul_ps(c, c)),
                      _mm_max_ps(_mm_sub_ps(s, one4), _mm_setzero_ps()));
}
#endif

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
#if !defined(__SSE2__)
    const float dydx = oneRow ? 0.0f : 1.0f / std::abs(dxdy); // cells per unit of x, whole rows
#endif
    const float fw = float(w);
    float x = ax, top = ay;
    if (ay < 0) {
        x -= ay * dxdy;
        top = 0;
    }
    const int yEnd = std::min(h, ceilNonNegative(by));
    // Locals: the cell stores below could alias the members as far as the compiler knows.
    std::int32_t* const cells = acc.data();
    int* const minOfRow = rowMin.data();
    int* const maxOfRow = rowMax.data();
    for (int y = int(top); y < yEnd; ++y) {
        std::int32_t* row = cells + size_t(y) * size_t(stride);
        const float bottom = std::min(float(y + 1), by);
        const float dy = bottom - top;
        const float xnext = oneRow ? bx : x + dxdy * dy;
        top = bottom;
        const std::int32_t d = fixed(dy * float(dir));
        // Parts left of the box still count: clamp into [0, w].
        const float cx0 = std::min(std::max(std::min(x, xnext), 0.0f), fw);
        const float cx1 = std::min(std::max(std::max(x, xnext), 0.0f), fw);
        x = xnext;
        const int x0i = int(cx0);
        const int x1i = ceilNonNegative(cx1);
        minOfRow[y] = std::min(minOfRow[y], x0i);
        maxOfRow[y] = std::max(maxOfRow[y], std::max(x1i, x0i + 1) + 1);
#if defined(__SSE2__)
        // Four cells at a time and no branches (rows differ too much to predict them): the share
        // of each pixel column right of the edge, as cumulative fixed-point values so the cells
        // always add up to exactly d. A straight piece sweeps its x range evenly, so the share
        // left of it is the mean of the clamped ramp over that range; a nearly upright one is
        // taken at its middle.
        const float width = cx1 - cx0;
        const __m128 height = _mm_set1_ps(float(d));
        __m128i carry = _mm_setzero_si128();
        // `right`: the part of d right of each column's left side, cumulative.
        auto add = [&](int k, __m128 right) {
            const __m128i q = _mm_cvtps_epi32(right);
            const __m128i before = _mm_or_si128(_mm_slli_si128(q, 4), carry);
            auto* group = reinterpret_cast<__m128i*>(row + k);
            _mm_storeu_si128(group,
                             _mm_add_epi32(_mm_loadu_si128(group), _mm_sub_epi32(q, before)));
            carry = _mm_srli_si128(q, 12);
        };
        if (width < 1.0f / 64) {
            const __m128 mid = _mm_set1_ps(0.5f * (cx0 + cx1));
            for (int k = x0i; k <= x1i; k += 4) {
                const __m128 left =
                    clamp01(_mm_sub_ps(mid, _mm_add_ps(_mm_set1_ps(float(k)), iota)));
                add(k, _mm_mul_ps(height, _mm_sub_ps(one4, left)));
            }
        } else {
            // d / width is taken once per row, off the chain of dependent steps each group
            // waits on (it rounds differently from scaling the share, by a level on a pixel or
            // so in a frame of thousands of pieces).
            const __m128 lo = _mm_set1_ps(cx0), hi = _mm_set1_ps(cx1);
            const __m128 perWidth = _mm_set1_ps(float(d) / width);
            for (int k = x0i; k <= x1i; k += 4) {
                const __m128 column = _mm_add_ps(_mm_set1_ps(float(k)), iota);
                const __m128 swept =
                    _mm_sub_ps(ramp4(_mm_sub_ps(hi, column)), ramp4(_mm_sub_ps(lo, column)));
                add(k, _mm_sub_ps(height, _mm_mul_ps(swept, perWidth)));
            }
        }
#else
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
#endif
    }
}

void SmallFill::fill(QImage& target, QRgb color, double opacity) {
    if (box.isEmpty())
        return;
    const int w = box.width(), h = box.height(), stride = w + 2;
    // Edges add four cells at a time, past the last row's end too.
    const size_t cells = size_t(stride) * size_t(h) + 4;
    if (acc.size() < cells)
        acc.resize(cells, 0);
    rowMin.assign(size_t(h), stride);
    rowMax.assign(size_t(h), 0);
    const int stridePixels = int(target.bytesPerLine() / 4);
    auto* bits = reinterpret_cast<quint32*>(target.bits());
    // Each row of a piece is a separate cache line (and often page) of a large target; asking for
    // them before the edges are accumulated hides most of the memory latency.
    for (int y = 0; y < h; ++y) {
        const char* line = reinterpret_cast<const char*>(
            bits + size_t(box.top() + y) * size_t(stridePixels) + box.left());
        for (int b = 0; b < w * 4; b += 64)
            __builtin_prefetch(line + b, 1);
        __builtin_prefetch(line + w * 4 - 1, 1);
    }
    int begin = 0;
    if (clipped) {
        for (int end : contourEnds) {
            for (int i = begin; i < end; ++i)
                line(points[size_t(i)], points[size_t(i + 1 < end ? i + 1 : begin)]);
            begin = end;
        }
    } else {
        // The box is the points' own bounds, so no edge crosses its sides: each point is taken
        // into box coordinates once (as line() would) and the edges go straight to the cells.
        local.resize(points.size() * 2);
        for (size_t i = 0; i < points.size(); ++i) {
            local[2 * i] = float(points[i].x() - box.left());
            local[2 * i + 1] = float(points[i].y() - box.top());
        }
        const float* p = local.data();
        for (int end : contourEnds) {
            for (int i = begin; i < end; ++i) {
                const int j = i + 1 < end ? i + 1 : begin;
                edge(p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1]);
            }
            begin = end;
        }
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
    rows.color = byteMul(color, quint32(std::clamp(opacity, 0.0, 1.0) * 255 + 0.5));
    raster::blendSpans(rows);
}

} // namespace jubrix
