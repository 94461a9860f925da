/*
 * Maps a file name to a writer kind by its extension, compared lower-cased: "Clip.MP4" gives mp4,
 * "clip.mov" gives none.
 */
#include "services/VideoWriter.h"

namespace jubrix {

std::optional<VideoWriterFactory::Kind> VideoWriterFactory::kindOf(const QString& fileName) {
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".webm")))
        return Kind::webm;
    if (lower.endsWith(QLatin1String(".mp4")))
        return Kind::mp4;
    if (lower.endsWith(QLatin1String(".gif")))
        return Kind::gif;
    return std::nullopt;
}

} // namespace jubrix
