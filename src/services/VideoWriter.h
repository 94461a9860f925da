#pragma once
// Writes rendered frames as a video file, so a celebration can be shared. The container and codec
// follow the file name: ".webm" is VP9 keeping the overlay's transparency, ".mp4" H.264 and ".gif"
// an animated GIF; frames for the last two should already be opaque.

#include <QSize>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace jubrix {

class VideoWriter {
public:
    virtual ~VideoWriter() = default;
    // Appends one frame of the size the writer was opened with: premultiplied ARGB32 pixels,
    // rows `stride` pixels apart.
    virtual bool write(const std::uint32_t* pixels, std::ptrdiff_t stride) = 0;
    // Shows, before the first write, a frame the video will hold, for formats whose colours are
    // chosen once for the whole video; the others ignore it.
    virtual void sample(const std::uint32_t* pixels, std::ptrdiff_t stride) {
        (void)pixels;
        (void)stride;
    }
    // Counts the next frame as written without its pixels when the video would leave it out
    // anyway (a GIF has no delays under a fiftieth of a second); false when it needs them.
    virtual bool passOver() { return false; }
    // Flushes the encoder and closes the file; the video is complete only after this.
    virtual bool finish() = 0;
    virtual QString error() const = 0;
};

class VideoWriterFactory {
public:
    enum class Kind { webm, mp4, gif };

    virtual ~VideoWriterFactory() = default;
    // The kind a file name asks for, from its extension (any case); none for other names.
    static std::optional<Kind> kindOf(const QString& fileName);
    // Whether frames of `kind` keep their transparency.
    static bool keepsAlpha(Kind kind) { return kind == Kind::webm; }
    // Whether `kind` takes sample frames before the first write.
    static bool takesSamples(Kind kind) { return kind == Kind::gif; }
    // Creates `fileName` and readies an encoder; null with `error` set when the format, the codec
    // or the file is not available (nothing is left behind then).
    virtual std::unique_ptr<VideoWriter> open(const QString& fileName, QSize size,
                                              double framesPerSecond, QString& error) = 0;
};

} // namespace jubrix
