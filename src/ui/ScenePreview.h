#pragma once
// The gallery's live preview: the selected scene drawn through the same playback view as the
// overlays, into one reused image at the widget's device pixel size. The timer ticks at the
// scene's frame rate only while the preview is visible and the scene moves. For "Hanukkah lights"
// it shows the desktop menorah at its stored place, and dragging it here moves the desktop's too.

#include "decorations/HanukkahLamp.h"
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
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void restart();
    void tick();

    GalleryModel& model;
    bool showsLamp() const;

    PlaybackView view;
    HanukkahLamp lamp;
    QImage lampImage;
    LampDrag drag;
    Playback playback;
    QImage image;
    QTimer timer;
    int frames = 0;
};

} // namespace jubrix
