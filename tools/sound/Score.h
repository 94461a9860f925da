// The project's note format for soundtracks, and its translation to a Standard MIDI File.
//
// A score is plain text, one statement per line; an indented line that does not start with
// notes, style or chords continues the statement above. `#` at the start of a word begins a
// comment.
//
//   tempo 112            beats (quarter notes) per minute
//   meter 4              beats per bar
//   bars 8               length of the piece; a loop repeats after exactly this many bars
//   loop | once          loops are folded so that their ringing tails sound at their start
//   tail 3               seconds rendered past the end (the tail that is folded or faded)
//   end 7                once-pieces: the exact length in seconds (the rest is faded off)
//   fade 0.6             once-pieces: seconds of fade-out before the end
//   rain -8  thunder -6  synthesised weather layers, loudness relative to the music in dB
//   seed 4               varies the humanising and the weather
//   chords | C | Am | F G | C |      the progression (cycled); chords split their bar evenly
//
//   part NAME INSTRUMENT [vel N] [vol N] [pan -1..1] [rev N] [cho N] [oct N] [from BAR]
//                        [to BAR] [transpose N] [program N]
//     notes | e5:1/2 g5 c6:1 - | [c4 e4 g4]:2 r:2 | ( k:1/2 h )4 |
//     style pad | arp up 1/4 | bass 1/2 | strum 1/2 | oompah | block 1/2
//     chords ...          a progression for this part only
//
// Notes: pitch letter, optional # or b, octave (C4 = middle C), or nN for a MIDI key; drum parts
// take names (k s h o c rd cl tb ...). `:D` sets the length in beats (1, 1/2, 3/2, 0.75) and
// stays until changed; `r` rests, `-` holds the previous note longer, `[..]` is a chord,
// `( .. )N` repeats, pp p mp mf f ff set the loudness, `|` checks that a bar ends there. A part's
// material repeats until the part's last bar.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jubrix::sound {

constexpr long ticksPerBeat = 10080; // divisible by 2..10, 12, 16, 32

struct ScoreNote {
    long start = 0, length = 0;
    int key = 60, velocity = 90, channel = 0;
};

struct ScorePart {
    std::string name;
    int channel = 0, program = 0, volume = 100, reverb = 40, chorus = 0;
    double pan = 0;
    bool drums = false;
};

struct Score {
    double tempo = 120;
    int meter = 4, bars = 8;
    bool loop = true;
    double tail = 3, end = 0, fade = 0.6;
    double rain = -200, thunder = -200; // dB relative to the music; -200 = none
    std::uint64_t seed = 1;
    std::vector<ScorePart> parts;
    std::vector<ScoreNote> notes;

    long barTicks() const { return meter * ticksPerBeat; }
    long lengthTicks() const { return bars * barTicks(); }
    double secondsPerTick() const { return 60.0 / tempo / ticksPerBeat; }
    double lengthSeconds() const { return lengthTicks() * secondsPerTick(); }
};

// Throws std::runtime_error naming the line on any mistake (unknown word, a bar that does not
// add up, a note out of range).
Score parseScore(const std::string& text);

// Format 0, one track; the end of track is placed `tail` seconds after the piece so that
// renderers keep going while notes ring out.
std::vector<std::uint8_t> toMidi(const Score& score);

} // namespace jubrix::sound
