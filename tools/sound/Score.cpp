/*
 * Turns a line-based text score into a Score and writes a Score out as a single-track Standard
 * MIDI File. The Parser first splits the text into statements, joining indented continuation
 * lines. parse() then reads the statements in order: it sets piece-wide values, opens parts, and
 * fills each part with looping note material or a generated style. Statements after a "part"
 * attach to that part, and chords given before any part become the global progression. Once every
 * statement is read, each part is rendered over its bar range with seeded velocity jitter. toMidi
 * then orders setup, note and end events and encodes them with variable-length delta times.
 */
#include "Score.h"

#include "Audio.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>

namespace jubrix::sound {

namespace {

// Maps instrument words to 0-based General MIDI program numbers. The table is built once, on first
// use, and a part's third word is looked up here unless it is "drums".
const std::map<std::string, int>& instruments() {
    static const std::map<std::string, int> table = {
        {"piano", 0},          {"brightpiano", 1},  {"epiano", 4},        {"harpsichord", 6},
        {"celesta", 8},        {"glockenspiel", 9}, {"musicbox", 10},     {"vibraphone", 11},
        {"marimba", 12},       {"xylophone", 13},   {"tubularbells", 14}, {"dulcimer", 15},
        {"organ", 16},         {"percorgan", 17},   {"churchorgan", 19},  {"reedorgan", 20},
        {"accordion", 21},     {"harmonica", 22},   {"nylonguitar", 24},  {"steelguitar", 25},
        {"jazzguitar", 26},    {"cleanguitar", 27}, {"mutedguitar", 28},  {"acousticbass", 32},
        {"fingerbass", 33},    {"pickbass", 34},    {"fretless", 35},     {"slapbass", 36},
        {"synthbass", 38},     {"violin", 40},      {"viola", 41},        {"cello", 42},
        {"contrabass", 43},    {"tremolo", 44},     {"pizzicato", 45},    {"harp", 46},
        {"timpani", 47},       {"strings", 48},     {"slowstrings", 49},  {"synthstrings", 50},
        {"choir", 52},         {"oohs", 53},        {"synthvoice", 54},   {"orchestrahit", 55},
        {"trumpet", 56},       {"trombone", 57},    {"tuba", 58},         {"mutedtrumpet", 59},
        {"horn", 60},          {"brass", 61},       {"synthbrass", 62},   {"sopranosax", 64},
        {"altosax", 65},       {"tenorsax", 66},    {"oboe", 68},         {"englishhorn", 69},
        {"bassoon", 70},       {"clarinet", 71},    {"piccolo", 72},      {"flute", 73},
        {"recorder", 74},      {"panflute", 75},    {"bottle", 76},       {"shakuhachi", 77},
        {"whistle", 78},       {"ocarina", 79},     {"squarelead", 80},   {"sawlead", 81},
        {"calliope", 82},      {"chiff", 83},       {"newagepad", 88},    {"warmpad", 89},
        {"polysynth", 90},     {"choirpad", 91},    {"bowedpad", 92},     {"metalpad", 93},
        {"halopad", 94},       {"sweeppad", 95},    {"crystal", 98},      {"atmosphere", 99},
        {"brightness", 100},   {"echoes", 102},     {"sitar", 104},       {"banjo", 105},
        {"shamisen", 106},     {"koto", 107},       {"kalimba", 108},     {"bagpipe", 109},
        {"fiddle", 110},       {"shanai", 111},     {"tinklebell", 112},  {"agogo", 113},
        {"steeldrums", 114},   {"woodblock", 115},  {"taiko", 116},       {"melodictom", 117},
        {"reversecymbal", 119}};
    return table;
}

// Maps short drum words to General MIDI percussion key numbers. pitch() uses it only in drum
// parts, and there "p" means a drum rather than a dynamic.
const std::map<std::string, int>& drumNames() {
    static const std::map<std::string, int> table = {
        {"k", 36},   {"k2", 35},  {"rs", 37},   {"s", 38},   {"cl", 39},  {"s2", 40},  {"ft", 41},
        {"h", 42},   {"t3", 45},  {"p", 44},    {"o", 46},   {"t2", 47},  {"t1", 50},  {"c", 49},
        {"rd", 51},  {"ch", 52},  {"bell", 53}, {"tb", 54},  {"sp", 55},  {"cb", 56},  {"c2", 57},
        {"vs", 58},  {"bo1", 60}, {"bo2", 61},  {"cg1", 62}, {"cg2", 63}, {"cg3", 64}, {"ti1", 65},
        {"ti2", 66}, {"ag1", 67}, {"ag2", 68},  {"cab", 69}, {"ma", 70},  {"gu", 73},  {"cv", 75},
        {"wb", 76},  {"wb2", 77}, {"trm", 80},  {"tri", 81}, {"shk", 82}, {"jb", 83},  {"bt", 84}};
    return table;
}

// Dynamic markings and the velocities they set for the notes that follow them, from 30 for ppp up
// to 127 for fff.
const std::map<std::string, int>& dynamics() {
    static const std::map<std::string, int> table = {{"ppp", 30}, {"pp", 45},  {"p", 60},
                                                     {"mp", 75},  {"mf", 90},  {"f", 105},
                                                     {"ff", 118}, {"fff", 127}};
    return table;
}

// One span of a chord progression, with start measured in ticks from the start of the progression.
// intervals are semitones above root and can pass 12, as in the ninths at 14.
struct Chord {
    long start = 0, length = 0;
    // A rest ("r") keeps -1, and generate() skips it, so the span stays silent.
    int root = -1; // pitch class; -1 = no chord
    // -1 means the bass note follows the root; a slash chord such as "C/E" sets this to 4.
    int bass = -1;
    std::vector<int> intervals;
};

// Parse-time state of one part. velocity changes as dynamics are read, so each note takes the
// value in force at its position.
struct PartState {
    ScorePart part;
    // octave is used only by generated styles. transpose is added to pitched notes and generated
    // keys, but not to drums.
    int velocity = 90, octave = 4, transpose = 0;
    int fromBar = 1, toBar = 0; // toBar 0 = the end
    // One cycle of written notes that render() repeats across the part's bars. materialLength
    // grows with each "notes" statement, so later statements append rather than replace.
    std::vector<ScoreNote> material;
    long materialLength = 0;
    std::vector<Chord> chords; // local progression, if any
    std::string style;
    std::vector<std::string> styleArgs;
};

// Holds the tokenised statements plus the score, global chords and parts being built. Build with
// the text, then call parse() once.
class Parser {
public:
    // Tokenising happens in the constructor, so parse() only walks the prepared statements.
    explicit Parser(const std::string& text) { split(text); }
    Score parse();

private:
    struct Statement {
        int line;
        std::vector<std::string> words;
    };
    std::vector<Statement> statements;
    // The line number used in error messages. It is set per statement while parsing and reset to 0
    // during rendering.
    int line = 0;
    Score score;
    std::vector<Chord> globalChords;
    std::vector<PartState> parts;

