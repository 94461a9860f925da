/*
 * Turns a resources directory into a name table of artwork, and draws each entry at the resolution
 * a surface needs. Table entries are sized from the files alone: SVG by parsing the whole
 * document, WebP and other bitmaps from their headers. Drawing an entry turns the surface's
 * transform and display scale into a pixel bucket, then looks for that bucket in one of two
 * byte-bounded sample caches, one for rasterised SVG and one for bitmaps. Only on a miss is the
 * file decoded or rasterised to the bucket's size. Failed decodes are remembered per file state,
 * and names asked for but absent are collected for tests to take.
 */
#include "render/Assets.h"

#include "render/Rasterize.h"
#include "render/WebpImage.h"
#include "services/BoundedCache.h"
#include "services/RenderCaches.h"
#include "services/Resources.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QSet>
#include <QXmlStreamReader>
#include <webp/decode.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace jubrix {

namespace {

// Leading number of an SVG length ("120", "120px", "96.5pt"); none for percentages or junk.
std::optional<double> svgLength(QStringView text) {
    // Example: "96.5pt" scans "96.5", leaves "pt" as the unit and gives 96.5 × 4/3 ≈ 128.7; "50%"
    // stops before scanning because a percentage has no absolute size.
    text = text.trimmed();
    if (text.endsWith(u'%'))
        return std::nullopt;
    qsizetype n = 0;
    while (n < text.size() && (text[n].isDigit() || text[n] == u'.' || text[n] == u'-' ||
                               text[n] == u'+' || text[n] == u'e' || text[n] == u'E'))
        ++n;
    bool ok = false;
    const double v = text.left(n).toDouble(&ok);
    // The negated comparison also rejects NaN; zero and negative lengths count as no size.
    if (!ok || !(v > 0) || !std::isfinite(v))
        return std::nullopt;
    const QStringView unit = text.mid(n).trimmed();
    if (unit.isEmpty() || unit == u"px")
        return v;
    if (unit == u"pt")
        return v * 4.0 / 3.0;
    // Any other unit gives none, which sends svgSize on to the viewBox.
    return std::nullopt;
}

// Documents larger than this are damage: their sizes overflow the pixel arithmetic.
constexpr double maxSvgSide = 100000;

// Both sides must lie in 0 < side ≤ maxSvgSide, so a zero viewBox side fails here as well.
bool usableSvgSize(double w, double h) {
    return w > 0 && h > 0 && w <= maxSvgSide && h <= maxSvgSide;
}

// Size of an SVG document from its root element (width/height, else the viewBox). The rest of
// the document is read too: a file cut short would otherwise pass as artwork here and then fail
// when drawn, leaving a scene with the parts around a picture that never comes.
std::optional<QSizeF> svgSize(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader xml(&f);
    auto rootSize = [&]() -> std::optional<QSizeF> {
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            // Only the first start element is examined: a root that is not <svg> makes the whole
            // file unusable.
            if (xml.name() != u"svg")
                return std::nullopt;
            const auto attrs = xml.attributes();
            const auto w = svgLength(attrs.value(QLatin1String("width")));
            const auto h = svgLength(attrs.value(QLatin1String("height")));
            // When both width and height parse, they decide alone: if they are out of range the
            // viewBox is not tried.
            if (w && h)
                return usableSvgSize(*w, *h) ? std::optional(QSizeF(*w, *h)) : std::nullopt;
            // A viewBox of "0 0 320 200" splits into four parts and yields 320 × 200; its origin
            // is ignored.
            const auto parts = attrs.value(QLatin1String("viewBox"))
                                   .toString()
                                   .simplified()
                                   .replace(u',', u' ')
                                   .split(u' ');
            if (parts.size() == 4) {
                bool ok1 = false, ok2 = false;
                const double vw = parts[2].toDouble(&ok1);
                const double vh = parts[3].toDouble(&ok2);
                if (ok1 && ok2 && usableSvgSize(vw, vh))
                    return QSizeF(vw, vh);
            }
            return std::nullopt;
        }
        return std::nullopt;
    };
    const auto size = rootSize();
    if (!size)
        return std::nullopt;
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return std::nullopt;
    return size;
}

