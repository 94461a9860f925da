/*
 * Collects small filled pieces and fills them grouped by overlap. Each frame calls `clear`, then
 * for each piece `add` (which hands back a reused path slot) followed by `close` (which records
 * the piece's device pixel box), then `fill` once per kind. `fill` joins pieces of a kind whose
 * boxes intersect using a union-find over their positions in `members`. It then chains each
 * group's pieces through `next` and `tail` and fills every group as one path. The `apart` switch
 * is shared by every instance in the process.
 */
#include "scenes/PieceGroups.h"

#include <atomic>
#include <cmath>

namespace jubrix {

namespace {

// Process-wide and read with relaxed ordering, so tests can flip it between frames; when off,
// every pair of a kind joins, so each kind fills as one path.
std::atomic<bool> apart = true;

} // namespace

void PieceGroups::setApart(bool on) {
    apart.store(on, std::memory_order_relaxed);
}

void PieceGroups::clear() {
    cells.clear();
    kinds.clear();
}

// Slots past `cells.size()` are kept from earlier frames and emptied before reuse, which keeps
// their capacity; a later `add` can grow `paths` and move it, so the returned reference must not
// be held across that call.
Path& PieceGroups::add(int kind) {
    if (paths.size() <= cells.size())
        paths.emplace_back();
    Path& p = paths[cells.size()];
    p.clear();
    cells.emplace_back();
    kinds.push_back(kind);
    return p;
}

// Must follow the `add` of the same piece, since it writes the last cell. Example: a mapped box
// from 10.3 to 20.2 gives pixels 9 to 22.
void PieceGroups::close(const Affine& device) {
    // A pixel to spare on each side for the antialiased edge.
    const QRectF r = device.mapRect(paths[cells.size() - 1].qt().controlPointRect());
    cells.back() = QRect(QPoint(int(std::floor(r.left())) - 1, int(std::floor(r.top())) - 1),
                         QPoint(int(std::ceil(r.right())) + 1, int(std::ceil(r.bottom())) + 1));
}

// Path halving: each step points a node at its grandparent, so later lookups walk shorter chains.
int PieceGroups::root(int i) {
    while (parent[std::size_t(i)] != i)
        i = parent[std::size_t(i)] = parent[std::size_t(parent[std::size_t(i)])];
    return i;
}

void PieceGroups::fill(Surface& context, int kind, const Shading& shading) {
    members.clear();
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] == kind)
            members.push_back(int(i));
    const std::size_t n = members.size();
    if (n == 0)
        return;
    if (n == 1) {
        context.fill(paths[std::size_t(members[0])], shading);
        return;
    }
    // Groups by position in `members`; a group's root is its first piece, so groups are filled in
    // the order of their first pieces and pieces within a group in their own order.
    const bool split = apart.load(std::memory_order_relaxed);
    parent.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        parent[i] = int(i);
        const QRect& c = cells[std::size_t(members[i])];
        // Every pair is tested, so n pieces of a kind cost about n²/2 box checks.
        for (std::size_t j = 0; j < i; ++j)
            if (!split || c.intersects(cells[std::size_t(members[j])])) {
                const int a = root(int(i)), b = root(int(j));
                if (a != b)
                    parent[std::size_t(std::max(a, b))] = std::min(a, b);
            }
    }
    next.assign(n, -1);
    tail.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const int g = root(int(i));
        if (g == int(i)) {
            tail[i] = int(i);
        } else {
            next[std::size_t(tail[std::size_t(g)])] = int(i);
            tail[std::size_t(g)] = int(i);
        }
    }
    // Only roots start a group; `next` lists a group's pieces in member order.
    for (std::size_t g = 0; g < n; ++g) {
        if (parent[g] != int(g))
            continue;
        if (next[g] < 0) {
            context.fill(paths[std::size_t(members[g])], shading);
            continue;
        }
        joined.clear();
        for (int i = int(g); i >= 0; i = next[std::size_t(i)])
            joined.addPath(paths[std::size_t(members[std::size_t(i)])]);
        context.fill(joined, shading);
    }
}

} // namespace jubrix
