// `jubrix render -o FILE.webm|.mp4|.gif` through FFmpeg: the files decode with the frames and size
// asked for, WebM keeps transparency, and bad requests leave nothing behind.

#include "app/RenderCommand.h"
#include "platform/FfmpegVideoWriter.h"
#include "platform/GifVideoWriter.h"
#include "render/FrameSheet.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace jubrix {
namespace {

struct Decoded {
    int frames = 0;
    int width = 0, height = 0;
    bool alpha = false; // a frame with a pixel that is not opaque
    double seconds = 0; // how long the frames show together
    QImage kept;        // the frame asked for (GIF only: the whole canvas as the decoder shows it)
};

// Decodes every frame of the file's video stream (VP9 through libvpx, which reads the alpha).
std::optional<Decoded> decode(const QString& file, int keep = -1) {
    AVFormatContext* format = nullptr;
    const QByteArray name = QFile::encodeName(file);
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    Decoded d;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int index = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0)
        index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index >= 0) {
        const AVCodecParameters* par = format->streams[index]->codecpar;
        const AVCodec* codec = par->codec_id == AV_CODEC_ID_VP9
                                   ? avcodec_find_decoder_by_name("libvpx-vp9")
                                   : avcodec_find_decoder(par->codec_id);
        decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, par);
        if (avcodec_open2(decoder, codec, nullptr) < 0)
            index = -1;
    }
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            if (d.frames == keep && frame->format == AV_PIX_FMT_RGB32) {
                const QImage view(frame->data[0], frame->width, frame->height, frame->linesize[0],
                                  QImage::Format_ARGB32);
                d.kept = view.copy();
            } else if (d.frames == keep && (frame->format == AV_PIX_FMT_YUV420P ||
                                            frame->format == AV_PIX_FMT_YUVA420P)) {
                // Back from BT.709 studio range, as players show it.
                const bool alpha = frame->format == AV_PIX_FMT_YUVA420P;
                d.kept = QImage(frame->width, frame->height, QImage::Format_ARGB32);
                for (int y = 0; y < frame->height; ++y)
                    for (int x = 0; x < frame->width; ++x) {
                        const double l = 1.164 * (frame->data[0][y * frame->linesize[0] + x] - 16);
                        const double u = frame->data[1][y / 2 * frame->linesize[1] + x / 2] - 128;
                        const double v = frame->data[2][y / 2 * frame->linesize[2] + x / 2] - 128;
                        const int a = alpha ? frame->data[3][y * frame->linesize[3] + x] : 255;
                        auto level = [](double c) { return std::clamp(int(c + 0.5), 0, 255); };
                        d.kept.setPixel(x, y,
                                        qRgba(level(l + 1.793 * v),
                                              level(l - 0.213 * u - 0.533 * v),
                                              level(l + 2.112 * u), a));
                    }
            }
            ++d.frames;
            d.width = frame->width;
            d.height = frame->height;
            if (frame->format == AV_PIX_FMT_YUVA420P) {
                const std::uint8_t* a = frame->data[3];
                for (int y = 0; y < frame->height && !d.alpha; ++y)
                    for (int x = 0; x < frame->width; ++x)
                        if (a[y * frame->linesize[3] + x] < 250) {
                            d.alpha = true;
                            break;
                        }
            }
        }
    };
    while (index >= 0 && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            d.seconds += double(packet->duration) * av_q2d(format->streams[index]->time_base);
            // A full decoder takes the packet only once its frames have been read.
            while (avcodec_send_packet(decoder, packet) == AVERROR(EAGAIN))
                drain();
            drain();
        }
        av_packet_unref(packet);
    }
    if (index >= 0) {
        avcodec_send_packet(decoder, nullptr);
        drain();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    if (index < 0)
        return std::nullopt;
    return d;
}

QStringList request(const QString& output, std::initializer_list<const char*> extra = {}) {
    QStringList args = {QStringLiteral("--scene"), QStringLiteral("Golden confetti throw"),
                        QStringLiteral("--time"),  QStringLiteral("1"),
                        QStringLiteral("--size"),  QStringLiteral("96x54"),
                        QStringLiteral("-o"),      output};
    for (const char* e : extra)
        args << QString::fromUtf8(e);
    return args;
}