    // Prefixes the current line number. Because it is [[noreturn]], number() can end in a catch
    // block without returning a value.
    [[noreturn]] void error(const std::string& what) const {
        throw std::runtime_error("line " + std::to_string(line) + ": " + what);
    }
    void split(const std::string& text);
    double number(const std::string& w) const;
    long duration(const std::string& w) const;
    int pitch(const std::string& w, bool drums) const;
    std::vector<Chord> parseChords(const std::vector<std::string>& words, std::size_t from);
    void parseNotes(PartState& p, const std::vector<std::string>& words, std::size_t from);
    void partOptions(PartState& p, const std::vector<std::string>& words);
    void generate(PartState& p, std::vector<ScoreNote>& out);
    void render(PartState& p, std::vector<ScoreNote>& out);
};

void Parser::split(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    int n = 0;
    // n counts physical lines, so a statement reports the line it began on even when indented
    // lines continue it.
    while (std::getline(in, raw)) {
        ++n;
        // Tokenise, keeping brackets and bar lines apart from notes.
        std::vector<std::string> words;
        std::string cur;
        auto flush = [&] {
            if (!cur.empty())
                words.push_back(cur);
            cur.clear();
        };
        bool comment = false;
        for (std::size_t i = 0; i < raw.size() && !comment; ++i) {
            const char c = raw[i];
            if (c == ' ' || c == '\t' || c == '\r') {
                flush();
            } else if (c == '#' && cur.empty()) {
                comment = true;
            } else if (c == '|' || c == '(' || c == '[') {
                flush();
                words.emplace_back(1, c);
            } else if (c == ')' || c == ']') {
                flush();
                // The closing bracket takes the characters after it up to a space, tab or '|'. For
                // example, ")3" and "]:1/2|" give ")3" and "]:1/2", followed by "|".
                cur = std::string(1, c);
                // A repeat count or a chord length belongs to the bracket.
                while (i + 1 < raw.size() && raw[i + 1] != ' ' && raw[i + 1] != '\t' &&
                       raw[i + 1] != '|')
                    cur += raw[++i];
                flush();
            } else {
                cur += c;
            }
        }
        flush();
        // Blank and comment-only lines make no statement, so an indented line after them still
        // continues the statement before.
        if (words.empty())
            continue;
        // Indented lines continue the statement above unless they start a part's statement.
        static const std::vector<std::string> inner = {"notes", "style", "chords"};
        // raw[0] can be read here because a non-empty words list means raw is non-empty. Indented
        // lines starting with notes, style or chords open a new statement, and any other indented
        // line extends the previous one.
        const bool continuation = (raw[0] == ' ' || raw[0] == '\t') &&
                                  std::find(inner.begin(), inner.end(), words[0]) == inner.end();
        if (continuation && !statements.empty())
            statements.back().words.insert(statements.back().words.end(), words.begin(),
                                           words.end());
        else
            statements.push_back({n, words});
    }
}

// Requires the whole word to be consumed, so "1.5x" is rejected. stod's invalid_argument and
// out_of_range both derive from logic_error, and the runtime_error thrown by error() inside the
// try passes through this handler.
double Parser::number(const std::string& w) const {
    try {
        std::size_t used = 0;
        const double v = std::stod(w, &used);
        if (used != w.size())
            error("not a number: " + w);
        return v;
    } catch (const std::logic_error&) {
        error("not a number: " + w);
    }
}

// Lengths are in beats and may be fractions. For example, "3/2" gives 1.5 beats, which is
// lround(1.5 * ticksPerBeat) ticks. Zero or negative lengths and denominators are rejected.
long Parser::duration(const std::string& w) const {
    double v;
    const auto slash = w.find('/');
    if (slash != std::string::npos) {
        const double den = number(w.substr(slash + 1));
        if (den <= 0)
            error("bad length: " + w);
        v = number(w.substr(0, slash)) / den;
    } else {
        v = number(w);
    }
    if (v <= 0)
        error("length must be positive: " + w);
    return std::lround(v * ticksPerBeat);
}

int Parser::pitch(const std::string& w, bool drums) const {
    // "nNN" gives a raw key number and works in drum and pitched parts alike. The value is
    // truncated to an int before the range check.
    if (w.size() > 1 && w[0] == 'n' && std::isdigit(static_cast<unsigned char>(w[1]))) {
        const int k = static_cast<int>(number(w.substr(1)));
        if (k < 0 || k > 127)
            error("key out of range: " + w);
        return k;
    }
    if (drums) {
        const auto it = drumNames().find(w);
        if (it == drumNames().end())
            error("unknown drum: " + w);
        return it->second;
    }
    // Pitch classes for the letters a to g, with c as 0.
    static const int base[] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    if (w.empty() || w[0] < 'a' || w[0] > 'g')
        error("not a note: " + w);
    int pc = base[w[0] - 'a'];
    std::size_t i = 1;
    // A flat or sharp sign counts only when a character follows it. That lets "bb3" read as B flat
    // 3, while "b3" is a plain B.
    if (i < w.size() && (w[i] == '#' || w[i] == 'b') && i + 1 < w.size()) {
        pc += w[i] == '#' ? 1 : -1;
        ++i;
    }
    // The octave is a single digit and must be the last character, so "c10" and "c4x" are both
    // rejected.
    if (i >= w.size() || !std::isdigit(static_cast<unsigned char>(w[i])) || i + 1 != w.size())
        error("a note needs its octave: " + w);
    // key = 12 * (octave + 1) + pitch class, so c4 is 60 and a4 is 69. A flat can cross the octave
    // downwards: "cb4" gives 12 * 5 - 1 = 59.
    const int key = 12 * (w[i] - '0' + 1) + pc;
    if (key < 0 || key > 127)
        error("key out of range: " + w);
    return key;
}

// Reads chord symbols from position `from`, split into bars by "|". Each token is SYMBOL or
// SYMBOL:length. Chord starts keep counting across bars, so every start is an offset from the
// beginning of the progression.
std::vector<Chord> Parser::parseChords(const std::vector<std::string>& words, std::size_t from) {
    static const std::map<std::string, std::vector<int>> qualities = {{"", {0, 4, 7}},
                                                                      {"m", {0, 3, 7}},
                                                                      {"7", {0, 4, 7, 10}},
                                                                      {"maj7", {0, 4, 7, 11}},
                                                                      {"m7", {0, 3, 7, 10}},
                                                                      {"sus4", {0, 5, 7}},
                                                                      {"sus2", {0, 2, 7}},
                                                                      {"dim", {0, 3, 6}},
                                                                      {"aug", {0, 4, 8}},
                                                                      {"6", {0, 4, 7, 9}},
                                                                      {"m6", {0, 3, 7, 9}},
                                                                      {"add9", {0, 4, 7, 14}},
                                                                      {"9", {0, 4, 7, 10, 14}},
                                                                      {"madd9", {0, 3, 7, 14}},
                                                                      {"5", {0, 7}},
                                                                      {"m9", {0, 3, 7, 10, 14}},
                                                                      {"maj9", {0, 4, 7, 11, 14}},
                                                                      {"7sus4", {0, 5, 7, 10}}};
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};
    // Chord roots use capital letters, unlike notes. The lambda sets i past the root and any sign
    // and wraps the result into 0..11, so "Cb" gives 11.
    auto rootOf = [&](const std::string& s, std::size_t& i) {
        if (s.empty() || s[0] < 'A' || s[0] > 'G')
            error("not a chord: " + s);
        int pc = base[s[0] - 'A'];
        i = 1;
        if (i < s.size() && (s[i] == '#' || s[i] == 'b')) {
            pc += s[i] == '#' ? 1 : -1;
            ++i;
        }
        return (pc + 12) % 12;
    };
    std::vector<Chord> out;
    long pos = 0;
    std::vector<std::string> bar;
    auto flushBar = [&] {
        if (bar.empty())
            return;
        // Chords without a length share what their bar leaves.
        long fixed = 0;
        int open = 0;
        for (const auto& t : bar) {
            const auto colon = t.find(':');
            if (colon != std::string::npos)
                fixed += duration(t.substr(colon + 1));
            else
                ++open;
        }
        const long rest = score.barTicks() - fixed;
        // Rejected when the fixed lengths overflow the bar, when every chord is fixed but the bar
        // is not filled, or when the rest does not divide exactly among the open chords.
        if (rest < 0 || (open == 0 && rest != 0) || (open > 0 && rest % open != 0))
            error("chord bar does not add up");
        for (const auto& t : bar) {
            const auto colon = t.find(':');
            Chord c;
            c.start = pos;
            c.length = colon != std::string::npos ? duration(t.substr(colon + 1)) : rest / open;
            const std::string sym = t.substr(0, colon);
            // "%" copies the previous chord's root, bass and intervals but takes its own length,
            // and it may reach back into the previous bar.
            if (sym == "%") {
                if (out.empty())
                    error("% with no chord before it");
                c.root = out.back().root;
                c.bass = out.back().bass;
                c.intervals = out.back().intervals;
            } else if (sym != "r") {
                std::size_t i = 0;
                c.root = rootOf(sym, i);
                std::string q = sym.substr(i);
                const auto slash = q.find('/');
                // The slash part is split off before the quality lookup. For example, "Am7/G"
                // gives root 9, quality "m7" and bass 7.
                if (slash != std::string::npos) {
                    std::size_t j = 0;
                    c.bass = rootOf(q.substr(slash + 1), j);
                    q = q.substr(0, slash);
                }
                const auto it = qualities.find(q);
                if (it == qualities.end())
                    error("unknown chord: " + sym);
                c.intervals = it->second;
            }
            pos += c.length;
            out.push_back(c);
        }
        bar.clear();
    };
    // Empty bars, as in "||", are ignored by flushBar. The final call handles a last bar that has
    // no closing "|".
    for (std::size_t i = from; i < words.size(); ++i) {
        if (words[i] == "|")
            flushBar();
        else
            bar.push_back(words[i]);
    }
    flushBar();
    return out;
}

void Parser::parseNotes(PartState& p, const std::vector<std::string>& words, std::size_t from) {
    // Notes continue after any earlier material of the part. The current length starts at one beat
    // in each statement and carries over to every following note that omits ":length".
    long pos = p.materialLength, dur = ticksPerBeat;
    std::vector<std::size_t> lastNotes; // indices into material, for holds
    // index is the position of the "(" word. remaining stays -1 until the matching ")" is first
    // reached.
    struct Repeat {
        std::size_t index;
        int remaining;
    };
    std::vector<Repeat> repeats;
    std::vector<int> chordKeys;
    bool inChord = false;
    auto emit = [&](const std::vector<int>& keys, long length) {
        lastNotes.clear();
        for (int k : keys) {
            const int key = p.part.drums ? k : k + p.transpose;
            if (key < 0 || key > 127)
                error("transposed out of range");
            lastNotes.push_back(p.material.size());
            p.material.push_back({pos, length, key, p.velocity, p.part.channel});
        }
        pos += length;
    };
    for (std::size_t i = from; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "|") {
            // Bar lines are checked against the position within the whole material, including
            // notes from earlier statements, using score.barTicks() as it stands when this
            // statement is read.
            if (pos % score.barTicks() != 0)
                error("bar does not add up (" + std::to_string(pos % score.barTicks()) + " of " +
                      std::to_string(score.barTicks()) + " ticks)");
            continue;
        }
        if (w == "(") {
            repeats.push_back({i, -1});
            continue;
        }
        // On first arrival ")N" sets remaining to N-1, with a plain ")" meaning 1, and jumps back
        // to the "(". For example, ")3" sets 2, jumps twice and pops on the third arrival, so the
        // body plays three times. A nested "(" pushes a fresh entry on each pass of the outer
        // repeat.
        if (w[0] == ')') {
            if (repeats.empty())
                error("')' without '('");
            auto& r = repeats.back();
            if (r.remaining < 0)
                r.remaining = w.size() > 1 ? static_cast<int>(number(w.substr(1))) - 1 : 1;
            if (r.remaining > 0) {
                --r.remaining;
                i = r.index;
            } else {
                repeats.pop_back();
            }
            continue;
        }
        if (w == "[") {
            inChord = true;
            chordKeys.clear();
            continue;
        }
        // All keys collected since "[" sound together for the length given after "]:", or for the
        // current length. The new length also carries over to the notes that follow.
        if (w[0] == ']') {
            if (!inChord)
                error("']' without '['");
            inChord = false;
            if (w.size() > 1) {
                if (w[1] != ':')
                    error("bad chord length: " + w);
                dur = duration(w.substr(2));
            }
            emit(chordKeys, dur);
            continue;
        }
        // In drum parts a word that is also a drum name, namely "p", is played as a drum instead
        // of setting the velocity.
        if (dynamics().count(w) && !(p.part.drums && drumNames().count(w))) {
            p.velocity = dynamics().at(w);
            continue;
        }
        const auto colon = w.find(':');
        const std::string head = w.substr(0, colon);
        // The length is read before the chord check, so "[c4:2 e4]" also sets the chord's length
        // to two beats.
        if (colon != std::string::npos)
            dur = duration(w.substr(colon + 1));
        if (inChord) {
            chordKeys.push_back(pitch(head, p.part.drums));
            continue;
        }
        // A rest clears lastNotes, so a "-" right after it only advances time.
        if (head == "r") {
            lastNotes.clear();
            pos += dur;
        } else if (head == "-") {
            // "-" extends every note of the last single note or chord, which lets a chord be held
            // across bar lines.
            for (auto idx : lastNotes)
                p.material[idx].length += dur;
            pos += dur;
        } else {
            emit({pitch(head, p.part.drums)}, dur);
        }
    }
    // Any "[" or "(" still open at the end of the statement is reported as an error.
    if (inChord || !repeats.empty())
        error("unclosed bracket");
    p.materialLength = pos;
}

