#pragma once
// Sprite frames of one toy kind: square cells cut from the toy's sprite sheets (resources folder
// "Turntables", WebP), in reading order, one frame list per colour variant. Built once per toy,
// resolution class and purpose and shared through a small cache.

#include "render/MaxxingToy.h"
#include "render/Surface.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace jubrix {

// Rectangles of an image whose pixels all have full alpha: the largest, and the largest clearly
// wider and clearly taller than high or wide (together they reach into a rounded shape's sides).
// Empty ones stand for none.
using SolidRects = std::array<QRect, 3>;

// A convex outline (in the image's pixel coordinates, pixel x covering [x, x + 1)) inside which a
// bilinear sample reads only pixels of full alpha, a sixteenth of a pixel to spare for the
// sampler's fixed-point steps. It follows a round toy's edge where rectangles leave its sides.
struct SolidShape {
    static constexpr int maxPoints = 20;
    std::array<QPointF, maxPoints> points{};
    int count = 0; // under 3: none
    std::span<const QPointF> outline() const {
        return {points.data(), std::size_t(count < 3 ? 0 : count)};
    }
};

// The part of a frame worth drawing, placed for a cell filling a square centred on the origin.
struct InkedCell {
    const Image* image = nullptr; // null: nothing inked, or no such frame
    QRectF source, rect;          // in the frame's pixels, and in the square
    SolidRects solid{};
    const SolidShape* shape = nullptr;
};

class Turntable {
public:
    // Colour variants, each a list of frames (8 for four-column sheets, 32 for eight columns).
    std::vector<std::vector<Image>> variants;
    // Beside each frame, the part of it worth sampling: the smallest rectangle holding every
    // pixel that is not clear, grown by one clear pixel where the frame has it (so that a filter
    // reading past the rectangle's edge finds what the whole frame would give it). Toys fill
    // about half their square cells; drawing only this part skips the clear corners.
    std::vector<std::vector<QRect>> opaque;
    // Beside each frame, large rectangles of wholly opaque pixels: what a piece drawn over others
    // is known to hide.
    std::vector<std::vector<SolidRects>> solid;
    // Beside each frame, its solid outline (see SolidShape); balloons only, else empty.
    std::vector<std::vector<SolidShape>> shapes;
    // Frame `frame` of `variant` drawn to fill a `size`-wide square centred on the origin, as only
    // its inked rectangle (the same pixels for far fewer samples), with what it hides.
    InkedCell inked(std::size_t variant, std::size_t frame, double size) const;

    // The mean share of a frame's inked pixels its largest solid rectangle holds: small for
    // translucent toys (jelly, ice), which hide little of what lies under them.
    double solidShare = 0;

    // The cached or newly built turntable for a piece `pixelDiameter` device pixels wide; null
    // when the sheets cannot be loaded (nothing is cached then, and the failure is remembered
    // until a sheet changes or the cache is cleared).
    static std::shared_ptr<const Turntable> load(MaxxingToy toy, double pixelDiameter,
                                                 bool countdownGift = false);
    // Builds one: null on a missing or malformed sheet, a failed colour render or a wrong count
    // of frames. `framePixels` 0 decodes at full size.
    static std::shared_ptr<const Turntable> build(MaxxingToy toy, int framePixels,
                                                  bool countdownGift = false);

    // 128 up to 128 pixels, 256 up to 256, else 0 (full resolution).
    static int framePixelsFor(double pixelDiameter);
    // Raw value "/" frame pixels "/" "true" or "false" (like-button/128/false).
    static QString cacheKey(MaxxingToy toy, int framePixels, bool countdownGift);
    static void clearCache();
    static int cachedCount();
    // How many loads have failed to build since start (tests watch this).
    static int failedBuilds();
    // Bytes of decoded frames held (what the sprite cache charges for it).
    std::int64_t bytes() const;

    // The sheets of a toy: the three plushies for `plush`, else its raw value.
    static QStringList sheetNames(MaxxingToy toy);
};

// Decodes "Turntables/<name>.webp". With framePixels > 0 the sheet is decoded scaled so that its
// longer side is at most columns x framePixels (libwebp scales while decoding); 0 decodes at full
// size. Null when the file is absent or does not decode.
QImage readSheet(const QString& name, int columns, int framePixels);

// Decodes WebP bytes as ARGB32 premultiplied, scaled down so the longer side is at most
// `maxPixelSize` (0: full size; never scaled up).
QImage decodeWebp(const QByteArray& bytes, int maxPixelSize = 0);

// The smallest rectangle of `image` (ARGB32 premultiplied) holding every pixel that is not clear,
// grown by one pixel within the image; empty for a wholly clear image.
QRect paddedOpaqueRect(const QImage& image);

// The ink outline of `image` (ARGB32 premultiplied): every pixel that is not wholly clear, grown
// by one pixel as `paddedOpaqueRect` grows its rectangle; none for another format.
std::optional<InkOutline> inkOutline(const QImage& image);

// The solid rectangles of `image` (ARGB32 premultiplied) inside `within`; all empty for another
// format.
SolidRects solidRects(const QImage& image, const QRect& within);

// The solid outline of `image` (ARGB32 premultiplied) inside `within`, grown outward from `seed`
// (a rectangle of full-alpha pixels, such as the largest solid rectangle); none when the seed is
// smaller than 3 x 3 or the format is another.
SolidShape solidShape(const QImage& image, const QRect& within, const QRect& seed);

// The sheet's cells in reading order; empty unless width = C x cell and height = cell x C / 2.
std::vector<QImage> frames(const QImage& sheet, int columns);

} // namespace jubrix
