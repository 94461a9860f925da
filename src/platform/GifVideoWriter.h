#pragma once
// Animated GIFs small enough for a chat: one palette fitted to sample frames of the whole video
// (variance-splitting median cut), a fixed ordered dither so that still areas map to the same
// indices in every frame, and each frame after the first cut to the rectangle that changed, with
// the pixels that did not change left transparent. Frames are quantised and compressed on worker
// threads and written in order.

#include "services/VideoWriter.h"

#include <memory>

namespace jubrix {

// Creates `fileName` for a GIF of `size` at `framesPerSecond`; null with `error` set when the
// file cannot be written (nothing is left behind then).
std::unique_ptr<VideoWriter> openGifVideo(const QString& fileName, QSize size,
                                          double framesPerSecond, QString& error);

} // namespace jubrix
