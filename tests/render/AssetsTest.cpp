/*
 * Exercises the artwork pipeline: choosing a pixel bucket for a needed size, scanning a directory
 * into a table of named assets, decoding PNG, WebP and SVG files into bounded shared caches, and
 * drawing an asset centred on a recording surface. A fixture writes image files into a temporary
 * directory, and `ArtworkAsset::create` reads each file's header. `image()` later decodes at the
 * bucket that the surface's transform and display scale call for. It stores the result in
 * `FestivalAssets::samples()` for bitmaps or `vectorSamples()` for SVG. The cache checks compare
 * insertion and failed-decode counts before and after, so entries left by earlier tests in the
 * static caches do not matter.
 */
#include "render/Assets.h"
#include "TestApp.h"
#include "render/RecordingSurface.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <webp/encode.h>

using namespace jubrix;

namespace {

// The need is rounded up to a power of two no smaller than 64, then capped at the file's largest
// side. So 64.5 gives 128, 129 gives 256, -3 gives 64 capped to 30, and 5000 gives the file's own
// 48.
TEST(PixelBucket, SmallestPowerOfTwoFrom64ThatCoversTheNeedCappedByTheFile) {
    struct Case {
        double need;
        int largest, bucket;
    } cases[] = {
        {600, 1000, 1000}, // 128, 256, 512, 1024 capped at the file's 1000
        {5000, 48, 48},     {10, 48, 48},     {64, 1000, 64},    {0, 1000, 64},    {-3, 30, 30},
        {64.5, 1000, 128},  {100, 2000, 128}, {120, 2000, 128},  {129, 2000, 256}, {256, 2000, 256},
        {3000, 2000, 2000}, {65, 65, 65},     {1e9, 5000, 5000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FestivalAssets::pixelBucket(c.need, c.largest), c.bucket)
            << c.need << " of " << c.largest;
}

// Vector buckets grow by a factor of √2 from 64 and stop at 8192: 64, 91, 128, and on to 724,
// 1024, 2896, 4096, 5793, 8192. So 600 lands on 724, 4097 on 5793, and anything beyond 8192 on
// 8192.
TEST(PixelBucket, VectorsStepByHalfOctavesFrom64To8192) {
    struct Case {
        double need;
        int bucket;
    } cases[] = {
        {10, 64},     {64, 64},     {64.5, 91},  {91, 91},     {92, 128},
        {600, 724},   {724, 724},   {725, 1024}, {2268, 2896}, {4013, 4096},
        {4097, 5793}, {5794, 8192}, {1e9, 8192}, {-1, 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FestivalAssets::vectorBucket(c.need), c.bucket) << c.need;
}

// The need follows the longer side. 300 by 150 at scale 2 gives 600, and 100 by 300 under a
// rotation and a 1.5 scale gives 300 × 1.5 = 450.
TEST(PixelBucket, NeedFollowsTransformAndDisplayScale) {
    // 300 points wide at display scale 2 with no other scaling: 600 pixels.
    EXPECT_DOUBLE_EQ(FestivalAssets::pixelsNeeded(Affine(), 2, QSizeF(300, 150)), 600);
    // A rotation keeps lengths; a scale of 1.5 grows them.
    const Affine turned = Affine::rotation(0.7) * Affine::scale(1.5, 1.5);
    EXPECT_NEAR(FestivalAssets::pixelsNeeded(turned, 1, QSizeF(100, 300)), 450, 1e-9);
    // A cache key is the file name, a slash and the bucket.
    EXPECT_EQ(SampleCache::key(QStringLiteral("gold-ribbon-7.png"), 256),
              QStringLiteral("gold-ribbon-7.png/256"));
}

// Each test gets its own temporary directory, removed with the fixture, and a GUI application so
// images can be decoded and drawn.
class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        rendertest::ensureGuiApp();
        ASSERT_TRUE(dir.isValid());
    }
    // Writes a solid opaque image of the given size as PNG and returns its path.
    QString writePng(const QString& name, QSize size) {
        QImage img(size, QImage::Format_ARGB32);
        img.fill(QColor(200, 120, 40, 255));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }
    // Encodes losslessly with libwebp from the RGBA rows, passing the row stride, and frees
    // libwebp's buffer with `WebPFree` once the bytes are written.
    QString writeWebp(const QString& name, QSize size) {
        QImage img(size, QImage::Format_RGBA8888);
        img.fill(QColor(30, 90, 200, 255));
        uint8_t* out = nullptr;
        const size_t n = WebPEncodeLosslessRGBA(img.constBits(), img.width(), img.height(),
                                                int(img.bytesPerLine()), &out);
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(out), qint64(n));
        WebPFree(out);
        return path;
    }
    QString writeText(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // The fill `#c80` expands to red 0xcc, which the SVG test checks in a rasterised pixel.
    static QByteArray svg(int w, int h) {
        return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 %1 %2'>"
                              "<rect width='%1' height='%2' fill='#c80'/></svg>")
            .arg(w)
            .arg(h)
            .toUtf8();
    }
    QTemporaryDir dir;
};

