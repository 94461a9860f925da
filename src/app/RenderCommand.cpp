/*
 * Implements `jubrix render`. `parse` turns the arguments into Options. `renderFrame` builds a
 * Playback from them and draws one frame through a single PlaybackView shared by every call in the
 * process. `run` then chooses one of four outputs: a directory of review sheets, a video file
 * through a VideoWriterFactory, a numbered PNG sequence encoded on a thread pool, or a single PNG.
 * Arguments are checked before any file is written, and a write that fails removes its file. A
 * QGuiApplication is created only when none exists, and it lives until the chosen path returns.
 */
#include "app/RenderCommand.h"

#include "app/PlayRequest.h"
#include "catalog/Scenes.h"
#include "content/ContentValues.h"
#include "render/FastPng.h"
#include "render/FrameSheet.h"
#include "render/SceneLayout.h"
#include "scenes/PlaybackView.h"
#include "services/VideoWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace jubrix::RenderCommand {

namespace {

// Upper bound for either side of --size; anything larger is rejected by parse.
constexpr int maxSide = 16384;
// Upper bound for --frames.
constexpr int maxFrames = 100000;

// Rejects text that does not convert as well as infinite or NaN results, so the range checks in
// parse always compare real numbers.
std::optional<double> number(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Text that toInt cannot convert, including values outside int's range, gives none.
std::optional<int> integer(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// A fixed start instant: renders do not depend on when they are made.
QDateTime renderStart() {
    return QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
}

} // namespace

// Each option takes the next argument through `value`, which advances i; only the two boolean
// flags take none. A repeated option overwrites the earlier value. Required options and content
// values are checked after the loop in a fixed order, so the message names the first failure in
// that order, not in argument order.
std::optional<Options> parse(const QStringList& args, QString& error) {
    Options o;
    bool haveScene = false, haveTime = false, haveSize = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& flag = args[i];
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("%1 needs a value").arg(flag);
                return std::nullopt;
            }
            return args[++i];
        };
        auto badValue = [&](const QString& v) {
            error = QStringLiteral("invalid value for %1: \"%2\"").arg(flag, v);
            return std::nullopt;
        };
        if (flag == u"--reduce-motion") {
            o.reduceMotion = true;
            continue;
        }
        if (flag == u"--preview") {
            o.preview = true;
            continue;
        }
        // Unknown flags are rejected before a value is read, so a stray word is reported itself
        // instead of being swallowed as some option's value.
        const bool known = flag == u"--scene" || flag == u"--time" || flag == u"--size" ||
                           flag == u"--scale" || flag == u"--run-length" || flag == u"--seed" ||
                           flag == u"--number" || flag == u"--amount" || flag == u"--currency" ||
                           flag == u"--format" || flag == u"--first" || flag == u"--second" ||
                           flag == u"--name" || flag == u"--frames" || flag == u"--fps" ||
                           flag == u"-o";
        if (!known) {
            error = QStringLiteral("unknown argument \"%1\"").arg(flag);
            return std::nullopt;
        }
        const auto v = value();
        if (!v)
            return std::nullopt;
        if (flag == u"--scene") {
            o.scene = *v;
            haveScene = true;
        } else if (flag == u"--time") {
            const auto t = number(*v);
            if (!t || *t < 0)
                return badValue(*v);
            o.time = *t;
            haveTime = true;
        } else if (flag == u"--size") {
            // "1920x1080" splits into exactly two parts; "1920", "1920x" or "1x2x3" leave w or h
            // empty and are rejected.
            const QStringList parts = v->split(u'x');
            const auto w = parts.size() == 2 ? integer(parts[0]) : std::nullopt;
            const auto h = parts.size() == 2 ? integer(parts[1]) : std::nullopt;
            if (!w || !h || *w <= 0 || *h <= 0 || *w > maxSide || *h > maxSide)
                return badValue(*v);
            o.width = *w;
            o.height = *h;
            haveSize = true;
        } else if (flag == u"--scale") {
            const auto s = number(*v);
            if (!s || *s <= 0 || *s > 8)
                return badValue(*v);
            o.scale = *s;
        } else if (flag == u"--run-length") {
            const auto l = number(*v);
            if (!l || *l <= 0)
                return badValue(*v);
            o.runLength = *l;
        } else if (flag == u"--seed") {
            const auto s = integer(*v);
            if (!s || *s < 0 || *s > 0xFFFFFF)
                return badValue(*v);
            o.seed = *s;
        } else if (flag == u"--number") {
            // The gallery accepts 1 to 9999; nothing else reaches a scene from it either.
            const auto n = integer(*v);
            if (!n || *n < 1 || *n > 9999)
                return badValue(*v);
            o.number = *n;
        } else if (flag == u"--amount") {
            o.amount = *v;
        } else if (flag == u"--currency") {
            o.currency = *v;
        } else if (flag == u"--format") {
            o.format = *v;
        } else if (flag == u"--first") {
            o.first = *v;
        } else if (flag == u"--second") {
            o.second = *v;
        } else if (flag == u"--name") {
            o.name = *v;
        } else if (flag == u"--frames") {
            const auto n = integer(*v);
            if (!n || *n <= 0 || *n > maxFrames)
                return badValue(*v);
            o.frames = *n;
        } else if (flag == u"--fps") {
            const auto f = number(*v);
            if (!f || *f <= 0 || *f > 1000)
                return badValue(*v);
            o.fps = *f;
        } else if (flag == u"-o") {
            o.output = *v;
        }
    }
    if (!haveScene) {
        error = QStringLiteral("--scene is required");
        return std::nullopt;
    }
    // Only the name is checked here; Options keeps the text, and renderFrame and runEnd look the
    // scene up again.
    if (!sceneNamed(o.scene)) {
        error = QStringLiteral("unknown scene \"%1\" (jubrix list prints the scenes)").arg(o.scene);
        return std::nullopt;
    }
    if (!haveTime) {
        error = QStringLiteral("--time is required");
        return std::nullopt;
    }
    if (!haveSize) {
        error = QStringLiteral("--size is required");
        return std::nullopt;
    }
    if (o.output.isEmpty()) {
        error = QStringLiteral("-o is required");
        return std::nullopt;
    }
    if (!RevenueCurrencies::fromRawValue(o.currency)) {
        error = QStringLiteral("unknown currency \"%1\"").arg(o.currency);
        return std::nullopt;
    }
    if (!formatNamed(o.format)) {
        error = QStringLiteral("unknown amount format \"%1\"").arg(o.format);
        return std::nullopt;
    }
    // The amount is parsed with the same arguments renderFrame passes, so an amount accepted here
    // parses there too; the two dereferences rely on the currency and format checks just above.
    if (o.amount && !RevenueAmount::parse(*o.amount, *RevenueCurrencies::fromRawValue(o.currency),
                                          *formatNamed(o.format), u".")) {
        error = QStringLiteral("invalid amount \"%1\"").arg(*o.amount);
        return std::nullopt;
    }
    return o;
}

