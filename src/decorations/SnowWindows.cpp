/*
 * Works out which rectangles on a display carry snow and where their ledges lie. surfaces filters
 * a window listing into window rectangles plus at most one dock rectangle, placed first. ledges
 * walks that list front to back, cuts each top edge wherever a surface already passed covers that
 * line, and emits what is left as display fractions. arrivals carries first-seen times from one
 * ledges call to the next. update chains the two and returns nothing, with arrivals untouched,
 * when no listing was read.
 */
#include "decorations/SnowWindows.h"

#include <algorithm>
#include <cmath>

namespace jubrix {

namespace {

constexpr double minimumWidth = 25;
constexpr double minimumHeight = 12;
constexpr double invisibleAlpha = 0.05;
constexpr double edgeInset = 0.05; // of the surface width, from each corner
constexpr double shortestSpan = 4; // points
constexpr double topMargin = 2;    // a surface this close to the display's top carries no snow
constexpr double dockReach = 24;   // how far a dock may sit from its edge
constexpr double dockShare = 0.25; // of the display, the most a dock's thickness may take
constexpr double slack = 1;        // a window this close to the edges covers the bottom
constexpr double coveringHeight = 0.85;
constexpr double thinnestReserve = 5;
constexpr int dockEntries = 1; // no icon count on this system: the dock's own slot only

bool centreInside(const QRectF& rect, const QRectF& display) {
    return display.contains(rect.center());
}

struct Span {
    double lo, hi;
};

} // namespace

// Taller-than-wide rectangles count as side docks when narrower than a quarter of the display and
// within 24 points of its left or right edge; others count when shorter than a quarter of its
// height and within 24 points of its bottom. On 1920×1080, a 600×70 bar ending 2 points above the
// bottom qualifies.
bool SnowWindows::isDockPanel(const QRectF& rect, const QRectF& display) {
    if (!centreInside(rect, display))
        return false;
    if (rect.height() > rect.width())
        return rect.width() < dockShare * display.width() &&
               std::min(std::abs(rect.left() - display.left()),
                        std::abs(rect.right() - display.right())) < dockReach;
    return rect.height() < dockShare * display.height() &&
           std::abs(rect.bottom() - display.bottom()) < dockReach;
}

std::optional<QRectF> SnowWindows::reservedDock(const DisplayInfo& d) {
    const QRectF& f = d.frame;
    const QRectF& v = d.visibleFrame;
    const double bottom = f.bottom() - v.bottom();
    const double left = v.left() - f.left();
    const double right = f.right() - v.right();
    // Only the bottom, left and right margins count; a reserve of 5 points or less means no dock.
    const double thickness = std::max({bottom, left, right});
    if (!(thickness > thinnestReserve))
        return std::nullopt;
    const bool horizontal = bottom >= std::max(left, right);
    // The length is guessed from the thickness and at least three entries: 60 thick gives 60 × 3 ×
    // 0.8 + 20 = 164, capped at the display's side. Ties between margins go to the bottom.
    const double along = std::min(thickness * std::max(dockEntries, 3) * 0.8 + 20,
                                  horizontal ? f.width() : f.height());
    if (horizontal)
        return QRectF(f.left() + (f.width() - along) / 2, f.bottom() - bottom, along, bottom);
    const double top = f.top() + (f.height() - along) / 2;
    // The dock goes on the left only when that margin is strictly larger; otherwise it goes on the
    // right.
    if (right < left)
        return QRectF(f.left(), top, thickness, along);
    return QRectF(f.right() - thickness, top, thickness, along);
}

std::vector<SnowWindows::Surface> SnowWindows::surfaces(const DisplayInfo& display,
                                                        const WindowListing& listing,
                                                        long long excluding) {
    const QRectF& bounds = display.frame;
    std::vector<Surface> out;
    bool dockSeen = false;
    bool bottomCovered = false;
    std::optional<QRectF> panelFrame;

    for (const ListedWindow& w : listing.windows) {
        // Entries missing a number, a level or bounds are skipped, and so is the excluded window.
        if (!w.number || *w.number == excluding || !w.level || !w.bounds)
            continue;
        const QRectF r = w.bounds->normalized();
        if (!r.intersects(bounds) || r.width() < minimumWidth || r.height() < minimumHeight)
            continue;
        // An unknown alpha counts as visible; 0.05 or below is treated as not shown.
        if (w.alpha && !(*w.alpha > invisibleAlpha))
            continue;
        switch (*w.level) {
        // Dock-level windows are not surfaces themselves. They mark a dock as present and, when
        // panel-shaped, give a frame; the last such window wins.
        case WindowLevel::dock:
            if (!centreInside(r, bounds))
                break;
            dockSeen = true;
            if (isDockPanel(r, bounds))
                panelFrame = r;
            break;
        case WindowLevel::normal:
            out.push_back({*w.number, r});
            // E.g. on a 1080-high display, a window spanning the width within 1 point, reaching
            // the bottom and over 918 tall rules out the reserved-room estimate below.
            if (r.left() <= bounds.left() + slack && r.right() >= bounds.right() - slack &&
                r.bottom() >= bounds.bottom() - slack &&
                r.height() > coveringHeight * bounds.height())
                bottomCovered = true;
            break;
        case WindowLevel::floating:
            out.push_back({*w.number, r});
            break;
        case WindowLevel::other:
            break;
        }
    }

    // The dock windows themselves: the precise frame is the first shown panel-shaped one; a dock
    // that is hidden and reserves no room hides itself automatically.
    std::optional<QRectF> precise;
    bool autohide = false;
    for (const WindowListing::Dock& dock : listing.docks) {
        const QRectF r = dock.frame.normalized();
        if (!centreInside(r, bounds))
            continue;
        dockSeen = true;
        if (!dock.mapped) {
            // An unmapped dock that reserves no room means the dock hides itself. Among mapped
            // docks, the first panel-shaped one gives the precise frame.
            autohide = autohide || !dock.reservesStrut;
            continue;
        }
        if (!precise && isDockPanel(r, bounds))
            precise = r;
    }

    // The preference runs from the shown dock, to a panel-shaped dock-level window, to the
    // reserved-room estimate. The estimate is used only when the dock doesn't hide and the bottom
    // isn't covered. Put first, the dock hides the windows behind it in ledges.
    if (dockSeen) {
        std::optional<QRectF> frame;
        if (precise)
            frame = precise;
        else if (panelFrame)
            frame = panelFrame;
        else if (!autohide && !bottomCovered)
            frame = reservedDock(display);
        if (frame)
            out.insert(out.begin(), Surface{dockID, *frame});
    }
    return out;
}

std::vector<SnowLedge> SnowWindows::update(const DisplayInfo& display,
                                           const std::optional<WindowListing>& listing,
                                           long long excluding, double elapsed) {
    if (!listing)
        return {};
    return ledges(surfaces(display, *listing, excluding), display.frame, elapsed);
}

std::vector<SnowLedge> SnowWindows::ledges(const std::vector<Surface>& list, const QRectF& display,
                                           double elapsed) {
    std::map<long long, double> seen;
    std::vector<QRectF> occluders;
    std::vector<SnowLedge> out;
    if (!(display.width() > 0) || !(display.height() > 0)) {
        arrivals.clear();
        return out;
    }
    std::vector<Span> spans;
    for (const Surface& s : list) {
        const auto old = arrivals.find(s.id);
        // Surfaces seen on the previous call keep their first-seen time, and new ones take the
        // current time. For a repeated id the first entry wins. Ids absent from this list are
        // forgotten when arrivals is replaced.
        const double appeared = old != arrivals.end() ? old->second : elapsed;
        seen.emplace(s.id, appeared);

        const QRectF rect = s.rect.normalized();
        const QRectF visible = rect.intersected(display);
        // A surface entirely off the display keeps its arrival but neither carries snow nor hides
        // anything.
        if (visible.isEmpty())
            continue;
        const double edge = rect.top();
        // Only a top edge inside the display and more than 2 points below its top holds snow. The
        // surface still hides those behind it either way.
        if (edge > display.top() + topMargin && edge < display.bottom()) {
            const double inset = edgeInset * rect.width();
            spans.clear();
            // The span drops 5% of the surface's width at each end and is clipped to the visible
            // part: a 400-wide surface at x = 100 gives 120 to 480.
            const Span first{std::max(visible.left(), rect.left() + inset),
                             std::min(rect.right() - inset, visible.right())};
            if (first.lo < first.hi)
                spans.push_back(first);
            for (const QRectF& o : occluders) {
                if (!(o.top() <= edge && edge <= o.bottom()))
                    continue;
                std::vector<Span> cut;
                for (const Span& sp : spans) {
                    // A span clear of this occluder stays whole. An overlapped one keeps only its
                    // pieces to the left and right, so it can split in two or vanish.
                    if (sp.hi <= o.left() || sp.lo >= o.right()) {
                        cut.push_back(sp);
                        continue;
                    }
                    if (sp.lo < o.left())
                        cut.push_back({sp.lo, o.left()});
                    if (o.right() < sp.hi)
                        cut.push_back({o.right(), sp.hi});
                }
                spans.swap(cut);
            }
            for (const Span& sp : spans) {
                if (sp.hi - sp.lo < shortestSpan)
                    continue;
                // All values are display fractions. origin is the surface's unclipped left edge,
                // and the surface id serves as the seed.
                out.push_back({(sp.lo - display.left()) / display.width(),
                               (sp.hi - display.left()) / display.width(),
                               (edge - display.top()) / display.height(),
                               (rect.left() - display.left()) / display.width(),
                               s.id,
                               appeared,
                               {}});
            }
        }
        // The rectangle is added after the surface's own edge is cut, so it hides only the
        // surfaces listed after it.
        occluders.push_back(visible);
    }
    arrivals = std::move(seen);
    return out;
}

} // namespace jubrix
