#pragma once
// Rasterisation outside the surface, done by the raster backend: SVG documents into bitmaps,
// outlines into coverage masks.

#include <QImage>
#include <QPainterPath>
#include <QString>
#include <QTransform>

namespace jubrix {

// Renders the SVG file into an ARGB32-premultiplied image of `pixels` (aspect as given); a null
// image when the file is not a valid SVG document.
QImage rasterizeSvg(const QString& path, QSize pixels);

// Antialiased coverage of `outline` (with its own fill rule) under `transform`, as a Grayscale8
// image of `pixels`; a null image when it cannot be allocated.
QImage rasterizeMask(const QPainterPath& outline, const QTransform& transform, QSize pixels);

} // namespace jubrix
