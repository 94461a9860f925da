// Audio engine costs:
//   bench_audio [FILE...]
// 1. The mixer rendering eight voices in 10 ms blocks (looping, panned, fading, two of them
//    resampled), as a share of one core in real time.
// 2. Decode speed for AAC, mp3 and WAV clips made with the ffmpeg tool (and any FILEs given),
//    in seconds of audio decoded per second.

#include "audio/Mixer.h"
#include "platform/audio/AudioDecoder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>
#include <random>

using namespace jubrix;

// CPU time of this thread: the machine may be busy, and the cost is what the work itself takes.
static double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

namespace {

// Fills a clip with seeded uniform noise in [-0.2, 0.2), so each run renders the same samples; the
// buffer holds two floats per frame, as interleaved stereo.
std::shared_ptr<AudioClip> noiseClip(double seconds, unsigned seed) {
    auto clip = std::make_shared<AudioClip>();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.2f, 0.2f);
    clip->samples.resize(static_cast<std::size_t>(seconds * Mixer::sampleRate) * 2);
    for (float& s : clip->samples)
        s = d(rng);
    return clip;
}

double mixerShare(int voices, int resampled) {
    Mixer mixer;
    for (int v = 0; v < voices; ++v) {
        // Each voice gets its own length (4 s, 5 s, …) and seed, so the looping voices wrap at
        // different times.
        const int id = mixer.createVoice(noiseClip(4.0 + v, 17u + static_cast<unsigned>(v)));
        mixer.setLoops(id, -1);
        // Pans step by 0.2 from -0.8: voice 0 sits at -0.8 and voice 7 at 0.6.
        mixer.setPan(id, -0.8 + 0.2 * v);
        mixer.setVolume(id, 0.2, 0);
        // The first call, with last argument zero, sets the starting level; this one, with last
        // argument 5.0 + v, gives each voice the fade the header describes.
        mixer.setVolume(id, 0.9, 5.0 + v);
        if (v < resampled)
            mixer.setRate(id, 1.0 + 0.13 * (v + 1));
        mixer.play(id, 100 * v);
    }
    constexpr int block = 480;
    constexpr double seconds = 60.0;
    std::vector<float> out(block * 2);
    const double start = threadSeconds();
    // With 480-frame blocks, the 60 simulated seconds take 60 × sampleRate / 480 render calls
    // (6000 at 48 kHz).
    for (int b = 0; b < static_cast<int>(seconds * Mixer::sampleRate / block); ++b)
        mixer.render(out.data(), block);
    const double spent = threadSeconds() - start;
    // A share of one core: for example, 0.3 s of CPU over 60 s of audio gives 0.5 %.
    return 100.0 * spent / seconds;
}

bool ffmpeg(const QStringList& args) {
    QProcess p;
    p.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    // A timeout after 120 s or a nonzero exit code is a failure; the encode calls ignore the
    // result, so a failed encode later shows up as "cannot decode".
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

void decodeSpeed(const QString& label, const QString& path) {
    double audio = 0, spent = 0;
    // Three decodes are timed and averaged; the speed is decoded seconds over CPU seconds, so 90 s
    // of audio in 0.3 s prints 300x.
    for (int i = 0; i < 3; ++i) {
        const double start = threadSeconds();
        const auto clip = decodeAudioFile(path);
        spent += threadSeconds() - start;
        // The first failure ends the row, so no timing is printed for that file.
        if (!clip) {
            std::printf("  %-28s cannot decode\n", qPrintable(label));
            return;
        }
        audio += clip->seconds();
    }
    std::printf("  %-28s %6.1f s of audio: %7.1f ms per decode, %6.0fx real time\n",
                qPrintable(label), audio / 3, 1000 * spent / 3, audio / spent);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::printf("mixer, 48 kHz stereo, 10 ms blocks (CPU time as a share of one core):\n");
    std::printf("  8 voices, 2 resampled     %.3f %%\n", mixerShare(8, 2));
    std::printf("  8 voices, all resampled   %.3f %%\n", mixerShare(8, 8));
    std::printf("  8 voices, none resampled  %.3f %%\n", mixerShare(8, 0));

    std::printf("decoding to 48 kHz stereo float (CPU time):\n");
    QTemporaryDir dir;
    if (!QStandardPaths::findExecutable("ffmpeg").isEmpty()) {
        const QString source = dir.filePath("source.wav");
        if (ffmpeg(
                {"-f", "lavfi", "-i", "anoisesrc=d=30:c=pink:a=0.3:r=44100", "-ac", "2", source})) {
            ffmpeg({"-i", source, "-c:a", "aac", "-b:a", "160k", dir.filePath("a.m4a")});
            ffmpeg({"-i", source, "-c:a", "libmp3lame", "-b:a", "192k", dir.filePath("a.mp3")});
            ffmpeg({"-i", source, "-ar", "48000", "-c:a", "pcm_s16le", dir.filePath("b.wav")});
            decodeSpeed("AAC 160k, 44.1 kHz (m4a)", dir.filePath("a.m4a"));
            decodeSpeed("mp3 192k, 44.1 kHz", dir.filePath("a.mp3"));
            decodeSpeed("WAV 16-bit, 44.1 kHz", source);
            decodeSpeed("WAV 16-bit, 48 kHz", dir.filePath("b.wav"));
        }
    } else {
        std::printf("  (ffmpeg tool not installed: no generated clips)\n");
    }
    // Each extra argument is decoded as well, labelled by the part after its last '/'.
    for (int i = 1; i < argc; ++i)
        decodeSpeed(QString::fromLocal8Bit(argv[i]).section('/', -1),
                    QString::fromLocal8Bit(argv[i]));
    return 0;
}
