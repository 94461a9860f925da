#pragma once
// Decodes an audio file (m4a/AAC, mp3, wav and anything else FFmpeg reads) to the mixer's
// format: interleaved stereo float at 48 kHz.

#include "audio/Mixer.h"

#include <QString>
#include <memory>

namespace jubrix {

// Null when the file is missing, truncated, undecodable or silent-empty. Encoder padding is
// trimmed so loops are gapless: AAC to the stream's declared duration, mp3 as decoded.
std::shared_ptr<const AudioClip> decodeAudioFile(const QString& path);

} // namespace jubrix
