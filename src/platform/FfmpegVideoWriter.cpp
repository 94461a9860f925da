/*
 * Encodes overlay frames into WebM (VP9, optionally with an alpha stream) or MP4 through FFmpeg's
 * libraries; GIF names go to a separate writer. The writer keeps a colour lane and, when the kind
 * keeps alpha, an alpha lane, each with its own encoder and worker thread. write copies a frame
 * into a pooled buffer and queues it on each active lane. The workers convert and encode, and
 * deliver pairs colour with alpha packets by timestamp under its own mutex before writing them to
 * the file. Calls run open, then write any number of times, then finish; a writer destroyed
 * unfinished deletes the file it created.
 */
#include "platform/FfmpegVideoWriter.h"

#include "platform/GifVideoWriter.h"

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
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

// Premultiplied ARGB32 to BT.709 studio-range 4:2:0 (the colours players assume for HD video),
// straightened first when the alpha goes along, in one pass without libswscale's general scaler.
void toYuv420(const std::uint32_t* pixels, int width, int height, bool straighten, AVFrame& out) {
    // Undoes premultiplication with rounding: r = 64 at a = 128 becomes (64 × 255 + 64) / 128 =
    // 128. Without straightening, the premultiplied values are used as they are, as if over black.
    auto straight = [straighten](std::uint32_t p, int& r, int& g, int& b) {
        r = int((p >> 16) & 0xff);
        g = int((p >> 8) & 0xff);
        b = int(p & 0xff);
        const int a = int(p >> 24);
        if (!straighten || a == 255)
            return;
        if (a == 0) {
            r = g = b = 0;
            return;
        }
        r = std::min(255, (r * 255 + a / 2) / a);
        g = std::min(255, (g * 255 + a / 2) / a);
        b = std::min(255, (b * 255 + a / 2) / a);
    };
    // Works in 2×2 blocks. open rounds both sides down to even, so y + 1 and x + 1 stay inside the
    // picture.
    for (int y = 0; y < height; y += 2) {
        const std::uint32_t* rows[2] = {pixels + std::ptrdiff_t(y) * width,
                                        pixels + std::ptrdiff_t(y + 1) * width};
        std::uint8_t* luma[2] = {out.data[0] + std::ptrdiff_t(y) * out.linesize[0],
                                 out.data[0] + std::ptrdiff_t(y + 1) * out.linesize[0]};
        std::uint8_t* u = out.data[1] + std::ptrdiff_t(y / 2) * out.linesize[1];
        std::uint8_t* v = out.data[2] + std::ptrdiff_t(y / 2) * out.linesize[2];
        for (int x = 0; x < width; x += 2) {
            // Overlays are mostly clear: a clear block is black, straight or not.
            if ((rows[0][x] | rows[0][x + 1] | rows[1][x] | rows[1][x + 1]) == 0) {
                // 16 is studio-range black, and 128 is neutral chroma.
                luma[0][x] = luma[0][x + 1] = luma[1][x] = luma[1][x + 1] = 16;
                u[x / 2] = v[x / 2] = 128;
                continue;
            }
            int sr = 0, sg = 0, sb = 0;
            for (int row = 0; row < 2; ++row)
                for (int k = 0; k < 2; ++k) {
                    int r, g, b;
                    straight(rows[row][x + k], r, g, b);
                    // The weights sum to 220, so white gives ((220 × 255 + 128) >> 8) + 16 = 235,
                    // and black gives 16.
                    luma[row][x + k] = std::uint8_t(((47 * r + 157 * g + 16 * b + 128) >> 8) + 16);
                    sr += r;
                    sg += g;
                    sb += b;
                }
            // Each chroma sample averages the block's four pixels, hence the shift by 10 (256 ×
            // 4). A pure blue block gives u = ((112 × 1020 + 512) >> 10) + 128 = 240.
            u[x / 2] = std::uint8_t(((-26 * sr - 87 * sg + 112 * sb + 512) >> 10) + 128);
            v[x / 2] = std::uint8_t(((112 * sr - 102 * sg - 10 * sb + 512) >> 10) + 128);
        }
    }
}

// The alpha channel as the luma of a picture of its own (its chroma stays neutral): VP9 carries
// alpha as a second stream, which players read from each frame's block additions.
void toAlphaLuma(const std::uint32_t* pixels, int width, int height, AVFrame& out) {
    // The alpha byte goes straight into luma at the full 0–255 range; open sets the chroma planes
    // to 128 once.
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = pixels + std::ptrdiff_t(y) * width;
        std::uint8_t* a = out.data[0] + std::ptrdiff_t(y) * out.linesize[0];
        for (int x = 0; x < width; ++x)
            a[x] = std::uint8_t(row[x] >> 24);
    }
}

