#include "platform/FfmpegVideoWriter.h"

#include "platform/GifVideoWriter.h"

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace jubrix {

namespace {

QString describe(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Premultiplied ARGB32 to BT.709 studio-range 4:2:0 (with the alpha plane when `alpha`), the
// colours players assume for HD video, in one pass without libswscale's general scaler.
void toYuv420(const std::uint32_t* pixels, int width, int height, bool alpha, AVFrame& out) {
    auto straight = [alpha](std::uint32_t p, int& r, int& g, int& b) {
        r = int((p >> 16) & 0xff);
        g = int((p >> 8) & 0xff);
        b = int(p & 0xff);
        const int a = int(p >> 24);
        if (!alpha || a == 255)
            return;
        if (a == 0) {
            r = g = b = 0;
            return;
        }
        r = std::min(255, (r * 255 + a / 2) / a);
        g = std::min(255, (g * 255 + a / 2) / a);
        b = std::min(255, (b * 255 + a / 2) / a);
    };
    for (int y = 0; y < height; y += 2) {
        const std::uint32_t* rows[2] = {pixels + std::ptrdiff_t(y) * width,
                                        pixels + std::ptrdiff_t(y + 1) * width};
        std::uint8_t* luma[2] = {out.data[0] + std::ptrdiff_t(y) * out.linesize[0],
                                 out.data[0] + std::ptrdiff_t(y + 1) * out.linesize[0]};
        std::uint8_t* u = out.data[1] + std::ptrdiff_t(y / 2) * out.linesize[1];
        std::uint8_t* v = out.data[2] + std::ptrdiff_t(y / 2) * out.linesize[2];
        std::uint8_t* opacity[2] = {nullptr, nullptr};
        if (alpha) {
            opacity[0] = out.data[3] + std::ptrdiff_t(y) * out.linesize[3];
            opacity[1] = out.data[3] + std::ptrdiff_t(y + 1) * out.linesize[3];
        }
        for (int x = 0; x < width; x += 2) {
            int sr = 0, sg = 0, sb = 0;
            for (int row = 0; row < 2; ++row)
                for (int k = 0; k < 2; ++k) {
                    const std::uint32_t p = rows[row][x + k];
                    int r, g, b;
                    straight(p, r, g, b);
                    luma[row][x + k] = std::uint8_t(((47 * r + 157 * g + 16 * b + 128) >> 8) + 16);
                    if (alpha)
                        opacity[row][x + k] = std::uint8_t(p >> 24);
                    sr += r;
                    sg += g;
                    sb += b;
                }
            u[x / 2] = std::uint8_t(((-26 * sr - 87 * sg + 112 * sb + 512) >> 10) + 128);
            v[x / 2] = std::uint8_t(((112 * sr - 102 * sg - 10 * sb + 512) >> 10) + 128);
        }
    }
}

class FfmpegVideoWriter final : public VideoWriter {
public:
    ~FfmpegVideoWriter() override {
        {
            std::lock_guard lock(mutex);
            closing = true;
            queued.clear();
        }
        changed.notify_all();
        if (worker.joinable())
            worker.join();
        if (format && format->pb && !(format->oformat->flags & AVFMT_NOFILE))
            avio_closep(&format->pb);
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
        encoder->color_range = AVCOL_RANGE_MPEG;
        encoder->colorspace = AVCOL_SPC_BT709;
        encoder->color_primaries = AVCOL_PRI_BT709;
        encoder->color_trc = AVCOL_TRC_BT709;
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
            // No look-ahead: libvpx otherwise readies 25 frames of buffers before the first.
            av_opt_set(encoder->priv_data, "lag-in-frames", "0", 0);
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
        opened = true;
        width = w;
        height = h;
        keepAlpha = VideoWriterFactory::keepsAlpha(kind);
        return true;
    }

    // Frames are converted and encoded on a thread of their own while the next is drawn.
    bool write(const std::uint32_t* pixels, std::ptrdiff_t stride) override {
        if (!opened || finished)
            return fail(QStringLiteral("the video is not open"));
        std::vector<std::uint32_t> copy;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return queued.size() < 2 || stopped; });
            if (stopped)
                return false; // the encoder's thread set the message
            if (!spare.empty()) {
                copy = std::move(spare.back());
                spare.pop_back();
            }
        }
        copy.resize(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(copy.data() + std::ptrdiff_t(y) * width, pixels + y * stride,
                        std::size_t(width) * 4);
        {
            std::lock_guard lock(mutex);
            queued.push_back(std::move(copy));
        }
        changed.notify_all();
        if (!worker.joinable())
            worker = std::thread([this] { encodeQueued(); });
        return true;
    }

    bool finish() override {
        if (finished)
            return true;
        if (!opened)
            return fail(QStringLiteral("the video is not open"));
        if (!stopWorker())
            return false;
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

    // Waits for the frames in the queue; false when one of them failed.
    bool stopWorker() {
        {
            std::lock_guard lock(mutex);
            closing = true;
        }
        changed.notify_all();
        if (worker.joinable())
            worker.join();
        std::lock_guard lock(mutex);
        return !stopped || message.isEmpty();
    }

    void encodeQueued() {
        for (;;) {
            std::vector<std::uint32_t> pixels;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !queued.empty() || closing; });
                if (queued.empty())
                    return;
                pixels = std::move(queued.front());
                queued.pop_front();
            }
            changed.notify_all();
            const bool ok = convertAndEncode(pixels.data());
            std::lock_guard lock(mutex);
            spare.push_back(std::move(pixels));
            if (!ok) {
                stopped = true;
                queued.clear();
                changed.notify_all();
                return;
            }
        }
    }

    bool convertAndEncode(const std::uint32_t* pixels) {
        if (av_frame_make_writable(frame) < 0)
            return fail(QStringLiteral("out of memory"));
        toYuv420(pixels, width, height, keepAlpha, *frame);
        frame->pts = next++;
        return encode(frame);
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
    bool opened = false;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<std::uint32_t>> queued; // frames waiting for the encoder
    std::vector<std::vector<std::uint32_t>> spare;
    bool closing = false, stopped = false;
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