TEST(VideoExport, EachFormatDecodesWithTheFramesAndSizeAskedFor) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FfmpegVideoWriterFactory videos;
    struct Case {
        const char* file;
        bool alpha;
    } cases[] = {{"throw.webm", true}, {"throw.mp4", false}, {"throw.GIF", false}};
    for (const Case& c : cases) {
        const QString file = dir.filePath(QString::fromUtf8(c.file));
        ASSERT_EQ(RenderCommand::run(request(file, {"--frames", "7", "--fps", "20"}), &videos), 0)
            << c.file;
        const auto d = decode(file);
        ASSERT_TRUE(d) << c.file;
        EXPECT_EQ(d->frames, 7) << c.file;
        EXPECT_EQ(d->width, 96) << c.file;
        EXPECT_EQ(d->height, 54) << c.file;
        // The confetti leaves most of the canvas clear: only WebM may show it.
        EXPECT_EQ(d->alpha, c.alpha) << c.file;
    }
}

TEST(VideoExport, WithoutFramesTheVideoRunsToTheEndOfTheScene) {
    QTemporaryDir dir;
    FfmpegVideoWriterFactory videos;
    const QString file = dir.filePath(QStringLiteral("end.mp4"));
    // The throw runs 12 s: from 11.5 s at 10 fps that is five frames.
    QStringList args = request(file, {"--fps", "10"});
    args[3] = QStringLiteral("11.5");
    ASSERT_EQ(RenderCommand::run(args, &videos), 0);
    const auto d = decode(file);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->frames, 5);
}

