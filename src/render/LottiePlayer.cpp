/*
 * Loads Lottie clips through rlottie, renders their frames at a placed size and hands them to
 * views. ClipAnimation rejects JSON that fails to parse or holds out-of-range numbers. It renders
 * each frame into one scratch image and crops it to its drawn rectangle, then keeps it either
 * whole or LZ4-packed within a byte budget; frames it does not keep go out in pooled buffers that
 * return when released. ClipCoordinator allows one render in flight and sends the newest wanted
 * state once the previous render succeeds. LottiePlayer loads and renders on a two-thread pool,
 * posts results back to its own context object and reports its frame cache to RenderCaches;
 * renderNow and drawClipNow instead render on the calling thread.
 */
#include "render/LottiePlayer.h"

#include "services/RenderCaches.h"
#include "services/Resources.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QThreadPool>
#include <lz4.h>
#include <rlottie.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <vector>

namespace jubrix {

namespace {

// A clip is at most 16384 pixels a side and 2^20 frames long: numbers far beyond that are damage,
// and rlottie's rasteriser can spend minutes on a path reaching to 10^18.
bool numbersInRange(const QJsonValue& v, int depth = 0) {
    // Any number whose magnitude exceeds 4,194,304 rejects the document, which leaves room above
    // 16384-pixel sides and 2^20 frames. Nesting deeper than 256 levels is rejected as well, which
    // bounds the recursion.
    constexpr double limit = 1 << 22;
    if (depth > 256)
        return false;
    // Only numbers are checked; strings, booleans and nulls always pass.
    if (v.isDouble())
        return std::abs(v.toDouble()) <= limit;
    if (v.isArray()) {
        for (const QJsonValue& item : v.toArray())
            if (!numbersInRange(item, depth + 1))
                return false;
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!numbersInRange(it.value(), depth + 1))
                return false;
    }
    return true;
}

// Pairs each clip with the name used both to find its JSON resource and as its rlottie cache key.
struct ClipInfo {
    LottieClip clip;
    const char* raw;
};

// The single mapping in both directions: rawValue and lottieClipFromRawValue each search it
// linearly.
constexpr std::array<ClipInfo, 4> clips = {{
    {LottieClip::sleigh, "sleigh-santa"},
    {LottieClip::orangeCat, "orange-cat"},
    {LottieClip::tuxedoCat, "tuxedo-cat"},
    {LottieClip::hangingSanta, "hanging-santa"},
}};

// A pool used only for clips, capped at two threads, so at most two load or render jobs run at
// once. The static bool makes the cap be set once, on first use.
QThreadPool& clipPool() {
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(2);
        return true;
    }();
    (void)configured;
    return pool;
}

// Maps three integers to [0, 1): they are multiplied by odd constants, mixed with xor-shifts and
// divided by 2^32. The same cell and tick always give the same value, so a sparkle holds still
// until the tick changes.
double hash01(int x, int y, int z) {
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u +
                      std::uint32_t(z) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return h / 4294967296.0;
}

} // namespace

QString rawValue(LottieClip clip) {
    for (const ClipInfo& info : clips)
        if (info.clip == clip)
            return QString::fromLatin1(info.raw);
    // A clip missing from the table gets an empty name, which load then fails to find.
    return {};
}

std::optional<LottieClip> lottieClipFromRawValue(QStringView raw) {
    for (const ClipInfo& info : clips)
        if (raw == QLatin1String(info.raw))
            return info.clip;
    // The match is exact and case-sensitive.
    return std::nullopt;
}

bool discoLook(LottieClip clip) {
    // Only this clip has the disco light applied during rendering.
    return clip == LottieClip::hangingSanta;
}

// --- ClipAnimation -------------------------------------------------------------------------------

ClipAnimation::ClipAnimation(std::unique_ptr<rlottie::Animation> a)
    : animation(std::move(a)), buffers(std::make_shared<FrameBuffers>()) {}
ClipAnimation::~ClipAnimation() = default;

