/*
 * Writes an animated GIF from 32-bit frames whose low three bytes are red, green and blue. A
 * Palette is fitted once, from sampled pixels, before the first frame is written, and all frames
 * share it. Each kept frame is copied and handed to a thread pool, which quantises it and
 * LZW-encodes the rectangle that differs from the kept frame before it. Writer keeps the jobs in a
 * queue in frame order. It writes a frame only when the next frame's index fixes its delay, and
 * finish() writes the rest.
 */
#include "platform/GifVideoWriter.h"

#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <vector>

namespace jubrix {

namespace {

using Indices = std::vector<std::uint8_t>;
using SharedIndices = std::shared_ptr<const Indices>;

// The hundredths of a second at which frame `index` shows. Viewers slow delays under two
// hundredths down to a tenth, so frames that would show shorter are left out instead.
long long showsAt(long long index, double framesPerSecond) {
    // Rounds to the nearest hundredth. At 30 fps, frame 1 shows at 100/30 + 0.5 = 3.83, so at 3.
    // At 100 fps, frame 1 shows at 1, only one hundredth after frame 0, so write() drops it and
    // keeps frame 2.
    return static_cast<long long>(static_cast<double>(index) * 100.0 / framesPerSecond + 0.5);
}

// Index 255 never holds a colour: frames after the first use it for "unchanged".
constexpr int transparentIndex = 255;
// fit() stops at this many boxes, so palette indices run from 0 to 254 and 255 stays free.
constexpr int fittedColours = 255;

// Colours are binned and looked up at 6 bits a channel; the dither hides the step.
constexpr int cellBits = 6;
// 2^18 cells, one for each 6-bit red, green and blue triple; both the sample bins and the
// nearest-colour cache are indexed by cell.
constexpr int cells = 1 << (3 * cellBits);
inline int cellOf(int r, int g, int b) {
    // Drops the two low bits of each channel and packs red high, then green, then blue: (255, 128,
    // 0) gives (63 << 12) | (32 << 6) | 0.
    return ((r >> 2) << (2 * cellBits)) | ((g >> 2) << cellBits) | (b >> 2);
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// A 256-colour table fitted to the samples, and the nearest entry of every colour cell,
// found on first use (frames are quantised on several threads).
class Palette {
public:
    // Only adds up counts and channel sums per cell, so samples from many frames can be added
    // before fit(); `stride` is in pixels, not bytes.
    void add(const std::uint32_t* pixels, std::ptrdiff_t stride, int width, int height) {
        // Sized lazily, so hasSamples() reports whether add() ran at all; fit() clears the bins
        // again.
        if (bins.empty())
            bins.resize(cells);
        // Every other pixel of every other row: plenty for the colour statistics.
        for (int y = 0; y < height; y += 2) {
            const std::uint32_t* row = pixels + y * stride;
            for (int x = 0; x < width; x += 2) {
                const std::uint32_t p = row[x];
                const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
                // 64-bit sums cannot overflow here, while the 32-bit count limits one cell to
                // about four billion samples.
                Bin& bin = bins[cellOf(r, g, b)];
                ++bin.count;
                bin.r += r;
                bin.g += g;
                bin.b += b;
            }
        }
    }
    bool hasSamples() const { return !bins.empty(); }

    // Median cut that always splits the box whose best split lowers the squared error most.
    void fit() {
        // Each non-empty cell becomes one entry: its mean colour, weighted by how many samples
        // fell in it.
        std::vector<Entry> entries;
        for (const Bin& bin : bins)
            if (bin.count > 0) {
                const double n = double(bin.count);
                entries.push_back({{bin.r / n, bin.g / n, bin.b / n}, n});
            }
        // The bins are no longer needed once the entries exist; freeing them also makes
        // hasSamples() false afterwards.
        bins.clear();
        bins.shrink_to_fit();
        colours.clear();
        // With no samples, one black entry keeps the box search and the colours[0] lookup well
        // defined.
        if (entries.empty())
            entries.push_back({{0, 0, 0}, 1});
        std::vector<Box> boxes;
        boxes.push_back(boxOf(entries, 0, int(entries.size())));
        // A box with a single distinct colour on every axis gets gain 0, so the loop ends early
        // when there are fewer distinct colours than fittedColours.
        while (int(boxes.size()) < fittedColours) {
            auto best =
                std::max_element(boxes.begin(), boxes.end(),
                                 [](const Box& a, const Box& b) { return a.gain < b.gain; });
            if (best->gain <= 0)
                break;
            const Box box = *best;
            // boxOf left this range sorted by its last axis, so it is re-sorted by the chosen axis
            // before `cut`, found under that order, can split it.
            sortBy(entries, box, box.axis);
            *best = boxOf(entries, box.begin, box.cut);
            boxes.push_back(boxOf(entries, box.cut, box.end));
        }
        // Each palette colour is the weighted mean of its box, rounded to whole channel values.
        for (const Box& box : boxes) {
            double w = 0, s[3] = {};
            for (int i = box.begin; i < box.end; ++i) {
                w += entries[i].weight;
                for (int c = 0; c < 3; ++c)
                    s[c] += entries[i].colour[c] * entries[i].weight;
            }
            colours.push_back({int(std::lround(s[0] / w)), int(std::lround(s[1] / w)),
                               int(std::lround(s[2] / w))});
        }
        // A -1 means the cell has not been looked up yet; lookup() fills the cache lazily, because
        // most cells never occur.
        nearest = std::make_unique<std::atomic<std::int16_t>[]>(cells);
        for (int i = 0; i < cells; ++i)
            nearest[i].store(-1, std::memory_order_relaxed);
        // Dither by about the distance between neighbouring colours, and never less than a
        // lookup cell, so that gradients come out as fine patterns rather than bands.
        std::vector<double> gaps;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            // The gap is the RMS difference per channel to the closest other palette colour.
            double gap = 1e9;
            for (std::size_t j = 0; j < colours.size(); ++j)
                if (i != j)
                    gap = std::min(gap, std::sqrt(distance(colours[i], colours[j]) / 3.0));
            gaps.push_back(gap);
        }
        double amplitude = 4;
        if (!gaps.empty() && colours.size() > 1) {
            std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
            // The median gap, clamped to 4..24, so one crowded or empty region does not set the
            // dither for the whole image.
            amplitude = std::clamp(gaps[gaps.size() / 2], 4.0, 24.0);
        }
        static constexpr int bayer[8][8] = {
            {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
            {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
            {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
            {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
        // Maps each threshold to an offset centred on zero. With amplitude 4, threshold 0 gives
        // lround(0.5/64*4 - 2) = -2 and threshold 63 gives +2.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                dither[y][x] =
                    int(std::lround((bayer[y][x] + 0.5) / 64.0 * amplitude - amplitude / 2));
    }

    int size() const { return int(colours.size()); }
    Rgb colour(int i) const { return colours[std::size_t(i)]; }

    // Maps a frame to palette indices; the same pixel at the same place always gets the same
    // index, whatever else the frame shows.
    void quantise(const std::uint32_t* pixels, int width, int height, Indices& out) const {
        // The output is packed at `width` per row, with no stride, which is the layout
        // encodeFrame() expects.
        out.resize(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y) {
            // `pixels` is read as rows of exactly `width` pixels; the caller passes its own packed
            // copy.
            const std::uint32_t* row = pixels + std::ptrdiff_t(y) * width;
            std::uint8_t* dst = out.data() + std::ptrdiff_t(y) * width;
            const int* offsets = dither[y & 7];
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = row[x];
                // The offset depends only on position, so a pixel that did not move or change
                // keeps its index, and encodeFrame can mark it unchanged.
                const int o = offsets[x & 7];
                const int r = std::clamp(int((p >> 16) & 0xff) + o, 0, 255);
                const int g = std::clamp(int((p >> 8) & 0xff) + o, 0, 255);
                const int b = std::clamp(int(p & 0xff) + o, 0, 255);
                dst[x] = lookup(cellOf(r, g, b));
            }
        }
    }

private:
    struct Bin {
        std::uint32_t count = 0;
        std::uint64_t r = 0, g = 0, b = 0;
    };
    struct Entry {
        double colour[3];
        double weight;
    };
    struct Box {
        int begin = 0, end = 0;
        int axis = 0, cut = 0;
        double gain = 0; // how much the best split lowers the squared error
    };

    static int distance(Rgb a, Rgb b) {
        const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
        return dr * dr + dg * dg + db * db;
    }

    // Sorts only the box's own range of entries, leaving other boxes' ranges untouched.
    static void sortBy(std::vector<Entry>& entries, const Box& box, int axis) {
        std::sort(
            entries.begin() + box.begin, entries.begin() + box.end,
            [axis](const Entry& a, const Entry& b) { return a.colour[axis] < b.colour[axis]; });
    }

    static Box boxOf(std::vector<Entry>& entries, int begin, int end) {
        // A box of fewer than two entries cannot split; gain 0 keeps fit() from picking it.
        Box box{begin, end};
        if (end - begin < 2)
            return box;
        struct Sums {
            double w = 0, s[3] = {}, q = 0;
            void add(const Entry& e) {
                w += e.weight;
                for (int c = 0; c < 3; ++c) {
                    s[c] += e.colour[c] * e.weight;
                    q += e.colour[c] * e.colour[c] * e.weight;
                }
            }
            double error() const {
                // The weighted sum of squares minus the squared sum over the weight: the squared
                // error of the entries about their weighted mean.
                return w > 0 ? q - (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) / w : 0;
            }
            Sums minus(const Sums& o) const {
                Sums d;
                d.w = w - o.w;
                d.q = q - o.q;
                for (int c = 0; c < 3; ++c)
                    d.s[c] = s[c] - o.s[c];
                return d;
            }
        };
        Sums all;
        for (int i = begin; i < end; ++i)
            all.add(entries[i]);
        const double whole = all.error();
        for (int axis = 0; axis < 3; ++axis) {
            sortBy(entries, box, axis);
            Sums left;
            for (int i = begin; i + 1 < end; ++i) {
                left.add(entries[i]);
                // Cuts are allowed only between different values on this axis, so entries with
                // equal values stay in the same half.
                if (entries[i].colour[axis] == entries[i + 1].colour[axis])
                    continue;
                // The drop in total squared error if the box is cut after entry i; the right half
                // is `all` minus `left`, so each cut costs O(1).
                const double gain = whole - left.error() - all.minus(left).error();
                if (gain > box.gain) {
                    box.gain = gain;
                    box.axis = axis;
                    box.cut = i + 1;
                }
            }
        }
        return box;
    }

    std::uint8_t lookup(int cell) const {
        std::int16_t found = nearest[cell].load(std::memory_order_relaxed);
        if (found >= 0)
            return std::uint8_t(found);
        // The centre of the cell: each 6-bit channel is shifted back to 8 bits, plus 2 for the
        // middle of its four values.
        const Rgb c{((cell >> (2 * cellBits)) << 2) + 2, (((cell >> cellBits) & 63) << 2) + 2,
                    ((cell & 63) << 2) + 2};
        // A linear search over at most 255 colours, done once per distinct cell.
        int best = 0, bestDistance = distance(c, colours[0]);
        for (int i = 1; i < int(colours.size()); ++i)
            if (const int d = distance(c, colours[std::size_t(i)]); d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        // Racing threads find the same entry.
        nearest[cell].store(std::int16_t(best), std::memory_order_relaxed);
        return std::uint8_t(best);
    }

    std::vector<Bin> bins;
    std::vector<Rgb> colours;
    std::unique_ptr<std::atomic<std::int16_t>[]> nearest;
    int dither[8][8] = {};
};

// GIF's variable-width LZW, 8-bit symbols, codes up to 12 bits with a clear code when the table
// is full (the same schedule as giflib, which every decoder follows).
class Lzw {
public:
    // Appends the compressed image data (code size byte, sub-blocks, terminator) to `out`.
    void encode(const std::uint8_t* symbols, std::size_t count, std::vector<std::uint8_t>& out) {
        // State is reset on each call, so one instance can encode many frames one after another;
        // encodeFrame keeps one per thread.
        packed.clear();
        bits = 0;
        bitCount = 0;
        reset();
        emit(clearCode);
        if (count > 0) {
            std::uint32_t* const slots = table.data();
            int prefix = symbols[0];
            for (std::size_t i = 1; i < count; ++i) {
                const int c = symbols[i];
                // The prefix is at most 12 bits, so the key fits in 20 bits and `key << 12 | code`
                // fits a 32-bit slot.
                const std::uint32_t key = std::uint32_t(prefix) << 8 | std::uint32_t(c);
                // Multiplicative hashing keeps the top `tableBits` bits; collisions probe
                // linearly.
                std::uint32_t h = (key * 2654435761u) >> (32 - tableBits);
                int code = 0;
                for (;; h = (h + 1) & (tableSize - 1)) {
                    const std::uint32_t slot = slots[h];
                    if (slot == empty)
                        break;
                    // A full slot of all ones would need code 4095, which is never stored because
                    // `next` stops below 4095, so it cannot be confused with `empty`.
                    if (slot >> 12 == key) {
                        code = int(slot & 0xfff);
                        break;
                    }
                }
                // Code 0 means not found: stored codes always start at 258, and single symbols use
                // their own value as the prefix without a lookup.
                if (code) {
                    prefix = code;
                    continue;
                }
                // The prefix is emitted at the current width; the width grows once `next` reaches
                // the next power of two.
                emitGrowing(prefix);
                // The table is full: a clear code resets it, and the current symbol starts a new
                // string.
                if (next >= 4095) {
                    emit(clearCode);
                    reset();
                } else {
                    slots[h] = key << 12 | std::uint32_t(next++);
                }
                prefix = c;
            }
            emitGrowing(prefix);
        }
        emit(endCode);
        // Flushes the last partial byte; its unused high bits are zero.
        if (bitCount > 0)
            packed.push_back(std::uint8_t(bits));
        // The minimum code size, since symbols are 8-bit palette indices.
        out.push_back(8);
        // Splits the data into sub-blocks of at most 255 bytes, each preceded by its length.
        for (std::size_t at = 0; at < packed.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
            out.push_back(std::uint8_t(n));
            out.insert(out.end(), packed.begin() + std::ptrdiff_t(at),
                       packed.begin() + std::ptrdiff_t(at + n));
        }
        // A zero-length sub-block ends the image data.
        out.push_back(0);
    }

private:
    static constexpr int clearCode = 256, endCode = 257;
    // Prefix code and symbol to code, open addressing at most half full: 32 KB that stay in
    // the cache, where a direct 4096 x 256 table would miss on most look-ups.
    static constexpr int tableBits = 13, tableSize = 1 << tableBits;
    static constexpr std::uint32_t empty = ~0u;

    void reset() {
        std::fill(table.begin(), table.end(), empty);
        // The first free code follows the clear and end codes, at 9 bits.
        next = endCode + 1;
        width = 9;
    }
    void emit(int code) {
        // Packs codes LSB first; `bits` never holds more than 7 + 12 bits.
        bits |= std::uint64_t(code) << bitCount;
        bitCount += width;
        while (bitCount >= 8) {
            packed.push_back(std::uint8_t(bits));
            bits >>= 8;
            bitCount -= 8;
        }
    }
    void emitGrowing(int code) {
        emit(code);
        if (next >= (1 << width) && width < 12)
            ++width;
    }

    std::array<std::uint32_t, tableSize> table; // key << 12 | code
    std::vector<std::uint8_t> packed;
    std::uint64_t bits = 0;
    int bitCount = 0, next = 0, width = 9;
};

// GIF stores 16-bit fields little-endian.
void put16(std::vector<std::uint8_t>& out, int v) {
    out.push_back(std::uint8_t(v & 0xff));
    out.push_back(std::uint8_t((v >> 8) & 0xff));
}

// The image descriptor and data of one frame: all of it for the first, afterwards the
// rectangle that differs from `previous`, with unchanged pixels transparent.
std::vector<std::uint8_t> encodeFrame(const Indices& now, const Indices* previous, int width,
                                      int height) {
    // One encoder and one buffer per pool thread, so concurrent frames do not share the 32 KB
    // table.
    thread_local Lzw lzw;
    thread_local Indices cut;
    int left = 0, top = 0, right = width, bottom = height;
    if (previous) {
        left = width;
        right = 0;
        top = height;
        bottom = 0;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* a = now.data() + std::ptrdiff_t(y) * width;
            const std::uint8_t* b = previous->data() + std::ptrdiff_t(y) * width;
            if (std::memcmp(a, b, std::size_t(width)) == 0)
                continue;
            top = std::min(top, y);
            bottom = y + 1;
            // The row is known to differ, so both scans stop inside it, and x0 < x1.
            int x0 = 0, x1 = width;
            while (a[x0] == b[x0])
                ++x0;
            while (a[x1 - 1] == b[x1 - 1])
                --x1;
            left = std::min(left, x0);
            right = std::max(right, x1);
        }
        // Without a changed row, `left` and `right` would stay reversed and give a negative width.
        if (bottom == 0) { // nothing changed: one clear pixel keeps the frame's time
            left = top = 0;
            right = bottom = 1;
        }
    }
    const int w = right - left, h = bottom - top;
    cut.resize(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* a = now.data() + std::ptrdiff_t(top + y) * width + left;
        std::uint8_t* dst = cut.data() + std::ptrdiff_t(y) * w;
        if (!previous) {
            std::memcpy(dst, a, std::size_t(w));
            continue;
        }
        const std::uint8_t* b = previous->data() + std::ptrdiff_t(top + y) * width + left;
        for (int x = 0; x < w; ++x)
            dst[x] = a[x] == b[x] ? std::uint8_t(transparentIndex) : a[x];
    }
    std::vector<std::uint8_t> out;
    out.reserve(cut.size() / 4 + 64);
    // An image separator, then the position and size of the rectangle on the canvas.
    out.push_back(0x2c);
    put16(out, left);
    put16(out, top);
    put16(out, w);
    put16(out, h);
    out.push_back(0); // no local colour table, not interlaced
    lzw.encode(cut.data(), cut.size(), out);
    return out;
}

class Writer final : public VideoWriter {
public:
    Writer(QSize size, double fps)
        : width(size.width()), height(size.height()), fps(fps),
          limit(2 * std::max(1, QThread::idealThreadCount()) + 1) {
        pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    }
    // The pool tasks use `palette`, `spare` and `width`, so the pool must finish before members
    // are destroyed.
    ~Writer() override {
        pending.clear();
        pool.waitForDone();
        if (file)
            std::fclose(file);
        // A video that never finished is of no use to anyone.
        if (!finished && !path.isEmpty())
            QFile::remove(path);
    }

    // GIF stores the canvas size in 16 bits, and an empty canvas cannot hold a frame.
    bool open(const QString& fileName) {
        if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
            return fail(QStringLiteral("%1x%2 does not fit a GIF").arg(width).arg(height));
        file = std::fopen(QFile::encodeName(fileName).constData(), "wb");
        if (!file)
            return fail(QStringLiteral("cannot write \"%1\"").arg(fileName));
        path = fileName;
        return true;
    }

    // Samples only count before the first write(), because fit() runs then and the palette cannot
    // change afterwards.
    void sample(const std::uint32_t* pixels, std::ptrdiff_t stride) override {
        if (!started)
            palette.add(pixels, stride, width, height);
    }

    bool write(const std::uint32_t* pixels, std::ptrdiff_t stride) override {
        // Once an error is recorded, every later call fails, and the first message is kept.
        if (!file || finished || !message.isEmpty())
            return fail(QStringLiteral("the video is not open"));
        const long long index = frames++;
        if (!started) {
            // Without earlier sample() calls, the first frame alone sets the palette.
            if (!palette.hasSamples())
                palette.add(pixels, stride, width, height);
            palette.fit();
            started = true;
            if (!writeHeader())
                return false;
        } else if (showsAt(index, fps) - showsAt(lastKept, fps) < 2) {
            return true;
        }
        lastKept = index;
        // The pixels are copied, because the caller may reuse its buffer once write() returns.
        auto copy = std::make_shared<std::vector<std::uint32_t>>(spareBuffer());
        for (int y = 0; y < height; ++y)
            std::memcpy(copy->data() + std::ptrdiff_t(y) * width, pixels + y * stride,
                        std::size_t(width) * 4);
        auto indices = std::make_shared<std::promise<SharedIndices>>();
        auto encoded = std::make_shared<std::promise<std::vector<std::uint8_t>>>();
        Pending job{index, indices->get_future().share(), encoded->get_future()};
        std::shared_future<SharedIndices> before;
        // The base for the difference is the newest queued job, or the last written frame when the
        // queue is empty; only the first frame has neither.
        if (!pending.empty() || previous.valid())
            before = pending.empty() ? previous : pending.back().indices;
        // Quantising needs nothing from other frames; the difference waits for the frame
        // before, which the pool started earlier.
        pool.start([this, copy, indices, encoded, before]() mutable {
            auto mine = std::make_shared<Indices>();
            palette.quantise(copy->data(), width, height, *mine);
            recycle(std::move(*copy));
            indices->set_value(mine);
            SharedIndices earlier = before.valid() ? before.get() : nullptr;
            encoded->set_value(encodeFrame(*mine, earlier.get(), width, height));
        });
        pending.push_back(std::move(job));
        // Every frame but the newest knows how long it shows.
        while (pending.size() > 1) {
            // Writing stops at the first job that is not ready. It waits only once more than
            // `limit` jobs are queued.
            if (pending.size() <= limit && pending.front().encoded.wait_for(std::chrono::seconds(
                                               0)) != std::future_status::ready)
                break;
            // A frame's delay is the gap in hundredths between its time and the time of the next
            // kept frame.
            if (!writeFront(
                    int(showsAt(pending[1].index, fps) - showsAt(pending.front().index, fps))))
                return false;
        }
        return true;
    }

    bool passOver() override {
        // Returns true only for a frame that write() would drop, and counts it so that later
        // timings hold; otherwise the caller must write the frame.
        if (!started || showsAt(frames, fps) - showsAt(lastKept, fps) >= 2)
            return false;
        ++frames;
        return true;
    }

    bool finish() override {
        if (finished)
            return true;
        if (!file || !started || !message.isEmpty())
            return fail(QStringLiteral("the video is not open"));
        // The last frame shows until the time just past the last counted frame, including frames
        // skipped with passOver().
        const long long end = showsAt(frames, fps);
        while (!pending.empty()) {
            const long long at = showsAt(pending.front().index, fps);
            const long long until = pending.size() > 1 ? showsAt(pending[1].index, fps) : end;
            // The delay is at least 2 hundredths, since shorter delays are slowed by viewers.
            if (!writeFront(int(std::max(2LL, until - at))))
                return false;
        }
        // The trailer byte ends the GIF stream.
        std::fputc(0x3b, file);
        // fflush and ferror catch write errors that fwrite buffered without reporting.
        const bool ok = std::fflush(file) == 0 && !std::ferror(file);
        std::fclose(file);
        file = nullptr;
        if (!ok)
            return fail(QStringLiteral("cannot write \"%1\"").arg(path));
        finished = true;
        return true;
    }

    QString error() const override { return message; }

private:
    struct Pending {
        long long index;
        std::shared_future<SharedIndices> indices;
        std::future<std::vector<std::uint8_t>> encoded;
    };

    // Returns false so callers can `return fail(...)`; only the first message is kept.
    bool fail(const QString& text) {
        if (message.isEmpty())
            message = text;
        return false;
    }

    // Frame copies are reused: fresh pages for every frame cost more than the copy.
    std::vector<std::uint32_t> spareBuffer() {
        {
            std::lock_guard lock(spareMutex);
            if (!spare.empty()) {
                std::vector<std::uint32_t> buffer = std::move(spare.back());
                spare.pop_back();
                return buffer;
            }
        }
        // New buffers hold width * height pixels with no padding, matching the copy in write().
        return std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height));
    }
    void recycle(std::vector<std::uint32_t>&& buffer) {
        std::lock_guard lock(spareMutex);
        spare.push_back(std::move(buffer));
    }

    bool put(const std::vector<std::uint8_t>& bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
            return fail(QStringLiteral("cannot write \"%1\"").arg(path));
        return true;
    }

    bool writeHeader() {
        std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
        put16(out, width);
        put16(out, height);
        // Entries past the fitted palette are written black; index 255 is always among them, as
        // fit() uses at most 255.
        out.push_back(0xf7); // global table of 256 colours, 8 bits a channel
        out.push_back(0);    // background: the frames cover the whole canvas
        out.push_back(0);
        for (int i = 0; i < 256; ++i) {
            const Rgb c = i < palette.size() ? palette.colour(i) : Rgb{};
            out.push_back(std::uint8_t(c.r));
            out.push_back(std::uint8_t(c.g));
            out.push_back(std::uint8_t(c.b));
        }
        // Loop forever, as shared clips do.
        const char loop[] = "\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00";
        // The literal's trailing NUL is left out.
        out.insert(out.end(), loop, loop + sizeof loop - 1);
        return put(out);
    }

    bool writeFront(int delay) {
        Pending job = std::move(pending.front());
        pending.pop_front();
        // Blocks until the pool has encoded this frame.
        const std::vector<std::uint8_t> image = job.encoded.get();
        // The written frame becomes the base for the next frame queued while the queue is empty.
        previous = job.indices;
        const bool first = job.index == 0;
        std::vector<std::uint8_t> control = {0x21, 0xf9, 4};
        // Left in place for the next frame, which draws only what changed over it.
        control.push_back(std::uint8_t((1 << 2) | (first ? 0 : 1)));
        // Delays are clamped to the 16-bit field.
        put16(control, std::clamp(delay, 0, 65535));
        control.push_back(std::uint8_t(first ? 0 : transparentIndex));
        control.push_back(0);
        return put(control) && put(image);
    }

    const int width, height;
    const double fps;
    const std::size_t limit; // frames in flight
    Palette palette;
    QThreadPool pool;
    std::deque<Pending> pending;
    std::shared_future<SharedIndices> previous; // the last frame written
    std::mutex spareMutex;
    std::vector<std::vector<std::uint32_t>> spare;
    std::FILE* file = nullptr;
    long long frames = 0, lastKept = 0;
    bool started = false, finished = false;
    QString path, message;
};

} // namespace

// Returns null and sets `error` when the size does not fit a GIF or the file cannot be opened.
std::unique_ptr<VideoWriter> openGifVideo(const QString& fileName, QSize size,
                                          double framesPerSecond, QString& error) {
    auto writer = std::make_unique<Writer>(size, framesPerSecond);
    if (!writer->open(fileName)) {
        error = writer->error();
        return nullptr;
    }
    return writer;
}

} // namespace jubrix
