// The note format and the sample helpers the soundtrack generator is built from.

#include "Score.h"
#include "Audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace jubrix::sound {
namespace {

// Collects one channel's notes in start order. std::sort is not stable, so notes that start
// together, like a chord's, come out in either order, which is why the chord checks use min and
// max.
std::vector<ScoreNote> notesOf(const Score& s, int channel) {
    std::vector<ScoreNote> out;
    for (const auto& n : s.notes)
        if (n.channel == channel)
            out.push_back(n);
    std::sort(out.begin(), out.end(),
              [](const ScoreNote& a, const ScoreNote& b) { return a.start < b.start; });
    return out;
}

// The one 4/4 bar adds up to four beats. c4 lasts 1/2, and d#4 with no length takes the previous
// 1/2, which "-" holds for another 1/2. The bracketed e4 quarter plays twice, from 1.5 and 1.75.
// The chord then lasts 1 beat from beat 2, and the rest 1 beat from beat 3. The rest makes no
// note, leaving six.
TEST(ScoreFormat, NotesLengthsHoldsRepeatsAndChords) {
    const Score s = parseScore("tempo 120\nmeter 4\nbars 1\n"
                               "part a piano\n"
                               "  notes | c4:1/2 d#4 - ( e4:1/4 )2 [c4 g4]:1 r:1 |\n");
    const auto n = notesOf(s, 0);
    ASSERT_EQ(n.size(), 6u);
    // With middle C as key 60, c4 is 60 and d#4 is 63.
    EXPECT_EQ(n[0].key, 60);
    EXPECT_EQ(n[0].length, ticksPerBeat / 2);
    EXPECT_EQ(n[1].key, 63);
    EXPECT_EQ(n[1].length, ticksPerBeat); // held by "-" for another half beat
    EXPECT_EQ(n[2].start, ticksPerBeat * 3 / 2);
    EXPECT_EQ(n[3].start, ticksPerBeat * 7 / 4);
    EXPECT_EQ(n[4].start, 2 * ticksPerBeat); // the chord's two notes start together
    EXPECT_EQ(n[5].start, 2 * ticksPerBeat);
    EXPECT_EQ(std::min(n[4].key, n[5].key), 60);
    EXPECT_EQ(std::max(n[4].key, n[5].key), 67);
}

// "from 3" starts the melody at bar 3, and its one-bar pattern repeats to the end of the four
// bars, at zero-based bars 2 and 3. The drum pattern repeats from bar 1 with two notes a bar,
// eight in all.
TEST(ScoreFormat, MaterialRepeatsToTheEndOfThePieceAndStartsAtItsBar) {
    const Score s = parseScore("tempo 100\nmeter 4\nbars 4\n"
                               "part a piano from 3\n  notes | c5:4 |\n"
                               "part d drums\n  notes | k:2 s:2 |\n");
    const auto melody = notesOf(s, 0);
    ASSERT_EQ(melody.size(), 2u);
    EXPECT_EQ(melody[0].start, 2 * s.barTicks());
    EXPECT_EQ(melody[1].start, 3 * s.barTicks());
    // The drum part goes to channel 9, the General MIDI percussion channel, and its letters map to
    // percussion keys: k to 36, s to 38.
    const auto drums = notesOf(s, 9);
    ASSERT_EQ(drums.size(), 8u);
    EXPECT_EQ(drums[0].key, 36);
    EXPECT_EQ(drums[1].key, 38);
    // The last snare starts two beats into the fourth bar.
    EXPECT_EQ(drums.back().start, 3 * s.barTicks() + 2 * ticksPerBeat);
}

// The pad holds each chord's three tones for its bar: pitch classes 0, 4 and 7 for C, then 9, 0
// and 4 for Am. "bass 2" plays two notes a bar in octave 2, the root and then the fifth, so four
// notes over two bars.
TEST(ScoreFormat, StylesFollowTheChords) {
    const Score s = parseScore("tempo 100\nmeter 4\nbars 2\nchords | C | Am |\n"
                               "part p strings oct 4\n  style pad\n"
                               "part b tuba oct 2\n  style bass 2\n");
    const auto pad = notesOf(s, 0);
    ASSERT_EQ(pad.size(), 6u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pad[i].key % 12 == 0 || pad[i].key % 12 == 4 || pad[i].key % 12 == 7);
    for (int i = 3; i < 6; ++i)
        EXPECT_TRUE(pad[i].key % 12 == 9 || pad[i].key % 12 == 0 || pad[i].key % 12 == 4);
    const auto bass = notesOf(s, 1);
    ASSERT_EQ(bass.size(), 4u);
    EXPECT_EQ(bass[0].key, 36); // C2, then the fifth
    EXPECT_EQ(bass[1].key, 43);
    EXPECT_EQ(bass[2].key, 45); // A2
}

// Every text is invalid and must throw std::runtime_error with a message that contains the given
// fragment. The first two fragments also pin the line number, counted from 1.
TEST(ScoreFormat, MistakesNameTheirLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"bars 1\npart a piano\n  notes | c4:1 d4 e4 |\n", "line 3: bar does not add up"},
        {"bars 1\npart a kazoo\n", "line 2: unknown instrument"},
        {"bars 1\npart a piano\n  notes | c:4 |\n", "octave"},
        {"bars 1\npart a piano\n  notes | ( c4:4 |\n", "unclosed"},
        {"bars 1\nchords | H |\n", "not a chord"},
        {"bars 1\npart a piano\n  style pad\n", "needs chords"},
        {"tempo fast\n", "not a number"},
    };
    for (const auto& c : cases) {
        // Returning normally is a failure, because every case is invalid.
        try {
            parseScore(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << e.what() << " (expected " << c.message << ")";
        }
    }
}