// VP9 keeps the alpha as a second stream in each block's addition: every frame needs its own, and
// a key frame of the colour must be one of the alpha too, or a player that seeks to it shows the
// picture without its transparency.
TEST(VideoExport, EveryWebmFrameCarriesItsAlphaAndKeyFramesAgree) {
    QTemporaryDir dir;
    FfmpegVideoWriterFactory videos;
    const QString file = dir.filePath(QStringLiteral("keys.webm"));
    // Key frames every two seconds: at 10 fps, frames 0, 20 and 40.
    ASSERT_EQ(RenderCommand::run(request(file, {"--frames", "45", "--fps", "10"}), &videos), 0);
    AVFormatContext* format = nullptr;
    const QByteArray name = QFile::encodeName(file);
    ASSERT_GE(avformat_open_input(&format, name.constData(), nullptr, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    int frames = 0, keys = 0, withAlpha = 0, agreeing = 0;
    while (av_read_frame(format, packet) >= 0) {
        ++frames;
        const bool key = packet->flags & AV_PKT_FLAG_KEY;
        keys += key;
        size_t size = 0;
        const std::uint8_t* extra =
            av_packet_get_side_data(packet, AV_PKT_DATA_MATROSKA_BLOCKADDITIONAL, &size);
        if (extra && size > 8) {
            ++withAlpha;
            // The uncompressed header of a profile 0 frame: neither a shown earlier frame nor
            // an inter frame makes a key frame.
            const bool alphaKey = (extra[8] & 0x0c) == 0;
            agreeing += alphaKey == key;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    EXPECT_EQ(frames, 45);
    EXPECT_EQ(keys, 3);
    EXPECT_EQ(withAlpha, frames);
    EXPECT_EQ(agreeing, frames);
}

TEST(VideoExport, BadRequestsFailWithTwoAndLeaveNothing) {
    QTemporaryDir dir;
    FfmpegVideoWriterFactory videos;
    const QString missing = dir.filePath(QStringLiteral("no/such/dir/x.webm"));
    const QString avi = dir.filePath(QStringLiteral("x.avi"));
    const QString tiny = dir.filePath(QStringLiteral("tiny.mp4"));
    const QString unavailable = dir.filePath(QStringLiteral("none.webm"));
    struct Case {
        const char* name;
        QStringList args;
        VideoWriterFactory* factory;
        QString path;
    } cases[] = {
        {"missing folder", request(missing, {"--frames", "2"}), &videos, missing},
        {"unsupported container", request(avi, {"--frames", "2"}), &videos, avi},
        {"no video support", request(unavailable, {"--frames", "2"}), nullptr, unavailable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RenderCommand::run(c.args, c.factory), RenderCommand::usageError) << c.name;
        EXPECT_FALSE(QFileInfo::exists(c.path)) << c.name;
    }
    // A size the 4:2:0 encoder cannot take fails after the file was created; it is removed.
    QStringList args = request(tiny, {"--frames", "2"});
    args[5] = QStringLiteral("1x1");
    EXPECT_EQ(RenderCommand::run(args, &videos), RenderCommand::usageError);
    EXPECT_FALSE(QFileInfo::exists(tiny));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(GifExport, FramesShowAtTheirTimesAndNoneShorterThanTwoHundredths) {
    QTemporaryDir dir;
    FfmpegVideoWriterFactory videos;
    // Viewers stretch delays under 0.02 s to 0.1 s: faster videos leave frames out instead and
    // keep their length.
    struct Case {
        const char* fps;
        const char* frames;
        int shown;
        double seconds;
    } cases[] = {{"20", "7", 7, 0.35}, {"60", "30", 20, 0.5}, {"100", "10", 5, 0.1}};
    for (const Case& c : cases) {
        const QString file = dir.filePath(QStringLiteral("rate-%1.gif").arg(c.fps));
        ASSERT_EQ(
            RenderCommand::run(request(file, {"--frames", c.frames, "--fps", c.fps}), &videos), 0);
        const auto d = decode(file);
        ASSERT_TRUE(d) << c.fps;
        EXPECT_EQ(d->frames, c.shown) << c.fps;
        EXPECT_NEAR(d->seconds, c.seconds, 0.005) << c.fps;
    }
}

TEST(GifExport, AStillPictureCostsAlmostNothingAfterTheFirstFrame) {
    QTemporaryDir dir;
    FfmpegVideoWriterFactory videos;
    // Reduced motion holds the throw still: every frame equals the first.
    auto size = [&](const char* frames) {
        const QString file = dir.filePath(QStringLiteral("still-%1.gif").arg(frames));
        QStringList args = request(file, {"--frames", frames, "--fps", "20", "--reduce-motion"});
        args[5] = QStringLiteral("320x180");
        EXPECT_EQ(RenderCommand::run(args, &videos), 0);
        const auto d = decode(file);
        EXPECT_TRUE(d && d->frames == QString::fromUtf8(frames).toInt()) << frames;
        return QFileInfo(file).size();
    };
    const qint64 one = size("1"), thirty = size("30");
    EXPECT_GT(one, 1000); // a real picture
    EXPECT_LT(thirty - one, 29 * 40) << one << " bytes for one frame, " << thirty << " for 30";
}

TEST(VideoExport, ADecodedFrameLooksLikeTheRenderedFrame) {
    QTemporaryDir dir;
    FfmpegVideoWriterFactory videos;
    // GIF: a palette that missed the gold, or a wrong frame difference, fails; MP4: wrong colour
    // coefficients (BT.601's are a level off on the backdrop) or swapped channels do. H.264
    // keeps a quarter of the chroma, hence its wider tolerance on the small confetti. WebM is
    // compared without the backdrop, its transparency too: an alpha plane from another frame
    // than its colour, or none, fails.
    struct Case {
        const char* file;
        double block, confetti;
    } cases[] = {{"look.gif", 8, 5}, {"look.mp4", 40, 30}, {"look.webm", 40, 30}};
    for (const Case& c : cases) {
        const QString file = dir.filePath(QString::fromUtf8(c.file));
        QStringList args = request(file, {"--frames", "4", "--fps", "20"});
        args[5] = QStringLiteral("320x180");
        ASSERT_EQ(RenderCommand::run(args, &videos), 0) << c.file;
        // The last frame is drawn over the three before it.
        const auto d = decode(file, 3);
        ASSERT_TRUE(d) << c.file;
        ASSERT_FALSE(d->kept.isNull()) << c.file;
        QString error;
        const auto options = RenderCommand::parse(args, error);
        ASSERT_TRUE(options) << error.toStdString();
        QImage expected = RenderCommand::renderFrame(*options, 3, error);
        ASSERT_FALSE(expected.isNull()) << error.toStdString();
        const bool keepsAlpha = QString::fromUtf8(c.file).endsWith(u".webm");
        if (!keepsAlpha)
            FrameSheet::onGalleryBackdrop(expected);
        expected = expected.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(d->kept.size(), expected.size()) << c.file;

        // The dither moves single pixels: compare 4x4 blocks everywhere, and the confetti
        // (pixels far from the backdrop) on its own.
        double worstBlock = 0, worstAlphaBlock = 0, confettiError = 0, backdropError[3] = {};
        int confetti = 0, backdrop = 0;
        const int w = expected.width(), h = expected.height();
        for (int by = 0; by + 4 <= h; by += 4)
            for (int bx = 0; bx + 4 <= w; bx += 4) {
                double sum[2][3] = {}, alphaSum[2] = {};
                for (int y = by; y < by + 4; ++y)
                    for (int x = bx; x < bx + 4; ++x) {
                        const QRgb e = expected.pixel(x, y), g = d->kept.pixel(x, y);
                        alphaSum[0] += qAlpha(e);
                        alphaSum[1] += qAlpha(g);
                        const int ec[3] = {qRed(e), qGreen(e), qBlue(e)};
                        const int gc[3] = {qRed(g), qGreen(g), qBlue(g)};
                        for (int k = 0; k < 3; ++k) {
                            sum[0][k] += ec[k];
                            sum[1][k] += gc[k];
                        }
                        if (ec[0] > 120) { // gold, where the backdrop is below 90
                            ++confetti;
                            for (int k = 0; k < 3; ++k)
                                confettiError += std::abs(ec[k] - gc[k]) / 3.0;
                        }
                    }
                for (int k = 0; k < 3; ++k)
                    worstBlock = std::max(worstBlock, std::abs(sum[0][k] - sum[1][k]) / 16);
                worstAlphaBlock =
                    std::max(worstAlphaBlock, std::abs(alphaSum[0] - alphaSum[1]) / 16);
                if (sum[0][0] < 16 * 60) { // a block of backdrop only
                    ++backdrop;
                    for (int k = 0; k < 3; ++k)
                        backdropError[k] += (sum[1][k] - sum[0][k]) / 16;
                }
            }
        ASSERT_GT(backdrop, 1000) << c.file;
        for (int k = 0; k < 3; ++k)
            EXPECT_LT(std::abs(backdropError[k] / backdrop), 1.0) << c.file << " channel " << k;
        ASSERT_GT(confetti, 200) << c.file;
        EXPECT_LT(worstBlock, c.block) << c.file;
        EXPECT_LT(worstAlphaBlock, c.block) << c.file;
        EXPECT_LT(confettiError / confetti, c.confetti) << c.file;
    }
}

TEST(GifExport, FewColoursComeBackExactlyThroughEveryFrame) {
    // Sixteen colours far apart get a palette entry each, and the dither never reaches the next
    // one: every decoded pixel must be the written one. Noise fills the code table many times
    // over, and the frames after the first change a patch, a single pixel and nothing.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("noise.gif"));
    const int w = 200, h = 150;
    QString error;
    auto writer = openGifVideo(file, QSize(w, h), 10, error);
    ASSERT_TRUE(writer) << error.toStdString();
    std::mt19937 random(17);
    auto colour = [&] {
        const int i = int(random() % 16);
        return 0xff000000u | std::uint32_t((i & 3) * 80) << 16 | std::uint32_t((i >> 2) * 80) << 8 |
               std::uint32_t(i % 3 * 120);
    };
    std::vector<std::vector<std::uint32_t>> frames(4, std::vector<std::uint32_t>(w * h));
    for (auto& p : frames[0])
        p = colour();
    frames[1] = frames[0];
    for (int y = 40; y < 90; ++y)
        for (int x = 120; x < 190; ++x)
            frames[1][y * w + x] = colour();
    frames[2] = frames[1];
    const std::uint32_t corner = frames[2][w * h - 1];
    while (frames[2][w * h - 1] == corner)
        frames[2][w * h - 1] = colour();
    frames[3] = frames[2];
    for (const auto& f : frames)
        writer->sample(f.data(), w);
    for (const auto& f : frames)
        ASSERT_TRUE(writer->write(f.data(), w)) << writer->error().toStdString();
    ASSERT_TRUE(writer->finish()) << writer->error().toStdString();
    for (int k = 0; k < 4; ++k) {
        const auto d = decode(file, k);
        ASSERT_TRUE(d && !d->kept.isNull()) << k;
        ASSERT_EQ(d->frames, 4);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += (d->kept.pixel(x, y) | 0xff000000u) != frames[k][y * w + x];
        EXPECT_EQ(wrong, 0) << "frame " << k;
    }
}

} // namespace
} // namespace jubrix
