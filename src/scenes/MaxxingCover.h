#pragma once
// What later pieces of a pile hide. A pile is several toys deep, and the middle of a toy is wholly
// opaque: whatever lies under it never shows. Before a frame is drawn its draws are walked from
// the top of the pile down over a grid of tiles, each marking the tiles its opaque middle fills;
// each draw is then made only over the tiles not yet filled above it, and not at all when every
// tile it touches is. A pixel left out is one a later draw overwrites with an opaque one, so the
// frame is the same.

#include "render/Surface.h"
#include "scenes/RestingPicture.h"

#include <QRect>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace jubrix {

class PileCover {
public:
    // Starts a frame of `count` draws on `context`. Inactive (every draw whole) when not
    // `wanted`, when the surface composites with anything but plain source-over at full opacity
    // without a clip, or when covering is turned off.
    void begin(const Surface& context, std::size_t count, bool wanted = true);
    bool active() const { return on; }

    // Draw k, taken from the last draw to the first. It writes within `box` (device pixels). The
    // image is drawn from `source` (its pixels) into `rect` under the device transform `m`, and
    // the non-empty rectangles of `solid` hold texels of full alpha (inside `source`).
    void addTopDown(std::size_t k, const QRect& box, const Affine& m, const QRectF& source,
                    const QRectF& rect, std::span<const QRect> solid);
    // A shape, which hides nothing: drawn whole unless all of it is hidden.
    void addTopDown(std::size_t k, const QRect& box);
    // A draw made in full elsewhere (in a picture composited at its place): it only hides.
    void hideUnder(const Affine& m, const QRectF& source, const QRectF& rect,
                   std::span<const QRect> solid);

    // Draw k as `drawCoveredPile` hands it over: made by itself (`direct`), or held by a picture,
    // where it only hides what lies under it.
    void add(std::size_t k, bool direct, const Affine& m, const QRectF& source, const QRectF& rect,
             std::span<const QRect> solid) {
        if (direct)
            addTopDown(k, deviceBox(m, rect), m, source, rect, solid);
        else
            hideUnder(m, source, rect, solid);
    }

    // Whether draw k shows at all (always while inactive).
    bool shows(std::size_t k) const { return !on || bandCount[k] > 0; }

    // Calls draw(surface) for draw k: once on `context` while inactive or for a shape that
    // shows, else once for each band of its rows that shows, on a copy of `context` clipped to
    // the band.
    template <class F> void draw(const Surface& context, std::size_t k, F&& draw) const {
        if (!on) {
            Surface whole = context;
            draw(whole);
            return;
        }
        for (std::uint32_t b = bandStart[k], end = b + bandCount[k]; b < end; ++b) {
            if (bands[b].isNull()) { // drawn whole
                Surface whole = context;
                draw(whole);
                continue;
            }
            Surface band = context;
            band.setTransform(Affine());
            band.clipToRect(QRectF(bands[b]));
            band.setTransform(context.transform());
            draw(band);
        }
    }

    // The device box an image drawn into `rect` under `m` may write.
    static QRect deviceBox(const Affine& m, const QRectF& rect);

private:
    // Records the bands of draw k's rows that show; with `rowsOnly` each is as wide as the box.
    void addBands(std::size_t k, const QRect& box, bool rowsOnly);
    // Marks the tiles whose pixels all sample `solid`.
    void cover(const QRect& box, const Affine& m, const QRectF& source, const QRectF& rect,
               const QRect& solid);

    bool on = false;
    // Tile side in device pixels: 8 up to 1440 lines, 16 above (about as many tiles per toy, so
    // the walk costs no more on a larger canvas).
    int tile = 8;
    int columns = 0, rows = 0;
    QRect canvas;
    std::vector<std::uint8_t> covered; // rows x columns
    std::vector<QRect> bands;
    std::vector<std::uint32_t> bandStart, bandCount;
};

// Off, every draw is made whole: tests compare the two ways.
void setPileCoverEnabled(bool on);

// Draws the pile's pieces 0 ... count - 1 in order as `drawPile` does (the resting runs at the
// start of the grid, before `split`, and of the loose heap come from pictures), each piece made of
// `perPiece` draws: draw j of piece n is number n x perPiece + j of `cover`, made only where it
// shows. `add(cover, n, direct)` hands piece n's draws to the cover from the last to the first
// (with `direct` false for a piece the picture holds: it only hides what lies under it), and
// `draw(surface, n, j)` makes one; without `covering` every draw is made whole. Without
// `pictures` every piece is drawn directly: once a
// burst has begun the resting run only shrinks, and a picture redrawn for it costs more than the
// covered pieces drawn by themselves.
template <class Resting, class Add, class F>
void drawCoveredPile(Surface& context, RestingKey key, std::size_t count, std::size_t split,
                     std::size_t perPiece, Resting&& resting, Add&& add, F& draw, PileCover& cover,
                     bool pictures, bool covering = true) {
    split = split < count ? split : count;
    const std::size_t bounds[3] = {0, split, count};
    // The resting runs, and those the pictures are expected to hold; a picture that turns out
    // not to be drawn has its pieces drawn whole.
    std::size_t still[2] = {0, 0}, held[2] = {0, 0};
    for (int part = 0; part < 2 && pictures; ++part) {
        const std::size_t begin = bounds[part], end = bounds[part + 1];
        while (begin + still[part] < end && resting(begin + still[part]))
            ++still[part];
        held[part] = still[part] < minimumResting ? 0 : still[part];
    }
    auto inPicture = [&](std::size_t n) {
        const int part = n < split ? 0 : 1;
        return n < bounds[part] + held[part];
    };
    cover.begin(context, count * perPiece, covering);
    if (cover.active()) {
        // Nothing under the lowest piece drawn directly needs the cover.
        std::size_t lowest = count;
        for (std::size_t n = 0; n < count && lowest == count; ++n)
            if (!inPicture(n))
                lowest = n;
        for (std::size_t n = count; n-- > lowest;)
            add(cover, n, !inPicture(n));
    }
    const int routine = key.routine;
    for (int part = 0; part < 2; ++part) {
        const std::size_t begin = bounds[part], end = bounds[part + 1];
        auto whole = [&](Surface& surface, std::size_t n) {
            for (std::size_t j = 0; j < perPiece; ++j)
                draw(surface, begin + n, j);
        };
        key.routine = 2 * routine + part;
        std::size_t from = begin;
        // Told of every resting run, however short: a picture holding more starts over.
        if (pictures && drawResting(context, key, still[part], whole, minimumResting))
            from = begin + still[part];
        for (; from < begin + held[part]; ++from)
            whole(context, from - begin);
        for (std::size_t n = from; n < end; ++n)
            for (std::size_t j = 0; j < perPiece; ++j)
                if (cover.shows(n * perPiece + j))
                    cover.draw(context, n * perPiece + j,
                               [&](Surface& surface) { draw(surface, n, j); });
    }
}

} // namespace jubrix
