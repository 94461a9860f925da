// The sound clips generated at build time, decoded the way the player decodes them: float,
// 48 kHz stereo, trimmed to the stream's declared length.

#include "app/SceneSound.h"
#include "catalog/Scenes.h"
#include "services/Resources.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <set>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

namespace jubrix {
namespace {

// Every clip is resampled to this rate, and the helpers below turn seconds into sample offsets
// with it: 0.05 s is 2400 samples.
constexpr int rate = 48000;

// One decoded clip as two float channels. ok stays false when the file will not open, when no
// audio stream or decoder is found, or when decoding or resampling fails part way.
struct Decoded {
    bool ok = false;
    // The stream's declared duration in seconds, or 0 when the container gives none.
    double declaredSeconds = 0;
    std::vector<float> left, right;
    double seconds() const { return static_cast<double>(left.size()) / rate; }
};

// Opens the file and picks the best audio stream, then decodes it packet by packet. Each frame is
// converted to 48 kHz planar float stereo with swresample, and the result is trimmed to the
// declared length. Every FFmpeg object is freed at the end, whichever step stopped early.
Decoded decode(const QString& path) {
    Decoded out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return out;
    // Stream info is probed first so the streams' parameters are filled in. If probing fails,
    // index is -1 and nothing is decoded.
    const int index = avformat_find_stream_info(format, nullptr) >= 0
                          ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)
                          : -1;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (index >= 0) {
        const AVStream* stream = format->streams[index];
        // The duration is counted in time-base units: 576000 at a time base of 1/48000 is 12 s.
        if (stream->duration > 0)
            out.declaredSeconds = stream->duration * av_q2d(stream->time_base);
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
        if (codec && avcodec_parameters_to_context(codec, stream->codecpar) >= 0 &&
            avcodec_open2(codec, decoder, nullptr) >= 0) {
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            // The input side takes the opened decoder's channel layout, sample format and rate.
            // The output is planar float stereo at 48 kHz, so each channel fills its own vector.
            swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLTP, rate, &codec->ch_layout,
                                codec->sample_fmt, codec->sample_rate, 0, nullptr);
            bool failed = !swr || swr_init(swr) < 0;
            // Takes every frame the decoder has ready, stopping when it wants more input or has
            // reached the end. room is an upper bound on the output, counting samples the
            // resampler still holds, so got may be smaller, and only got samples are kept.
            auto drain = [&] {
                while (!failed && avcodec_receive_frame(codec, frame) >= 0) {
                    const int room = swr_get_out_samples(swr, frame->nb_samples);
                    std::vector<float> l(static_cast<std::size_t>(room)),
                        r(static_cast<std::size_t>(room));
                    std::uint8_t* planes[2] = {reinterpret_cast<std::uint8_t*>(l.data()),
                                               reinterpret_cast<std::uint8_t*>(r.data())};
                    // extended_data holds one pointer per plane, the input form swr_convert
                    // expects.
                    const int got = swr_convert(
                        swr, planes, room, const_cast<const std::uint8_t**>(frame->extended_data),
                        frame->nb_samples);
                    if (got < 0) {
                        failed = true;
                        break;
                    }
                    out.left.insert(out.left.end(), l.begin(), l.begin() + got);
                    out.right.insert(out.right.end(), r.begin(), r.begin() + got);
                }
            };
            while (!failed && av_read_frame(format, packet) >= 0) {
                // Packets from other streams are only released. A send error ends the read loop,
                // and ok then stays false.
                if (packet->stream_index == index && avcodec_send_packet(codec, packet) < 0)
                    failed = true;
                av_packet_unref(packet);
                drain();
            }
            // Sending a null packet flushes the decoder, so its last buffered frames come out in
            // the final drain.
            avcodec_send_packet(codec, nullptr);
            drain();
            out.ok = !failed;
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&swr);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    // AAC decodes whole frames: what lies past the declared length is encoder padding.
    if (out.declaredSeconds > 0) {
        // lround picks the nearest frame: 12.0 s declared gives 576000 frames. A decode shorter
        // than the declared length is left as it is.
        const auto n = static_cast<std::size_t>(std::lround(out.declaredSeconds * rate));
        if (out.left.size() > n) {
            out.left.resize(n);
            out.right.resize(n);
        }
    }
    return out;
}

// Mean power of both channels over [from, to) seconds, in dB of full scale, so a full-scale sine
// reads about -3. The end is clamped to the clip's length. An empty or inverted range gives -200,
// and the 1e-20 term puts pure silence at -200 too.
double rmsDb(const Decoded& d, double from, double to) {
    const auto a = static_cast<std::size_t>(from * rate);
    const auto b = std::min(d.left.size(), static_cast<std::size_t>(to * rate));
    double e = 0;
    for (std::size_t i = a; i < b; ++i)
        e += 0.5 * (d.left[i] * d.left[i] + d.right[i] * d.right[i]);
    return b > a ? 10 * std::log10(e / static_cast<double>(b - a) + 1e-20) : -200;
}

// Points Resources at the test resources tree for the whole suite and limits FFmpeg's logging to
// errors. The root is cleared again after the last test.
class SoundClips : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Resources::setRoot(QStringLiteral(JUBRIX_TEST_RESOURCES));
        av_log_set_level(AV_LOG_ERROR);
    }
    static void TearDownTestSuite() { Resources::setRoot({}); }

    // Decodes a clip once; the same clip serves many scenes.
    static const Decoded& clip(const QString& path) {
        // The cache lives for the whole run, and a failed decode is cached too, so each caller
        // reports a broken clip without decoding it again.
        static std::map<QString, Decoded> cache;
        auto it = cache.find(path);
        if (it == cache.end())
            it = cache.emplace(path, decode(path)).first;
        return it->second;
    }

    // A clip is playable when its name resolves to a path, it decodes, it runs longer than 0.1 s,
    // its mean level is above -40 dB and no sample reaches magnitude 1.0. An ASSERT here returns
    // only from this helper, so the caller's scene loop goes on. why names what the clip is for in
    // failure messages.
    static void expectPlayable(const QString& name, const QString& ext, const QString& folder,
                               const QString& why) {
        const QString path = Resources::path(name, ext, folder);
        ASSERT_FALSE(path.isEmpty())
            << "missing " << folder.toStdString() << "/" << name.toStdString() << "."
            << ext.toStdString() << " (" << why.toStdString() << ")";
        const Decoded& d = clip(path);
        ASSERT_TRUE(d.ok) << path.toStdString() << " does not decode";
        EXPECT_GT(d.seconds(), 0.1) << path.toStdString();
        // Something to hear, and nothing past full scale.
        EXPECT_GT(rmsDb(d, 0, d.seconds()), -40.0) << path.toStdString() << " is nearly silent";
        float peak = 0;
        for (std::size_t i = 0; i < d.left.size(); ++i)
            peak = std::max({peak, std::fabs(d.left[i]), std::fabs(d.right[i])});
        EXPECT_LT(peak, 1.0f) << path.toStdString() << " clips";
    }
};

