#pragma once
// WebP decoding for the artwork table and the toy sprite sheets: libwebp scales while it decodes,
// straight into a premultiplied ARGB32 image.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <functional>

namespace jubrix {

// Decodes `bytes` at the size `fit` chooses for the picture's natural size (an empty size
// refuses it); a null image when the data is not WebP, the size is refused or holds more than
// 4096 x 4096 pixels, or decoding fails.
QImage decodeWebpImage(const QByteArray& bytes, const std::function<QSize(QSize natural)>& fit);

} // namespace jubrix
