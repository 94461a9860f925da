#pragma once
// Video files through FFmpeg's libraries: libavcodec encodes (libvpx-vp9 with alpha, libx264 or
// MPEG-4 part 2 when x264 is missing), libavformat writes the container. GIFs go to our own writer,
// whose fitted palette and frame differences FFmpeg's encoder does not make.

#include "services/VideoWriter.h"

namespace jubrix {

class FfmpegVideoWriterFactory final : public VideoWriterFactory {
public:
    std::unique_ptr<VideoWriter> open(const QString& fileName, QSize size, double framesPerSecond,
                                      QString& error) override;
};

} // namespace jubrix