std::unique_ptr<ClipAnimation> ClipAnimation::fromJson(const QByteArray& json,
                                                       const QString& cacheKey) {
    // An empty buffer is refused before any parsing.
    if (json.isEmpty())
        return nullptr;
    // rlottie leaks what it has built when it meets malformed JSON part way: it is handed only
    // text that parses.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // The root may be an object or an array; either is walked in full for oversized numbers.
    if (document.isNull() || error.error != QJsonParseError::NoError ||
        !numbersInRange(document.isObject() ? QJsonValue(document.object())
                                            : QJsonValue(document.array())))
        return nullptr;
    // rlottie keeps parsed models by key: the key carries a digest so that changed text is parsed
    // again.
    const std::string key = cacheKey.toStdString() + '#' + std::to_string(qHash(json)) + '#' +
                            std::to_string(json.size());
    // The last argument asks rlottie to cache the parsed model under `key`; the empty string is
    // the resource path.
    auto parsed = rlottie::Animation::loadFromData(json.toStdString(), key, "", true);
    if (!parsed)
        return nullptr;
    std::size_t w = 0, h = 0;
    parsed->size(w, h);
    // rlottie hands negative sizes back as huge unsigned ones; sizes, lengths and rates past these
    // are damage, not clips.
    constexpr std::size_t maxSide = 16384, maxFrames = 1 << 20;
    const double rate = parsed->frameRate();
    // `!(rate > 0)` and `!(rate <= 1000)` are also true for NaN, so a non-numeric rate is refused
    // too.
    if (w == 0 || h == 0 || w > maxSide || h > maxSide || parsed->totalFrame() == 0 ||
        parsed->totalFrame() > maxFrames || !(rate > 0) || !(rate <= 1000))
        return nullptr;
    return std::unique_ptr<ClipAnimation>(new ClipAnimation(std::move(parsed)));
}

std::unique_ptr<ClipAnimation> ClipAnimation::load(LottieClip clip) {
    // The clip's raw name serves both as the file name here and as the cache key below.
    const QString path =
        Resources::path(rawValue(clip), QStringLiteral("json"), QStringLiteral("Lottie"));
    if (path.isEmpty())
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return fromJson(file.readAll(), rawValue(clip));
}

double ClipAnimation::frameRate() const {
    return animation->frameRate();
}
int ClipAnimation::totalFrames() const {
    return int(animation->totalFrame());
}

QSize ClipAnimation::naturalSize() const {
    std::size_t w = 0, h = 0;
    animation->size(w, h);
    return {int(w), int(h)};
}

// Maps elapsed time to a looping frame index. Example: 30 fps at 2.5 s gives floor(75 + 1e-9) =
// 75, which wraps to 15 in a 60-frame clip. The 1e-9 keeps a time meant to land on a frame from
// rounding down to the one before. Zero, negative and non-finite times give frame 0.
int ClipAnimation::frameAt(double seconds) const {
    const int total = totalFrames();
    if (total <= 0 || !std::isfinite(seconds) || seconds <= 0)
        return 0;
    const double frame = std::floor(seconds * frameRate() + 1e-9);
    if (!std::isfinite(frame))
        return 0;
    return int(std::fmod(frame, double(total)));
}

// Leaves the top `headroom` fraction of the height empty, then fits the clip into the rest,
// keeping its aspect ratio, and centres it. Example: pixels 400x300 with headroom 0.2 give top 60
// and available 240. A 200x100 clip then has k = min(2, 2.4) = 2 and is placed at (0, 80),
// 400x200.
QRect ClipAnimation::placement(double headroom, QSize pixels) const {
    const QSize natural = naturalSize();
    if (pixels.isEmpty() || natural.isEmpty())
        return {};
    const double f = std::isfinite(headroom) ? std::clamp(headroom, 0.0, 1.0) : 0.0;
    const int top = int(std::ceil(f * pixels.height()));
    const int available = pixels.height() - top;
    if (available <= 0)
        return {};
    const double k =
        std::min(double(pixels.width()) / natural.width(), double(available) / natural.height());
    const int w = std::max(1, int(std::lround(natural.width() * k)));
    // The height is capped at `available`, because rounding up could otherwise push the clip one
    // pixel below the area.
    const int h = std::min(available, std::max(1, int(std::lround(natural.height() * k))));
    return {(pixels.width() - w) / 2, top + (available - h) / 2, w, h};
}

// Buffers for the frames handed out but not kept: a frame is 1 to 8 MB, and a fresh allocation of
// that size comes back from the system as pages that fault in one by one on every frame. A
// buffer goes back to the pool when the last image using it goes, on whatever thread that is.
struct ClipAnimation::FrameBuffers {
    // Guards `capacity` and `free`, since giveBack can run on any thread that drops the last
    // image.
    QMutex mutex;
    // Byte size of every pooled buffer: one whole placed frame.
    std::size_t capacity = 0;
    // Spare buffers, at most three; giveBack frees any further ones.
    std::vector<std::unique_ptr<uchar[]>> free;

