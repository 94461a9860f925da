/*
 * Merges every family's rows into one table, built once on first use, and indexes that table by
 * scene, so row, traits, isBuilt and paint all resolve a scene the same way. A scene with no row
 * gets a placeholder of its own whose draw is notBuilt, which isBuilt and notBuiltScenes report as
 * unbuilt. paint fits the canvas to the design space, fills in the frame and calls the row's
 * routine.
 */
#include "scenes/SceneRegistry.h"

#include "scenes/SceneFamilies.h"

#include <algorithm>
#include <array>

namespace jubrix {

// Its address is the marker isBuilt compares against.
void notBuilt(Surface, const SceneFrame&) {}

namespace SceneRegistry {

namespace {

struct Table {
    std::vector<SceneRow> all;
    // One entry per scene: its row, or null when no family has one (or more than one claims it,
    // in which case the first stays; the registry tests report both faults).
    std::array<const SceneRow*, sceneCount> byScene{};
};

// The merge runs once, on the first call. byScene points into all, which is filled before any
// pointer is taken, so later growth cannot move them.
const Table& table() {
    static const Table t = [] {
        Table t;
        for (auto family :
             {SceneFamilies::blasts, SceneFamilies::milestones, SceneFamilies::numberCelebrations,
              SceneFamilies::newYearCountdown, SceneFamilies::maxxing, SceneFamilies::vibeMaxxing,
              SceneFamilies::popcornPremiere, SceneFamilies::clawMachine,
              SceneFamilies::moneyMachine, SceneFamilies::ambientArtwork,
              SceneFamilies::characterClips, SceneFamilies::festivalHangings,
              SceneFamilies::lanternFestival, SceneFamilies::hearts, SceneFamilies::lights,
              SceneFamilies::indiaGarlands, SceneFamilies::diaDeMuertos, SceneFamilies::snowfall})
            for (const SceneRow& r : family())
                t.all.push_back(r);
        for (const SceneRow& r : t.all) {
            const int i = index(r.scene);
            // Rows whose index is out of range are dropped, and when two rows claim one scene the
            // first keeps its slot.
            if (i >= 0 && i < sceneCount && !t.byScene[std::size_t(i)])
                t.byScene[std::size_t(i)] = &r;
        }
        return t;
    }();
    return t;
}

} // namespace

std::span<const SceneRow> rows() {
    return table().all;
}

const SceneRow& row(SceneID scene) {
    // Placeholders are indexed like byScene, so an unbuilt scene's row still carries its own id.
    static const std::array<SceneRow, sceneCount> missing = [] {
        std::array<SceneRow, sceneCount> m{};
        for (SceneID s : Scenes::allCases())
            m[std::size_t(index(s))] = SceneRow{s, notBuilt, {}};
        return m;
    }();
    const int i = index(scene);
    if (i < 0 || i >= sceneCount)
        return missing[0];
    const SceneRow* r = table().byScene[std::size_t(i)];
    return r ? *r : missing[std::size_t(i)];
}

bool isBuilt(SceneID scene) {
    return row(scene).draw != notBuilt;
}

std::vector<SceneID> notBuiltScenes() {
    std::vector<SceneID> out;
    for (SceneID s : Scenes::allCases())
        if (!isBuilt(s))
            out.push_back(s);
    return out;
}

double canvasScale(SceneID scene, double w, double h) {
    // The negated tests also turn NaN sizes into 0.
    if (!(w > 0) || !(h > 0))
        return 0;
    if (traits(scene).unscaled)
        return 1;
    // For example, a 1920 × 1650 canvas gives min(2, 3) = 2.
    return std::min(w / SceneLayout::designWidth, h / SceneLayout::designHeight);
}

void paint(Surface context, QSizeF size, const Artwork& artwork) {
    const SceneRow& r = row(artwork.scene);
    // Rows with a null draw, such as the clips and snow-only scenes, paint nothing on the canvas.
    if (!r.draw)
        return;
    const double k = canvasScale(artwork.scene, size.width(), size.height());
    if (!(k > 0))
        return;
    context.scaleBy(k, k);
    FestivalArt art;
    // With k = 2, that 1920 × 1650 canvas becomes 960 × 825 design units.
    art.w = size.width() / k;
    art.h = size.height() / k;
    art.t = SceneLayout::canvasTime(artwork);
    art.headroom = art.h * context.environment().characterTopFraction;
    if (r.traits.topThird)
        context.clipToRect(QRectF(0, 0, art.w, art.h / 3));
    r.draw(context, SceneFrame{art, artwork});
}

} // namespace SceneRegistry

} // namespace jubrix
