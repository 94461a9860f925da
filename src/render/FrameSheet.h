#pragma once
// A review sheet: frames of one scene laid out in a grid over the dark gradient the gallery
// previews sit on, each labelled, with the scene's name as a title.

#include <QImage>
#include <QString>
#include <vector>

namespace jubrix::FrameSheet {

struct Frame {
    QImage image; // transparent artwork, all frames the same size
    QString label;
};

QImage compose(const QString& title, const std::vector<Frame>& frames, int columns);

// Lays transparent artwork over the gallery preview's dark diagonal gradient, in place: for
// exports to formats without transparency.
void onGalleryBackdrop(QImage& frame);

} // namespace jubrix::FrameSheet