    // Travels with an image as its cleanup data. Its shared_ptr keeps the pool alive even after
    // the ClipAnimation has gone.
    struct Loan {
        std::shared_ptr<FrameBuffers> pool;
        std::unique_ptr<uchar[]> data;
        std::size_t capacity;
    };

    // Called by QImage when the image's data is released. The buffer is kept only if the pool's
    // capacity still matches and fewer than three are spare; otherwise `loan` frees it on return.
    static void giveBack(void* info) {
        std::unique_ptr<Loan> loan(static_cast<Loan*>(info));
        FrameBuffers& pool = *loan->pool;
        QMutexLocker lock(&pool.mutex);
        if (loan->capacity == pool.capacity && pool.free.size() < 3)
            pool.free.push_back(std::move(loan->data));
    }

    // An uninitialised image of `size`, at most `capacity` bytes, from a kept buffer if one is
    // free.
    static QImage take(const std::shared_ptr<FrameBuffers>& pool, QSize size,
                       std::size_t capacity) {
        const std::size_t bytes = std::size_t(size.width()) * std::size_t(size.height()) * 4;
        // An empty size, or a cut larger than one placed frame, gets a null image.
        if (size.isEmpty() || bytes > capacity)
            return {};
        auto loan = std::make_unique<Loan>(Loan{pool, nullptr, capacity});
        {
            QMutexLocker lock(&pool->mutex);
            // A new capacity means the placed size changed, so the spare buffers are the wrong
            // size and are dropped.
            if (pool->capacity != capacity) {
                pool->capacity = capacity;
                pool->free.clear();
            }
            if (!pool->free.empty()) {
                loan->data = std::move(pool->free.back());
                pool->free.pop_back();
            }
        }
        if (!loan->data)
            loan->data.reset(new (std::nothrow) uchar[capacity]);
        if (!loan->data)
            return {};
        uchar* bits = loan->data.get();
        // The stride is exactly width x 4, so a smaller cut uses only the front of a full-frame
        // buffer.
        QImage image(bits, size.width(), size.height(), qsizetype(size.width()) * 4,
                     QImage::Format_ARGB32_Premultiplied, &FrameBuffers::giveBack, loan.get());
        if (image.isNull())
            return {};
        // Until this point `loan` still owns the buffer, so the early returns above free it.
        loan.release(); // the image owns it now
        return image;
    }
};

namespace {

// The smallest rectangle holding every pixel that is not fully clear.
QRect drawnRect(const QImage& image) {
    // Any non-zero 32-bit pixel counts as drawn. Rows are trimmed from the top and from the bottom
    // first; a fully clear image gives an empty rect.
    const int w = image.width(), h = image.height();
    auto row = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    };
    auto rowIsClear = [&](int y) {
        const std::uint32_t* p = row(y);
        std::uint32_t any = 0;
        for (int x = 0; x < w; ++x)
            any |= p[x];
        return any == 0;
    };
    int top = 0, bottom = h - 1;
    while (top < h && rowIsClear(top))
        ++top;
    if (top == h)
        return {};
    while (bottom > top && rowIsClear(bottom))
        --bottom;
    // Only the columns outside what is already known need looking at; clear runs are skipped
    // eight pixels at a time.
    auto clear8 = [](const std::uint32_t* p) {
        return (p[0] | p[1] | p[2] | p[3] | p[4] | p[5] | p[6] | p[7]) == 0;
    };
    // `left` and `right` only move outward. Each row searches only the columns before `left` and
    // after `right`: once row one finds x = 30, the next row looks at x 0 to 29 only.
    int left = w, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const std::uint32_t* p = row(y);
        int x = 0;
        // `x + 8 <= left` keeps each eight-pixel block within the columns not yet known to be
        // drawn.
        while (x + 8 <= left && clear8(p + x))
            x += 8;
        for (; x < left; ++x)
            if (p[x]) {
                left = x;
                break;
            }
        x = w;
        // The same search from the right edge: each block stays beyond `right`.
        while (x - 8 > right && clear8(p + x - 8))
            x -= 8;
        for (--x; x > right; --x)
            if (p[x]) {
                right = x;
                break;
            }
    }
    // The two-point constructor is inclusive, so a single pixel at (5, 7) gives a 1x1 rect.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