// Allocates a fresh image on each call; a null result means failure, with `error` set.
QImage renderFrame(const Options& o, int index, QString& error) {
    QImage image;
    if (!renderFrame(o, index, image, error))
        return {};
    return image;
}

// Precondition: currency and format in `o` must name known values, as parse ensures, because they
// are dereferenced unchecked when an amount is given.
bool renderFrame(const Options& o, int index, QImage& image, QString& error) {
    const auto scene = sceneNamed(o.scene);
    if (!scene) {
        error = QStringLiteral("unknown scene \"%1\"").arg(o.scene);
        return false;
    }
    Playback playback;
    playback.scene = *scene;
    // With a fixed start, a frame depends only on the options, so the same arguments give the same
    // pixels.
    playback.start = renderStart();
    playback.runLength = o.runLength;
    playback.preview = o.preview;
    playback.number = o.number;
    playback.reduceMotion = o.reduceMotion;
    playback.revenue = RevenueAmount::sample();
    if (o.amount) {
        const auto amount = RevenueAmount::parse(
            *o.amount, *RevenueCurrencies::fromRawValue(o.currency), *formatNamed(o.format), u".");
        if (!amount) {
            error = QStringLiteral("invalid amount \"%1\"").arg(*o.amount);
            return false;
        }
        playback.revenue = *amount;
    }
    if (o.first)
        playback.caption.first = *o.first;
    if (o.second)
        playback.caption.second = *o.second;
    if (o.name)
        playback.caption.name = *o.name;

    // Frame time is --time plus index frames at --fps: with --time 2 and --fps 60, index 30 draws
    // t = 2.5 s.
    PlaybackFrame frame = playback.frameAt(o.time + index / o.fps);
    // The seed replaces the pile seed after the frame is computed.
    if (o.seed)
        frame.artwork.pileSeed = *o.seed;
    // The target is reallocated only when its size or format differs, so a reused target keeps the
    // previous frame's pixels. The view relies on those pixels when it clears only what it drew
    // before.
    if (image.size() != QSize(o.width, o.height) ||
        image.format() != QImage::Format_ARGB32_Premultiplied)
        image = QImage(o.width, o.height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        error = QStringLiteral("cannot allocate a %1x%2 image").arg(o.width).arg(o.height);
        return false;
    }
    static PlaybackView view; // one per process: keeps its buffers between frames
    view.render(frame, image, o.scale);
    return true;
}