TEST_F(AssetsTest, TableReadsHeadersAndPrefersVectorThenPngThenWebp) {
    writePng(QStringLiteral("wide-ribbon.png"), QSize(1000, 250));
    writeWebp(QStringLiteral("frost-leaf.webp"), QSize(60, 40));
    writeText(QStringLiteral("bell.svg"), svg(120, 90));
    writePng(QStringLiteral("bell.png"), QSize(10, 10)); // same name: the SVG wins
    writeText(QStringLiteral("broken.png"), "not an image at all");
    writeText(QStringLiteral("empty.svg"), "<svg xmlns='http://www.w3.org/2000/svg'/>");
    // Sizes past any pixel count.
    writeText(QStringLiteral("tall.svg"), "<svg xmlns='http://www.w3.org/2000/svg' "
                                          "viewBox='0 0 3 3037e99'/>");
    writeText(QStringLiteral("wide.svg"), "<svg xmlns='http://www.w3.org/2000/svg' "
                                          "width='5e9' height='10'/>");
    writeText(QStringLiteral("notes.txt"), "ignored");

    // Names drop the extension, and of the nine files only three names are listed. `bell` appears
    // once, as a vector, despite `bell.png`. Files that cannot be read, that have no size or that
    // have sizes too large for pixels are left out, and so is the text file.
    const auto table = FestivalAssets::buildTable(dir.path());
    EXPECT_EQ(table.size(), 3);
    ASSERT_TRUE(table.contains(QStringLiteral("wide-ribbon")));
    EXPECT_EQ(table[QStringLiteral("wide-ribbon")].size, QSizeF(1000, 250));
    EXPECT_FALSE(table[QStringLiteral("wide-ribbon")].vector);
    EXPECT_EQ(table[QStringLiteral("frost-leaf")].size, QSizeF(60, 40));
    ASSERT_TRUE(table.contains(QStringLiteral("bell")));
    EXPECT_TRUE(table[QStringLiteral("bell")].vector);
    EXPECT_EQ(table[QStringLiteral("bell")].size, QSizeF(120, 90));
    EXPECT_FALSE(table.contains(QStringLiteral("broken")));
    EXPECT_FALSE(table.contains(QStringLiteral("empty")));
    EXPECT_FALSE(table.contains(QStringLiteral("tall")));
    EXPECT_FALSE(table.contains(QStringLiteral("wide")));
}

TEST_F(AssetsTest, BitmapDecodesAtItsBucketOnceAndIsReusedFromTheCache) {
    const auto asset =
        ArtworkAsset::create(writePng(QStringLiteral("bucket-1000.png"), QSize(1000, 500)));
    ASSERT_TRUE(asset);
    SampleCache& cache = FestivalAssets::samples();
    SurfaceEnvironment env;
    env.displayScale = 2;
    RecordingSurface rec;
    Surface surface = rec.surface(&env);

    // Counts are compared with their value beforehand because the cache is shared by all tests.
    const int before = cache.insertions();
    // 300 points at display scale 2 need 600 pixels. That is bucket 1024, capped at the file's
    // 1000, so the whole file is decoded under the key `bucket-1000.png/1000`.
    const auto img = asset->image(surface, QSizeF(300, 150)); // 600 pixels needed
    ASSERT_TRUE(img);
    EXPECT_EQ(img->bitmap().size(), QSize(1000, 500));
    EXPECT_TRUE(cache.find(QStringLiteral("bucket-1000.png/1000")));
    EXPECT_EQ(cache.insertions(), before + 1);

    // 100 and 120 pixels needed share bucket 128 and decode once.
    env.displayScale = 1;
    const auto a = asset->image(surface, QSizeF(100, 50));
    const auto b = asset->image(surface, QSizeF(120, 60));
    ASSERT_TRUE(a && b);
    // Bucket 128 applies to the longer side, and the 2:1 aspect gives 128 by 64. The second call
    // finds the cached sample, so there is only one more insertion.
    EXPECT_EQ(a->bitmap().size(), QSize(128, 64));
    EXPECT_EQ(cache.insertions(), before + 2);
    EXPECT_EQ(a->bitmap().constBits(), b->bitmap().constBits()); // the same shared sample
}