// Returns the frame cropped to its drawn pixels, with its offset in the placed frame. On a hit the
// kept image is shared, or the packed frame is unpacked into a pooled buffer. Otherwise the frame
// is rendered into `scratch` and cropped. The crop is then kept whole or LZ4-packed while the byte
// budget allows.
ClipAnimation::Cut ClipAnimation::frameImage(int index, QSize size) {
    // A new size makes every kept frame and rectangle stale, so all of them are reset.
    if (size != cachedSize) {
        cachedSize = size;
        cachedFrames.assign(std::size_t(totalFrames()), Kept{});
        drawnRects.assign(std::size_t(totalFrames()), QRect());
        cachedTotal = 0;
        scratch = QImage();
        scratchDrawn = {};
    }
    // An index at or beyond the frame count still renders, but nothing about it is kept.
    const bool indexed = index < int(cachedFrames.size());
    if (indexed) {
        Kept& kept = cachedFrames[std::size_t(index)];
        if (!kept.image.isNull())
            return {kept.image, kept.offset};
        if (!kept.packed.isEmpty()) {
            const std::size_t capacity =
                std::size_t(cachedSize.width()) * std::size_t(cachedSize.height()) * 4;
            QImage out = FrameBuffers::take(buffers, kept.size, capacity);
            // The unpacked size must match exactly; any other result falls through to a fresh
            // render.
            const int bytes = kept.size.width() * kept.size.height() * 4;
            if (!out.isNull() &&
                LZ4_decompress_safe(kept.packed.constData(), reinterpret_cast<char*>(out.bits()),
                                    int(kept.packed.size()), bytes) == bytes)
                return {out, kept.offset};
            // No buffer to unpack into: the frame is rendered again, and kept afresh if it fits.
            cachedTotal -= kept.packed.size();
            kept = {};
        }
    }
    // A new scratch image starts fully clear. Afterwards only the last frame's drawn area needs
    // clearing, because nothing outside it was drawn.
    if (scratch.size() != size) {
        scratch = QImage(size, QImage::Format_ARGB32_Premultiplied);
        if (scratch.isNull())
            return {};
        scratch.fill(0);
    } else if (!scratchDrawn.isEmpty()) {
        // Everything outside the last frame's drawn rectangle is still clear.
        for (int y = scratchDrawn.top(); y <= scratchDrawn.bottom(); ++y)
            std::fill_n(reinterpret_cast<std::uint32_t*>(scratch.scanLine(y)) + scratchDrawn.x(),
                        scratchDrawn.width(), 0u);
    }
    // rlottie draws straight into scratch's memory, using its stride.
    rlottie::Surface surface(reinterpret_cast<std::uint32_t*>(scratch.bits()),
                             std::size_t(scratch.width()), std::size_t(scratch.height()),
                             std::size_t(scratch.bytesPerLine()));
    animation->renderSync(std::size_t(index), surface, true);
    ++rendered;
    // A frame draws the same pixels every time it is rendered at one size: its rectangle is
    // looked for once, since that means reading the whole buffer.
    QRect drawn = indexed ? drawnRects[std::size_t(index)] : QRect();
    if (!drawn.isValid()) {
        drawn = drawnRect(scratch);
        // A fully clear frame becomes a 1x1 clear cut at the origin, so the cut is never empty.
        if (drawn.isEmpty()) // nothing drawn: one clear pixel stands for the frame
            drawn = QRect(0, 0, 1, 1);
        if (indexed)
            drawnRects[std::size_t(index)] = drawn;
    }
    scratchDrawn = drawn;
    const qint64 bytes = qint64(drawn.width()) * drawn.height() * 4;
    // With packing on, whole frames may fill only half the budget. Example: a 64 MB budget leaves
    // 32 MB for whole frames, and packed frames then use the rest.
    const bool whole =
        indexed && cachedTotal + bytes <= (packing ? frameCacheBytes / 2 : frameCacheBytes);
    // A kept frame is a plain copy, shared with the caller. An unkept one goes into a pooled
    // buffer that returns when the caller drops it.
    Cut cut{whole ? scratch.copy(drawn) : copyOut(scratch, drawn), drawn.topLeft()};
    if (cut.image.isNull())
        return {};
    if (whole) {
        cachedTotal += cut.image.sizeInBytes();
        cachedFrames[std::size_t(index)] = {cut.image, {}, cut.image.size(), cut.offset};
    } else if (indexed && packing && bytes <= std::numeric_limits<int>::max() / 2) {
        packBuffer.resize(std::size_t(LZ4_compressBound(int(bytes))));
        const int packed =
            LZ4_compress_default(reinterpret_cast<const char*>(cut.image.constBits()),
                                 packBuffer.data(), int(bytes), int(packBuffer.size()));
        // A packed frame is kept only if it fits in the full budget.
        if (packed > 0 && cachedTotal + packed <= frameCacheBytes) {
            cachedTotal += packed;
            cachedFrames[std::size_t(index)] = {
                {}, QByteArray(packBuffer.data(), packed), cut.image.size(), cut.offset};
        }
    }
    return cut;
}

