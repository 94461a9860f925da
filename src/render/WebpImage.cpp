#include "render/WebpImage.h"

#include <QSysInfo>
#include <webp/decode.h>

namespace jubrix {

QImage decodeWebpImage(const QByteArray& bytes, const std::function<QSize(QSize natural)>& fit) {
    WebPDecoderConfig config;
    if (bytes.isEmpty() || !WebPInitDecoderConfig(&config))
        return {};
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const auto size = std::size_t(bytes.size());
    if (WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK)
        return {};
    const QSize natural(config.input.width, config.input.height);
    if (natural.isEmpty())
        return {};
    const QSize target = fit(natural);
    // A header of a few bytes may claim 16383 x 16383 pixels: a gigabyte allocated before the
    // missing data is noticed. No sheet or artwork comes near this.
    constexpr qint64 maxPixels = 4096ll * 4096;
    if (target.isEmpty() || qint64(target.width()) * target.height() > maxPixels)
        return {};
    QImage out(target, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    config.options.use_scaling = target != natural;
    config.options.scaled_width = target.width();
    config.options.scaled_height = target.height();
    // QImage's ARGB32 is one native-endian word per pixel: B, G, R, A in memory on little-endian.
    config.output.colorspace =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? MODE_bgrA : MODE_Argb;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out.bits();
    config.output.u.RGBA.stride = int(out.bytesPerLine());
    config.output.u.RGBA.size = std::size_t(out.sizeInBytes());
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    return status == VP8_STATUS_OK ? out : QImage();
}

} // namespace jubrix
