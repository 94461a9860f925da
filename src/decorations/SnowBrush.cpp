/*
 * Tracks which columns of snow ledges a pointer has swept and when, then turns those times into
 * regrowth. Each sweep call tests the segment from the previous position, kept in lastPoint, to
 * the new one, so positions must arrive in order. Every touched column gets the current time in
 * sweepTimes, keyed by ledge seed. snow drops times past full regrowth and returns ledge copies
 * whose swept maps hold each column's regrowth.
 */
#include "decorations/SnowBrush.h"

#include <algorithm>
#include <cmath>

namespace jubrix {

namespace {

constexpr double bandAbove = 0.02; // of the canvas height: the drift's own height
constexpr double level = 0.01;     // a vertical move this small counts as level
constexpr double bareSeconds = 2;
constexpr double regrowSeconds = 8;

} // namespace

double SnowBrush::regrowth(double since) {
    // E.g. 6 seconds after a sweep gives (6 − 2) / 8 = 0.5; 12 seconds clamps 1.25 to 1.
    return std::clamp((since - bareSeconds) / regrowSeconds, 0.0, 1.0);
}

bool SnowBrush::sweep(std::optional<QPointF> point, const std::vector<SnowLedge>& ledges,
                      QSizeF size, double now) {
    // There is no segment to test, but the position is still kept so the next call starts from it.
    if (!point || !lastPoint || *point == *lastPoint || ledges.empty()) {
        lastPoint = point;
        return false;
    }
    const double W = size.width();
    const double H = size.height();
    const double px = lastPoint->x(), py = lastPoint->y();
    const double cx = point->x(), cy = point->y();
    const double dx = cx - px, dy = cy - py;
    const double r = radius;
    bool swept = false;
    for (const SnowLedge& ledge : ledges) {
        const double y = ledge.top * H;
        // With H = 1000, top 0.5 and radius 18, the band runs from 462 to 518.
        const double bandTop = y - bandAbove * H - r;
        const double bandBottom = y + r;
        if (!(std::max(py, cy) >= bandTop && std::min(py, cy) <= bandBottom))
            continue;
        double xa = px, xb = cx;
        // A sloped move is clipped to its stretch inside the band, with t held to 0…1; a
        // near-level one keeps its whole x range.
        if (std::abs(dy) > level) {
            const double tTop = (bandTop - py) / dy;
            const double tBottom = (bandBottom - py) / dy;
            xa = px + dx * std::max(std::min(tTop, tBottom), 0.0);
            xb = px + dx * std::min(std::max(tTop, tBottom), 1.0);
        }
        const double lo = std::max(ledge.left * W, std::min(xa, xb) - r);
        const double hi = std::min(std::max(xa, xb) + r, ledge.right * W);
        if (!(lo < hi))
            continue;
        const double origin = ledge.origin * W;
        // Columns count from the ledge's origin, not its left end: origin 100, lo 130 and hi 150
        // stamp columns 5 to 8.
        const int first = static_cast<int>(std::floor((lo - origin) / columnWidth));
        const int last = static_cast<int>(std::floor((hi - origin) / columnWidth));
        auto& columns = sweepTimes[ledge.seed];
        for (int c = first; c <= last; ++c)
            columns[c] = now;
        swept = true;
    }
    lastPoint = point;
    return swept;
}

std::vector<SnowLedge> SnowBrush::snow(const std::vector<SnowLedge>& ledges, double now) {
    constexpr double forgetAfter = bareSeconds + regrowSeconds;
    for (auto it = sweepTimes.begin(); it != sweepTimes.end();) {
        // A time this old would give full regrowth anyway; seeds left with no times go too.
        std::erase_if(it->second, [&](const auto& c) { return !(now - c.second < forgetAfter); });
        it = it->second.empty() ? sweepTimes.erase(it) : std::next(it);
    }
    std::vector<SnowLedge> out = ledges;
    for (SnowLedge& ledge : out) {
        const auto found = sweepTimes.find(ledge.seed);
        if (found == sweepTimes.end())
            continue;
        ledge.swept.clear();
        for (const auto& [column, time] : found->second)
            ledge.swept.emplace(column, regrowth(now - time));
    }
    return out;
}

} // namespace jubrix