// Copies `part` row by row into a pooled buffer; the source offset is part.x() x 4 because each
// pixel is 4 bytes.
QImage ClipAnimation::copyOut(const QImage& source, const QRect& part) {
    // Every buffer holds a whole placed frame, so that any frame's cut fits any buffer.
    const std::size_t capacity =
        std::size_t(cachedSize.width()) * std::size_t(cachedSize.height()) * 4;
    QImage out = FrameBuffers::take(buffers, part.size(), capacity);
    if (out.isNull())
        return out;
    for (int y = 0; y < part.height(); ++y)
        std::memcpy(out.scanLine(y), source.constScanLine(part.y() + y) + part.x() * 4,
                    std::size_t(part.width()) * 4);
    return out;
}

qint64 ClipAnimation::cachedBytes() const {
    return cachedTotal;
}

void ClipAnimation::dropCachedFrames() {
    // An empty size never matches a real request, so the next frameImage call starts afresh.
    // FrameBuffers' spare list is left as it is.
    cachedSize = {};
    cachedFrames.clear();
    drawnRects.clear();
    cachedTotal = 0;
    scratch = QImage();
    scratchDrawn = {};
    packBuffer = {};
}

// Places the clip, picks the frame for the elapsed time and fetches its cut. On failure the frame
// comes back with `placed` set but no image. `rect` is in the pixel space of `state.pixels`.
ClipFrame ClipAnimation::render(const ClipState& state, bool disco) {
    ClipFrame frame;
    frame.state = state;
    frame.placed = placement(state.headroom, state.pixels);
    if (frame.placed.isEmpty())
        return frame;
    Cut cut = frameImage(frameAt(state.elapsed), frame.placed.size());
    if (cut.image.isNull())
        return frame;
    if (disco) {
        // The light changes every frame: a kept frame is lit in a copy, so it stays unlit.
        if (!cut.image.isDetached())
            cut.image = copyOut(cut.image, cut.image.rect());
        if (cut.image.isNull())
            return frame;
        applyDiscoLight(cut.image, state.elapsed, cut.offset, frame.placed.size());
    }
    // The cut's offset within the placed frame, shifted by the placement's origin.
    frame.rect = QRect(frame.placed.topLeft() + cut.offset, cut.image.size());
    frame.image = std::move(cut.image);
    return frame;
}

