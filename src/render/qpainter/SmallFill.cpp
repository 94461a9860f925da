#include "render/qpainter/SmallFill.h"

#include "render/qpainter/PixelMath.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace jubrix {

using pixel::byteMul;

void SmallFill::addCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3) {
    // Segment count from the control polygon's deviation, for a flatness of 0.05 pixel: coarser
    // chords show as a visible dent in the edge coverage of small round shapes.
    const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
    const double dd = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
    const int n = std::clamp(int(std::ceil(std::sqrt(dd * 0.75 / 0.05))), 1, 64);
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
    return box;
}

void SmallFill::line(QPointF a, QPointF b) {
    // Parts of an edge outside the box's columns are clamped onto its sides below; that is only
    // exact for a piece wholly outside, so an edge crossing a side is split there first.
    const double w = box.width();
    const double ax = a.x() - box.left(), ay = a.y() - box.top();
    const double bx = b.x() - box.left(), by = b.y() - box.top();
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
        edge(fromX, fromY, x, y);
        fromX = x;
        fromY = y;
    }
    edge(fromX, fromY, bx, by);
}

void SmallFill::edge(double ax, double ay, double bx, double by) {
    // Signed area accumulation (as in font rasterisers): each edge adds its coverage change to
    // the cells it crosses; a running sum along the row turns that into coverage.
    const int w = box.width(), h = box.height(), stride = w + 2;
    if (ay == by)
        return;
    float dir = 1;
    if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
        dir = -1;
    }
    if (by <= 0 || ay >= h)
        return;
    const double dxdy = (bx - ax) / (by - ay);
    double x = ax;
    int y = int(std::floor(ay));
    if (ay < 0) {
        x -= ay * dxdy;
        y = 0;
    }
    const int yEnd = std::min(h, int(std::ceil(by)));
    for (; y < yEnd; ++y) {
        float* row = acc.data() + size_t(y) * size_t(stride);
        const double top = std::max(double(y), ay), bottom = std::min(double(y + 1), by);
        const double dy = bottom - top;
        const double xnext = x + dxdy * dy;
        const float d = float(dy) * dir;
        // Parts left of the box still count: clamp into [0, w].
        const double cx0 = std::clamp(std::min(x, xnext), 0.0, double(w));
        const double cx1 = std::clamp(std::max(x, xnext), 0.0, double(w));
        const double x0floor = std::floor(cx0);
        const int x0i = int(x0floor);
        const double x1ceil = std::ceil(cx1);
        const int x1i = int(x1ceil);
        rowMin[size_t(y)] = std::min(rowMin[size_t(y)], x0i);
        rowMax[size_t(y)] = std::max(rowMax[size_t(y)], x1i + 1);
        if (x1i <= x0i + 1) {
            const double xmf = 0.5 * (cx0 + cx1) - x0floor;
            row[x0i] += float(d - d * xmf);
            row[x0i + 1] += float(d * xmf);
        } else {
            const double s = 1.0 / (cx1 - cx0);
            const double x0f = cx0 - x0floor;
            const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
            const double x1f = cx1 - x1ceil + 1;
            const double am = 0.5 * s * x1f * x1f;
            row[x0i] += float(d * a0);
            if (x1i == x0i + 2) {
                row[x0i + 1] += float(d * (1 - a0 - am));
            } else {
                const double a1 = s * (1.5 - x0f);
                row[x0i + 1] += float(d * (a1 - a0));
                for (int xi = x0i + 2; xi < x1i - 1; ++xi)
                    row[xi] += float(d * s);
                const double a2 = a1 + (x1i - x0i - 3) * s;
                row[x1i - 1] += float(d * (1 - a2 - am));
            }
            row[x1i] += float(d * am);
        }
        x = xnext;
    }
}

void SmallFill::fill(QImage& target, QRgb color, double opacity) {
    if (box.isEmpty())
        return;
    const int w = box.width(), h = box.height(), stride = w + 2;
    const size_t cells = size_t(stride) * size_t(h);
    if (acc.size() < cells)
        acc.resize(cells, 0.0f);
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
    for (int end : contourEnds) {
        for (int i = begin; i < end; ++i)
            line(points[size_t(i)], points[size_t(i + 1 < end ? i + 1 : begin)]);
        begin = end;
    }
    const quint32 src = byteMul(color, quint32(std::clamp(opacity, 0.0, 1.0) * 255 + 0.5));
    auto blendRun = [src](quint32* d, int n, float cover) {
        if (cover < 1.0f / 512)
            return;
        const quint32 c = quint32(std::min(cover, 1.0f) * 255 + 0.5f);
        const quint32 s = c >= 255 ? src : byteMul(src, c);
        const quint32 sa = s >> 24;
        if (sa == 255) {
            std::fill_n(d, n, s);
            return;
        }
        for (int i = 0; i < n; ++i)
            d[i] = s + byteMul(d[i], 255 - sa);
    };
    for (int y = 0; y < h; ++y) {
        float* row = acc.data() + size_t(y) * size_t(stride);
        quint32* dst = bits + size_t(box.top() + y) * size_t(stridePixels) + box.left();
        // Only the cells edges touched change; past the last one each row sums back to zero.
        const int from = rowMin[size_t(y)], to = std::min(rowMax[size_t(y)], stride);
        const int end = std::min(to, w);
        float sum = 0;
        int x = from;
        while (x < end) {
            if (row[x] != 0) {
                sum += row[x];
                row[x] = 0;
                blendRun(dst + x, 1, std::abs(sum));
                ++x;
                continue;
            }
            // Between edges the coverage is constant: one colour for the whole run.
            int run = x + 1;
            while (run < end && row[run] == 0)
                ++run;
            blendRun(dst + x, run - x, std::abs(sum));
            x = run;
        }
        for (x = std::max(from, w); x < to; ++x)
            row[x] = 0;
    }
}

} // namespace jubrix
