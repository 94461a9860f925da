#include "scenes/RunWarmup.h"

#include "scenes/PlaybackView.h"

#include <QImage>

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
    if (!length || !(*length > 0)) {
        out.push_back(1.0);
        return out;
    }
    for (double q : {0.25, 0.5, 0.75})
        out.push_back(*length * q);
    return out;
}

void warm(const Playback& playback, QSize pixels, double displayScale) {
    if (pixels.isEmpty() || !(displayScale > 0))
        return;
    PlaybackView view;
    QImage scratch(pixels, QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull())
        return;
    for (double t : times(playback))
        view.render(playback.frameAt(t), scratch, displayScale);
}

} // namespace jubrix::RunWarmup
