#include "platform/FfmpegVideoWriter.h"

#include "platform/GifVideoWriter.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace jubrix {

namespace {

QString describe(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

class FfmpegVideoWriter final : public VideoWriter {
public:
    ~FfmpegVideoWriter() override {
        if (format && format->pb && !(format->oformat->flags & AVFMT_NOFILE))
            avio_closep(&format->pb);
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        avformat_free_context(format);
        // A video that never finished is of no use to anyone.
        if (!finished && !path.isEmpty())
            QFile::remove(path);
    }

    bool open(const QString& fileName, VideoWriterFactory::Kind kind, QSize size, double fps) {
        const QByteArray name = QFile::encodeName(fileName);
        if (avformat_alloc_output_context2(&format, nullptr, nullptr, name.constData()) < 0 ||
            !format)
            return fail(QStringLiteral("no container for \"%1\"").arg(fileName));
        const AVCodec* codec = nullptr;
        AVPixelFormat pixels = AV_PIX_FMT_YUV420P;
        switch (kind) {
        case VideoWriterFactory::Kind::webm:
            codec = avcodec_find_encoder_by_name("libvpx-vp9");
            pixels = AV_PIX_FMT_YUVA420P;
            break;
        case VideoWriterFactory::Kind::mp4:
            codec = avcodec_find_encoder_by_name("libx264");
            if (!codec)
                codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
            break;
        case VideoWriterFactory::Kind::gif: // our own writer: see GifVideoWriter
            break;
        }
        if (!codec)
            return fail(QStringLiteral("this FFmpeg has no encoder for \"%1\"").arg(fileName));
        // 4:2:0 chroma needs even sides; the odd last row or column is dropped.
        const int w = size.width() & ~1;
        const int h = size.height() & ~1;
        if (w <= 0 || h <= 0)
            return fail(QStringLiteral("%1x%2 is too small for a video")
                            .arg(size.width())
                            .arg(size.height()));
        stream = avformat_new_stream(format, nullptr);
        encoder = avcodec_alloc_context3(codec);
        if (!stream || !encoder)
            return fail(QStringLiteral("out of memory"));
        const AVRational rate = av_d2q(fps, 100000);
        encoder->width = w;
        encoder->height = h;
        encoder->pix_fmt = pixels;
        encoder->framerate = rate;
        encoder->time_base = av_inv_q(rate);
        encoder->gop_size = std::max(1, int(fps * 2));
        encoder->thread_count = 0; // as many as the machine has
        if (codec->id == AV_CODEC_ID_H264) {
            av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
            av_opt_set(encoder->priv_data, "crf", "20", 0);
        } else if (codec->id == AV_CODEC_ID_VP9) {
            // Constant quality, tuned for speed: a share link, not an archive.
            encoder->bit_rate = 0;
            av_opt_set(encoder->priv_data, "crf", "32", 0);
            av_opt_set(encoder->priv_data, "deadline", "realtime", 0);
            av_opt_set(encoder->priv_data, "cpu-used", "8", 0);
            av_opt_set(encoder->priv_data, "row-mt", "1", 0);
        } else if (codec->id == AV_CODEC_ID_MPEG4) {
            encoder->bit_rate = 8'000'000;
        }
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (const int e = avcodec_open2(encoder, codec, nullptr); e < 0)
            return fail(QStringLiteral("cannot start the %1 encoder: %2")
                            .arg(QString::fromUtf8(codec->name), describe(e)));
        if (avcodec_parameters_from_context(stream->codecpar, encoder) < 0)
            return fail(QStringLiteral("cannot describe the video stream"));
        stream->time_base = encoder->time_base;
        if (!(format->oformat->flags & AVFMT_NOFILE)) {
            if (const int e = avio_open(&format->pb, name.constData(), AVIO_FLAG_WRITE); e < 0)
                return fail(QStringLiteral("cannot write \"%1\": %2").arg(fileName, describe(e)));
        }
        path = fileName; // from here on, a failure removes the file
        if (const int e = avformat_write_header(format, nullptr); e < 0)
            return fail(QStringLiteral("cannot write \"%1\": %2").arg(fileName, describe(e)));
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!frame || !packet)
            return fail(QStringLiteral("out of memory"));
        frame->format = pixels;
        frame->width = w;
        frame->height = h;
        if (av_frame_get_buffer(frame, 0) < 0)
            return fail(QStringLiteral("out of memory"));
        // Qt's ARGB32 is B, G, R, A in memory on this little-endian machine.
        scaler = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, pixels, SWS_BILINEAR, nullptr, nullptr,
                                nullptr);
        if (!scaler)
            return fail(QStringLiteral("cannot convert frames for the encoder"));
        straight.resize(std::size_t(w) * std::size_t(h));
        width = w;
        height = h;
        keepAlpha = VideoWriterFactory::keepsAlpha(kind);
        return true;
    }