// Brightens premultiplied ARGB pixels with three coloured Gaussian spots and sparse sparkles.
// `origin` and `frameSize` place the cut within the whole frame, so the light does not depend on
// how the frame was cropped. Any other format is left untouched.
void applyDiscoLight(QImage& img, double t, QPoint origin, QSize frameSize) {
    if (img.isNull() || img.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const int W = frameSize.width(), H = frameSize.height();
    const int w = img.width(), h = img.height(), x0 = origin.x(), y0 = origin.y();
    struct Spot {
        double x, y, r, g, b;
    };
    // Three coloured spots sweep across the character; their paths never repeat exactly.
    const double colours[3][3] = {{1.0, 0.25, 0.78}, {0.2, 0.86, 1.0}, {1.0, 0.84, 0.22}};
    std::array<Spot, 3> spots{};
    for (int k = 0; k < 3; ++k) {
        // The spots are 120 degrees apart and advance 1.7 radians per second; the vertical path
        // runs at 1.3 times that angle.
        const double angle = 1.7 * t + k * 2 * std::numbers::pi / 3;
        spots[k] = {W * (0.5 + 0.34 * std::cos(angle)), H * (0.48 + 0.3 * std::sin(1.3 * angle)),
                    colours[k][0], colours[k][1], colours[k][2]};
    }
    // The falloff is exp(-d^2 / r^2), with r equal to 0.32 of the frame's larger side.
    const double radius = 0.32 * std::max(W, H);
    const double inv = 1 / (radius * radius);
    // The sparkles change six times a second; the count wraps so that no run length overflows it.
    const int tick = std::isfinite(t) ? int(std::fmod(std::floor(t * 6), 1 << 30)) : 0;
    // Sparkles sit only in the first two rows and columns of each cell. A 480x360 frame gives
    // cells of max(6, 15) = 15 pixels.
    const int cell = std::max(6, std::min(W, H) / 24);
    // A round Gaussian spot is the product of a column and a row falloff, so the exponentials are
    // taken once per column and row instead of once per pixel.
    // Kept per thread so that a lit frame allocates nothing once the widest cut has been seen.
    thread_local std::vector<float> columns;
    // Three runs of `w` floats, one per spot, holding each spot's horizontal falloff.
    columns.resize(std::size_t(3 * w));
    for (int k = 0; k < 3; ++k)
        for (int x = 0; x < w; ++x) {
            const double dx = x0 + x - spots[k].x;
            columns[std::size_t(k * w + x)] = float(std::exp(-dx * dx * inv));
        }
    const float* c0 = columns.data();
    const float* c1 = c0 + w;
    const float* c2 = c1 + w;
    for (int y = 0; y < h; ++y) {
        const int Y = y0 + y;
        // Each spot's row falloff, times its colour and the light's strength.
        std::array<std::array<float, 3>, 3> k{};
        for (int s = 0; s < 3; ++s) {
            const double dy = Y - spots[s].y;
            // 0.45 is the light's peak strength, reached at a spot's centre.
            const float f = float(0.45 * std::exp(-dy * dy * inv));
            k[s] = {float(spots[s].r) * f, float(spots[s].g) * f, float(spots[s].b) * f};
        }
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        if (Y % cell >= 2) {
            // No sparkles on this row: one branch-free pass the compiler can vectorise. A clear
            // pixel stays clear, since every channel is held to its alpha.
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = row[x];
                const int a = int(p >> 24);
                const float fa = float(a);
                const float lr = c0[x] * k[0][0] + c1[x] * k[1][0] + c2[x] * k[2][0];
                const float lg = c0[x] * k[0][1] + c1[x] * k[1][1] + c2[x] * k[2][1];
                const float lb = c0[x] * k[0][2] + c1[x] * k[1][2] + c2[x] * k[2][2];
                // Each channel becomes 0.8 x itself + alpha x light, capped at alpha so the pixel
                // stays premultiplied. Example: alpha 255, red 200 and light 0.3 give 160 + 76.5 +
                // 0.5, so 237.
                const int r = std::min(int(0.8f * float((p >> 16) & 0xff) + fa * lr + 0.5f), a);
                const int g = std::min(int(0.8f * float((p >> 8) & 0xff) + fa * lg + 0.5f), a);
                const int b = std::min(int(0.8f * float(p & 0xff) + fa * lb + 0.5f), a);
                row[x] = std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 |
                         std::uint32_t(b);
            }
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const QRgb p = row[x];
            const int a = qAlpha(p);
            if (a == 0)
                continue;
            const float lr = c0[x] * k[0][0] + c1[x] * k[1][0] + c2[x] * k[2][0];
            const float lg = c0[x] * k[0][1] + c1[x] * k[1][1] + c2[x] * k[2][1];
            const float lb = c0[x] * k[0][2] + c1[x] * k[1][2] + c2[x] * k[2][2];
            const int X = x0 + x;
            float sparkle = 0;
            // About 4% of cells sparkle each tick; a sparkle adds 0.9 to every channel's light.
            if (X % cell < 2 && hash01(X / cell, Y / cell, tick) < 0.04)
                sparkle = 0.9f;
            auto mix = [&](int c, float light) {
                const float v = 0.8f * c + a * (light + sparkle);
                // Here the clamp also has a lower bound, unlike the fast path.
                return std::clamp(int(v + 0.5f), 0, a);
            };
            row[x] = qRgba(mix(qRed(p), lr), mix(qGreen(p), lg), mix(qBlue(p), lb), a);
        }
    }
}

// --- ClipCoordinator -----------------------------------------------------------------------------

struct ClipCoordinator::Shared {
    // Starts a render and must call the Done it is given with its outcome.
    Render render;
    ClipState requested;
    // The last state a render succeeded for.
    std::optional<ClipState> displayed;
    bool ready = false;
    // Set while a render is in flight, so that only one runs at a time.
    bool sending = false;
    bool requestedOnce = false; // no view state yet: nothing to render
};

