#pragma once
// A fast filler for the small solid shapes particles are made of. QPainter spends tens of
// microseconds setting up each antialiased path fill; confetti needs thousands per frame. This
// accumulates signed edge area per pixel (fixed point, so every kernel sums it the same way) over
// the shape's bounding box, noting per row which cells edges touched, and hands the rows to the
// span kernels (SpanBlend.h), which turn them into coverage and blend one pass per row. Winding is
// taken as its absolute value clamped to 1, which equals the non-zero rule for the shapes drawn
// here. Buffers keep their capacity: a frame of pieces allocates nothing.

#include "render/Surface.h"

#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

namespace jubrix {

class SmallFill {
public:
    // Largest bounding box (in pixels) handled; larger shapes go to QPainter.
    static constexpr int maxArea = 256 * 256;

    // Flattens `path` under `m` into device points. Returns the device bounding box of the
    // result clipped to `clip`, or an empty rect when nothing would be drawn.
    QRect prepare(const QPainterPath& path, const Affine& m, const QRect& clip);
    // Fills what `prepare` produced with `premultiplied` (ARGB32 premultiplied colour) scaled by
    // `opacity`, source-over.
    void fill(QImage& target, QRgb premultiplied, double opacity);

private:
    void line(QPointF a, QPointF b);
    // One piece of an edge in box coordinates, wholly inside the box's columns or wholly out.
    void edge(float ax, float ay, float bx, float by);
    void addCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3);

    std::vector<QPointF> points;
    std::vector<float> local;        // points in box coordinates, x and y interleaved
    std::vector<int> contourEnds;    // exclusive end index of each closed contour
    std::vector<std::int32_t> acc;   // always zero between fills
    std::vector<int> rowMin, rowMax; // cells touched per row
    QRect box;
    bool clipped = false; // the box is smaller than the points' bounds
};

} // namespace jubrix
