#include "render/LottiePlayer.h"

#include "services/RenderCaches.h"
#include "services/Resources.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QThreadPool>
#include <rlottie.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

namespace jubrix {

namespace {

// A clip is at most 16384 pixels a side and 2^20 frames long: numbers far beyond that are damage,
// and rlottie's rasteriser can spend minutes on a path reaching to 10^18.
bool numbersInRange(const QJsonValue& v, int depth = 0) {
    constexpr double limit = 1 << 22;
    if (depth > 256)
        return false;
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

struct ClipInfo {
    LottieClip clip;
    const char* raw;
};

constexpr std::array<ClipInfo, 4> clips = {{
    {LottieClip::sleigh, "sleigh-santa"},
    {LottieClip::orangeCat, "orange-cat"},
    {LottieClip::tuxedoCat, "tuxedo-cat"},
    {LottieClip::hangingSanta, "hanging-santa"},
}};

QThreadPool& clipPool() {
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(2);
        return true;
    }();
    (void)configured;
    return pool;
}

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
    return {};
}

std::optional<LottieClip> lottieClipFromRawValue(QStringView raw) {
    for (const ClipInfo& info : clips)
        if (raw == QLatin1String(info.raw))
            return info.clip;
    return std::nullopt;
}

bool discoLook(LottieClip clip) {
    return clip == LottieClip::hangingSanta;
}

// --- ClipAnimation -------------------------------------------------------------------------------

ClipAnimation::ClipAnimation(std::unique_ptr<rlottie::Animation> a) : animation(std::move(a)) {}
ClipAnimation::~ClipAnimation() = default;

std::unique_ptr<ClipAnimation> ClipAnimation::fromJson(const QByteArray& json,
                                                       const QString& cacheKey) {
    if (json.isEmpty())
        return nullptr;
    // rlottie leaks what it has built when it meets malformed JSON part way: it is handed only
    // text that parses.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (document.isNull() || error.error != QJsonParseError::NoError ||
        !numbersInRange(document.isObject() ? QJsonValue(document.object())
                                            : QJsonValue(document.array())))
        return nullptr;
    // rlottie keeps parsed models by key: the key carries a digest so that changed text is parsed
    // again.
    const std::string key = cacheKey.toStdString() + '#' + std::to_string(qHash(json)) + '#' +
                            std::to_string(json.size());
    auto parsed = rlottie::Animation::loadFromData(json.toStdString(), key, "", true);
    if (!parsed)
        return nullptr;
    std::size_t w = 0, h = 0;
    parsed->size(w, h);
    // rlottie hands negative sizes back as huge unsigned ones; sizes, lengths and rates past these
    // are damage, not clips.
    constexpr std::size_t maxSide = 16384, maxFrames = 1 << 20;
    const double rate = parsed->frameRate();
    if (w == 0 || h == 0 || w > maxSide || h > maxSide || parsed->totalFrame() == 0 ||
        parsed->totalFrame() > maxFrames || !(rate > 0) || !(rate <= 1000))
        return nullptr;
    return std::unique_ptr<ClipAnimation>(new ClipAnimation(std::move(parsed)));
}

std::unique_ptr<ClipAnimation> ClipAnimation::load(LottieClip clip) {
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

int ClipAnimation::frameAt(double seconds) const {
    const int total = totalFrames();
    if (total <= 0 || !std::isfinite(seconds) || seconds <= 0)
        return 0;
    const double frame = std::floor(seconds * frameRate() + 1e-9);
    if (!std::isfinite(frame))
        return 0;
    return int(std::fmod(frame, double(total)));
}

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
    const int h = std::min(available, std::max(1, int(std::lround(natural.height() * k))));
    return {(pixels.width() - w) / 2, top + (available - h) / 2, w, h};
}

QImage ClipAnimation::frameImage(int index, QSize size) {
    if (size != cachedSize) {
        cachedSize = size;
        cachedFrames.clear();
        const qint64 loopBytes = qint64(size.width()) * size.height() * 4 * totalFrames();
        if (loopBytes <= frameCacheBytes)
            cachedFrames.resize(std::size_t(totalFrames()));
    }
    if (index < int(cachedFrames.size()) && !cachedFrames[std::size_t(index)].isNull())
        return cachedFrames[std::size_t(index)];
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(0);
    rlottie::Surface surface(reinterpret_cast<std::uint32_t*>(image.bits()),
                             std::size_t(image.width()), std::size_t(image.height()),
                             std::size_t(image.bytesPerLine()));
    animation->renderSync(std::size_t(index), surface, true);
    ++rendered;
    if (index < int(cachedFrames.size()))
        cachedFrames[std::size_t(index)] = image;
    return image;
}

qint64 ClipAnimation::cachedBytes() const {
    qint64 bytes = 0;
    for (const QImage& frame : cachedFrames)
        bytes += frame.sizeInBytes();
    return bytes;
}

void ClipAnimation::dropCachedFrames() {
    cachedSize = {};
    cachedFrames.clear();
}

ClipFrame ClipAnimation::render(const ClipState& state, bool disco) {
    ClipFrame frame;
    frame.state = state;
    frame.rect = placement(state.headroom, state.pixels);
    if (frame.rect.isEmpty())
        return frame;
    QImage image = frameImage(frameAt(state.elapsed), frame.rect.size());
    if (image.isNull())
        return frame;
    if (disco) {
        // The light changes every frame; writing detaches a kept frame, so it stays unlit.
        applyDiscoLight(image, state.elapsed);
    }
    frame.image = std::move(image);
    return frame;
}

