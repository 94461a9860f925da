/*
 * Picks the kernel level once and sends each span row or image row to the matching kernel. The
 * first call to `level` or `forceLevel` reads JUBRIX_RASTER, lowers the wish to what the CPU runs
 * and keeps it in one process-wide atomic. Every dispatch reads that atomic, so a forced level
 * applies from the next row drawn. The portable kernels loop over the scalar helpers.
 */
#include "render/qpainter/SpanBlend.h"

#include "render/qpainter/SpanBlendScalar.h"

#include <QByteArray>
#include <QtGlobal>
#include <atomic>

namespace jubrix::raster {

namespace {

Level fromEnvironment() {
    const QByteArray name = qgetenv("JUBRIX_RASTER");
    if (name == "reference")
        return Level::reference;
    if (name == "portable")
        return Level::portable;
    if (name == "sse4.1")
        return Level::sse41;
    // An unset or unknown name asks for avx2, which `supported` then lowers to the CPU's best.
    return Level::avx2;
}

Level supported(Level wanted) {
    const Level best = bestLevel();
    // Levels rank by enumerator order, so this keeps the lower: avx2 wanted on a CPU with only
    // SSE4.1 gives sse41.
    return wanted > best ? best : wanted;
}

std::atomic<Level>& current() {
    // Initialised on first use only, so the environment is read once; `forceLevel` also passes
    // through here before overwriting.
    static std::atomic<Level> l{supported(fromEnvironment())};
    return l;
}

} // namespace

Level bestLevel() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return Level::avx2;
    if (__builtin_cpu_supports("sse4.1"))
        return Level::sse41;
#endif
    return Level::portable;
}

Level level() {
    return current().load(std::memory_order_relaxed);
}

Level forceLevel(Level wanted) {
    const Level l = supported(wanted);
    current().store(l, std::memory_order_relaxed);
    return l;
}

const char* levelName(Level l) {
    switch (l) {
    case Level::reference:
        return "reference";
    case Level::portable:
        return "portable";
    case Level::sse41:
        return "sse4.1";
    case Level::avx2:
        return "avx2";
    }
    return "?";
}

void blendSpansPortable(const SpanRows& r) {
    for (int y = 0; y < r.height; ++y) {
        std::int32_t* cells = r.cells + y * r.cellStride;
        std::uint32_t* dst = r.target + y * r.targetStride;
        const int from = r.rowMin[y], to = r.rowMax[y];
        // Cells past the target's width are never blended but are still zeroed, keeping the buffer
        // zero for the next fill; a row starting past the width just clears [from, to).
        const int end = to < r.width ? to : r.width;
        blendCells(cells, dst, from, end, 0, r.color);
        clearCells(cells, from > end ? from : end, to);
    }
}

void sampleRowPortable(const ImageRow& row) {
    sampleTexels(row, 0);
}

void sampleRow(const ImageRow& row) {
    switch (level()) {
    case Level::avx2:
        sampleRowAvx2(row);
        return;
    case Level::sse41:
        sampleRowSse41(row);
        return;
    case Level::reference:
    case Level::portable:
        sampleRowPortable(row);
        return;
    }
}

void blendSpans(const SpanRows& rows) {
    switch (level()) {
    case Level::avx2:
        blendSpansAvx2(rows);
        return;
    case Level::sse41:
        blendSpansSse41(rows);
        return;
    case Level::reference:
    case Level::portable:
        blendSpansPortable(rows);
        return;
    }
}

} // namespace jubrix::raster
