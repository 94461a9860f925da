#pragma once
// Many small solid pieces in a few colours, filled as groups that share no pixel. One path per
// colour spanning the canvas goes to QPainter, which costs several times what the small-shape
// filler does for the same pieces; a group's overlapping pieces still fill as their union, so the
// frame is the one a fill per colour gives through the same rasteriser. Buffers keep their
// capacity: a frame of pieces allocates nothing once warmed up.

#include "render/Surface.h"

#include <vector>

namespace jubrix {

class PieceGroups {
public:
    void clear();
    // The path of a new piece of fill `kind`, empty; call `close` when it is complete.
    Path& add(int kind);
    // Notes which device pixels the last piece may touch under `device`.
    void close(const Affine& device);
    // Fills the pieces of `kind`: each group of pieces whose pixels touch as one path.
    void fill(Surface& context, int kind, const Shading& shading);

    // Off, every kind is filled as one path: tests compare the two ways.
    static void setApart(bool on);

private:
    int root(int i);

    std::vector<Path> paths;
    std::vector<QRect> cells;
    std::vector<int> kinds;
    std::vector<int> members, parent, next, tail;
    Path joined;
};

} // namespace jubrix