// For each scene, checks its soundtrack and accent, any group or scene specific loop or impact,
// and its audience reaction, all with the same playability rules.
TEST_F(SoundClips, EverySceneFindsEveryClipItLoads) {
    const QString sound = QStringLiteral("Sound");
    for (SceneID scene : Scenes::allCases()) {
        SCOPED_TRACE(rawValue(scene).toStdString());
        const SoundFile music = soundtrackFile(scene);
        expectPlayable(music.name, music.extension, music.folder, QStringLiteral("soundtrack"));
        if (const auto accent = accentFile(scene))
            expectPlayable(accent->name, accent->extension, accent->folder,
                           QStringLiteral("accent"));
        if (group(scene) == SceneGroup::rireZizxing)
            expectPlayable(QStringLiteral("pile-bubbles"), QStringLiteral("m4a"), sound,
                           QStringLiteral("pile-filling loop"));
        if (scene == SceneID::winner)
            expectPlayable(QStringLiteral("winner-drum-hit"), QStringLiteral("wav"), QString(),
                           QStringLiteral("impact hits"));
        if (scene == SceneID::revenue)
            expectPlayable(QStringLiteral("revenue-ground-impact"), QStringLiteral("wav"), sound,
                           QStringLiteral("impact hits"));
        // A scene with no fixed duration is asked for its reaction as if it ran 12 s, and 2.0 is
        // passed through as given.
        const double run = duration(scene).value_or(12.0);
        if (const auto reaction = audienceReaction(scene, run, 2.0))
            expectPlayable(reaction->clip, QStringLiteral("m4a"), sound,
                           QStringLiteral("audience reaction"));
    }
}

TEST_F(SoundClips, SharedSoundtracksComeFromTheirOwnScenes) {
    // 79 scenes, six of which borrow music: 73 distinct soundtracks, each a different file.
    std::set<QString> paths;
    for (SceneID scene : Scenes::allCases()) {
        const SoundFile f = soundtrackFile(scene);
        paths.insert(Resources::path(f.name, f.extension, f.folder));
    }
    // An empty path is dropped from the set, so soundtracks that cannot be found do not count as a
    // distinct file.
    paths.erase(QString());
    EXPECT_EQ(paths.size(), 73u);
}

