#pragma once
// Pixel comparisons for the differential tests: a fast or cached drawing against the direct one.

#include <QImage>
#include <algorithm>
#include <cstdlib>

namespace jubrix::testing {

// How many pixels are not fully clear.
inline int inkedPixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(row[x]) != 0;
    }
    return n;
}

// The largest difference over the four channels of two pixels.
inline int channelDifference(QRgb p, QRgb q) {
    return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                     std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
}

struct ImageDifference {
    int most = 0;    // largest channel difference of any pixel
    double mean = 0; // mean over the pixels of their largest channel difference
};

// `a` and `b` have the same size.
inline ImageDifference difference(const QImage& a, const QImage& b) {
    ImageDifference d;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int e = channelDifference(a.pixel(x, y), b.pixel(x, y));
            d.most = std::max(d.most, e);
            sum += e;
        }
    if (!a.isNull())
        d.mean = sum / (double(a.width()) * a.height());
    return d;
}

} // namespace jubrix::testing