std::optional<QSize> webpSize(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = f.read(4096); // the RIFF header and the first chunk header suffice
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()),
                        &features) != VP8_STATUS_OK)
        return std::nullopt;
    if (features.width <= 0 || features.height <= 0)
        return std::nullopt;
    return QSize(features.width, features.height);
}

// Scales the longer side to the bucket and keeps the aspect ratio: 300 × 150 into bucket 64 gives
// 64 × 32, and 2000 × 10 gives 64 × 1 because each side is at least 1.
QSize fitInto(QSizeF size, int bucket) {
    const double big = std::max(size.width(), size.height());
    if (!(big > 0) || bucket <= 0)
        return {};
    const double k = bucket / big;
    return QSize(std::max(1, int(std::lround(size.width() * k))),
                 std::max(1, int(std::lround(size.height() * k))));
}

// Qt's SVG renderer draws what it parsed before an XML error: a cut-off file would show half.
bool wellFormedXml(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&f);
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

QImage decodeWebp(const QString& path, QSize target) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The size callback ignores the file's own dimensions and always asks for target, so the WebP
    // is decoded straight to the bucket's size.
    return decodeWebpImage(f.readAll(), [&](QSize) { return target; });
}

QImage decodeBitmap(const QString& path, QSize target) {
    QImageReader reader(path);
    // Scaling is requested only when the header size differs, so a bucket equal to the file's size
    // reads it unscaled; any other format is then converted to premultiplied ARGB32.
    if (reader.size() != target)
        reader.setScaledSize(target);
    QImage img = reader.read();
    if (img.isNull())
        return {};
    if (img.format() != QImage::Format_ARGB32_Premultiplied)
        img.convertTo(QImage::Format_ARGB32_Premultiplied);
    return img;
}

// Samples that failed to decode, by sample key and the file's size and modification time: a
// broken image would otherwise be decoded again for every copy in every frame. A file that
// changes is tried afresh.
QMutex failedMutex;
// Read and written by every drawing thread, hence failedMutex around each access.
QSet<QString> failedSamples;
std::atomic<int> failedDecodeCount{0};

QString failureKey(const QString& url, const QString& sampleKey) {
    // A file that is rewritten changes its size or modification time, which gives a new key, so it
    // is tried again.
    const QFileInfo info(url);
    return sampleKey + u'|' + url + u'|' + QString::number(info.size()) + u'|' +
           QString::number(info.lastModified().toMSecsSinceEpoch());
}

bool failedBefore(const QString& failure) {
    QMutexLocker lock(&failedMutex);
    return failedSamples.contains(failure);
}

void rememberFailure(const QString& failure) {
    QMutexLocker lock(&failedMutex);
    // At 1024 entries the whole set is dropped rather than trimmed: memory stays bounded and a
    // still-broken file is merely decoded once more, while failedDecodeCount keeps counting across
    // clears.
    if (failedSamples.size() >= 1024)
        failedSamples.clear();
    failedSamples.insert(failure);
    ++failedDecodeCount;
}

} // namespace

// --- ArtworkAsset --------------------------------------------------------------------------------

std::optional<ArtworkAsset> ArtworkAsset::create(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return std::nullopt;
    ArtworkAsset a;
    a.url = path;
    a.fileName = info.fileName();
    // The lower-cased suffix picks the sizing route: SVG by parsing the document, WebP through
    // libwebp's header reader, anything else through QImageReader's header.
    const QString ext = info.suffix().toLower();
    if (ext == u"svg") {
        const auto s = svgSize(path);
        if (!s)
            return std::nullopt;
        a.size = *s;
        a.vector = true;
        return a;
    }
    if (ext == u"webp") {
        const auto s = webpSize(path);
        if (!s)
            return std::nullopt;
        a.size = QSizeF(*s);
        return a;
    }
    QImageReader reader(path);
    const QSize s = reader.size(); // header only
    if (!s.isValid() || s.width() <= 0 || s.height() <= 0)
        return std::nullopt;
    a.size = QSizeF(s);
    return a;
}

