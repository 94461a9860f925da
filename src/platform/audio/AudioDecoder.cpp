/*
 * Decodes the best audio stream of a file with FFmpeg and resamples each decoded frame onto the
 * end of one interleaved float stereo buffer at the mixer's rate. Decoder::run opens the container
 * and codec, feeds packets, and drains frames through receive(). The first frame decides the
 * resampler's input layout and rate. After end of stream it flushes the decoder, then the
 * resampler, and checks the length against the container's declared duration. Every failure
 * returns null instead of a partial clip, and the closer-owned FFmpeg objects are freed on each
 * early return.
 */
#include "platform/audio/AudioDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <QFile>
#include <cmath>

namespace jubrix {

namespace {

// The FFmpeg free functions take a pointer to the pointer. Each closer hands over the address of
// its own copy.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrCloser {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Frames the container says the stream holds, at the mixer's rate; -1 when it does not say.
std::int64_t declaredFrames(const AVFormatContext* format, const AVStream* stream) {
    // The stream's duration, in its time base, is preferred. Otherwise the container's, in
    // AV_TIME_BASE units. Example: 441000 at 1/44100 is 10 s, which gives 480000 frames at 48 kHz.
    double seconds = -1;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
    return seconds > 0 ? std::llround(seconds * Mixer::sampleRate) : -1;
}

class Decoder {
public:
    std::shared_ptr<const AudioClip> run(const QString& path) {
        const QByteArray file = QFile::encodeName(path);
        AVFormatContext* raw = nullptr;
        if (avformat_open_input(&raw, file.constData(), nullptr, nullptr) < 0)
            return nullptr;
        format.reset(raw);
        if (avformat_find_stream_info(format.get(), nullptr) < 0)
            return nullptr;
        const AVCodec* codec = nullptr;
        streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (streamIndex < 0 || !codec)
            return nullptr;
        const AVStream* stream = format->streams[streamIndex];
        codecContext.reset(avcodec_alloc_context3(codec));
        if (!codecContext ||
            avcodec_parameters_to_context(codecContext.get(), stream->codecpar) < 0)
            return nullptr;
        codecContext->pkt_timebase = stream->time_base;
        if (avcodec_open2(codecContext.get(), codec, nullptr) < 0)
            return nullptr;

        packet.reset(av_packet_alloc());
        frame.reset(av_frame_alloc());
        if (!packet || !frame)
            return nullptr;

        bool damaged = false;
        while (true) {
            const int read = av_read_frame(format.get(), packet.get());
            if (read == AVERROR_EOF)
                break;
            if (read < 0) {
                damaged = true; // an I/O error or a broken container
                break;
            }
            // Packets of other streams are skipped but still unreferenced below.
            if (packet->stream_index == streamIndex) {
                const int sent = avcodec_send_packet(codecContext.get(), packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN))
                    damaged = true;
                if (!receive())
                    damaged = true;
            }
            av_packet_unref(packet.get());
            if (damaged)
                break;
        }
        if (damaged)
            return nullptr;
        // A null packet puts the decoder into draining mode, and receive() collects the frames it
        // still holds until EOF.
        avcodec_send_packet(codecContext.get(), nullptr);
        if (!receive() || !flushResampler())
            return nullptr;
        if (clip->samples.empty())
            return nullptr;

        const std::int64_t declared = declaredFrames(format.get(), stream);
        if (declared > 0) {
            // Far fewer frames than declared: the file was cut short.
            if (clip->frames() < declared - declared / 50 - 4800)
                return nullptr;
            // AAC ends on whole 1024-frame packets; the rest is encoder padding. mp3 decoders
            // already drop their padding (LAME's gapless header), so their count stands.
            if (codecContext->codec_id == AV_CODEC_ID_AAC && clip->frames() > declared)
                clip->samples.resize(static_cast<std::size_t>(declared) * Mixer::channels);
        }
        clip->samples.shrink_to_fit();
        return clip;
    }

private:
    // Built once, from the first decoded frame. The frame's layout is used when it has one, else
    // the codec's channel count, else stereo.
    bool ensureResampler(const AVFrame* f) {
        if (resampler)
            return true;
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        AVChannelLayout in{};
        if (f->ch_layout.nb_channels > 0)
            av_channel_layout_copy(&in, &f->ch_layout);
        else
            av_channel_layout_default(&in, codecContext->ch_layout.nb_channels > 0
                                               ? codecContext->ch_layout.nb_channels
                                               : 2);
        SwrContext* raw = nullptr;
        const int made =
            swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_FLT, Mixer::sampleRate, &in,
                                static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (made < 0 || !raw)
            return false;
        resampler.reset(raw);
        // Remembered so receive() can reject later frames at another rate, since the resampler was
        // set up for this one.
        inputRate = f->sample_rate;
        // Mono goes to both channels at its own level (the default mix lowers it by 3 dB).
        if (f->ch_layout.nb_channels == 1) {
            const double spread[2] = {1.0, 1.0};
            // The matrix must be in place before swr_init below.
            swr_set_matrix(resampler.get(), spread, 1);
        }
        return swr_init(resampler.get()) >= 0;
    }

    // Grows the buffer by the largest possible output, then trims it to what was produced.
    // Example: room 1100 adds 2200 floats, and got 1024 keeps 2048. This relies on clip samples
    // being floats, as AV_SAMPLE_FMT_FLT writes.
    bool convert(const std::uint8_t** input, int inputFrames) {
        const int room = swr_get_out_samples(resampler.get(), inputFrames);
        if (room < 0)
            return false;
        const std::size_t before = clip->samples.size();
        clip->samples.resize(before + static_cast<std::size_t>(room) * Mixer::channels);
        std::uint8_t* output = reinterpret_cast<std::uint8_t*>(clip->samples.data() + before);
        const int got = swr_convert(resampler.get(), &output, room, input, inputFrames);
        if (got < 0)
            return false;
        clip->samples.resize(before + static_cast<std::size_t>(got) * Mixer::channels);
        return true;
    }

    bool receive() {
        while (true) {
            const int r = avcodec_receive_frame(codecContext.get(), frame.get());
            // EAGAIN and EOF both mean nothing more is ready, which is not an error.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            const bool ok =
                frame->sample_rate > 0 && ensureResampler(frame.get()) &&
                frame->sample_rate == inputRate &&
                convert(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame.get());
            if (!ok)
                return false;
        }
    }

    bool flushResampler() {
        if (!resampler)
            return true;
        // A null input drains what the resampler still buffers. Without a resampler no frame was
        // ever decoded, so the empty clip makes run() return null.
        return convert(nullptr, 0);
    }

    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecCloser> codecContext;
    std::unique_ptr<SwrContext, SwrCloser> resampler;
    std::unique_ptr<AVPacket, PacketCloser> packet;
    std::unique_ptr<AVFrame, FrameCloser> frame;
    // A fresh clip per Decoder, so each Decoder serves one run() only.
    std::shared_ptr<AudioClip> clip = std::make_shared<AudioClip>();
    int streamIndex = -1;
    int inputRate = 0;
};

} // namespace

std::shared_ptr<const AudioClip> decodeAudioFile(const QString& path) {
    if (path.isEmpty())
        return nullptr;
    // The log level is process-wide, so this also silences FFmpeg elsewhere in the program.
    av_log_set_level(AV_LOG_QUIET); // a bad file is reported by returning nothing
    return Decoder().run(path);
}

} // namespace jubrix