// State is held in a shared_ptr so that a completion arriving after the coordinator is gone finds
// only a dead weak_ptr and does nothing.
ClipCoordinator::ClipCoordinator(Render render) : shared(std::make_shared<Shared>()) {
    shared->render = std::move(render);
}

ClipCoordinator::~ClipCoordinator() = default;

// Only the newest state is kept: states updated while a render is in flight are never sent.
void ClipCoordinator::update(const ClipState& state) {
    shared->requested = state;
    shared->requestedOnce = true;
    display(shared);
}

void ClipCoordinator::setReady() {
    shared->ready = true;
    display(shared);
}

bool ClipCoordinator::ready() const {
    return shared->ready;
}
bool ClipCoordinator::sending() const {
    return shared->sending;
}
std::optional<ClipState> ClipCoordinator::displayed() const {
    return shared->displayed;
}
ClipState ClipCoordinator::requested() const {
    return shared->requested;
}

// Does nothing unless the coordinator is ready, idle, has been asked at least once and the request
// differs from what is shown.
void ClipCoordinator::display(const std::shared_ptr<Shared>& s) {
    if (!s->ready || s->sending || !s->requestedOnce)
        return;
    if (s->displayed && *s->displayed == s->requested)
        return;
    s->sending = true;
    const ClipState sent = s->requested;
    std::weak_ptr<Shared> weak = s;
    s->render(sent, [weak, sent](bool ok) {
        const auto alive = weak.lock();
        if (!alive)
            return;
        alive->sending = false;
        // A failure leaves `displayed` unchanged; nothing is retried until the next update or
        // setReady.
        if (!ok)
            return; // the next update asks again
        alive->displayed = sent;
        // Sends again if the request changed while this render ran.
        display(alive);
    });
}

// --- LottiePlayer --------------------------------------------------------------------------------

struct LottiePlayer::Worker {
    LottieClip clip;
    QMutex mutex; // guards `animation`: one render at a time
    std::unique_ptr<ClipAnimation> animation;
    // Loading is tried once; a clip that fails stays unloaded for this worker.
    bool loadTried = false;
    // Guards `receiver`, which the player's destructor clears while pool threads may be posting.
    QMutex receiverMutex;
    QObject* receiver = nullptr;

    // Runs `work` on the receiver's thread unless the player has gone.
    void post(std::function<void()> work) {
        QMutexLocker lock(&receiverMutex);
        if (receiver)
            QMetaObject::invokeMethod(receiver, std::move(work), Qt::QueuedConnection);
    }
    void detach() {
        QMutexLocker lock(&receiverMutex);
        receiver = nullptr;
    }
    // Every caller shown holds `mutex` around this call.
    bool ensureLoaded() {
        if (!loadTried) {
            loadTried = true;
            animation = ClipAnimation::load(clip);
        }
        return animation != nullptr;
    }
};

// `context` is the object that posted results run on. Each render request goes to the pool,
// renders under the worker's mutex and posts its frame back.
LottiePlayer::LottiePlayer(LottieClip clip)
    : clip_(clip), worker(std::make_shared<Worker>()), context(std::make_unique<QObject>()) {
    worker->clip = clip;
    worker->receiver = context.get();
    const bool disco = discoLook(clip);
    std::weak_ptr<Worker> weakWorker = worker;
    coordinator_ = std::make_unique<ClipCoordinator>(
        [this, weakWorker, disco](const ClipState& state, ClipCoordinator::Done done) {
            // With the worker gone, the coordinator is told the render failed.
            const auto w = weakWorker.lock();
            if (!w) {
                done(false);
                return;
            }
            clipPool().start([this, w, state, disco, done = std::move(done)]() mutable {
                ClipFrame frame;
                {
                    QMutexLocker lock(&w->mutex);
                    if (w->ensureLoaded())
                        frame = w->animation->render(state, disco);
                }
                // Delivered only while the player (and so `this`) exists.
                w->post([this, frame = std::move(frame), done = std::move(done)]() {
                    // A failed render leaves the previous frame in `latest`.
                    const bool ok = !frame.image.isNull();
                    if (ok)
                        latest = frame;
                    done(ok);
                });
            });
        });
    // The worker holds the rendered loop; reads and drops wait for a render in progress.
    cacheHandle = RenderCaches::add({QStringLiteral("clips"), RenderCaches::budgets.clips,
                                     [weakWorker]() -> std::int64_t {
                                         const auto w = weakWorker.lock();
                                         if (!w)
                                             return 0;
                                         // Waits for any render in progress, so the reported cost
                                         // is not read mid-render.
                                         QMutexLocker lock(&w->mutex);
                                         return w->animation ? w->animation->cachedBytes() : 0;
                                     },
                                     [weakWorker] {
                                         const auto w = weakWorker.lock();
                                         if (!w)
                                             return;
                                         QMutexLocker lock(&w->mutex);
                                         // Dropping also waits for a render in progress.
                                         if (w->animation)
                                             w->animation->dropCachedFrames();
                                     }});
}