void applyDiscoLight(QImage& img, double t) {
    if (img.isNull() || img.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const int W = img.width(), H = img.height();
    struct Spot {
        double x, y, r, g, b;
    };
    // Three coloured spots sweep across the character; their paths never repeat exactly.
    const double colours[3][3] = {{1.0, 0.25, 0.78}, {0.2, 0.86, 1.0}, {1.0, 0.84, 0.22}};
    std::array<Spot, 3> spots{};
    for (int k = 0; k < 3; ++k) {
        const double angle = 1.7 * t + k * 2 * std::numbers::pi / 3;
        spots[k] = {W * (0.5 + 0.34 * std::cos(angle)), H * (0.48 + 0.3 * std::sin(1.3 * angle)),
                    colours[k][0], colours[k][1], colours[k][2]};
    }
    const double radius = 0.32 * std::max(W, H);
    const double inv = 1 / (radius * radius);
    // The sparkles change six times a second; the count wraps so that no run length overflows it.
    const int tick = std::isfinite(t) ? int(std::fmod(std::floor(t * 6), 1 << 30)) : 0;
    const int cell = std::max(6, std::min(W, H) / 24);
    // A round Gaussian spot is the product of a column and a row falloff, so the exponentials are
    // taken once per column and row instead of once per pixel.
    std::vector<float> columns(std::size_t(3 * W));
    for (int k = 0; k < 3; ++k)
        for (int x = 0; x < W; ++x) {
            const double dx = x - spots[k].x;
            columns[std::size_t(k * W + x)] = float(std::exp(-dx * dx * inv));
        }
    for (int y = 0; y < H; ++y) {
        std::array<float, 3> rowFalloff{};
        for (int k = 0; k < 3; ++k) {
            const double dy = y - spots[k].y;
            rowFalloff[k] = float(std::exp(-dy * dy * inv));
        }
        const bool sparkleRow = y % cell < 2;
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < W; ++x) {
            const QRgb p = row[x];
            const int a = qAlpha(p);
            if (a == 0)
                continue;
            float lr = 0, lg = 0, lb = 0;
            for (int k = 0; k < 3; ++k) {
                const float w = columns[std::size_t(k * W + x)] * rowFalloff[k];
                lr += float(spots[k].r) * w;
                lg += float(spots[k].g) * w;
                lb += float(spots[k].b) * w;
            }
            float sparkle = 0;
            if (sparkleRow && x % cell < 2 && hash01(x / cell, y / cell, tick) < 0.04)
                sparkle = 1;
            auto mix = [&](int c, float light) {
                const float v = 0.8f * c + a * (0.45f * light + 0.9f * sparkle);
                return std::clamp(int(v + 0.5f), 0, a);
            };
            row[x] = qRgba(mix(qRed(p), lr), mix(qGreen(p), lg), mix(qBlue(p), lb), a);
        }
    }
}

// --- ClipCoordinator -----------------------------------------------------------------------------

struct ClipCoordinator::Shared {
    Render render;
    ClipState requested;
    std::optional<ClipState> displayed;
    bool ready = false;
    bool sending = false;
    bool requestedOnce = false; // no view state yet: nothing to render
};

ClipCoordinator::ClipCoordinator(Render render) : shared(std::make_shared<Shared>()) {
    shared->render = std::move(render);
}

ClipCoordinator::~ClipCoordinator() = default;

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
        if (!ok)
            return; // the next update asks again
        alive->displayed = sent;
        display(alive);
    });
}

// --- LottiePlayer --------------------------------------------------------------------------------

struct LottiePlayer::Worker {
    LottieClip clip;
    QMutex mutex; // guards `animation`: one render at a time
    std::unique_ptr<ClipAnimation> animation;
    bool loadTried = false;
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
    bool ensureLoaded() {
        if (!loadTried) {
            loadTried = true;
            animation = ClipAnimation::load(clip);
        }
        return animation != nullptr;
    }
};

LottiePlayer::LottiePlayer(LottieClip clip)
    : clip_(clip), worker(std::make_shared<Worker>()), context(std::make_unique<QObject>()) {
    worker->clip = clip;
    worker->receiver = context.get();
    const bool disco = discoLook(clip);
    std::weak_ptr<Worker> weakWorker = worker;
    coordinator_ = std::make_unique<ClipCoordinator>(
        [this, weakWorker, disco](const ClipState& state, ClipCoordinator::Done done) {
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
                                         QMutexLocker lock(&w->mutex);
                                         return w->animation ? w->animation->cachedBytes() : 0;
                                     },
                                     [weakWorker] {
                                         const auto w = weakWorker.lock();
                                         if (!w)
                                             return;
                                         QMutexLocker lock(&w->mutex);
                                         if (w->animation)
                                             w->animation->dropCachedFrames();
                                     }});
}

LottiePlayer::~LottiePlayer() {
    RenderCaches::remove(cacheHandle);
    worker->detach();
}

void LottiePlayer::update(double elapsed, double headroom, QSize pixels) {
    coordinator_->update({elapsed, headroom, pixels});
    if (loadStarted)
        return;
    loadStarted = true;
    const auto w = worker;
    ClipCoordinator* coordinator = coordinator_.get();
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
    static QMutex mutex;
    static std::map<LottieClip, std::unique_ptr<ClipAnimation>> loaded;
    const Affine& m = context.transform();
    const double perPoint = context.environment().displayScale * std::max(m.scaleX(), m.scaleY());
    const QSize pixels(int(std::lround(rect.width() * perPoint)),
                       int(std::lround(rect.height() * perPoint)));
    ClipFrame frame;
    {
        QMutexLocker lock(&mutex);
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