using Pixels = std::shared_ptr<std::vector<std::uint32_t>>;

// One encoder and the thread that converts queued frames for it and encodes them.
struct Lane {
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::deque<Pixels> queued;
    std::thread worker;
    // Each lane counts its own pts. Both lanes get the same frames in the same order, so their
    // numbers match frame for frame.
    std::int64_t next = 0;

    ~Lane() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }
};

void freePackets(std::deque<AVPacket*>& packets) {
    for (AVPacket*& p : packets)
        av_packet_free(&p);
    packets.clear();
}

class FfmpegVideoWriter final : public VideoWriter {
public:
    // Setting closing with the queues emptied makes the workers quit without encoding what is
    // left. Only after they have joined are the packets and the file released.
    ~FfmpegVideoWriter() override {
        {
            std::lock_guard lock(mutex);
            closing = true;
            colour.queued.clear();
            alpha.queued.clear();
        }
        changed.notify_all();
        for (Lane* lane : {&colour, &alpha})
            if (lane->worker.joinable())
                lane->worker.join();
        freePackets(colourOut);
        freePackets(alphaOut);
        // The file is closed only when the container writes one and it was opened.
        if (format && format->pb && !(format->oformat->flags & AVFMT_NOFILE))
            avio_closep(&format->pb);
        avformat_free_context(format);
        // A video that never finished is of no use to anyone.
        if (!finished && !path.isEmpty())
            QFile::remove(path);
    }

