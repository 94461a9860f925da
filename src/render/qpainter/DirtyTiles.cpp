/*
 * Keeps one byte per 32-pixel tile of a canvas. add and unite set the bytes, and forEachRun reads
 * them back as horizontal runs, which clear uses to zero only the marked tiles of an image. reset
 * must come first for each canvas size, because add indexes marks by the column count it sets.
 */
#include "render/qpainter/DirtyTiles.h"

#include <algorithm>
#include <cstring>

namespace jubrix {

void DirtyTiles::reset(QSize canvas) {
    size = canvas;
    // Ceiling division: a 100-pixel-wide canvas gives (100 + 31) / 32 = 4 columns, the last
    // covering pixels 96 to 99; a negative size counts as 0.
    cols = (std::max(canvas.width(), 0) + tileSize - 1) / tileSize;
    rows = (std::max(canvas.height(), 0) + tileSize - 1) / tileSize;
    marks.assign(std::size_t(cols) * std::size_t(rows), 0);
    empty = true;
}

void DirtyTiles::add(const QRect& pixels) {
    const QRect r = pixels.intersected(QRect(QPoint(0, 0), size));
    if (r.isEmpty())
        return;
    // right() and bottom() are inclusive, so a rectangle spanning x 30 to 33 marks tiles 0 and 1.
    const int x0 = r.left() / tileSize, x1 = r.right() / tileSize;
    const int y0 = r.top() / tileSize, y1 = r.bottom() / tileSize;
    for (int ty = y0; ty <= y1; ++ty)
        std::fill_n(marks.begin() + std::ptrdiff_t(ty) * cols + x0, x1 - x0 + 1, std::uint8_t(1));
    empty = false;
}

void DirtyTiles::unite(const DirtyTiles& other) {
    if (other.empty)
        return;
    // Tiles of another grid cannot be merged one by one, so the other's whole canvas is marked
    // instead, clipped to this one.
    if (other.size != size) {
        add(QRect(QPoint(0, 0), other.size));
        return;
    }
    for (std::size_t i = 0; i < marks.size(); ++i)
        marks[i] |= other.marks[i];
    empty = false;
}

void DirtyTiles::clear(QImage& image) const {
    // The memset below writes four bytes per pixel, so only 32-bit images of the reset size are
    // cleared.
    if (empty || image.size() != size || image.depth() != 32)
        return;
    uchar* bits = image.bits();
    const std::size_t stride = std::size_t(image.bytesPerLine());
    forEachRun([&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memset(bits + std::size_t(y) * stride + std::size_t(r.left()) * 4, 0,
                        std::size_t(r.width()) * 4);
    });
}

} // namespace jubrix