TEST_F(AssetsTest, WebpDecodesScaledByLibwebp) {
    const auto asset =
        ArtworkAsset::create(writeWebp(QStringLiteral("scaled.webp"), QSize(600, 300)));
    ASSERT_TRUE(asset);
    RecordingSurface rec;
    // A need of 200 gives bucket 256, so the 600 by 300 file decodes at 256 by 128 in
    // premultiplied ARGB32. The centre keeps the fill's blue of 200 and its full alpha.
    const auto img = asset->image(rec.surface(), QSizeF(200, 100));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->bitmap().size(), QSize(256, 128));
    EXPECT_EQ(img->bitmap().format(), QImage::Format_ARGB32_Premultiplied);
    const QRgb centre = img->bitmap().pixel(128, 64);
    EXPECT_EQ(qBlue(centre), 200);
    EXPECT_EQ(qAlpha(centre), 255);
}

TEST_F(AssetsTest, SvgIsRasterisedOncePerBucketIntoTheCache) {
    const auto asset = ArtworkAsset::create(writeText(QStringLiteral("lamp.svg"), svg(100, 50)));
    ASSERT_TRUE(asset);
    SampleCache& cache = FestivalAssets::vectorSamples();
    RecordingSurface rec;
    Surface surface = rec.surface();
    const int before = cache.insertions();
    const int bitmapsBefore = FestivalAssets::samples().insertions();
    // 300 and 310 both fall in vector bucket 362 (above 256, at most 362), so the second call
    // reuses the first raster. The 2:1 viewBox gives 362 by 181.
    const auto a = asset->image(surface, QSizeF(300, 150));
    const auto b = asset->image(surface, QSizeF(310, 155));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->bitmap().size(), QSize(362, 181));
    EXPECT_EQ(cache.insertions(), before + 1);
    EXPECT_TRUE(cache.find(QStringLiteral("lamp.svg/362")));
    EXPECT_EQ(FestivalAssets::samples().insertions(), bitmapsBefore); // kept apart from bitmaps
    EXPECT_EQ(qRed(a->bitmap().pixel(181, 90)), 0xcc);
}

TEST_F(AssetsTest, AFileThatVanishesYieldsNoImageAndCachesNothing) {
    const QString path = writePng(QStringLiteral("vanishing.png"), QSize(90, 90));
    const auto asset = ArtworkAsset::create(path);
    ASSERT_TRUE(asset);
    // The header was read at create time, so the asset exists; the later decode fails because the
    // file is gone.
    QFile::remove(path);
    RecordingSurface rec;
    const int before = FestivalAssets::samples().insertions();
    EXPECT_FALSE(asset->image(rec.surface(), QSizeF(50, 50)));
    EXPECT_EQ(FestivalAssets::samples().insertions(), before);
    // Drawing it by name still counts as known and simply draws nothing.
    Surface s = rec.surface();
    // `illustration` returns true for a known asset even when it draws nothing.
    EXPECT_TRUE(FestivalAssets::illustration(s, &*asset, 50));
    EXPECT_TRUE(rec.ops.empty());
}

