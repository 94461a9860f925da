#pragma once
// Named artwork images from the resources tree: SVG (the vector kind), then PNG, then WebP, listed
// by file name without extension. Bitmaps are decoded lazily as thumbnails at a power-of-two pixel
// bucket that covers the size they are drawn at; decoded samples live in one shared cache bounded
// by bytes. SVG is rasterised once per (finer) bucket into a cache of its own rather than drawn as
// vector every frame, which is far too slow on the CPU.

#include "render/Surface.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>

namespace jubrix {

struct ArtworkAsset {
    QSizeF size;      // bitmap: pixel size; SVG: document size in points
    QString url;      // file path
    QString fileName; // last path component, with extension
    bool vector = false;

    // Reads only the file's header. None when the file cannot be read or has no usable size.
    static std::optional<ArtworkAsset> create(const QString& path);

    // A drawable image for drawing `size` points big on `surface` (its transform and display
    // scale decide the pixels needed); none when decoding fails (no sample is cached then, and
    // the failure is remembered until the file changes, so the next draw does not decode again).
    std::optional<Image> image(const Surface& surface, QSizeF size) const;
};

// Decoded samples keyed by file name and pixel bucket ("gold-ribbon-7.png/256"), bounded by total
// bytes (bytes per line × height per entry); least recently used entries go first. Thread-safe.
class SampleCache {
public:
    explicit SampleCache(qint64 maxCost = 64ll * 1024 * 1024);
    ~SampleCache();

    static QString key(const QString& fileName, int bucket);

    std::optional<QImage> find(const QString& key) const;
    // Stores `image` (an entry larger than the whole budget is not kept). Returns whether kept.
    bool insert(const QString& key, const QImage& image);
    qint64 totalCost() const;
    qint64 maxCost() const;
    int count() const;
    void clear();
    // How many decodes have been stored since creation (tests watch this).
    int insertions() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

namespace FestivalAssets {

// The bucket for `pixelsNeeded` pixels of an image whose largest dimension is `largest` pixels:
// the smallest 64 × 2^k that covers the need, never more than the file holds.
int pixelBucket(double pixelsNeeded, int largest);
// The bucket of a vector image: the smallest 64 × 2^(k/2) that covers the need (rounded to whole
// pixels), no file limit, capped at 8192 pixels.
int vectorBucket(double pixelsNeeded);
// Pixels needed to draw `size` points with this transform at this display scale.
double pixelsNeeded(const Affine& ctm, double displayScale, QSizeF size);

// The name table of the resources tree in use, built once on first use (thread-safe).
const QHash<QString, ArtworkAsset>& images();
// Builds a table from one directory (tests, tools).
QHash<QString, ArtworkAsset> buildTable(const QString& directory);
// The shared sample cache of decoded bitmaps (64 MiB).
SampleCache& samples();
// Rasterised vector images, apart from the bitmaps: drawn large (a full-canvas landscape) they
// are the bulk of a 4K scene's working set, which the bitmaps' budget cannot hold.
SampleCache& vectorSamples();

const ArtworkAsset* find(QStringView name);
// The names `find` was asked for but could not resolve since the last call (at most 256).
QStringList takeMissingNames();
// How many sample decodes have failed since start (tests watch this).
int failedDecodes();

// Draws the named image centred on the surface's origin, `width` points wide and as high as its
// aspect ratio gives. True when the name is known and its width is positive (whether or not an
// image could be produced), false otherwise.
bool illustration(Surface& surface, QStringView name, double width);
bool illustration(Surface& surface, const ArtworkAsset* asset, double width);

} // namespace FestivalAssets

} // namespace jubrix
