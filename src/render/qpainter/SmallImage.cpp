#include "render/qpainter/SmallImage.h"

#include "render/qpainter/ShrunkImage.h"
#include "render/qpainter/SpanBlend.h"
#include "render/qpainter/UprightRows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace jubrix::SmallImage {

namespace {
thread_local std::int64_t walked = 0;
} // namespace

std::int64_t walkedPixels() {
    return walked;
}

std::optional<QRect> draw(QImage& target, const QImage& whole, const QRectF& wanted,
                          const QRectF& rect, const Affine& m, const QRect& clip, double opacity,
                          const InkOutline* ink) {
    // A draw shrunk past a smaller copy of the image samples that copy instead.
    const auto shrunk = ShrunkImage::pick(whole, wanted, rect, m);
    const QImage& image = shrunk ? shrunk->image : whole;
    const QRectF& source = shrunk ? shrunk->source : wanted;
    // The ink outline is in the image's texels. A copy holds the drawn part's whole texels scaled
    // down, each averaging a block: its outline is the image's, moved and scaled, grown by what a
    // sample can read of a texel holding ink (two and a bit texels of the copy).
    InkOutline inkOfCopy;
    if (ink && shrunk) {
        const QRect part = wanted.toAlignedRect().intersected(whole.rect());
        const double s = shrunk->source.width() / wanted.width();
        const auto& normals = InkOutline::normals();
        for (int k = 0; k < InkOutline::sides; ++k) {
            const QPointF n = normals[std::size_t(k)];
            inkOfCopy.reach[std::size_t(k)] =
                (ink->reach[std::size_t(k)] - n.x() * part.left() - n.y() * part.top()) * s + 2.2;
        }
        ink = &inkOfCopy;
    }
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
    // Rows start where the canvas alone would start them, whatever the clip: a draw cut into
    // bands by clips gives the same pixels as the whole draw.
    const QRect reach =
        m.mapRect(rect).toAlignedRect().adjusted(-1, -1, 1, 1).intersected(target.rect());
    const QRect box = reach.intersected(clip);
    if (box.isEmpty())
        return QRect();
    // Device point -> texel: undo `m`, then map `rect` onto `source`.
    const double ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det;
    const double itx = -(ia * m.tx + ic * m.ty), ity = -(ib * m.tx + id * m.ty);
    const double sx = source.width() / rect.width(), sy = source.height() / rect.height();
    const double ua = ia * sx, uc = ic * sx, ue = (itx - rect.left()) * sx + source.left();
    const double vb = ib * sy, vd = id * sy, vf = (ity - rect.top()) * sy + source.top();

    if (qint64(reach.width()) * reach.height() > maxArea) {
        const bool copy =
            m.b == 0 && m.c == 0 && std::abs(ua - 1) < 1e-9 && std::abs(vd - 1) < 1e-9;
        const double step = std::max(std::hypot(ua, vb), std::hypot(uc, vd));
        if (copy || step > maxLargeStep || raster::level() != raster::Level::avx2)
            return std::nullopt;
    }

    // Fixed point holds texel coordinates up to +-32767: a transform that squeezes the image to
    // almost nothing could map the box's margin far outside that.
    for (const QPointF& corner :
         {QPointF(reach.left(), reach.top()), QPointF(reach.right() + 1, reach.top()),
          QPointF(reach.left(), reach.bottom() + 1),
          QPointF(reach.right() + 1, reach.bottom() + 1)}) {
        const double u = ua * corner.x() + uc * corner.y() + ue;
        const double v = vb * corner.x() + vd * corner.y() + vf;
        if (!(std::abs(u) < 30000 && std::abs(v) < 30000))
            return std::nullopt;
    }

    // Texels that exist: the source rectangle's whole pixels inside the image.
    const QRect texels = source.toAlignedRect().intersected(image.rect());
    if (texels.isEmpty())
        return QRect();
    raster::ImageRow row;
    row.texels = reinterpret_cast<const quint32*>(image.constBits());
    row.texelStride = image.bytesPerLine() / 4;
    row.tx0 = texels.left();
    row.tx1 = texels.right();
    row.ty0 = texels.top();
    row.ty1 = texels.bottom();
    const int tx0 = row.tx0, tx1 = row.tx1, ty0 = row.ty0, ty1 = row.ty1;
    row.alpha = quint32(std::clamp(opacity, 0.0, 1.0) * 255 + 0.5);
    if (row.alpha == 0)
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
    // The ink outline's sides as bounds on a row's pixel centres px: side k holds the sample
    // point where b px + a1 py + a0 <= 0, so px <= or >= slope py + offset as b is above or
    // below zero; a side level with the row (b = 0) holds whole rows or none.
    struct Bound {
        double slope, offset;
    };
    std::array<Bound, InkOutline::sides> lower{}, upper{}, level{};
    int lowers = 0, uppers = 0, levels = 0;
    if (ink) {
        const auto& normals = InkOutline::normals();
        for (int k = 0; k < InkOutline::sides; ++k) {
            const double nx = normals[std::size_t(k)].x(), ny = normals[std::size_t(k)].y();
            const double b = nx * ua + ny * vb, a1 = nx * uc + ny * vd;
            const double a0 = nx * ue + ny * vf - ink->reach[std::size_t(k)];
            if (std::abs(b) < 1e-12)
                level[std::size_t(levels++)] = {a1, a0};
            else
                (b > 0 ? upper[std::size_t(uppers++)] : lower[std::size_t(lowers++)]) = {-a1 / b,
                                                                                         -a0 / b};
        }
    }
    std::int64_t walkedHere = 0;
    // Upright draws of some size filter each texel row across once (the same pixels).
    const bool upright = m.b == 0 && m.c == 0 && dv == 0 && box.width() >= 32 &&
                         box.height() >= 8 && raster::level() == raster::Level::avx2;
    static thread_local raster::UprightRows uprightRows;
    if (upright)
        uprightRows.begin();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        // Pixel centres sample texel centres: both are offset by half a unit. Only the span of
        // the row whose samples touch a texel is walked.
        const double py = y + 0.5;
        const double uRow = uc * py + ue - 0.5, vRow = vd * py + vf - 0.5;
        double from = reach.left(), to = reach.right();
        narrow(uRow + 0.5 * ua, ua, tx0 - 1, tx1 + 1, from, to);
        narrow(vRow + 0.5 * vb, vb, ty0 - 1, ty1 + 1, from, to);
        if (from > to)
            continue;
        const int xFrom = int(from);
        int first = std::max(xFrom, box.left()), last = std::min(int(to), box.right());
        if (ink) {
            double lo = first, hi = last + 1;
            bool none = false;
            for (int k = 0; k < levels; ++k)
                none |= level[std::size_t(k)].slope * py + level[std::size_t(k)].offset > 0;
            for (int k = 0; k < lowers; ++k)
                lo = std::max(lo, lower[std::size_t(k)].slope * py + lower[std::size_t(k)].offset);
            for (int k = 0; k < uppers; ++k)
                hi = std::min(hi, upper[std::size_t(k)].slope * py + upper[std::size_t(k)].offset);
            if (none || lo > hi)
                continue;
            // Pixel x samples at x + 0.5. Upright rows keep one span for the whole draw, as
            // their filtered texel rows are shared between device rows.
            if (!upright) {
                first = std::max(first, int(std::ceil(lo - 0.5)));
                last = std::min(last, int(std::floor(hi - 0.5)));
            }
        }
        if (first > last)
            continue;
        const double px = xFrom + 0.5;
        // Stepped on to the clip in whole steps, as the sampler itself steps (unsigned: wrapping
        // as it does).
        const auto skipped = std::uint32_t(first - xFrom);
        const int u =
            int(std::uint32_t(std::lround((ua * px + uRow) * one)) + skipped * std::uint32_t(du));
        const int v =
            int(std::uint32_t(std::lround((vb * px + vRow) * one)) + skipped * std::uint32_t(dv));
        row.target = dstBits + y * dstStride + first;
        row.count = last - first + 1;
        row.u = u;
        row.v = v;
        row.du = du;
        row.dv = dv;
        walkedHere += row.count;
        if (upright)
            uprightRows.sample(row);
        else
            raster::sampleRow(row);
    }
    walked += walkedHere;
    return box;
}

} // namespace jubrix::SmallImage