// Reads the MIDI bytes directly. The 14-byte header chunk carries the division at bytes 12 and 13,
// which must equal ticksPerBeat. The first track's events start at offset 22, after its 8-byte
// chunk header.
TEST(ScoreFormat, MidiRunsOnThroughTheTail) {
    const Score s = parseScore("tempo 120\nmeter 4\nbars 1\ntail 2\npart a piano\n"
                               "  notes | c4:4 |\n");
    const auto midi = toMidi(s);
    ASSERT_GT(midi.size(), 22u);
    EXPECT_EQ(std::string(midi.begin(), midi.begin() + 4), "MThd");
    EXPECT_EQ((midi[12] << 8) | midi[13], ticksPerBeat);
    // Sum of delta times = one bar plus two seconds (4 beats at 120 per minute).
    long ticks = 0;
    std::size_t i = 22;
    while (i < midi.size()) {
        long delta = 0;
        // Delta times use variable-length bytes: seven bits per byte, with the high bit set on
        // every byte but the last.
        while (midi[i] & 0x80)
            delta = (delta << 7) | (midi[i++] & 0x7f);
        delta = (delta << 7) | midi[i++];
        ticks += delta;
        const std::uint8_t status = midi[i];
        // A meta event is FF, its type, a length read as one byte, then the data. Type 2F is the
        // end of the track and stops the sum.
        if (status == 0xff) {
            const std::uint8_t type = midi[i + 1];
            i += 3 + midi[i + 2];
            if (type == 0x2f)
                break;
        } else {
            // Only a program change (status Cx) is taken to carry one data byte, and every other
            // channel event is read as two. Each event is expected to carry its own status byte.
            i += (status & 0xf0) == 0xc0 ? 2 : 3;
        }
    }
    EXPECT_EQ(ticks, s.lengthTicks() + 4 * ticksPerBeat);
}

// foldTail(s, 6) shortens ten frames to six and adds frames 6 to 9 onto frames 0 to 3. So l[0] = 0
// + 6, l[3] = 3 + 9, and l[4] keeps its 4.
TEST(SampleHelpers, FoldingPutsTheTailAtTheStart) {
    Stereo s(10);
    for (std::size_t i = 0; i < 10; ++i)
        s.l[i] = s.r[i] = static_cast<float>(i);
    foldTail(s, 6);
    ASSERT_EQ(s.frames(), 6u);
    EXPECT_FLOAT_EQ(s.l[0], 0 + 6);
    EXPECT_FLOAT_EQ(s.l[3], 3 + 9);
    EXPECT_FLOAT_EQ(s.l[4], 4);
}

// The 0.3-amplitude sine stays under the 0.5 ceiling and must come through unchanged far from both
// spikes. The true argument makes the gain curve wrap round, which the last check sees at the
// start.
TEST(SampleHelpers, LimiterKeepsEverySampleUnderTheCeilingAndLeavesQuietPartsAlone) {
    Stereo s(48000);
    for (std::size_t i = 0; i < s.frames(); ++i)
        s.l[i] = s.r[i] = static_cast<float>(0.3 * std::sin(i * 0.05));
    s.l[20000] = 1.8f;  // a spike
    s.r[47999] = -1.5f; // at the very end of a loop
    limitPeaks(s, 0.5, true);
    EXPECT_LE(samplePeak(s), 0.5 + 1e-6);
    EXPECT_FLOAT_EQ(s.l[10000], static_cast<float>(0.3 * std::sin(10000 * 0.05)));
    // The curve wraps round: the end's spike also lowers the first samples.
    EXPECT_LT(std::fabs(s.l[10]), std::fabs(static_cast<float>(0.3 * std::sin(10 * 0.05))));
}

// Three seconds of a full-scale 997 Hz sine must read within 0.3 of 0 LUFS. Halving the amplitude
// lowers the reading by 20·log10(2) ≈ 6.02 dB. One second of silence reads minus infinity rather
// than a finite floor.
TEST(SampleHelpers, LoudnessOfAFullScaleSineMatchesTheStandard) {
    // BS.1770: a 0 dBFS 997 Hz sine in both channels reads about +0.1 LUFS (-3.01 per channel,
    // summed), and halving the amplitude lowers it by 6 dB.
    Stereo s(48000 * 3);
    for (std::size_t i = 0; i < s.frames(); ++i)
        s.l[i] = s.r[i] = static_cast<float>(std::sin(2 * pi * 997 * i / 48000.0));
    const double full = integratedLoudness(s);
    EXPECT_NEAR(full, 0.0, 0.3);
    s.scale(0.5);
    EXPECT_NEAR(integratedLoudness(s), full - 6.02, 0.05);
    EXPECT_EQ(integratedLoudness(Stereo(48000)), -INFINITY);
}

} // namespace
} // namespace jubrix::sound
