// Writers for rendered sheets: the WebP the app loads, and a PNG preview over a checkerboard.
#pragma once

#include "Render.h"

#include <string>

namespace turntables {

// Lossy colour with lossless alpha; single-threaded encoding, so equal pixels give equal bytes.
bool writeWebp(const Image& img, const std::string& path);

// The sheet composited over a grey checkerboard, for looking at the result.
bool writePreviewPng(const Image& img, const std::string& path);

} // namespace turntables