// Loops with sustained pads, rain and bubbles: a cut-off tail or a lost sample shows as a jump at
// the seam far larger than any step of the waveform around it.
TEST_F(SoundClips, LoopsJoinWithoutAClick) {
    const struct {
        const char* name;
        const char* folder;
    } loops[] = {{"Snowfall", "Sound"},     {"Sleeping sloth", "Sound"},
                 {"Light rain", "Sound"},   {"Distant storm", "Sound"},
                 {"Hanging bats", "Sound"}, {"pile-bubbles", "Sound"}};
    for (const auto& loop : loops) {
        SCOPED_TRACE(loop.name);
        const QString path = Resources::path(QString::fromUtf8(loop.name), QStringLiteral("m4a"),
                                             QString::fromUtf8(loop.folder));
        ASSERT_FALSE(path.isEmpty());
        const Decoded& d = clip(path);
        ASSERT_TRUE(d.ok);
        // More than 960 samples leaves room for two 480-sample windows, 10 ms each at 48 kHz, that
        // do not overlap.
        ASSERT_GT(d.left.size(), 960u);
        const std::size_t n = d.left.size();
        for (const auto* ch : {&d.left, &d.right}) {
            const auto& x = *ch;
            double local = 0;
            // local is the largest step between neighbouring samples in the first and last 480.
            // The step across the seam, from the last sample back to the first, may exceed it by
            // at most half again.
            for (std::size_t i = 1; i < 480; ++i)
                local = std::max({local, static_cast<double>(std::fabs(x[i] - x[i - 1])),
                                  static_cast<double>(std::fabs(x[n - i] - x[n - i - 1]))});
            const double seam = std::fabs(x[0] - x[n - 1]);
            EXPECT_LE(seam, 1.5 * local)
                << "seam jump " << seam << ", largest nearby step " << local;
        }
        // Sound on both sides of the seam: the loop does not restart from silence.
        EXPECT_GT(rmsDb(d, 0, 0.05), -60.0);
        EXPECT_GT(rmsDb(d, d.seconds() - 0.05, d.seconds()), -60.0);
    }
}

// The clip must run more than 6.5 s but no longer than 7 s plus one mp3 frame of delay.
TEST_F(SoundClips, WinnerMusicFitsItsSevenSeconds) {
    const QString path = Resources::path(QStringLiteral("Winner announcement"),
                                         QStringLiteral("mp3"), QStringLiteral("Sound"));
    ASSERT_FALSE(path.isEmpty());
    const Decoded& d = clip(path);
    ASSERT_TRUE(d.ok);
    EXPECT_GT(d.seconds(), 6.5);
    EXPECT_LE(d.seconds(), 7.0 + 0.03); // an mp3 may carry up to a frame of decoder delay
    // The drumroll is already going before the first hit at 0.68 s, and the music is faded out
    // by the end rather than cut off.
    EXPECT_GT(rmsDb(d, 0.1, 0.6), -45.0);
    // The last 50 ms must be at least 20 dB quieter than the second from 2 to 3 s.
    EXPECT_LT(rmsDb(d, d.seconds() - 0.05, d.seconds()), rmsDb(d, 2.0, 3.0) - 20.0);
}

// The clip must be 12 s to within 48 samples, and the half second from 8 s must be at least 3 dB
// louder than the half second that ends 0.1 s before it.
TEST_F(SoundClips, CountdownMusicStrikesMidnightAtEightSeconds) {
    const QString path = Resources::path(QStringLiteral("New Year countdown"),
                                         QStringLiteral("m4a"), QStringLiteral("Sound"));
    ASSERT_FALSE(path.isEmpty());
    const Decoded& d = clip(path);
    ASSERT_TRUE(d.ok);
    EXPECT_NEAR(d.seconds(), 12.0, 0.001);
    EXPECT_GT(rmsDb(d, 8.0, 8.5), rmsDb(d, 7.4, 7.9) + 3.0);
}

// Rendering a score again gives the very same bytes: the build is reproducible and a resource
// changes only when its score does.
TEST_F(SoundClips, RenderingAgainGivesTheSameBytes) {
    // Runs the soundtrack tool from the build on each score, writing into a temporary directory
    // with its own work folder. The result is compared byte for byte with the file the build
    // placed in the test resources.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* score;
        const char* resource;
    } cases[] = {{"winner-announcement", "Winner announcement.mp3"},
                 {"merry-christmas-gifts", "Merry Christmas gifts.m4a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        const QString out = dir.filePath(QString::fromUtf8(c.resource));
        // QProcess::execute blocks until the tool exits and returns its exit code, or a negative
        // value if the tool could not start or crashed.
        const int rc = QProcess::execute(
            QStringLiteral(JUBRIX_SOUNDTRACK_TOOL),
            {QStringLiteral(JUBRIX_SCORES "/") + QString::fromUtf8(c.score) + ".score", out,
             "--work", dir.filePath("work"), "--fluidsynth", QStringLiteral(JUBRIX_FLUIDSYNTH),
             "--ffmpeg", QStringLiteral(JUBRIX_FFMPEG), "--soundfont",
             QStringLiteral(JUBRIX_SOUNDFONT)});
        ASSERT_EQ(rc, 0);
        QFile fresh(out),
            built(QStringLiteral(JUBRIX_TEST_RESOURCES "/Sound/") + QString::fromUtf8(c.resource));
        ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
        ASSERT_TRUE(built.open(QIODevice::ReadOnly));
        const QByteArray a = fresh.readAll(), b = built.readAll();
        // Two empty outputs would also be equal, so the output must be a real file of more than
        // 1000 bytes.
        EXPECT_GT(a.size(), 1000);
        EXPECT_TRUE(a == b) << "the rendered file differs from the built one";
    }
}

} // namespace
} // namespace jubrix
