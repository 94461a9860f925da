#include "scenes/RunWarmup.h"

#include "scenes/Milestones.h"
#include "scenes/NewYearCountdown.h"
#include "scenes/PlaybackView.h"

#include <QImage>
#include <QMutex>
#include <array>
#include <optional>

namespace jubrix::RunWarmup {

std::vector<double> times(const Playback& p) {
    std::vector<double> out{0.0};
    if (group(p.scene) == SceneGroup::rireZizxing) {
        const double fill = SceneLayout::fillSeconds(p.scene, p.pileLength());
        out.push_back(fill * 0.5);
        out.push_back(std::max(fill - 0.05, 0.0));
        out.push_back(fill + 0.4);
        return out;
    }
    const auto length = p.runLength ? p.runLength : duration(p.scene);
    // At midnight a countdown's greeting bounces in through a few sizes of its artwork, each
    // rasterised on the frame that first needs it (tens of milliseconds): those frames too.
    if ((p.scene == SceneID::foilCountdown || p.scene == SceneID::fluffyCountdown) &&
        (!length || *length > NewYearCountdown::midnight))
        for (double e : {0.001, 0.02, 0.05, 0.1, 0.2, 0.3})
            out.push_back(NewYearCountdown::midnight + e);
    // As the revenue stage fades out, its cash pile is blended from stamps of its pieces, made on
    // the first frame that fades (a few hundred sprite draws): that frame too. Made ahead, the
    // stamps also serve the pieces at rest while the pile fills.
    if (p.scene == SceneID::revenue) {
        const double fading =
            Milestones::sceneTime(p.scene, Milestones::storyEnd - Milestones::curtainFade / 2);
        if (!length || fading < *length)
            out.push_back(fading);
    }
    if (!length || !(*length > 0)) {
        out.push_back(1.0);
        return out;
    }
    for (double q : {0.25, 0.5, 0.75})
        out.push_back(*length * q);
    // Stages fade out over their last second, some composing layers inside the fade.
    out.push_back(std::max(*length - 0.05, 0.0));
    return out;
}

namespace {

struct Seen {
    SceneID scene;
    QSize pixels;
    int layers;
};
QMutex seenMutex;
// A few recent runs (one per screen size of the last run or two) are all that is asked about.
std::array<std::optional<Seen>, 8> seen;
std::size_t nextSeen = 0;

} // namespace

void warm(const Playback& playback, QSize pixels, double displayScale) {
    if (pixels.isEmpty() || !(displayScale > 0))
        return;
    PlaybackView view;
    QImage scratch(pixels, QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull())
        return;
    for (double t : times(playback))
        view.render(playback.frameAt(t), scratch, displayScale);
    const int layers = view.layersHeld(pixels);
    QMutexLocker lock(&seenMutex);
    for (auto& s : seen)
        if (s && s->scene == playback.scene && s->pixels == pixels) {
            s->layers = layers;
            return;
        }
    seen[nextSeen++ % seen.size()] = Seen{playback.scene, pixels, layers};
}

int layersNeeded(SceneID scene, QSize pixels) {
    QMutexLocker lock(&seenMutex);
    for (const auto& s : seen)
        if (s && s->scene == scene && s->pixels == pixels)
            return s->layers;
    return 0;
}

} // namespace jubrix::RunWarmup