// For the rireZizxing group, the end is the fill time for the pile length plus the burst.
// Otherwise an explicit run length wins over the scene's own duration.
std::optional<double> runEnd(const Options& o) {
    const auto scene = sceneNamed(o.scene);
    if (!scene)
        return std::nullopt;
    Playback p;
    p.scene = *scene;
    p.runLength = o.runLength;
    if (group(*scene) == SceneGroup::rireZizxing)
        return SceneLayout::fillSeconds(*scene, p.pileLength()) + SceneLayout::burstSeconds;
    if (o.runLength)
        return o.runLength;
    return duration(*scene);
}

namespace {

// Fonts and image plugins need a GUI application; no display is used.
std::unique_ptr<QGuiApplication> guiApplication() {
    // When an application already exists, none is returned and that application is used; a
    // returned one must be held for as long as rendering goes on.
    if (QCoreApplication::instance())
        return nullptr;
    // A platform set in the environment is kept; otherwise the offscreen platform is used, so no
    // display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv, so they are static to outlive it.
    static int argc = 1;
    static char name[] = "jubrix";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

// Lower-cases letters and digits and turns each run of other characters into one dash, dropping
// trailing dashes: a raw value "Big Cake!" gives "big-cake.png". A leading non-alphanumeric still
// yields a leading dash.
QString sheetFileName(SceneID scene) {
    QString name;
    for (QChar c : rawValue(scene)) {
        if (c.isLetterOrNumber())
            name += c.toLower();
        else if (!name.endsWith(u'-'))
            name += u'-';
    }
    while (name.endsWith(u'-'))
        name.chop(1);
    return name + QStringLiteral(".png");
}

// Splits the arguments into the sheet directory, the scene names and everything else. That
// remainder is passed to parse for each scene, followed by the fixed time, size and file name;
// options that would clash with those are refused.
int runSheet(const QStringList& args, QTextStream& err) {
    auto fail = [&](const QString& message) {
        err << "jubrix render: " << message << '\n';
        err.flush();
        return usageError;
    };
    QString dirName;
    QStringList sceneNames, content;
    for (int i = 0; i < args.size(); ++i) {
        // Every argument except the two flags is taken to carry a value, unknown ones included;
        // parse reports those later.
        const bool takesValue = args[i] != u"--reduce-motion" && args[i] != u"--preview";
        if (takesValue && i + 1 >= args.size())
            return fail(QStringLiteral("%1 needs a value").arg(args[i]));
        if (args[i] == u"--sheet")
            dirName = args[++i];
        else if (args[i] == u"--scene")
            sceneNames << args[++i];
        else if (args[i] == u"--time" || args[i] == u"--size" || args[i] == u"--frames" ||
                 args[i] == u"--fps" || args[i] == u"-o")
            return fail(QStringLiteral("%1 does not go with --sheet").arg(args[i]));
        else if (takesValue) {
            content << args[i];
            content << args[++i];
        } else
            content << args[i];
    }
    std::vector<SceneID> scenes;
    for (const QString& name : sceneNames) {
        const auto scene = sceneNamed(name);
        if (!scene)
            return fail(
                QStringLiteral("unknown scene \"%1\" (jubrix list prints the scenes)").arg(name));
        scenes.push_back(*scene);
    }
    // Without --scene, every scene whose artwork content is canvas or lamp gets a sheet.
    if (sceneNames.isEmpty())
        for (SceneID s : Scenes::allCases()) {
            const ArtworkContent c = SceneRegistry::traits(s).content;
            if (c == ArtworkContent::canvas || c == ArtworkContent::lamp)
                scenes.push_back(s);
        }

    // Check every request before writing anything.
    std::vector<Options> requests;
    for (SceneID s : scenes) {
        QString error;
        const auto o =
            parse(content + QStringList{QStringLiteral("--scene"), rawValue(s),
                                        QStringLiteral("--time"), QStringLiteral("0"),
                                        QStringLiteral("--size"), QStringLiteral("960x550"),
                                        QStringLiteral("-o"), sheetFileName(s)},
                  error);
        if (!o)
            return fail(error);
        requests.push_back(*o);
    }
    // The directory is made only after every request has parsed; an existing path that is not a
    // directory is refused.
    const QFileInfo dirInfo(dirName);
    if (dirInfo.exists() && !dirInfo.isDir())
        return fail(QStringLiteral("\"%1\" is not a directory").arg(dirName));
    if (!dirInfo.exists() && !QDir().mkpath(dirName))
        return fail(QStringLiteral("cannot create \"%1\"").arg(dirName));
    const QDir dir(dirName);

    for (Options o : requests) {
        const auto end = runEnd(o);
        std::vector<FrameSheet::Frame> frames;
        for (double t : sheetTimes) {
            // Each sheet time is held inside [0, end − 0.05]: with an end of 4 s, the times 6, 10
            // and 20 all become 3.95. Untimed scenes use the times as they are.
            o.time = end ? std::clamp(t, 0.0, std::max(*end - 0.05, 0.0)) : t;
            QString error;
            QImage image = renderFrame(o, 0, error);
            if (image.isNull())
                return fail(error);
            frames.push_back({std::move(image), QStringLiteral("t = %1 s").arg(o.time)});
        }
        const QImage sheet = FrameSheet::compose(o.scene, frames, 3);
        const QString file = dir.filePath(o.output);
        // A failed save removes that file, while sheets already written for earlier scenes stay.
        if (sheet.isNull() || !sheet.save(file, "PNG")) {
            QFile::remove(file);
            return fail(QStringLiteral("cannot write \"%1\"").arg(file));
        }
    }
    return 0;
}

// Extensions of files a frame sequence is not: asking for one is a mistake, not a folder name.
bool looksLikeUnsupportedFile(const QString& output) {
    static const QStringList media = {
        QStringLiteral("avi"),  QStringLiteral("mkv"),  QStringLiteral("mov"),
        QStringLiteral("m4v"),  QStringLiteral("ogv"),  QStringLiteral("ogg"),
        QStringLiteral("flv"),  QStringLiteral("wmv"),  QStringLiteral("mpg"),
        QStringLiteral("mpeg"), QStringLiteral("webp"), QStringLiteral("apng"),
        QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg")};
    const QFileInfo info(output);
    // A path that already exists as a directory is accepted even when it has one of these
    // suffixes.
    return !info.isDir() && media.contains(info.suffix().toLower());
}

// True when the path is not a directory, its parent exists and is writable, and any existing file
// at the path is writable.
bool canCreateFile(const QString& output) {
    const QFileInfo out(output);
    return !out.isDir() && QFileInfo(out.absolutePath()).isDir() &&
           QFileInfo(out.absolutePath()).isWritable() && (!out.exists() || out.isWritable());
}

// A line on stderr about once a second for exports that take longer than that; stdout stays
// quiet like the command's other modes.
class Progress {
public:
    // `next` starts at 1000 ms, so an export that finishes within its first second prints nothing.
    explicit Progress(int total) : total(total) { clock.start(); }
    // May be called after every frame; it reports only once the clock passes `next`, then moves
    // `next` a second past the current time.
    void done(int frames) {
        if (clock.elapsed() < next)
            return;
        next = clock.elapsed() + 1000;
        report(frames);
    }
    // After at least one report, a final line with the total is printed unless the last report
    // already showed it.
    void end() {
        if (shown && reported != total)
            report(total);
    }

private:
    void report(int frames) {
        QTextStream err(stderr);
        err << "jubrix render: " << frames << '/' << total << " frames\n";
        err.flush();
        shown = true;
        reported = frames;
    }
    const int total;
    QElapsedTimer clock;
    qint64 next = 1000;
    int reported = 0;
    bool shown = false;
};

// `art` (premultiplied) over the opaque `backdrop` into `out`, all of one size. Most of a
// celebration's pixels are clear or solid, which need no arithmetic.
void overBackdrop(const QImage& art, const QImage& backdrop, QImage& out) {
    // For each channel, out = art + backdrop × (255 − alpha) / 255, and the result's alpha is set
    // to 255.
    const int w = art.width();
    for (int y = 0; y < art.height(); ++y) {
        const auto* a = reinterpret_cast<const std::uint32_t*>(art.constScanLine(y));
        const auto* b = reinterpret_cast<const std::uint32_t*>(backdrop.constScanLine(y));
        auto* o = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = a[x], alpha = p >> 24;
            if (alpha == 0) {
                o[x] = b[x];
            } else if (alpha == 255) {
                o[x] = p;
            } else {
                // Two channels at a time: c + b × (255 − alpha) / 255.
                const std::uint32_t k = 255 - alpha, q = b[x];
                // Red and blue sit 16 bits apart and each product is at most 255 × 255, so neither
                // lane carries into the other. Adding 0x80 and taking (x + (x >> 8)) >> 8 divides
                // by 255 with rounding: a backdrop of 200 under alpha 128 gives 200 × 127 + 128 =
                // 25528, then (25528 + 99) >> 8 = 100.
                std::uint32_t rb = (q & 0xff00ffu) * k + 0x800080u;
                rb = ((rb + ((rb >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
                std::uint32_t ag = ((q >> 8) & 0xff00ffu) * k + 0x800080u;
                // Alpha and green were shifted into the same two lanes; masking with 0xff00ff00
                // instead of shifting back by 8 leaves each result already in its own byte.
                ag = (ag + ((ag >> 8) & 0xff00ffu)) & 0xff00ff00u;
                // The sum stays within a byte per channel when the art's premultiplied colours do
                // not exceed its alpha.
                o[x] = (p + rb + ag) | 0xff000000u;
            }
        }
    }
}

// The frame count is --frames when given; otherwise it is enough frames to reach the run's end
// from --time. For example, an end of 3 s at 60 fps from time 0 gives 180 frames, and the 1e-9
// keeps a product such as 180.0000000001 from rounding up to 181. A run already over at --time, or
// an untimed scene, needs --frames.
int runVideo(const Options& o, VideoWriterFactory& videos,
             const std::function<int(QString)>& fail) {
    int frames = 0;
    if (o.frames) {
        frames = *o.frames;
    } else if (const auto end = runEnd(o); end && *end > o.time) {
        frames = std::max(1, int(std::ceil((*end - o.time) * o.fps - 1e-9)));
    } else {
        return fail(QStringLiteral("a video of an untimed scene needs --frames N"));
    }
    // Checked before any writer is opened.
    if (!canCreateFile(o.output))
        return fail(QStringLiteral("cannot write \"%1\"").arg(o.output));
    const auto kind = VideoWriterFactory::kindOf(o.output);
    QString error;
    auto writer = videos.open(o.output, QSize(o.width, o.height), o.fps, error);
    if (!writer)
        return fail(error);
    // Only a writer kind that keeps alpha receives the frames as drawn; any other kind, or an
    // unknown one, receives them laid over the gallery backdrop, which is drawn once here.
    const bool keepAlpha = kind && VideoWriterFactory::keepsAlpha(*kind);
    // The view clears only what it drew last time into the image it drew before, so frames are
    // drawn into one image and laid over the backdrop in another.
    QImage drawn, shown, backdrop;
    if (!keepAlpha) {
        backdrop = QImage(o.width, o.height, QImage::Format_ARGB32_Premultiplied);
        shown = QImage(o.width, o.height, QImage::Format_ARGB32_Premultiplied);
        if (backdrop.isNull() || shown.isNull())
            return fail(QStringLiteral("cannot allocate a %1x%2 image").arg(o.width).arg(o.height));
        // The backdrop starts transparent before the gallery backdrop is painted into it.
        backdrop.fill(Qt::transparent);
        FrameSheet::onGalleryBackdrop(backdrop);
    }
    // Returns a pointer to `drawn` or `shown`, valid until the next call, or null with `error` set
    // when drawing fails.
    auto frameAt = [&](int i) -> const QImage* {
        if (!renderFrame(o, i, drawn, error))
            return nullptr;
        if (keepAlpha)
            return &drawn;
        overBackdrop(drawn, backdrop, shown);
        return &shown;
    };
    auto pixels = [](const QImage* image) {
        return reinterpret_cast<const std::uint32_t*>(image->constBits());
    };
    if (kind && VideoWriterFactory::takesSamples(*kind)) {
        // Frames from the whole run, so colours that appear late get their place too.
        const int samples = std::min(frames, 8);
        for (int k = 0; k < samples; ++k) {
            // Sample indices spread evenly from the first frame to the last: 100 frames give 0,
            // 14, 28, …, 99, and a single frame gives index 0 only.
            const QImage* image =
                frameAt(int((long long)(frames - 1) * k / std::max(1, samples - 1)));
            if (!image)
                return fail(error); // the writer removes its unfinished file
            // The stride is given in pixels: bytesPerLine / 4, since each pixel is four bytes.
            writer->sample(pixels(image), image->bytesPerLine() / 4);
        }
    }
    Progress progress(frames);
    for (int i = 0; i < frames; ++i) {
        // A frame the writer passes over is never drawn, but it still counts toward progress.
        if (!writer->passOver()) {
            const QImage* image = frameAt(i);
            if (!image)
                return fail(error);
            if (!writer->write(pixels(image), image->bytesPerLine() / 4))
                return fail(writer->error());
        }
        progress.done(i + 1);
    }
    if (!writer->finish())
        return fail(writer->error());
    progress.end();
    return 0;
}

// PNG encoding takes most of a frame's time: frames are drawn here, one after another (the view
// keeps its buffers), and encoded on threads of their own (Qt's global pool is where frames are
// painted), a few frames in flight at most.
class FrameEncoders {
public:
    // The pool is its own, separate from the global one. At most twice its thread count of frames
    // (at least two) are queued or encoding at once, which bounds the memory held by waiting
    // images.
    FrameEncoders() : limit(std::max(2, 2 * pool.maxThreadCount())) {}
    // Waits first, because queued tasks use this object's mutex, counter and pool.
    ~FrameEncoders() { wait(); }

    // Blocks the drawing thread while the limit is reached, then hands the image to the pool.
    void save(QImage image, const QString& file) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return inFlight < limit; });
            ++inFlight;
        }
        pool.start([this, image = std::move(image), file] {
            // One encoder per pool thread, reused for every frame that thread saves.
            thread_local FastPng png;
            const bool ok = png.save(image, file);
            std::lock_guard lock(mutex);
            // Only the first file that failed is kept for the message.
            if (!ok && failedFile.isEmpty())
                failedFile = file;
            --inFlight;
            changed.notify_all();
        });
    }
    // Waits for every frame; the first file that could not be written, if any.
    QString wait() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return inFlight == 0; });
        return failedFile;
    }
    bool failed() {
        std::lock_guard lock(mutex);
        return !failedFile.isEmpty();
    }

