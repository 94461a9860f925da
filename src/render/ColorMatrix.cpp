/*
 * Builds the preset colour matrices and applies one pixel by pixel. The image is first turned into
 * straight ARGB32 so the matrix sees unpremultiplied colour. Each channel is scaled to 0...1,
 * multiplied by the rows, clamped and rounded back to bytes, and the result is converted to
 * premultiplied ARGB32.
 */
#include "render/ColorMatrix.h"

#include <algorithm>
#include <cmath>

namespace jubrix {

ColorMatrix ColorMatrix::luminanceTint(double kr, double kg, double kb) {
    ColorMatrix m;
    const double k[3] = {kr, kg, kb};
    // Only the three colour rows are set, so alpha keeps the identity row; luminanceTint(1, 1, 1)
    // turns pure red into grey 0.3 × 255 ≈ 77.
    for (int c = 0; c < 3; ++c)
        m.rows[c] = {0.3 * k[c], 0.59 * k[c], 0.11 * k[c], 0};
    return m;
}

ColorMatrix ColorMatrix::redToBlue() {
    ColorMatrix m;
    m.rows[0] = {0, 0, 1, 0};
    m.rows[1] = {0.12, 0.88, 0, 0};
    m.rows[2] = {1, 0, 0, 0};
    return m;
}

ColorMatrix ColorMatrix::giftRecolour(const std::array<double, 3>& box,
                                      const std::array<double, 3>& ribbon) {
    // Solves [0.09 0.86; 0.24 0.64] for the red and green weights; 0.1488 is its determinant.
    constexpr double det = 0.86 * 0.24 - 0.64 * 0.09;
    ColorMatrix m;
    // Blue input gets weight 0. Check for row c: the red weight × 0.09 plus the green weight ×
    // 0.24 equals box[c], and × 0.86 plus × 0.64 equals ribbon[c].
    for (int c = 0; c < 3; ++c)
        m.rows[c] = {(0.24 * ribbon[c] - 0.64 * box[c]) / det,
                     (0.86 * box[c] - 0.09 * ribbon[c]) / det, 0, 0};
    m.rows[3] = {0, 0, 0, 1};
    return m;
}

QImage ColorMatrix::apply(const QImage& source) const {
    if (source.isNull())
        return {};
    QImage straight = source.convertToFormat(QImage::Format_ARGB32);
    if (straight.isNull())
        return {};
    const auto& m = rows;
    for (int y = 0; y < straight.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(straight.scanLine(y));
        for (int x = 0; x < straight.width(); ++x) {
            const QRgb p = line[x];
            const double in[4] = {qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0,
                                  qAlpha(p) / 255.0};
            int out[4];
            for (int c = 0; c < 4; ++c) {
                const double v =
                    m[c][0] * in[0] + m[c][1] * in[1] + m[c][2] * in[2] + m[c][3] * in[3];
                out[c] = int(std::lround(std::clamp(v, 0.0, 1.0) * 255));
            }
            line[x] = qRgba(out[0], out[1], out[2], out[3]);
        }
    }
    return straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace jubrix
