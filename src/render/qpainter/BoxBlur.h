#pragma once
// Box-blur passes over premultiplied ARGB32 pixels; three of each approximate a Gaussian.

#include <QRect>
#include <QRgb>
#include <QtGlobal>
#include <algorithm>
#include <vector>

namespace jubrix::boxblur {

// Exact n / d for the sums of a box window (n <= 255 d) by one multiply: with m = ceil(2^32 / d)
// the rounding error stays below one step while d <= 4096; wider windows divide.
struct WindowDivider {
    explicit WindowDivider(int d)
        : d(quint32(d)),
          m(d <= 4096 ? quint32(((quint64(1) << 32) + quint64(d) - 1) / quint64(d)) : 0) {}
    int operator()(int n) const {
        return m ? int((quint64(quint32(n)) * m) >> 32) : int(quint32(n) / d);
    }
    quint32 d, m;
};

// One box-blur pass along a line of premultiplied pixels (radius r), `stride` pixels apart.
inline void boxLine(quint32* line, int count, int stride, int r, std::vector<quint32>& tmp) {
    if (count <= 1 || r <= 0)
        return;
    tmp.resize(count);
    for (int i = 0; i < count; ++i)
        tmp[i] = line[i * stride];
    const WindowDivider divide(2 * r + 1);
    int sa = 0, sr = 0, sg = 0, sb = 0;
    auto add = [&](quint32 p) {
        sa += int(qAlpha(p));
        sr += int(qRed(p));
        sg += int(qGreen(p));
        sb += int(qBlue(p));
    };
    auto remove = [&](quint32 p) {
        sa -= int(qAlpha(p));
        sr -= int(qRed(p));
        sg -= int(qGreen(p));
        sb -= int(qBlue(p));
    };
    for (int i = 0; i <= r && i < count; ++i)
        add(tmp[i]);
    // Three stretches, so that the inner loop tests no bounds: pixels entering only, then
    // entering and leaving, then leaving only (or neither, on a line shorter than the window).
    const int entering = std::max(0, count - r - 1); // outputs i with i + r + 1 < count
    int i = 0;
    for (; i < std::min(r, entering); ++i) {
        line[i * stride] = qRgba(divide(sr), divide(sg), divide(sb), divide(sa));
        add(tmp[i + r + 1]);
    }
    for (; i < r && i < count; ++i)
        line[i * stride] = qRgba(divide(sr), divide(sg), divide(sb), divide(sa));
    for (; i < entering; ++i) {
        line[i * stride] = qRgba(divide(sr), divide(sg), divide(sb), divide(sa));
        remove(tmp[i - r]);
        add(tmp[i + r + 1]);
    }
    for (; i < count; ++i) {
        line[i * stride] = qRgba(divide(sr), divide(sg), divide(sb), divide(sa));
        remove(tmp[i - r]);
    }
}

// The same box pass down every column of `r`, walked row by row so that memory is read in order:
// one running sum per column and channel, the region's rows copied to `tmp` first.
inline void boxColumns(quint32* base, int stride, const QRect& r, int radius,
                       std::vector<quint32>& tmp, std::vector<int>& sums) {
    const int w = r.width(), h = r.height();
    if (h <= 1 || radius <= 0)
        return;
    tmp.resize(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        std::copy_n(base + (r.top() + y) * stride + r.left(), w, tmp.data() + std::size_t(y) * w);
    sums.assign(std::size_t(4) * w, 0);
    int* sa = sums.data();
    int* sr = sa + w;
    int* sg = sr + w;
    int* sb = sg + w;
    auto addRow = [&](int y, int sign) {
        const quint32* row = tmp.data() + std::size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const quint32 p = row[x];
            sa[x] += sign * int(qAlpha(p));
            sr[x] += sign * int(qRed(p));
            sg[x] += sign * int(qGreen(p));
            sb[x] += sign * int(qBlue(p));
        }
    };
    for (int i = 0; i <= radius && i < h; ++i)
        addRow(i, 1);
    const WindowDivider divide(2 * radius + 1);
    for (int y = 0; y < h; ++y) {
        quint32* out = base + (r.top() + y) * stride + r.left();
        for (int x = 0; x < w; ++x)
            out[x] = qRgba(divide(sr[x]), divide(sg[x]), divide(sb[x]), divide(sa[x]));
        if (y - radius >= 0)
            addRow(y - radius, -1);
        if (y + radius + 1 < h)
            addRow(y + radius + 1, 1);
    }
}

} // namespace jubrix::boxblur