void Parser::partOptions(PartState& p, const std::vector<std::string>& w) {
    // The form is "part NAME INSTRUMENT" followed by key/value pairs. Every value is parsed as a
    // number, and a later key overrides an earlier one, so "program" can replace the instrument's
    // program.
    if (w.size() < 3)
        error("part needs a name and an instrument");
    p.part.name = w[1];
    if (w[2] == "drums") {
        p.part.drums = true;
    } else {
        const auto it = instruments().find(w[2]);
        if (it == instruments().end())
            error("unknown instrument: " + w[2]);
        p.part.program = it->second;
    }
    for (std::size_t i = 3; i < w.size(); i += 2) {
        if (i + 1 >= w.size())
            error("option without a value: " + w[i]);
        const std::string& k = w[i];
        const double v = number(w[i + 1]);
        if (k == "vel")
            p.velocity = static_cast<int>(v);
        else if (k == "vol")
            p.part.volume = static_cast<int>(v);
        else if (k == "pan")
            p.part.pan = v;
        else if (k == "rev")
            p.part.reverb = static_cast<int>(v);
        else if (k == "cho")
            p.part.chorus = static_cast<int>(v);
        else if (k == "oct")
            p.octave = static_cast<int>(v);
        else if (k == "from")
            p.fromBar = static_cast<int>(v);
        else if (k == "to")
            p.toBar = static_cast<int>(v);
        else if (k == "transpose")
            p.transpose = static_cast<int>(v);
        else if (k == "program")
            p.part.program = static_cast<int>(v);
        else
            error("unknown part option: " + k);
    }
}

