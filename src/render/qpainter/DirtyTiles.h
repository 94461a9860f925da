#pragma once
// Which 32-pixel tiles of a canvas have been drawn on. Clearing only those is what makes reusing a
// large frame or layer cheap: scattered particles touch a fraction of the tiles their bounding box
// spans, and a full-screen clear costs several milliseconds at 4K. The tile list keeps its
// capacity between frames.

#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

namespace jubrix {

class DirtyTiles {
public:
    static constexpr int tileSize = 32;

    // Forgets every mark; `canvas` is the pixel size of the image the marks refer to.
    void reset(QSize canvas);
    void add(const QRect& pixels);
    bool isEmpty() const { return empty; }
    QSize canvas() const { return size; }
    std::int64_t bytes() const { return std::int64_t(marks.capacity()); }
    // Adds the marks of `other` (of the same canvas size; otherwise its whole canvas).
    void unite(const DirtyTiles& other);
    // Makes every marked tile of `image` (the size given to reset) transparent.
    void clear(QImage& image) const;
    // Calls `f(rect)` for each horizontal run of marked tiles, clipped to the canvas.
    template <class F> void forEachRun(F&& f) const {
        for (int ty = 0; ty < rows; ++ty) {
            const std::uint8_t* row = marks.data() + std::size_t(ty) * std::size_t(cols);
            for (int tx = 0; tx < cols;) {
                if (!row[tx]) {
                    ++tx;
                    continue;
                }
                const int from = tx;
                while (tx < cols && row[tx])
                    ++tx;
                f(QRect(from * tileSize, ty * tileSize, tx * tileSize - from * tileSize, tileSize)
                      .intersected(QRect(QPoint(0, 0), size)));
            }
        }
    }

private:
    QSize size;
    int cols = 0, rows = 0;
    bool empty = true;
    std::vector<std::uint8_t> marks;
};

} // namespace jubrix
