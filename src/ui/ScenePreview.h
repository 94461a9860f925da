#pragma once
// The gallery's live preview: the selected scene drawn through the same playback view as the
// overlays, into one reused image at the widget's device pixel size. The timer ticks at the
// scene's frame rate only while the preview is visible and the scene moves.

#include "scenes/PlaybackView.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace jubrix {

class GalleryModel;

class ScenePreview final : public QWidget {
    Q_OBJECT

public:
    explicit ScenePreview(GalleryModel& model, QWidget* parent = nullptr);

    bool ticking() const { return timer.isActive(); }
    int framesDrawn() const { return frames; }
    // Draws the current frame at once (the next tick would too).
    void renderNow();
    const QImage& frameImage() const { return image; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void restart();
    void tick();

    GalleryModel& model;
    PlaybackView view;
    Playback playback;
    QImage image;
    QTimer timer;
    int frames = 0;
};

} // namespace jubrix
