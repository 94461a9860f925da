/*
 * Draws with QPainter into newly allocated images: an SVG file into a transparent premultiplied
 * ARGB32 bitmap, and a path under a transform into an 8-bit grey coverage mask. Each returns a
 * null image when the image cannot be allocated, and the SVG one also when the size is empty or
 * the file does not parse.
 */
#include "render/Rasterize.h"

#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>

namespace jubrix {

QImage rasterizeSvg(const QString& path, QSize pixels) {
    if (pixels.isEmpty())
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target rectangle is the whole image, so the document is stretched to `pixels` whatever
    // its own aspect.
    renderer.render(&painter, QRectF(0, 0, pixels.width(), pixels.height()));
    painter.end();
    return image;
}

QImage rasterizeMask(const QPainterPath& outline, const QTransform& transform, QSize pixels) {
    QImage mask(pixels, QImage::Format_Grayscale8);
    if (mask.isNull())
        return {};
    // Grey 0 outside the path and white inside, so each byte holds the path's antialiased
    // coverage.
    mask.fill(0);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setTransform(transform);
    p.fillPath(outline, Qt::white);
    return mask;
}

} // namespace jubrix