    bool write(const std::uint32_t* pixels, std::ptrdiff_t stride) override {
        if (!scaler || finished)
            return fail(QStringLiteral("the video is not open"));
        // Encoders take straight alpha; opaque frames need no division.
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* src = pixels + y * stride;
            std::uint32_t* dst = straight.data() + std::size_t(y) * std::size_t(width);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = src[x], a = p >> 24;
                if (!keepAlpha || a == 255) {
                    dst[x] = p | 0xff000000u;
                } else if (a == 0) {
                    dst[x] = 0;
                } else {
                    auto ch = [&](int shift) {
                        return std::min<std::uint32_t>(255,
                                                       (((p >> shift) & 0xff) * 255 + a / 2) / a);
                    };
                    dst[x] = (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
                }
            }
        }
        if (av_frame_make_writable(frame) < 0)
            return fail(QStringLiteral("out of memory"));
        const std::uint8_t* planes[1] = {reinterpret_cast<const std::uint8_t*>(straight.data())};
        const int strides[1] = {width * 4};
        sws_scale(scaler, planes, strides, 0, height, frame->data, frame->linesize);
        frame->pts = next++;
        return encode(frame);
    }

    bool finish() override {
        if (finished)
            return true;
        if (!scaler)
            return fail(QStringLiteral("the video is not open"));
        if (!encode(nullptr))
            return false;
        if (const int e = av_write_trailer(format); e < 0)
            return fail(QStringLiteral("cannot finish \"%1\": %2").arg(path, describe(e)));
        if (!(format->oformat->flags & AVFMT_NOFILE) && avio_closep(&format->pb) < 0)
            return fail(QStringLiteral("cannot finish \"%1\"").arg(path));
        finished = true;
        return true;
    }

    QString error() const override { return message; }

private:
    bool fail(const QString& text) {
        if (message.isEmpty())
            message = text;
        return false;
    }

    bool encode(AVFrame* f) {
        if (const int e = avcodec_send_frame(encoder, f); e < 0)
            return fail(QStringLiteral("encoding failed: %1").arg(describe(e)));
        for (;;) {
            const int e = avcodec_receive_packet(encoder, packet);
            if (e == AVERROR(EAGAIN) || e == AVERROR_EOF)
                return true;
            if (e < 0)
                return fail(QStringLiteral("encoding failed: %1").arg(describe(e)));
            // One frame long: without a duration MP4's edit list cuts the last frame off.
            if (packet->duration <= 0)
                packet->duration = 1;
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (const int w = av_interleaved_write_frame(format, packet); w < 0)
                return fail(QStringLiteral("cannot write \"%1\": %2").arg(path, describe(w)));
        }
    }

    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* encoder = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::vector<std::uint32_t> straight;
    int width = 0, height = 0;
    bool keepAlpha = false;
    std::int64_t next = 0;
    bool finished = false;
    QString path, message;
};

} // namespace

std::unique_ptr<VideoWriter> FfmpegVideoWriterFactory::open(const QString& fileName, QSize size,
                                                            double framesPerSecond,
                                                            QString& error) {
    const auto kind = kindOf(fileName);
    if (!kind) {
        error = QStringLiteral("\"%1\" is not a video name (.webm, .mp4 or .gif)").arg(fileName);
        return nullptr;
    }
    if (*kind == Kind::gif)
        return openGifVideo(fileName, size, framesPerSecond, error);
    av_log_set_level(AV_LOG_ERROR);
    auto writer = std::make_unique<FfmpegVideoWriter>();
    if (!writer->open(fileName, *kind, size, framesPerSecond)) {
        error = writer->error();
        return nullptr;
    }
    return writer;
}

} // namespace jubrix