TEST_F(AssetsTest, ABrokenFileIsDecodedOnceUntilItChanges) {
    const QString path = writePng(QStringLiteral("broken-body.png"), QSize(90, 90));
    const auto asset = ArtworkAsset::create(path);
    ASSERT_TRUE(asset);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray whole = f.readAll();
    ASSERT_TRUE(f.resize(whole.size() / 2)); // the header stays, the pixels are cut off
    f.close();
    RecordingSurface rec;
    // Three frames fail, but `failedDecodes` rises by only one: the failure is remembered until
    // the file changes.
    const int before = FestivalAssets::failedDecodes();
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_FALSE(asset->image(rec.surface(), QSizeF(50, 50)));
    EXPECT_EQ(FestivalAssets::failedDecodes(), before + 1) << "decoded again on a later frame";
    // Mended: read afresh.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(whole);
    f.close();
    // Once the full bytes are written back, the changed file is read afresh and decodes.
    EXPECT_TRUE(asset->image(rec.surface(), QSizeF(50, 50)));
}

TEST_F(AssetsTest, ACutOffSvgIsNotDrawnHalf) {
    const QByteArray whole = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 40 40'>"
                             "<rect width='40' height='20' fill='#c80'/>"
                             "<rect y='20' width='40' height='20' fill='#08c'/></svg>";
    // The cut keeps the first rect but drops the second one and the closing tag.
    const QByteArray cut = whole.left(whole.indexOf("<rect y="));
    // Cut off before the table is read: no artwork, so a scene draws as if the file were missing.
    EXPECT_FALSE(ArtworkAsset::create(writeText(QStringLiteral("cut.svg"), cut)));
    // Cut off afterwards: no image rather than half of one.
    const auto asset = ArtworkAsset::create(writeText(QStringLiteral("later.svg"), whole));
    ASSERT_TRUE(asset);
    // Overwriting after create keeps the asset, but decoding the cut text yields no image.
    writeText(QStringLiteral("later.svg"), cut);
    RecordingSurface rec;
    EXPECT_FALSE(asset->image(rec.surface(), QSizeF(40, 40)));
}

TEST_F(AssetsTest, IllustrationCentresTheImageAtItsAspect) {
    const auto asset =
        ArtworkAsset::create(writePng(QStringLiteral("centred.png"), QSize(200, 100)));
    ASSERT_TRUE(asset);
    RecordingSurface rec;
    Surface s = rec.surface();
    // At width 80, the 200 by 100 image becomes 80 by 40, centred on the translated origin
    // 400,300, which gives 360,280.
    s.translateBy(400, 300);
    EXPECT_TRUE(FestivalAssets::illustration(s, &*asset, 80));
    ASSERT_EQ(rec.ops.size(), 1u);
    EXPECT_EQ(rec.ops[0].deviceBounds, QRectF(360, 280, 80, 40));
    // A null asset or an unknown name returns false and records no operation.
    EXPECT_FALSE(FestivalAssets::illustration(s, nullptr, 80));
    EXPECT_FALSE(FestivalAssets::illustration(s, QStringLiteral("no-such-image-anywhere"), 80));
    EXPECT_EQ(rec.ops.size(), 1u);
}

TEST(SampleCacheTest, CostIsBoundedAndOversizedEntriesAreNotKept) {
    // At 4 bytes a pixel, 64 by 64 is 16 KiB, so six tiles fit under 100 KiB. Key 19 stays while
    // key 0 has been evicted.
    SampleCache cache(100 * 1024);
    QImage tile(64, 64, QImage::Format_ARGB32_Premultiplied); // 16 KiB
    for (int i = 0; i < 20; ++i)
        cache.insert(SampleCache::key(QStringLiteral("t.png"), i), tile);
    EXPECT_LE(cache.totalCost(), 100 * 1024);
    EXPECT_EQ(cache.count(), 6);
    EXPECT_TRUE(cache.find(SampleCache::key(QStringLiteral("t.png"), 19)));
    EXPECT_FALSE(cache.find(SampleCache::key(QStringLiteral("t.png"), 0)));
    QImage huge(512, 512, QImage::Format_ARGB32_Premultiplied); // 1 MiB
    // A 1 MiB image on its own exceeds the budget, so insert refuses it and nothing is stored.
    EXPECT_FALSE(cache.insert(QStringLiteral("huge.png/512"), huge));
    EXPECT_FALSE(cache.find(QStringLiteral("huge.png/512")));
    // The shared bitmap cache is bounded at 64 MiB.
    EXPECT_EQ(FestivalAssets::samples().maxCost(), 64ll * 1024 * 1024);
}

} // namespace
