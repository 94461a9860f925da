#pragma once
// The resting part of a scene drawn as many pieces in a fixed order (the toy piles), kept as a
// canvas-sized picture: a full pile is hundreds of image draws, its picture one. The picture holds
// the first pieces in drawing order (a prefix, so the pieces still moving are drawn over it in
// their right place) and grows as more pieces come to rest; over a clear canvas it gives exactly
// the pixels drawing the pieces would. Up to six are kept, within the resting pictures' byte
// budget. A shiftable picture reaches a little beyond the canvas, so that a canvas moved by whole
// pixels (a shaking stage) reuses it shifted.

#include "render/Surface.h"

#include <cstddef>
#include <cstdint>

namespace jubrix {

// What the picture's pieces depend on besides their index: the routine, its parameters, the
// transform the pieces are drawn under and the sprites or images (by identity).
struct RestingKey {
    int routine = 0;
    double first = 0, second = 0;
    Affine base;
    std::uint64_t source = 0;
    QSizeF canvas; // the routine's w and h: the pieces' places scale with them
    // The pieces are drawn relative to the surface's transform (never setting it outright): the
    // picture can then reach past the canvas and be reused while the canvas moves by whole pixels.
    bool shiftable = false;
    bool operator==(const RestingKey&) const = default;
};

using DrawPiece = void (*)(void* routine, Surface& surface, std::size_t index);

// Draws pieces 0 ... count - 1 through the picture: drawing only those not in it yet. False (and
// nothing drawn) when the surface cannot take the picture unchanged (translucent, blended,
// filtered or masked drawing), when fewer than `minimum` pieces rest, and while fewer rest than
// the picture holds and that number is still falling (a burst taking pieces from it; the
// picture starts over once the number holds for a second call).
bool drawResting(Surface& context, const RestingKey& key, std::size_t count, DrawPiece draw,
                 void* routine, std::size_t minimum);

template <class F>
bool drawResting(Surface& context, const RestingKey& key, std::size_t count, F& drawPiece,
                 std::size_t minimum = 1) {
    return drawResting(
        context, key, count,
        [](void* f, Surface& s, std::size_t n) { (*static_cast<F*>(f))(s, n); }, &drawPiece,
        minimum);
}

// Fewer resting pieces than this are cheaper drawn than copied as a picture.
inline constexpr std::size_t minimumResting = 24;

// Draws the pile's pieces 0 ... count - 1 in order. A pile is a grid (pieces before `split`)
// and a loose heap falling in over it while the grid's top rows still fall: each part settles
// from its start, so the resting run at the start of each comes from a picture of its own (told
// apart by the key's routine), composited in its place in the order. `resting(n)` tells whether
// piece n holds still; `drawPiece(surface, n)` draws it.
template <class Resting, class F>
void drawPile(Surface& context, RestingKey key, std::size_t count, std::size_t split,
              Resting&& resting, F& drawPiece) {
    split = split < count ? split : count;
    const std::size_t bounds[3] = {0, split, count};
    const int routine = key.routine;
    for (int part = 0; part < 2; ++part) {
        const std::size_t begin = bounds[part], end = bounds[part + 1];
        std::size_t restingCount = 0;
        while (begin + restingCount < end && resting(begin + restingCount))
            ++restingCount;
        auto inPart = [&](Surface& surface, std::size_t n) { drawPiece(surface, begin + n); };
        key.routine = 2 * routine + part;
        std::size_t from = begin;
        if (drawResting(context, key, restingCount, inPart, minimumResting))
            from = begin + restingCount;
        for (std::size_t n = from; n < end; ++n)
            drawPiece(context, n);
    }
}

// Off, every piece is drawn by itself: tests compare the two ways.
void setRestingPicturesEnabled(bool on);

// Pieces drawn into pictures since start, by every thread (tests watch which frames pay for it).
std::int64_t restingPiecesDrawn();

} // namespace jubrix