// Places every pitch class of a chord in one octave window above the part's octave, which keeps
// successive chords close together.
std::vector<int> voicing(const Chord& c, int octave) {
    // The window starts at F in the part's octave number, so octave 4 gives 65. For C major, C, E
    // and G land on 72, 76 and 67 and are returned sorted as 67, 72, 76. A ninth at 14 folds into
    // the same window.
    const int low = 12 * (octave + 1) + 5;
    std::vector<int> keys;
    for (int iv : c.intervals) {
        keys.push_back(low + ((c.root + iv - low) % 12 + 12) % 12);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

void Parser::generate(PartState& p, std::vector<ScoreNote>& out) {
    // The part's own chords take precedence, and the global progression is used only when the part
    // has none.
    const auto& chords = p.chords.empty() ? globalChords : p.chords;
    if (chords.empty())
        error("style for part " + p.part.name + " needs chords");
    // The progression repeats every `progression` ticks, which is where its last chord ends, until
    // the part's end bar.
    long progression = 0;
    for (const auto& c : chords)
        progression = std::max(progression, c.start + c.length);
    const long begin = (p.fromBar - 1) * score.barTicks();
    const long end = (p.toBar > 0 ? p.toBar - 1 : score.bars) * score.barTicks();
    const auto& a = p.styleArgs;
    auto rate = [&](std::size_t i, const char* fallback) {
        // Style argument i is read as a length in beats, falling back to the given default when it
        // is absent.
        return duration(i < a.size() ? a[i] : fallback);
    };
    // Drops notes at or after end and trims notes that cross it. Generated keys pushed outside
    // 0..127 by transpose are skipped rather than reported, and velocity is clamped to 1..127.
    auto add = [&](long start, long length, int key, int vel) {
        if (start >= end)
            return;
        length = std::min(length, end - start);
        key += p.transpose;
        if (key >= 0 && key <= 127)
            out.push_back({start, length, key, std::clamp(vel, 1, 127), p.part.channel});
    };
    for (long cycle = 0; cycle * progression < end; ++cycle) {
        for (const auto& c : chords) {
            const long s0 = cycle * progression + c.start;
            // Rests are skipped, as are chords that end at or before the part's first bar or start
            // at or after its end.
            if (c.root < 0 || s0 + c.length <= begin || s0 >= end)
                continue;
            const auto keys = voicing(c, p.octave);
            const int bassPc = c.bass >= 0 ? c.bass : c.root;
            // The bass sits on the pitch class in the part's own octave, which is below the
            // voicing window. For example, octave 4 with a C bass gives 60.
            const int bassKey = 12 * (p.octave + 1) + bassPc;
            const int v = p.velocity;
            if (p.style == "pad") {
                for (int k : keys)
                    add(s0, c.length, k, v);
            } else if (p.style == "arp") {
                const std::string shape = a.empty() ? "up" : a[0];
                // The rate defaults to "1/4", a quarter of a beat. Each note lasts 1.5 steps so
                // that successive notes overlap.
                const long step = rate(1, "1/4");
                std::vector<int> seq = keys;
                seq.push_back(keys.front() + 12);
                if (shape == "down")
                    std::reverse(seq.begin(), seq.end());
                // For keys 67, 72, 76, the sequence becomes 67, 72, 76, 79, 76, 72, and then
                // cycles back to 67, so neither end note repeats.
                if (shape == "updown")
                    for (int i = static_cast<int>(keys.size()) - 1; i > 0; --i)
                        seq.push_back(keys[static_cast<std::size_t>(i)]);
                int i = 0;
                for (long t = s0; t < s0 + c.length; t += step, ++i)
                    add(t, step * 3 / 2, seq[static_cast<std::size_t>(i) % seq.size()],
                        v + (t % score.barTicks() == 0 ? 8 : 0));
            } else if (p.style == "bass") {
                const long step = rate(0, "1");
                int i = 0;
                for (long t = s0; t < s0 + c.length; t += step, ++i) {
                    int k = bassKey;
                    // Odd steps play the fifth above the bass, unless the chord has only one
                    // interval.
                    if (i % 2 == 1 && c.intervals.size() > 1)
                        k = bassKey + 7;
                    add(t, step * 9 / 10, k, v + (t % score.barTicks() == 0 ? 8 : 0));
                }
            } else if (p.style == "strum" || p.style == "block") {
                const long step = rate(0, "1");
                const bool strum = p.style == "strum";
                for (long t = s0; t < s0 + c.length; t += step) {
                    int j = 0;
                    for (int k : keys)
                        add(t + (strum ? j++ * ticksPerBeat / 48 : 0), strum ? step : step * 6 / 10,
                            k, v + (t % score.barTicks() == 0 ? 8 : 0));
                }
            } else if (p.style == "oompah") {
                for (long t = s0; t < s0 + c.length; t += ticksPerBeat) {
                    // On each beat, the bar's first beat plays the bass an octave down, and in
                    // meter 4 the third beat plays the fifth below. All other beats play short,
                    // softer chords.
                    if ((t % score.barTicks()) == 0)
                        add(t, ticksPerBeat * 8 / 10, bassKey - 12, v + 6);
                    else if ((t % score.barTicks()) == ticksPerBeat * 2 && score.meter == 4)
                        add(t, ticksPerBeat * 8 / 10, bassKey - 5, v);
                    else
                        for (int k : keys)
                            add(t, ticksPerBeat / 2, k, v - 10);
                }
            } else {
                error("unknown style: " + p.style);
            }
        }
    }
}

void Parser::render(PartState& p, std::vector<ScoreNote>& out) {
    const long begin = (p.fromBar - 1) * score.barTicks();
    const long end = (p.toBar > 0 ? p.toBar - 1 : score.bars) * score.barTicks();
    // toBar is exclusive: "to 5" ends where bar 5 begins, so the part covers bars 1 to 4. With
    // toBar 0 the part runs to the end of score.bars.
    if (begin < 0 || end <= begin || end > score.lengthTicks())
        error("part " + p.part.name + " lies outside the piece");
    // A style overrides any written notes of the same part.
    if (!p.style.empty()) {
        generate(p, out);
        return;
    }
    if (p.materialLength <= 0)
        return;
    // The material is tiled from the first bar. For example, three bars of material over four bars
    // gives a full copy, then a second copy cut after its first bar, with notes crossing the end
    // trimmed.
    for (long offset = begin; offset < end; offset += p.materialLength)
        for (auto n : p.material) {
            n.start += offset;
            if (n.start >= end)
                continue;
            n.length = std::min(n.length, end - n.start);
            out.push_back(n);
        }
}

Score Parser::parse() {
    PartState* current = nullptr;
    int nextChannel = 0;
    for (const auto& st : statements) {
        line = st.line;
        const auto& w = st.words;
        const std::string& k = w[0];
        // Reads the statement's second word as a number and reports an error when it is missing.
        auto value = [&] {
            if (w.size() < 2)
                error(k + " needs a value");
            return number(w[1]);
        };
        if (k == "tempo") {
            score.tempo = value();
            if (score.tempo < 20 || score.tempo > 400)
                error("tempo out of range");
        } else if (k == "meter") {
            score.meter = static_cast<int>(value());
        } else if (k == "bars") {
            score.bars = static_cast<int>(value());
        } else if (k == "loop" || k == "once") {
            score.loop = k == "loop";
        } else if (k == "tail") {
            score.tail = value();
        } else if (k == "end") {
            score.end = value();
        } else if (k == "fade") {
            score.fade = value();
        } else if (k == "rain") {
            score.rain = value();
        } else if (k == "thunder") {
            score.thunder = value();
        } else if (k == "seed") {
            score.seed = static_cast<std::uint64_t>(value());
        } else if (k == "chords") {
            // A chords statement after any part belongs to the most recent part, so the global
            // progression must come before the first part.
            if (current)
                current->chords = parseChords(w, 1);
            else
                globalChords = parseChords(w, 1);
        } else if (k == "part") {
            parts.emplace_back();
            // parts can grow and move its elements, so current is taken again from back() after
            // every emplace_back.
            current = &parts.back();
            partOptions(*current, w);
            if (current->part.drums) {
                // Every drum part shares channel 9. Pitched parts take 0 to 15 with 9 skipped,
                // which allows 15 of them.
                current->part.channel = 9;
            } else {
                if (nextChannel == 9)
                    ++nextChannel;
                if (nextChannel > 15)
                    error("too many parts");
                current->part.channel = nextChannel++;
            }
        } else if (k == "notes" || k == "style") {
            if (!current)
                error(k + " outside a part");
            if (k == "notes") {
                parseNotes(*current, w, 1);
            } else {
                if (w.size() < 2)
                    error("style needs a name");
                current->style = w[1];
                current->styleArgs.assign(w.begin() + 2, w.end());
            }
        } else {
            error("unknown statement: " + k);
        }
    }
    // Checked only after all statements have been read, before any part is rendered.
    if (score.meter < 1 || score.bars < 1)
        error("meter and bars must be positive");
    // Humanising: a little velocity spread, deterministic from the seed.
    Rng rng(score.seed);
    for (auto& p : parts) {
        line = 0;
        std::vector<ScoreNote> notes;
        render(p, notes);
        for (auto& n : notes) {
            // The jitter is rng.bipolar() scaled by 5, rounded and clamped. The draws are consumed
            // part by part in declaration order, so inserting a part changes the jitter of every
            // part after it.
            n.velocity =
                std::clamp(n.velocity + static_cast<int>(std::lround(rng.bipolar() * 5)), 1, 127);
            score.notes.push_back(n);
        }
        score.parts.push_back(p.part);
    }
    return score;
}

// Writes a MIDI variable-length quantity: 7 bits per byte, most significant first, with 0x80 set
// on every byte but the last. For example, 200 becomes 0x81 0x48.
void putVar(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t bytes[5];
    int n = 0;
    bytes[n++] = v & 0x7f;
    while (v >>= 7)
        bytes[n++] = static_cast<std::uint8_t>((v & 0x7f) | 0x80);
    while (n--)
        out.push_back(bytes[n]);
}

} // namespace

// Each call builds a fresh Parser, so no state carries over between scores.
Score parseScore(const std::string& text) {
    return Parser(text).parse();
}

std::vector<std::uint8_t> toMidi(const Score& score) {
    struct Event {
        long tick;
        int order; // setup first, then offs, then ons at one tick
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Event> events;
    // The tempo meta event holds microseconds per beat, so 120 gives 500000, split into three
    // big-endian bytes.
    const auto usPerBeat = static_cast<std::uint32_t>(std::lround(60e6 / score.tempo));
    events.push_back(
        {0,
         0,
         {0xff, 0x51, 0x03, static_cast<std::uint8_t>(usPerBeat >> 16),
          static_cast<std::uint8_t>(usPerBeat >> 8), static_cast<std::uint8_t>(usPerBeat)}});
    for (const auto& p : score.parts) {
        const auto ch = static_cast<std::uint8_t>(p.channel);
        auto cc = [&](int n, int v) {
            events.push_back({0,
                              1,
                              {static_cast<std::uint8_t>(0xb0 | ch), static_cast<std::uint8_t>(n),
                               static_cast<std::uint8_t>(std::clamp(v, 0, 127))}});
        };
        // Each part's program change and controllers go at tick 0: 7 for volume, 10 for pan, 91
        // for reverb and 93 for chorus.
        events.push_back(
            {0,
             1,
             {static_cast<std::uint8_t>(0xc0 | ch), static_cast<std::uint8_t>(p.program & 0x7f)}});
        cc(7, p.volume);
        // pan from -1 to 1 maps to 1 through 127 around 64. For example, 0.5 gives lround(95.5) =
        // 96.
        cc(10, static_cast<int>(std::lround(64 + std::clamp(p.pan, -1.0, 1.0) * 63)));
        cc(91, p.reverb);
        cc(93, p.chorus);
    }
    for (const auto& n : score.notes) {
        const auto ch = static_cast<std::uint8_t>(n.channel);
        const auto key = static_cast<std::uint8_t>(n.key);
        events.push_back(
            {n.start,
             3,
             {static_cast<std::uint8_t>(0x90 | ch), key, static_cast<std::uint8_t>(n.velocity)}});
        events.push_back(
            {n.start + std::max(n.length, 1L), 2, {static_cast<std::uint8_t>(0x80 | ch), key, 0}});
    }
    // The last event lands where the piece ends plus the tail in seconds, converted to ticks.
    const long last = score.lengthTicks() + std::lround(score.tail / score.secondsPerTick());
    // A silent controller at the very end keeps the player (and the rendered file) running
    // until the tail is complete.
    events.push_back({last, 4, {0xb0, 0x6e, 0x00}});
    // stable_sort keeps insertion order among events with the same tick and order, so each part's
    // program change stays ahead of its controllers and the parts stay in declaration order.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<std::uint8_t> track;
    long now = 0;
    for (const auto& e : events) {
        // Delta times are never negative because the events are sorted by tick.
        putVar(track, static_cast<std::uint32_t>(e.tick - now));
        now = e.tick;
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
    }
    // The end-of-track meta event follows the last event with a zero delta.
    track.insert(track.end(), {0x00, 0xff, 0x2f, 0x00});
    // Header: chunk length 6, format 0 and one track, followed by the division, which is
    // ticksPerBeat as two big-endian bytes.
    std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    out.push_back(static_cast<std::uint8_t>(ticksPerBeat >> 8));
    out.push_back(static_cast<std::uint8_t>(ticksPerBeat & 0xff));
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    // The track chunk's length is written as a big-endian 32-bit number before the track bytes.
    const auto len = static_cast<std::uint32_t>(track.size());
    out.push_back(static_cast<std::uint8_t>(len >> 24));
    out.push_back(static_cast<std::uint8_t>(len >> 16));
    out.push_back(static_cast<std::uint8_t>(len >> 8));
    out.push_back(static_cast<std::uint8_t>(len));
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

} // namespace jubrix::sound
