// Renders one soundtrack: score -> MIDI -> FluidSynth -> loop folding, weather, loudness ->
// FFmpeg (AAC in .m4a, or MP3).
//
//   jubrix-soundtrack SCORE OUTPUT --work DIR --fluidsynth EXE --ffmpeg EXE --soundfont SF2

#include "Audio.h"
#include "Score.h"
#include "Weather.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace jubrix::sound;

namespace {
// Target integrated loudness for the finished track; each weather layer is set relative to this
// level.
constexpr double musicLufs = -16.0;
// Peak ceiling in dBFS for every normalisation of the full mix.
constexpr double ceilingDb = -3.0;
} // namespace

int main(int argc, char** argv) {
    try {
        if (argc < 3)
            fail("usage: jubrix-soundtrack SCORE OUTPUT --work DIR --fluidsynth EXE --ffmpeg EXE "
                 "--soundfont SF2");
        const std::string scorePath = argv[1], out = argv[2];
        std::string work = ".", fluidsynth = "fluidsynth", ffmpeg = "ffmpeg", soundfont;
        // Options are read as flag and value pairs, so a trailing flag with no value after it is
        // silently ignored by the i + 1 < argc test.
        for (int i = 3; i + 1 < argc; i += 2) {
            const std::string k = argv[i];
            if (k == "--work")
                work = argv[i + 1];
            else if (k == "--fluidsynth")
                fluidsynth = argv[i + 1];
            else if (k == "--ffmpeg")
                ffmpeg = argv[i + 1];
            else if (k == "--soundfont")
                soundfont = argv[i + 1];
            else
                fail("unknown option " + k);
        }
        std::ifstream in(scorePath);
        if (!in)
            fail("cannot read " + scorePath);
        std::stringstream text;
        text << in.rdbuf();
        Score score;
        // A parse error is thrown again with the score path in front, so the message names both
        // the file and the line.
        try {
            score = parseScore(text.str());
        } catch (const std::exception& e) {
            fail(scorePath + ": " + e.what());
        }

        std::filesystem::create_directories(work);
        std::filesystem::create_directories(std::filesystem::path(out).parent_path());
        // The .mid, .raw and .wav intermediates share this stem in the work directory; the raw and
        // wav files are deleted once used.
        const std::string stem = work + "/" + std::filesystem::path(scorePath).stem().string();
        {
            const auto midi = toMidi(score);
            std::ofstream f(stem + ".mid", std::ios::binary);
            f.write(reinterpret_cast<const char*>(midi.data()),
                    static_cast<std::streamsize>(midi.size()));
            if (!f)
                fail("cannot write " + stem + ".mid");
        }
        // Raw float output carries no header with a time stamp, and one synthesis thread keeps
        // the result the same on every run.
        run({fluidsynth, "-n",
             "-i",       "-q",
             "-o",       "synth.dynamic-sample-loading=1",
             "-o",       "audio.file.type=raw",
             "-o",       "audio.file.format=float",
             "-o",       "audio.file.endian=little",
             "-o",       "synth.cpu-cores=1",
             "-r",       "48000",
             "-g",       "0.6",
             "-F",       stem + ".raw",
             soundfont,  stem + ".mid"});
        Stereo s = readRawFloat(stem + ".raw");
        std::filesystem::remove(stem + ".raw");

        // The exact length of the piece without its tail. For example, tempo 112, meter 4 and bars
        // 8 give 32 beats of 60/112 s each, about 17.143 s, which is then rounded to whole frames.
        const auto frames =
            static_cast<std::size_t>(std::lround(score.lengthSeconds() * sampleRate));
        // A loop is folded back to exactly the piece length. A once-piece is cut to end seconds,
        // or to the length plus tail when end is 0, and then faded out over fade seconds.
        if (score.loop) {
            foldTail(s, frames);
        } else {
            const double seconds = score.end > 0 ? score.end : score.lengthSeconds() + score.tail;
            s.resize(static_cast<std::size_t>(std::lround(seconds * sampleRate)));
            fadeOut(s, static_cast<std::size_t>(score.fade * sampleRate));
            fadeIn(s, 64);
        }
        normalise(s, musicLufs, ceilingDb, score.loop);
        // Weather levels default to -200, so any value above -100 means the layer was asked for.
        if (score.rain > -100 || score.thunder > -100) {
            // Each layer is normalised to the music level plus its relative dB. It is then added
            // sample by sample, only over the frames both signals have.
            auto layer = [&](Stereo w, double relative) {
                normalise(w, musicLufs + relative, -3.0, true);
                for (std::size_t i = 0; i < s.frames() && i < w.frames(); ++i) {
                    s.l[i] += w.l[i];
                    s.r[i] += w.r[i];
                }
            };
            if (score.rain > -100)
                layer(rainLoop(s.frames(), score.seed), score.rain);
            if (score.thunder > -100)
                layer(thunderLoop(s.frames(), score.seed), score.thunder);
            // Mixing in the layers raises loudness and peaks, so the sum is normalised again to
            // the same target.
            normalise(s, musicLufs, ceilingDb, score.loop);
        }
        // Measured after the final normalisation, so the printed figures describe the encoded
        // audio.
        const double lufs = integratedLoudness(s);
        const double peak = gainToDb(samplePeak(s));
        writeWav(stem + ".wav", s, true);
        encode(ffmpeg, stem + ".wav", out);
        std::filesystem::remove(stem + ".wav");
        std::printf("%s: %.3f s, %.1f LUFS, peak %.1f dBFS, %s\n",
                    std::filesystem::path(out).filename().c_str(),
                    static_cast<double>(s.frames()) / sampleRate, lufs, peak,
                    score.loop ? "loop" : "once");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jubrix-soundtrack: %s\n", e.what());
        return 1;
    }
}
