#include "ui/ScenePreview.h"

#include "ui/GalleryModel.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace jubrix {

ScenePreview::ScenePreview(GalleryModel& m, QWidget* parent) : QWidget(parent), model(m) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumHeight(150);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("Preview"));
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &ScenePreview::tick);
    // Any change of scene, start, settings or the desktop's run can change what plays.
    connect(&model, &GalleryModel::changed, this, &ScenePreview::restart);
    connect(&model, &GalleryModel::startChanged, this, &ScenePreview::restart);
}

void ScenePreview::restart() {
    playback = model.preview();
    if (!isVisible()) {
        timer.stop();
        return;
    }
    tick();
    const bool moves = !playback.paused() && playback.scene != SceneID::hanukkah;
    if (moves)
        timer.start(std::max(1, int(std::lround(playback.tickInterval() * 1000))));
    else
        timer.stop();
}

void ScenePreview::tick() {
    renderNow();
    update();
}

void ScenePreview::renderNow() {
    const double dpr = devicePixelRatioF();
    const QSize pixels(std::max(1, int(std::lround(width() * dpr))),
                       std::max(1, int(std::lround(height() * dpr))));
    if (image.size() != pixels) {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
    }
    if (playback.scene == SceneID::hanukkah) {
        // The desktop menorah draws here once it exists; until then the backdrop stays clear.
        image.fill(Qt::transparent);
    } else {
        view.render(playback.frame(model.clock().now()), image, dpr);
    }
    ++frames;
}

void ScenePreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The rounded corners show the detail pane's white behind them.
    p.fillRect(rect(), Qt::white);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 14, 14);
    p.setClipPath(clip);
    QLinearGradient backdrop(QPointF(0, 0), QPointF(width(), height()));
    backdrop.setColorAt(0, GalleryModel::ink);
    backdrop.setColorAt(1, QColor::fromRgbF(0.19f, 0.26f, 0.33f));
    p.fillRect(rect(), backdrop);
    if (!image.isNull())
        p.drawImage(QPointF(0, 0), image);
}

void ScenePreview::showEvent(QShowEvent*) {
    restart();
}

void ScenePreview::hideEvent(QHideEvent*) {
    timer.stop();
}

void ScenePreview::resizeEvent(QResizeEvent*) {
    if (isVisible())
        tick();
}

} // namespace jubrix
