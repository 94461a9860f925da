#pragma once
// Rasterisation that needs QPainter outside the surface: SVG documents into bitmaps.

#include <QImage>
#include <QString>

namespace jubrix {

// Renders the SVG file into an ARGB32-premultiplied image of `pixels` (aspect as given); a null
// image when the file is not a valid SVG document.
QImage rasterizeSvg(const QString& path, QSize pixels);

} // namespace jubrix