// The cache entry is removed first, then the receiver is cleared so pool threads stop posting.
// Calls already queued go with `context` when it is destroyed.
LottiePlayer::~LottiePlayer() {
    RenderCaches::remove(cacheHandle);
    worker->detach();
}

// The first call also starts loading on the pool. The coordinator becomes ready once loading
// succeeds, and only then is the pending state sent.
void LottiePlayer::update(double elapsed, double headroom, QSize pixels) {
    coordinator_->update({elapsed, headroom, pixels});
    if (loadStarted)
        return;
    loadStarted = true;
    const auto w = worker;
    ClipCoordinator* coordinator = coordinator_.get();
    // The raw coordinator pointer is used only in the posted call, which runs only while the
    // player still exists.
    clipPool().start([w, coordinator]() {
        bool ok = false;
        {
            QMutexLocker lock(&w->mutex);
            ok = w->ensureLoaded();
        }
        // A clip that does not load leaves the player empty: it never becomes ready.
        if (ok)
            w->post([coordinator]() { coordinator->setReady(); });
    });
}

// Renders on the calling thread, bypassing the coordinator; it waits for any pool render that
// holds the worker's mutex.
bool LottiePlayer::renderNow(double elapsed, double headroom, QSize pixels) {
    ClipFrame frame;
    {
        QMutexLocker lock(&worker->mutex);
        if (!worker->ensureLoaded())
            return false;
        frame = worker->animation->render({elapsed, headroom, pixels}, discoLook(clip_));
    }
    if (frame.image.isNull())
        return false;
    latest = std::move(frame);
    return true;
}

std::optional<ClipFrame> LottiePlayer::latestFrame() const {
    return latest;
}

// Maps the frame's pixel rect into `rect` using per-axis scales. Example: pixels 400x300 in a
// 200x150 rect give a scale of 0.5, so a frame at (0, 80) sized 400x200 lands at (rect.x, rect.y +
// 40) sized 200x100.
void LottiePlayer::draw(Surface context, const QRectF& rect) const {
    if (!latest || latest->image.isNull() || latest->state.pixels.isEmpty())
        return;
    const double sx = rect.width() / latest->state.pixels.width();
    const double sy = rect.height() / latest->state.pixels.height();
    const QRect& r = latest->rect;
    const QRectF target(rect.x() + r.x() * sx, rect.y() + r.y() * sy, r.width() * sx,
                        r.height() * sy);
    context.draw(Image(latest->image, 1).interpolation(Image::Interpolation::high), target);
}

void drawClipNow(Surface context, LottieClip clip, double elapsed, double headroom,
                 const QRectF& rect) {
    // One animation per clip is kept for the whole process under a single lock, apart from any
    // player's own animation.
    static QMutex mutex;
    static std::map<LottieClip, std::unique_ptr<ClipAnimation>> loaded;
    const Affine& m = context.transform();
    // Pixel size = points x display scale x the larger axis scale of the current transform.
    const double perPoint = context.environment().displayScale * std::max(m.scaleX(), m.scaleY());
    const QSize pixels(int(std::lround(rect.width() * perPoint)),
                       int(std::lround(rect.height() * perPoint)));
    ClipFrame frame;
    {
        QMutexLocker lock(&mutex);
        // operator[] inserts an empty entry first; if loading fails it stays empty, so the next
        // call tries to load again.
        auto& animation = loaded[clip];
        if (!animation)
            animation = ClipAnimation::load(clip);
        if (!animation)
            return;
        frame = animation->render({elapsed, headroom, pixels}, discoLook(clip));
    }
    if (frame.image.isNull())
        return;
    const double sx = rect.width() / pixels.width(), sy = rect.height() / pixels.height();
    const QRectF target(rect.x() + frame.rect.x() * sx, rect.y() + frame.rect.y() * sy,
                        frame.rect.width() * sx, frame.rect.height() * sy);
    context.draw(Image(frame.image, 1).interpolation(Image::Interpolation::high), target);
}

} // namespace jubrix