// Example: a 100 × 50 point draw at transform scale 2 on a display scale of 1 needs 200 pixels,
// which a 1000-pixel bitmap serves from bucket 256 and an SVG from bucket 256 as well.
std::optional<Image> ArtworkAsset::image(const Surface& surface, QSizeF drawn) const {
    const double need = FestivalAssets::pixelsNeeded(surface.transform(),
                                                     surface.environment().displayScale, drawn);
    const int largest = int(std::max(size.width(), size.height()));
    const int bucket =
        vector ? FestivalAssets::vectorBucket(need) : FestivalAssets::pixelBucket(need, largest);
    if (bucket <= 0)
        return std::nullopt;
    SampleCache& cache = vector ? FestivalAssets::vectorSamples() : FestivalAssets::samples();
    const QString key = SampleCache::key(fileName, bucket);
    // The cache is consulted before the failure set, so a hit costs no file system query.
    if (auto hit = cache.find(key))
        return Image(*hit);
    const QSize target = fitInto(size, bucket);
    if (target.isEmpty())
        return std::nullopt;
    const QString failure = failureKey(url, key);
    if (failedBefore(failure))
        return std::nullopt;
    QImage decoded;
    // The decoder is chosen by the file name: .webp goes to libwebp, other bitmaps to
    // QImageReader; SVG is rasterised only if the whole file is well-formed.
    if (vector)
        decoded = wellFormedXml(url) ? rasterizeSvg(url, target) : QImage();
    else if (fileName.endsWith(u".webp", Qt::CaseInsensitive))
        decoded = decodeWebp(url, target);
    else
        decoded = decodeBitmap(url, target);
    if (decoded.isNull()) {
        rememberFailure(failure);
        return std::nullopt;
    }
    // insert refuses an image larger than the cache's whole budget; it is still returned for this
    // draw and will be decoded again on the next one.
    cache.insert(key, decoded);
    return Image(decoded);
}

// --- SampleCache ---------------------------------------------------------------------------------

struct SampleCache::Impl {
    explicit Impl(qint64 maxCost) : cache(0, maxCost), maxCost(maxCost) {}
    BoundedCache<QImage> cache;
    qint64 maxCost;
    std::atomic<int> insertions{0};
};

SampleCache::SampleCache(qint64 maxCost) : d(std::make_unique<Impl>(maxCost)) {}

SampleCache::~SampleCache() = default;

QString SampleCache::key(const QString& fileName, int bucket) {
    return fileName + u'/' + QString::number(bucket);
}

std::optional<QImage> SampleCache::find(const QString& key) const {
    return d->cache.get(key);
}

bool SampleCache::insert(const QString& key, const QImage& image) {
    // The cost is the image's memory: a 256 × 128 ARGB32 sample is 1024 bytes per line × 128 =
    // 131072.
    const qint64 cost = qint64(image.bytesPerLine()) * image.height();
    // Counted before the budget check, so a refused image counts too.
    ++d->insertions;
    if (cost > d->maxCost)
        return false;
    d->cache.insert(key, image, cost);
    return true;
}

qint64 SampleCache::totalCost() const {
    return d->cache.totalCost();
}

qint64 SampleCache::maxCost() const {
    return d->maxCost;
}

int SampleCache::count() const {
    return d->cache.count();
}

void SampleCache::clear() {
    d->cache.clear();
}

int SampleCache::insertions() const {
    return d->insertions.load();
}

// --- FestivalAssets ------------------------------------------------------------------------------

