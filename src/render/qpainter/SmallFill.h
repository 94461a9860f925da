#pragma once
// A fast filler for the small solid shapes particles are made of. QPainter spends tens of
// microseconds setting up each antialiased path fill; confetti needs thousands per frame. This
// accumulates signed edge area per pixel (fixed point, so every kernel sums it the same way) over
// the shape's bounding box, noting per row which cells edges touched, and hands the rows to the
// span kernels (SpanBlend.h), which turn them into coverage and blend one pass per row. Winding is
// taken as its absolute value clamped to 1, which equals the non-zero rule for the shapes drawn
// here. Convex outlines (most pieces) take a scanline path instead: per row, exact coverage only
// for the pixels their two sides cross and one run of equal coverage between, which the kernels
// write without touching a cell. Buffers keep their capacity: a frame of pieces allocates nothing.

#include "render/Surface.h"
#include "render/qpainter/SpanBlend.h"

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

    // Whether convex outlines take the scanline path (on unless a test compares the two paths).
    bool scanlineConvex = true;

private:
    // A side of a convex outline between two vertices, going down.
    struct Side {
        double y0, y1, x0, dxdy;
        double slope, scale; // |dxdy|, at least a hair so upright sides need no case, and 1 / it
    };
    // A side's part inside one pixel row.
    struct Piece {
        double lo, hi; // x range
        double scale;  // height inside the row over the width of the range
    };
    bool isConvex() const;
    void prefetchRows(const quint32* bits, int stridePixels) const;
    void fillConvex(QImage& target, std::uint32_t color);
    void addSides(std::vector<Side>& out, int from, int to, int step) const;
    // Coverage bytes of columns x0 ... x0 + n - 1: `base` plus the share of each column lying
    // left of the `add` pieces minus that left of the `sub` pieces.
    // The same for a row whose side is one piece within `n` (1 or 2) columns from x: the row's
    // `height` less the share left of it for a left side, that share for a right one.
    static void sideBytes(const Piece& q, double height, int x, int n, bool left,
                          std::uint8_t* out);
    static void coverBytes(double base, const Piece* add, int addCount, const Piece* sub,
                           int subCount, int x0, int n, std::uint8_t* out);

    void line(QPointF a, QPointF b);
    // One piece of an edge in box coordinates, wholly inside the box's columns or wholly out.
    void edge(float ax, float ay, float bx, float by);
    void addCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3);

    std::vector<QPointF> points;
    std::vector<int> contourEnds;    // exclusive end index of each closed contour
    std::vector<std::int32_t> acc;   // always zero between fills
    std::vector<int> rowMin, rowMax; // cells touched per row
    QRect box;
    bool convex = false;
    std::vector<Side> leftSides, rightSides;
    std::vector<Piece> pieces;
    std::vector<std::uint8_t> cover;
    std::vector<raster::CoverRow> coverRows;
};

} // namespace jubrix