    bool open(const QString& fileName, VideoWriterFactory::Kind kind, QSize size, double fps) {
        const QByteArray name = QFile::encodeName(fileName);
        // The container is chosen from the file name's extension.
        if (avformat_alloc_output_context2(&format, nullptr, nullptr, name.constData()) < 0 ||
            !format)
            return fail(QStringLiteral("no container for \"%1\"").arg(fileName));
        const AVCodec* codec = nullptr;
        switch (kind) {
        case VideoWriterFactory::Kind::webm:
            codec = avcodec_find_encoder_by_name("libvpx-vp9");
            break;
        case VideoWriterFactory::Kind::mp4:
            codec = avcodec_find_encoder_by_name("libx264");
            // MP4 prefers libx264 and falls back to FFmpeg's own MPEG-4 Part 2 encoder.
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
        // 1921×1081 becomes 1920×1080; a 1-point side becomes 0 and fails below.
        const int h = size.height() & ~1;
        if (w <= 0 || h <= 0)
            return fail(QStringLiteral("%1x%2 is too small for a video")
                            .arg(size.width())
                            .arg(size.height()));
        keepAlpha = VideoWriterFactory::keepsAlpha(kind);
        stream = avformat_new_stream(format, nullptr);
        // The alpha lane gets an encoder only when alpha is kept. The loops below skip any lane
        // whose codec is null.
        if (!stream || !configure(colour, codec, w, h, fps) ||
            (keepAlpha && !configure(alpha, codec, w, h, fps)))
            return fail(QStringLiteral("out of memory"));
        // Only the colour encoder describes the stream, so only it takes the global header.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            colour.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // Opened one after the other: FFmpeg holds a global lock over libvpx's start-up anyway.
        for (Lane* lane : {&colour, &alpha})
            if (lane->codec)
                if (const int e = avcodec_open2(lane->codec, codec, nullptr); e < 0)
                    return fail(QStringLiteral("cannot start the %1 encoder: %2")
                                    .arg(QString::fromUtf8(codec->name), describe(e)));
        if (avcodec_parameters_from_context(stream->codecpar, colour.codec) < 0)
            return fail(QStringLiteral("cannot describe the video stream"));
        if (keepAlpha)
            stream->codecpar->format = AV_PIX_FMT_YUVA420P; // what makes the muxer flag the alpha
        // The muxer may replace this time base when the header is written; writePacket rescales to
        // whatever it ends up as.
        stream->time_base = colour.codec->time_base;
        if (!(format->oformat->flags & AVFMT_NOFILE)) {
            if (const int e = avio_open(&format->pb, name.constData(), AVIO_FLAG_WRITE); e < 0)
                return fail(QStringLiteral("cannot write \"%1\": %2").arg(fileName, describe(e)));
        }
        path = fileName; // from here on, a failure removes the file
        if (const int e = avformat_write_header(format, nullptr); e < 0)
            return fail(QStringLiteral("cannot write \"%1\": %2").arg(fileName, describe(e)));
        // Both lanes encode plain 4:2:0 frames of the even size. The alpha lane's picture holds
        // the alpha alone.
        for (Lane* lane : {&colour, &alpha}) {
            if (!lane->codec)
                continue;
            lane->frame = av_frame_alloc();
            lane->packet = av_packet_alloc();
            if (!lane->frame || !lane->packet)
                return fail(QStringLiteral("out of memory"));
            lane->frame->format = AV_PIX_FMT_YUV420P;
            lane->frame->width = w;
            lane->frame->height = h;
            if (av_frame_get_buffer(lane->frame, 0) < 0)
                return fail(QStringLiteral("out of memory"));
        }
        // toAlphaLuma writes only luma, so the alpha picture's chroma is set to neutral once,
        // here.
        if (keepAlpha)
            for (int plane : {1, 2})
                std::memset(alpha.frame->data[plane], 128,
                            std::size_t(alpha.frame->linesize[plane]) * std::size_t(h / 2));
        opened = true;
        width = w;
        height = h;
        return true;
    }

    // Frames are converted and encoded on threads of their own (colour and alpha apart) while
    // the next is drawn.
    bool write(const std::uint32_t* pixels, std::ptrdiff_t stride) override {
        if (!opened || finished)
            return fail(QStringLiteral("the video is not open"));
        Pixels copy;
        {
            std::unique_lock lock(mutex);
            // At most two frames wait per lane, so drawing can't run far ahead of encoding. A
            // worker's failure also ends the wait.
            changed.wait(lock, [&] {
                return (colour.queued.size() < 2 && alpha.queued.size() < 2) || stopped;
            });
            if (stopped)
                return false; // the encoder's thread set the message
            // Reuses a buffer a worker handed back, if there is one.
            if (!spare.empty()) {
                copy = std::make_shared<std::vector<std::uint32_t>>(std::move(spare.back()));
                spare.pop_back();
            }
        }
        if (!copy)
            copy = std::make_shared<std::vector<std::uint32_t>>();
        // stride counts pixels, not bytes. Only the even width is copied, which drops an odd last
        // column.
        copy->resize(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(copy->data() + std::ptrdiff_t(y) * width, pixels + y * stride,
                        std::size_t(width) * 4);
        {
            std::lock_guard lock(mutex);
            // Both lanes share one buffer, and its use count tells the last lane when it is done
            // with it.
            colour.queued.push_back(copy);
            if (keepAlpha)
                alpha.queued.push_back(std::move(copy));
        }
        changed.notify_all();
        // The workers start on the first frame written.
        if (!colour.worker.joinable())
            colour.worker = std::thread([this] { encodeQueued(colour); });
        if (keepAlpha && !alpha.worker.joinable())
            alpha.worker = std::thread([this] { encodeQueued(alpha); });
        return true;
    }

    bool finish() override {
        if (finished)
            return true;
        if (!opened)
            return fail(QStringLiteral("the video is not open"));
        // Lets the workers encode every frame still queued before the encoders are flushed.
        if (!stopWorkers())
            return false;
        // The alpha first: each colour packet waits for its frame's alpha before it is written.
        if (keepAlpha && !encode(alpha, nullptr))
            return false;
        // A null frame flushes the encoder, and its last packets come out through encode and
        // deliver.
        if (!encode(colour, nullptr))
            return false;
        // A packet still waiting means the two streams produced different numbers of frames.
        if (!colourOut.empty() || !alphaOut.empty())
            return fail(QStringLiteral("the alpha stream lost step with the colour"));
        if (const int e = av_write_trailer(format); e < 0)
            return fail(QStringLiteral("cannot finish \"%1\": %2").arg(path, describe(e)));
        if (!(format->oformat->flags & AVFMT_NOFILE) && avio_closep(&format->pb) < 0)
            return fail(QStringLiteral("cannot finish \"%1\"").arg(path));
        finished = true;
        return true;
    }

    QString error() const override {
        std::lock_guard lock(messageMutex);
        return message;
    }

private:
    // Keeps only the first message and drops later ones. It returns false so callers can return
    // its result; worker threads call it too, hence its own mutex.
    bool fail(const QString& text) {
        std::lock_guard lock(messageMutex);
        if (message.isEmpty())
            message = text;
        return false;
    }

    static bool configure(Lane& lane, const AVCodec* codec, int w, int h, double fps) {
        lane.codec = avcodec_alloc_context3(codec);
        if (!lane.codec)
            return false;
        AVCodecContext* c = lane.codec;
        // 30 fps gives 30/1 and a time base of 1/30, so each pts step of 1 is one frame long;
        // 29.97 gives 2997/100.
        const AVRational rate = av_d2q(fps, 100000);
        c->width = w;
        c->height = h;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->framerate = rate;
        c->time_base = av_inv_q(rate);
        // Key frames come at most two seconds apart: 60 frames at 30 fps, and never fewer than 1.
        c->gop_size = std::max(1, int(fps * 2));
        c->color_range = AVCOL_RANGE_MPEG;
        c->colorspace = AVCOL_SPC_BT709;
        c->color_primaries = AVCOL_PRI_BT709;
        c->color_trc = AVCOL_TRC_BT709;
        c->thread_count = 0; // as many as the machine has
        if (codec->id == AV_CODEC_ID_H264) {
            av_opt_set(c->priv_data, "preset", "veryfast", 0);
            av_opt_set(c->priv_data, "crf", "20", 0);
        } else if (codec->id == AV_CODEC_ID_VP9) {
            // Constant quality, tuned for speed: a share link, not an archive.
            c->bit_rate = 0;
            av_opt_set(c->priv_data, "crf", "32", 0);
            av_opt_set(c->priv_data, "deadline", "realtime", 0);
            av_opt_set(c->priv_data, "cpu-used", "8", 0);
            av_opt_set(c->priv_data, "row-mt", "1", 0);
            // No look-ahead: libvpx otherwise readies 25 frames of buffers before the first, and
            // each frame's packet comes out as it goes in.
            av_opt_set(c->priv_data, "lag-in-frames", "0", 0);
            // Key frames at fixed places, so the colour and the alpha streams start over together.
            c->keyint_min = c->gop_size;
        } else if (codec->id == AV_CODEC_ID_MPEG4) {
            // The MPEG-4 fallback gets a fixed 8 Mbit/s target.
            c->bit_rate = 8'000'000;
        }
        return true;
    }

    // Waits for the frames in the queues; false when one of them failed.
    bool stopWorkers() {
        {
            std::lock_guard lock(mutex);
            // closing lets each worker finish its queue and then return, unlike stopped.
            closing = true;
        }
        changed.notify_all();
        for (Lane* lane : {&colour, &alpha})
            if (lane->worker.joinable())
                lane->worker.join();
        std::lock_guard lock(mutex);
        // Returns false when a worker failed; its message has already been set.
        return !stopped;
    }

    void encodeQueued(Lane& lane) {
        for (;;) {
            Pixels pixels;
            {
                std::unique_lock lock(mutex);
                // Wakes for a new frame, for closing or for a failure.
                changed.wait(lock, [&] { return !lane.queued.empty() || closing || stopped; });
                // On closing the queue is still drained first, but a failure ends the worker at
                // once.
                if (lane.queued.empty() || stopped)
                    return;
                pixels = std::move(lane.queued.front());
                lane.queued.pop_front();
            }
            // A frame has left the queue, so a write waiting for room may go on.
            changed.notify_all();
            // Converting and encoding run outside the lock, so write and the other lane aren't
            // held up.
            const bool ok = convertAndEncode(lane, pixels->data());
            std::lock_guard lock(mutex);
            // The other lane may still be reading it; the last one keeps the buffer for reuse.
            if (pixels.use_count() == 1)
                spare.push_back(std::move(*pixels));
            pixels.reset();
            // One lane's failure stops both. Queued frames are dropped, and the writer and the
            // other worker are woken to see stopped.
            if (!ok) {
                stopped = true;
                colour.queued.clear();
                alpha.queued.clear();
                changed.notify_all();
                return;
            }
        }
    }

    bool convertAndEncode(Lane& lane, const std::uint32_t* pixels) {
        // The encoder may still hold a reference to the previous frame's buffers. Making the frame
        // writable keeps this conversion from writing into them.
        if (av_frame_make_writable(lane.frame) < 0)
            return fail(QStringLiteral("out of memory"));
        if (&lane == &alpha)
            toAlphaLuma(pixels, width, height, *lane.frame);
        else
            toYuv420(pixels, width, height, keepAlpha, *lane.frame);
        lane.frame->pts = lane.next++;
        return encode(lane, lane.frame);
    }

    // Sends a frame, or null to flush, then takes every packet the encoder has ready. EAGAIN means
    // it wants more input, and EOF means the flush is complete.
    bool encode(Lane& lane, AVFrame* f) {
        if (const int e = avcodec_send_frame(lane.codec, f); e < 0)
            return fail(QStringLiteral("encoding failed: %1").arg(describe(e)));
        for (;;) {
            const int e = avcodec_receive_packet(lane.codec, lane.packet);
            if (e == AVERROR(EAGAIN) || e == AVERROR_EOF)
                return true;
            if (e < 0)
                return fail(QStringLiteral("encoding failed: %1").arg(describe(e)));
            // lane.packet is reused for each receive, so every packet moves into a fresh one
            // before it is queued.
            AVPacket* p = av_packet_alloc();
            if (!p)
                return fail(QStringLiteral("out of memory"));
            av_packet_move_ref(p, lane.packet);
            if (!deliver(&lane == &alpha ? alphaOut : colourOut, p))
                return false;
        }
    }

    // Writes every colour packet whose alpha has come (with it, as the frame's block addition).
    bool deliver(std::deque<AVPacket*>& to, AVPacket* p) {
        // Both workers deliver here, and finish does after they have stopped. This mutex
        // serialises the pairing and the writes to the file.
        std::lock_guard lock(muxMutex);
        to.push_back(p);
        // Without alpha, each colour packet is written at once; with alpha, packets go out only
        // while both queues have one to pair.
        while (!colourOut.empty() && (!keepAlpha || !alphaOut.empty())) {
            AVPacket* c = colourOut.front();
            colourOut.pop_front();
            bool ok = true;
            if (keepAlpha) {
                AVPacket* a = alphaOut.front();
                alphaOut.pop_front();
                // Packets pair in order and must carry the same pts. A mismatch is reported rather
                // than attaching the wrong alpha.
                std::uint8_t* extra =
                    a->pts != c->pts
                        ? nullptr
                        : av_packet_new_side_data(c, AV_PKT_DATA_MATROSKA_BLOCKADDITIONAL,
                                                  std::size_t(a->size) + 8);
                if (extra) {
                    // The block addition's id, 1 (big-endian): the codec's own, here the alpha.
                    std::memset(extra, 0, 8);
                    extra[7] = 1;
                    std::memcpy(extra + 8, a->data, std::size_t(a->size));
                } else {
                    ok = fail(QStringLiteral("the alpha stream lost step with the colour"));
                }
                av_packet_free(&a);
            }
            if (ok)
                ok = writePacket(c);
            // The colour packet is freed whether or not it was written.
            av_packet_free(&c);
            if (!ok)
                return false;
        }
        return true;
    }

    bool writePacket(AVPacket* packet) {
        // One frame long: without a duration MP4's edit list cuts the last frame off.
        if (packet->duration <= 0)
            packet->duration = 1;
        // E.g. from a codec time base of 1/30 to Matroska's usual 1/1000, pts 3 becomes 100.
        av_packet_rescale_ts(packet, colour.codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (const int w = av_interleaved_write_frame(format, packet); w < 0)
            return fail(QStringLiteral("cannot write \"%1\": %2").arg(path, describe(w)));
        return true;
    }

    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    Lane colour, alpha; // the alpha lane only for a video that keeps it
    bool opened = false;
    std::mutex mutex; // the queues and the flags below
    std::condition_variable changed;
    // Frame buffers handed back by the workers, for write to reuse.
    std::vector<std::vector<std::uint32_t>> spare;
    // closing means drain the queues and end; stopped means a worker failed, so everything is
    // dropped.
    bool closing = false, stopped = false;
    std::mutex muxMutex; // the packets waiting for their pair, and the file
    std::deque<AVPacket*> colourOut, alphaOut;
    // The even sizes the frames were opened with.
    int width = 0, height = 0;
    bool keepAlpha = false;
    bool finished = false;
    QString path;
    mutable std::mutex messageMutex;
    QString message;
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
    // GIF is written by a separate writer, not through FFmpeg.
    if (*kind == Kind::gif)
        return openGifVideo(fileName, size, framesPerSecond, error);
    // A process-wide setting: FFmpeg's own logging shows errors only.
    av_log_set_level(AV_LOG_ERROR);
    auto writer = std::make_unique<FfmpegVideoWriter>();
    if (!writer->open(fileName, *kind, size, framesPerSecond)) {
        // The message is read before the writer is destroyed, which also deletes any file it had
        // created.
        error = writer->error();
        return nullptr;
    }
    return writer;
}

} // namespace jubrix