namespace FestivalAssets {

// Examples: a need of 300 for a 200-pixel image doubles 64, 128, 256 and is capped to 200; a need
// of 100 for a 1000-pixel image gives 128; a need of 64 or less, or NaN, gives 64, or the image's
// size if that is smaller.
int pixelBucket(double need, int largest) {
    if (largest <= 0)
        return 0;
    if (!(need > 64)) // also catches NaN
        return std::min(largest, 64);
    if (largest <= 64)
        return largest;
    // long long keeps the doubling from overflowing when need is huge; the loop also stops at
    // largest.
    long long b = 64;
    while (b < need && b < largest)
        b *= 2;
    return int(std::min<long long>(b, largest));
}

int vectorBucket(double need) {
    constexpr int cap = 8192;
    if (!(need > 64))
        return 64;
    // Half-octave steps: a whole octave would rasterise up to four times the pixels drawn, and a
    // 4K scene's landscape and clouds at 4096 alone would overrun the cache.
    for (int k = 1;; ++k) {
        // Buckets run 91, 128, 181, 256, 362, 512 and so on, reaching the 8192 cap at k = 14; a
        // need of 200 gives 256.
        const int b = int(std::lround(64 * std::exp2(k / 2.0)));
        if (b >= need || b >= cap)
            return std::min(b, cap);
    }
}

double pixelsNeeded(const Affine& ctm, double displayScale, QSizeF size) {
    // The larger drawn side in device pixels decides: 100 × 40 points at scale 2 on a 1.5 display
    // gives 300.
    return displayScale * std::max(ctm.scaleX() * size.width(), ctm.scaleY() * size.height());
}

QHash<QString, ArtworkAsset> buildTable(const QString& directory) {
    QHash<QString, ArtworkAsset> table;
    const QDir dir(directory);
    // Kinds are scanned in this order and files by name. The first asset created for a base name
    // keeps it, but a file that fails create leaves the name open to a later kind, so a broken
    // gold.svg lets gold.png in.
    for (const char* ext : {"svg", "png", "webp"}) {
        const QStringList files =
            dir.entryList({QStringLiteral("*.") + QLatin1String(ext)}, QDir::Files, QDir::Name);
        for (const QString& file : files) {
            // completeBaseName drops only the last suffix: "a.b.svg" is listed as "a.b".
            const QString name = QFileInfo(file).completeBaseName();
            if (table.contains(name))
                continue; // an earlier kind wins
            if (auto asset = ArtworkAsset::create(dir.filePath(file)))
                table.insert(name, *asset);
        }
    }
    return table;
}

const QHash<QString, ArtworkAsset>& images() {
    // A function-local static is initialised once even with concurrent first callers, so the
    // resources root is scanned once per process.
    static const QHash<QString, ArtworkAsset> table = buildTable(Resources::root());
    return table;
}

SampleCache& samples() {
    static SampleCache cache(RenderCaches::budgets.images);
    // The static int makes the registration run once, on the first call; the callbacks refer to
    // the static cache, which lives until exit.
    static const int registered =
        RenderCaches::add({QStringLiteral("images"), RenderCaches::budgets.images,
                           [] { return std::int64_t(cache.totalCost()); }, [] { cache.clear(); }});
    (void)registered;
    return cache;
}

SampleCache& vectorSamples() {
    static SampleCache cache(RenderCaches::budgets.vectorImages);
    static const int registered =
        RenderCaches::add({QStringLiteral("vector images"), RenderCaches::budgets.vectorImages,
                           [] { return std::int64_t(cache.totalCost()); }, [] { cache.clear(); }});
    (void)registered;
    return cache;
}

namespace {
// Names asked for but absent from the table: a scene asking for artwork that does not ship is a
// fault the scene tests look for. Misses are rare, so the lock costs nothing in a normal frame.
QMutex missingMutex;
QStringList missingNames;
} // namespace

const ArtworkAsset* find(QStringView name) {
    const auto& table = images();
    const auto it = table.constFind(name.toString());
    if (it != table.constEnd())
        return &it.value();
    QMutexLocker lock(&missingMutex);
    // Duplicates are not recorded, and past 256 names further misses are dropped until
    // takeMissingNames empties the list.
    if (missingNames.size() < 256 && !missingNames.contains(name))
        missingNames.append(name.toString());
    return nullptr;
}

int failedDecodes() {
    return failedDecodeCount.load();
}

QStringList takeMissingNames() {
    QMutexLocker lock(&missingMutex);
    // The list is swapped out under the lock, so each missing name is handed to one caller only.
    return std::exchange(missingNames, {});
}

bool illustration(Surface& surface, const ArtworkAsset* asset, double width) {
    if (!asset || !(asset->size.width() > 0))
        return false;
    if (!(width > 0))
        return true; // known, but nothing to draw at no width
    // The height follows the aspect ratio: a 200 × 100 asset drawn 50 wide is 25 high, in the
    // rectangle (−25, −12.5, 50, 25).
    const double h = asset->size.height() * width / asset->size.width();
    if (auto img = asset->image(surface, QSizeF(width, h)))
        surface.draw(*img, QRectF(-width / 2, -h / 2, width, h));
    return true;
}

bool illustration(Surface& surface, QStringView name, double width) {
    return illustration(surface, find(name), width);
}

} // namespace FestivalAssets

} // namespace jubrix
