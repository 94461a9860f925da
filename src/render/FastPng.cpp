/*
 * Encodes a PNG by hand. The image is converted to RGBA8888, each row is prefixed with filter byte
 * 0, and the whole buffer is deflated in one call at level 1 with run-length matching. The
 * signature and the IHDR, IDAT and IEND chunks are then written to the file. The raw and packed
 * buffers are members reused by every call, so calls on one FastPng must not overlap.
 */
#include "render/FastPng.h"

#include <QFile>
#include <QtEndian>
#include <cstring>
#include <zlib.h>

namespace jubrix {

namespace {

void appendChunk(QByteArray& out, const char type[4], const unsigned char* data, std::size_t size) {
    char length[4];
    qToBigEndian(quint32(size), length);
    out.append(length, 4);
    // The CRC covers the type and the data but not the length, so it starts after the length bytes
    // and spans size + 4 bytes.
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto* typed = reinterpret_cast<const Bytef*>(out.constData() + start);
    char crc[4];
    qToBigEndian(quint32(crc32(0, typed, uInt(size + 4))), crc);
    out.append(crc, 4);
}

} // namespace

bool FastPng::save(const QImage& image, const QString& fileName) {
    if (image.isNull())
        return false;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int w = rgba.width(), h = rgba.height();
    // A 100-pixel row takes 1 + 400 = 401 bytes.
    const std::size_t row = std::size_t(w) * 4 + 1; // filter byte, then the pixels
    raw.resize(row * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        unsigned char* line = raw.data() + std::size_t(y) * row;
        line[0] = 0; // no filter
        std::memcpy(line + 1, rgba.constScanLine(y), row - 1);
    }
    z_stream z{};
    // 15 window bits give the zlib wrapper that PNG's IDAT data requires; memory level 8 is zlib's
    // default.
    if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
        return false;
    // deflateBound sizes the output so that a single Z_FINISH call can complete; any result other
    // than Z_STREAM_END counts as failure.
    packed.resize(deflateBound(&z, uLong(raw.size())));
    z.next_in = raw.data();
    z.avail_in = uInt(raw.size());
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    const int result = deflate(&z, Z_FINISH);
    const std::size_t packedSize = packed.size() - z.avail_out;
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        return false;

    QByteArray out;
    out.reserve(qsizetype(packedSize) + 64);
    out.append("\x89PNG\r\n\x1a\n", 8);
    unsigned char header[13];
    qToBigEndian(quint32(w), header);
    qToBigEndian(quint32(h), header + 4);
    header[8] = 8;  // bits per channel
    header[9] = 6;  // RGBA
    header[10] = 0; // deflate
    header[11] = 0; // adaptive filtering (each row says which)
    header[12] = 0; // not interlaced
    appendChunk(out, "IHDR", header, sizeof header);
    appendChunk(out, "IDAT", packed.data(), packedSize);
    appendChunk(out, "IEND", nullptr, 0);

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (file.write(out) != out.size() || !file.flush()) {
        file.close();
        QFile::remove(fileName);
        return false;
    }
    return true;
}

} // namespace jubrix
