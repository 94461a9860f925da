#pragma once
// Character clips in the Lottie JSON format ("Lottie/<name>.json"), rendered natively with
// rlottie. A `LottiePlayer` renders frames on a worker thread under the coordinator's rules: one
// render in flight, the newest requested state wins, an unchanged state is not rendered again.
// The character is fitted below the top headroom fraction of the view; "hanging-santa" gets the
// disco lighting.

#include "render/Surface.h"
#include "services/RenderCaches.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace rlottie {
class Animation;
}

namespace jubrix {

enum class LottieClip { sleigh, orangeCat, tuxedoCat, hangingSanta };

QString rawValue(LottieClip clip);
std::optional<LottieClip> lottieClipFromRawValue(QStringView raw);
// The disco look is on for "hanging-santa" only; the glass look is never used.
bool discoLook(LottieClip clip);

// One state the view asks to see.
struct ClipState {
    double elapsed = 0;  // seconds
    double headroom = 0; // fraction of the height kept free at the top
    QSize pixels;        // view size in device pixels
    bool operator==(const ClipState&) const = default;
};

// One rendered frame: `image` goes at `rect` within a view of `state.pixels`. The clip is placed
// at `placed`; `rect` is the part of it that holds the character's pixels (a frame is kept cut to
// what it draws, so that a whole loop fits its budget and the light touches only the character).
struct ClipFrame {
    ClipState state;
    QImage image; // ARGB32 premultiplied
    QRect rect;
    QRect placed;
};

// A parsed clip. Not safe for concurrent use: one render at a time.
class ClipAnimation {
public:
    ~ClipAnimation();
    // From clip JSON text; `cacheKey` names the parsed model in rlottie's cache. Null on bad JSON.
    static std::unique_ptr<ClipAnimation> fromJson(const QByteArray& json, const QString& cacheKey);
    // From the resources tree; null when the file is missing or does not parse.
    static std::unique_ptr<ClipAnimation> load(LottieClip clip);

    double frameRate() const;
    int totalFrames() const;
    QSize naturalSize() const;
    // The clip loops: the frame shown `seconds` into it.
    int frameAt(double seconds) const;
    // Where the clip goes in a view: fitted whole below the headroom, centred in what is left.
    QRect placement(double headroom, QSize pixels) const;
    // Null when the view is empty or the headroom leaves no room.
    ClipFrame render(const ClipState& state, bool disco);

    // A looping clip shows the same frames over and over: frames, cut to what they draw, are kept
    // until the size changes, as long as they fit in this many bytes together. The first half of
    // the budget holds frames as they are; past it frames are kept packed (LZ4), so that a whole
    // loop of a large character fits, at the cost of unpacking each frame when it is shown.
    static constexpr qint64 frameCacheBytes = RenderCaches::budgets.clips;
    // Off: every frame is kept as it is, until the budget is full (tests of the budget).
    void setPacking(bool on) { packing = on; }
    // Frames rendered by rlottie so far (tests and benchmarks watch this).
    int renderedFrames() const { return rendered; }
    qint64 cachedBytes() const;
    void dropCachedFrames();

private:
    struct Cut {
        QImage image;  // the drawn part of the frame
        QPoint offset; // where it sits in the placed frame
    };
    // A kept frame: its cut as it is, or packed.
    struct Kept {
        QImage image;
        QByteArray packed;
        QSize size;
        QPoint offset;
        bool empty() const { return image.isNull() && packed.isEmpty(); }
    };
    struct FrameBuffers;
    explicit ClipAnimation(std::unique_ptr<rlottie::Animation> animation);
    Cut frameImage(int index, QSize size);
    // `part` of `source` in a pooled buffer.
    QImage copyOut(const QImage& source, const QRect& part);

    std::unique_ptr<rlottie::Animation> animation;
    QSize cachedSize;
    std::vector<Kept> cachedFrames; // by frame index
    std::vector<QRect> drawnRects;  // by frame index, once a frame has been rendered at this size
    qint64 cachedTotal = 0;
    QImage scratch; // rlottie draws here; reused so that a frame not kept allocates only its cut
    QRect scratchDrawn; // what the last render left in `scratch`
    std::vector<char> packBuffer;
    std::shared_ptr<FrameBuffers> buffers;
    int rendered = 0;
    bool packing = true;
};

// The disco lighting: moving coloured spots and sparkles over the character's pixels only. The
// light is laid out over a frame of `frameSize` of which `premultiplied` is the part at `origin`.
void applyDiscoLight(QImage& premultiplied, double seconds, QPoint origin, QSize frameSize);
inline void applyDiscoLight(QImage& premultiplied, double seconds) {
    applyDiscoLight(premultiplied, seconds, {}, premultiplied.size());
}

// The scheduling rules, independent of how frames are made. `render` starts one render and must
// call `done(ok)` exactly once, later or at once, on the coordinator's thread.
class ClipCoordinator {
public:
    using Done = std::function<void(bool ok)>;
    using Render = std::function<void(const ClipState& state, Done done)>;

    explicit ClipCoordinator(Render render);
    ~ClipCoordinator();

    // The view's latest values; renders when ready, idle and changed.
    void update(const ClipState& state);
    // The clip is loaded: renders the latest values.
    void setReady();

    bool ready() const;
    bool sending() const;
    std::optional<ClipState> displayed() const;
    ClipState requested() const;

private:
    struct Shared;
    static void display(const std::shared_ptr<Shared>& shared);
    std::shared_ptr<Shared> shared;
};

class LottiePlayer {
public:
    explicit LottiePlayer(LottieClip clip);
    ~LottiePlayer();
    LottiePlayer(const LottiePlayer&) = delete;
    LottiePlayer& operator=(const LottiePlayer&) = delete;

    LottieClip clip() const { return clip_; }

    // Called by the view every frame (on the thread that created the player, which must run an
    // event loop). Loads the clip on first use, on the worker.
    void update(double elapsed, double headroom, QSize pixels);
    // Headless use: loads and renders this state now on the calling thread.
    bool renderNow(double elapsed, double headroom, QSize pixels);

    // The latest finished frame, drawn into `rect` (points) scaled from the view's pixels. Draws
    // nothing before the first frame.
    void draw(Surface context, const QRectF& rect) const;
    std::optional<ClipFrame> latestFrame() const;
    const ClipCoordinator& coordinator() const { return *coordinator_; }

private:
    struct Worker;
    LottieClip clip_;
    std::shared_ptr<Worker> worker;
    std::unique_ptr<QObject> context; // delivers worker results on the owner thread
    std::unique_ptr<ClipCoordinator> coordinator_;
    std::optional<ClipFrame> latest;
    bool loadStarted = false;
    int cacheHandle = -1;
};

// Renders one state of a clip now and draws it into `rect`; for headless rendering.
void drawClipNow(Surface context, LottieClip clip, double elapsed, double headroom,
                 const QRectF& rect);

} // namespace jubrix