private:
    QThreadPool pool;
    const int limit;
    std::mutex mutex;
    std::condition_variable changed;
    int inFlight = 0;
    QString failedFile;
};

} // namespace

// --sheet is looked for before parse, since sheet arguments do not parse as render options. A
// video output, judged by its file kind, goes to runVideo; otherwise --frames chooses a PNG
// sequence and its absence a single PNG. Each `app` keeps the GUI application alive until its
// branch returns.
int run(const QStringList& args, VideoWriterFactory* videos) {
    QTextStream err(stderr);
    if (args.contains(QStringLiteral("--sheet"))) {
        const auto app = guiApplication();
        return runSheet(args, err);
    }
    auto fail = [&](const QString& message) {
        err << "jubrix render: " << message << '\n';
        err.flush();
        return usageError;
    };
    QString error;
    const auto options = parse(args, error);
    if (!options)
        return fail(error);

    if (VideoWriterFactory::kindOf(options->output)) {
        if (!videos)
            return fail(QStringLiteral("video export is not available in this build"));
        const auto app = guiApplication();
        return runVideo(*options, *videos, fail);
    }
    // Without --frames, a .png path is a single picture. With --frames, a media suffix would
    // otherwise become a directory name, so it is refused.
    if (options->frames && looksLikeUnsupportedFile(options->output))
        return fail(QStringLiteral("cannot write frames as \"%1\": give a directory for PNG "
                                   "frames, or a .webm, .mp4 or .gif file for a video")
                        .arg(options->output));

    const auto app = guiApplication();

    if (!options->frames) {
        if (!canCreateFile(options->output))
            return fail(QStringLiteral("cannot write \"%1\"").arg(options->output));
        const QImage image = renderFrame(*options, 0, error);
        if (image.isNull())
            return fail(error);
        if (!image.save(options->output, "PNG")) {
            QFile::remove(options->output);
            return fail(QStringLiteral("cannot write \"%1\"").arg(options->output));
        }
        return 0;
    }

    const QDir dir(options->output);
    const QFileInfo dirInfo(options->output);
    if (dirInfo.exists() && !dirInfo.isDir())
        return fail(QStringLiteral("\"%1\" is not a directory").arg(options->output));
    // Remembered so that a failure removes only a directory this run created.
    const bool created = !dirInfo.exists();
    if (created && !QDir().mkpath(options->output))
        return fail(QStringLiteral("cannot create \"%1\"").arg(options->output));
    if (!QFileInfo(options->output).isWritable()) {
        if (created)
            QDir().rmdir(options->output);
        return fail(QStringLiteral("cannot write into \"%1\"").arg(options->output));
    }
    QStringList written;
    QString failure;
    {
        FrameEncoders encoders;
        Progress progress(*options->frames);
        // Drawing stops at the first encoder failure; frames already queued still finish in wait.
        for (int i = 0; i < *options->frames && !encoders.failed(); ++i) {
            QImage image = renderFrame(*options, i, error);
            if (image.isNull()) {
                failure = error;
                break;
            }
            const QString file =
                dir.filePath(QStringLiteral("frame-%1.png").arg(i, 4, 10, QChar(u'0')));
            written << file;
            encoders.save(std::move(image), file);
            progress.done(i + 1);
        }
        // A drawing failure keeps its message; an encoding failure is reported only when drawing
        // succeeded.
        if (const QString bad = encoders.wait(); !bad.isEmpty() && failure.isEmpty())
            failure = QStringLiteral("cannot write \"%1\"").arg(bad);
        if (failure.isEmpty())
            progress.end();
    }
    if (!failure.isEmpty()) {
        // Leave nothing half-written behind.
        for (const QString& f : written)
            QFile::remove(f);
        if (created)
            QDir().rmdir(options->output);
        return fail(failure);
    }
    return 0;
}

} // namespace jubrix::RenderCommand
