#include "render/qpainter/SmallImage.h"

#include "render/qpainter/PixelMath.h"

#include <algorithm>
#include <cmath>

namespace jubrix::SmallImage {

using pixel::byteMul;
using pixel::mix;

std::optional<QRect> draw(QImage& target, const QImage& image, const QRectF& source,
                          const QRectF& rect, const Affine& m, const QRect& clip, double opacity) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied ||
        target.format() != QImage::Format_ARGB32_Premultiplied)
        return std::nullopt;
    // Fixed-point texel coordinates below need the source to stay well inside 16 bits.
    if (image.width() > 8192 || image.height() > 8192)
        return std::nullopt;
    if (!(rect.width() > 0 && rect.height() > 0 && source.width() > 0 && source.height() > 0))
        return QRect();
    const double det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(det) || std::abs(det) < 1e-12)
        return QRect();
    const QRect box = m.mapRect(rect).toAlignedRect().adjusted(-1, -1, 1, 1).intersected(clip);
    if (box.isEmpty())
        return QRect();
    if (qint64(box.width()) * box.height() > maxArea)
        return std::nullopt;

    // Device point -> texel: undo `m`, then map `rect` onto `source`.
    const double ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det;
    const double itx = -(ia * m.tx + ic * m.ty), ity = -(ib * m.tx + id * m.ty);
    const double sx = source.width() / rect.width(), sy = source.height() / rect.height();
    const double ua = ia * sx, uc = ic * sx, ue = (itx - rect.left()) * sx + source.left();
    const double vb = ib * sy, vd = id * sy, vf = (ity - rect.top()) * sy + source.top();

    // Fixed point holds texel coordinates up to +-32767: a transform that squeezes the image to
    // almost nothing could map the box's margin far outside that.
    for (const QPointF& corner :
         {QPointF(box.left(), box.top()), QPointF(box.right() + 1, box.top()),
          QPointF(box.left(), box.bottom() + 1), QPointF(box.right() + 1, box.bottom() + 1)}) {
        const double u = ua * corner.x() + uc * corner.y() + ue;
        const double v = vb * corner.x() + vd * corner.y() + vf;
        if (!(std::abs(u) < 30000 && std::abs(v) < 30000))
            return std::nullopt;
    }

    // Texels that exist: the source rectangle's whole pixels inside the image.
    const QRect texels = source.toAlignedRect().intersected(image.rect());
    if (texels.isEmpty())
        return QRect();
    const int tx0 = texels.left(), tx1 = texels.right(), ty0 = texels.top(), ty1 = texels.bottom();
    const auto* bits = reinterpret_cast<const quint32*>(image.constBits());
    const qsizetype stride = image.bytesPerLine() / 4;
    auto texel = [&](int x, int y) -> quint32 {
        return x < tx0 || x > tx1 || y < ty0 || y > ty1 ? 0u : bits[y * stride + x];
    };
    const quint32 alpha = quint32(std::clamp(opacity, 0.0, 1.0) * 255 + 0.5);
    if (alpha == 0)
        return QRect();

    const qsizetype dstStride = target.bytesPerLine() / 4;
    auto* dstBits = reinterpret_cast<quint32*>(target.bits());
    constexpr double one = 65536;
    const int du = int(std::lround(ua * one)), dv = int(std::lround(vb * one));
    // Narrows [from, to] to the x where lo <= a + b x < hi (with a pixel to spare either side).
    auto narrow = [](double a, double b, double lo, double hi, double& from, double& to) {
        if (std::abs(b) < 1e-9) {
            if (a < lo || a >= hi)
                to = from - 1;
            return;
        }
        double x0 = (lo - a) / b, x1 = (hi - a) / b;
        if (x0 > x1)
            std::swap(x0, x1);
        from = std::max(from, std::floor(x0) - 1);
        to = std::min(to, std::ceil(x1) + 1);
    };
    for (int y = box.top(); y <= box.bottom(); ++y) {
        // Pixel centres sample texel centres: both are offset by half a unit. Only the span of
        // the row whose samples touch a texel is walked.
        const double py = y + 0.5;
        const double uRow = uc * py + ue - 0.5, vRow = vd * py + vf - 0.5;
        double from = box.left(), to = box.right();
        narrow(uRow + 0.5 * ua, ua, tx0 - 1, tx1 + 1, from, to);
        narrow(vRow + 0.5 * vb, vb, ty0 - 1, ty1 + 1, from, to);
        if (from > to)
            continue;
        const int xFrom = int(from), xTo = int(to);
        const double px = xFrom + 0.5;
        int u = int(std::lround((ua * px + uRow) * one));
        int v = int(std::lround((vb * px + vRow) * one));
        quint32* dst = dstBits + y * dstStride;
        for (int x = xFrom; x <= xTo; ++x, u += du, v += dv) {
            const int x0 = u >> 16, y0 = v >> 16;
            if (x0 < tx0 - 1 || x0 > tx1 || y0 < ty0 - 1 || y0 > ty1)
                continue;
            quint32 t00, t10, t01, t11;
            if (x0 >= tx0 && x0 < tx1 && y0 >= ty0 && y0 < ty1) {
                const quint32* row = bits + y0 * stride + x0;
                t00 = row[0];
                t10 = row[1];
                t01 = row[stride];
                t11 = row[stride + 1];
            } else {
                t00 = texel(x0, y0);
                t10 = texel(x0 + 1, y0);
                t01 = texel(x0, y0 + 1);
                t11 = texel(x0 + 1, y0 + 1);
            }
            if ((t00 | t10 | t01 | t11) == 0)
                continue; // clear artwork around the shape
            const quint32 fx = quint32(u >> 8) & 0xff, fy = quint32(v >> 8) & 0xff;
            const quint32 top = mix(t00, 256 - fx, t10, fx);
            const quint32 bottom = mix(t01, 256 - fx, t11, fx);
            quint32 s = mix(top, 256 - fy, bottom, fy);
            if (alpha != 255)
                s = byteMul(s, alpha);
            const quint32 sa = s >> 24;
            if (sa == 0)
                continue;
            dst[x] = pixel::sourceOver(s, dst[x]);
        }
    }
    return box;
}

} // namespace jubrix::SmallImage
