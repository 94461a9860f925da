#pragma once
// `jubrix render`: draws any scene at any time and size without a display, through the same
// frame path as the overlay windows.
//
//   jubrix render --scene NAME --time T --size WxH [--scale S] [--reduce-motion] [--preview]
//                 [--run-length L] [--seed N] [--number N]
//                 [--amount TEXT --currency C --format F] [--first TEXT --second TEXT --name TEXT]
//                 -o FILE.png   (F: full, international or indian, or the format's own name)
//   jubrix render ... --frames N --fps F -o DIR      (DIR/frame-0000.png, ...)
//   jubrix render ... [--frames N] [--fps F] -o FILE.webm | FILE.mp4 | FILE.gif
//                 a video (without --frames: from --time to the end of the run); WebM keeps
//                 the transparency, MP4 and GIF show the artwork over the gallery's backdrop;
//                 a GIF leaves out frames that would show for less than 0.02 s
// Exports of more than a second report their progress on stderr about once a second.
//   jubrix render --sheet DIR [--scene NAME]... [content options]
//                 one review sheet per scene (every canvas scene without --scene): six frames
//                 at 960x550 over the preview backdrop, at the sheet times, kept inside the run
//
// --size is the image size in pixels; --scale the display scale (pixels per point, default 1).
// Any invalid argument or unwritable output prints one message on stderr and exits with 2,
// writing nothing.

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

namespace jubrix {

class VideoWriterFactory;

namespace RenderCommand {

inline constexpr int usageError = 2;

struct Options {
    QString scene;
    double time = 0;
    int width = 0;
    int height = 0;
    double scale = 1;
    bool reduceMotion = false;
    bool preview = false;
    std::optional<double> runLength;
    std::optional<int> seed;
    std::optional<int> number;
    std::optional<QString> amount;
    QString currency = QStringLiteral("USD");
    QString format = QStringLiteral("full");
    std::optional<QString> first, second, name;
    std::optional<int> frames;
    double fps = 60;
    QString output;
};

// Parses the arguments after "render"; on failure returns none and sets `error`.
std::optional<Options> parse(const QStringList& args, QString& error);

// Draws frame `index` (0 for a single picture) of the request; `error` is set and a null image
// returned when the content arguments are invalid.
QImage renderFrame(const Options& options, int index, QString& error);
// The same into `target`, which keeps its pixels from one frame to the next (it is made the
// requested size first); false with `error` set on failure.
bool renderFrame(const Options& options, int index, QImage& target, QString& error);

// The times a review sheet shows, kept inside a timed run (the last just before it ends).
inline constexpr double sheetTimes[] = {0.5, 1.5, 3, 6, 10, 20};
// When the run of the request ends (toy runs: at the burst plus its fade); none when untimed.
std::optional<double> runEnd(const Options& options);

// Runs the whole command (arguments after "render"); returns the process exit code. Videos are
// written through `videos` (none: asking for one is an error).
int run(const QStringList& args, VideoWriterFactory* videos = nullptr);

} // namespace RenderCommand

} // namespace jubrix
