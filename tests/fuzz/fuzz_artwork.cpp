// Fuzz harness for the artwork loader. Byte 0 picks the kind by its residue mod 3 (seeds use '0'
// SVG, '1' PNG, '2' WebP), byte 1 the width it is drawn at; the rest is the file. The loader reads
// the header for the name table, then decodes a sample for the draw: a sample it produces has the
// pixel size the bucket asks for, and a file it cannot decode leaves nothing in the sample cache.

#include "FuzzCheck.h"
#include "render/Assets.h"
#include "render/FrameCanvas.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace jubrix;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::guiApplication();
    if (size < 2)
        return 0;
    static const QTemporaryDir dir;
    static const char* const kinds[] = {"svg", "png", "webp"};
    const QString path =
        dir.filePath(QStringLiteral("artwork.") + QLatin1String(kinds[data[0] % 3]));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data + 2), qint64(size - 2));
    }
    const auto asset = ArtworkAsset::create(path);
    if (!asset)
        return 0;
    check(asset->size.width() > 0 && asset->size.height() > 0 &&
              std::isfinite(asset->size.width()) && std::isfinite(asset->size.height()),
          "accepted artwork without a usable size");

    SampleCache& cache =
        asset->vector ? FestivalAssets::vectorSamples() : FestivalAssets::samples();
    cache.clear();
    static FrameCanvas canvas;
    static const SurfaceEnvironment environment;
    QImage target(64, 64, QImage::Format_ARGB32_Premultiplied);
    Surface surface = canvas.begin(target, &environment);
    surface.translateBy(32, 32);
    const double width = 1 + data[1] % 160;
    const double height = asset->size.height() * width / asset->size.width();
    const auto image = asset->image(surface, QSizeF(width, height));
    FestivalAssets::illustration(surface, &*asset, width);
    canvas.end();
    if (!image) {
        check(cache.count() == 0, "a failed decode left a sample in the cache");
        return 0;
    }
    const QImage& bitmap = image->bitmap();
    check(!bitmap.isNull() && bitmap.format() == QImage::Format_ARGB32_Premultiplied,
          "a sample that is not premultiplied ARGB");
    const double need = FestivalAssets::pixelsNeeded(surface.transform(), 1, QSizeF(width, height));
    const int largest = int(std::max(asset->size.width(), asset->size.height()));
    const int bucket = asset->vector ? FestivalAssets::vectorBucket(need)
                                     : FestivalAssets::pixelBucket(need, largest);
    check(std::max(bitmap.width(), bitmap.height()) == bucket, "sample not at its bucket",
          QStringLiteral("%1x%2 for %3").arg(bitmap.width()).arg(bitmap.height()).arg(bucket));
    return 0;
}
