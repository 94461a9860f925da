#pragma once
// Writes frames as PNG files several times faster than QImage::save: no per-row filter search
// (Qt's writer leaves libpng trying every filter on every row) and zlib's run-length mode, which
// the mostly clear frames of an overlay compress well with. For long frame sequences; the pixels
// read back are exactly those QImage::save would have written.

#include <QImage>
#include <QString>
#include <vector>

namespace jubrix {

class FastPng {
public:
    // Saves `image` (any format; converted to straight-alpha RGBA) to `fileName`; false when the
    // file cannot be written (a partial file is removed).
    bool save(const QImage& image, const QString& fileName);

private:
    std::vector<unsigned char> raw, packed; // kept between frames
};

} // namespace jubrix
