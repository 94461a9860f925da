#pragma once
// Pieces at rest drawn again every frame at an opacity (a stage fading out with its pile): each
// piece is drawn on its own, so where pieces overlap the ones below still show through, and no
// picture of the whole run at the opacity gives that. What each piece samples does not change,
// though: it is kept once per piece (a stamp, the piece drawn over clear in its device box) and
// every frame blends the stamps in order, pixel for pixel, at the opacity, which costs a fraction
// of filtering the sprites again. Once made, a stamp also serves its piece at rest on any other
// frame of the run where it is drawn by itself.

#include "render/Surface.h"
#include "scenes/RestingPicture.h"

#include <QRect>
#include <cstddef>

namespace jubrix {

// The device box piece n may write under the key's transform (before any clip).
using PieceBox = QRect (*)(void* routine, std::size_t index);

// Draws pieces 0 ... count - 1 onto `context` from their stamps, making those not made yet with
// `draw`. The pieces must be drawn relative to the surface's transform (a shiftable key). False
// (and nothing drawn) unless the context draws plain source-over at an opacity below 1 without a
// clip or filter, or when the stamps would not fit their budget.
bool drawStamped(Surface& context, const RestingKey& key, std::size_t count, PieceBox box,
                 DrawPiece draw, void* routine);

template <class Box, class F>
bool drawStamped(Surface& context, const RestingKey& key, std::size_t count, Box& box,
                 F& drawPiece) {
    struct Both {
        Box* box;
        F* draw;
    } both{&box, &drawPiece};
    return drawStamped(
        context, key, count,
        [](void* f, std::size_t n) { return (*static_cast<Both*>(f)->box)(n); },
        [](void* f, Surface& s, std::size_t n) { (*static_cast<Both*>(f)->draw)(s, n); }, &both);
}

// Draws piece n onto `context` from its stamp, when a fading run has made one for the key: a piece
// at rest samples the same pixels whenever it is drawn, whatever part a clip rectangle lets
// through. False when there is none, or when the context blends, filters or masks.
bool drawFromStamp(Surface& context, const RestingKey& key, std::size_t n);

// Off, every piece is sampled again: tests compare the two ways.
void setPieceStampsEnabled(bool on);

} // namespace jubrix
