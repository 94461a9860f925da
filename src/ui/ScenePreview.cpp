/*
 * Renders the model's preview playback into an offscreen image and paints it over a rounded dark
 * gradient. restart takes a fresh Playback from the model on every model change and chooses the
 * timer: the lamp's frame interval for Hanukkah unless motion is reduced, the playback's own tick
 * interval for a moving scene, and no timer otherwise. Each tick renders the image and then
 * schedules a repaint. For the lamp scene, mouse drags go through LampDrag into the desktop's lamp
 * position, whose change signal redraws the preview.
 */
#include "ui/ScenePreview.h"

#include "ui/GalleryModel.h"

#include <QMouseEvent>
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
    // A lamp moved here or on the desktop is redrawn at once, even while the timer is stopped for
    // reduced motion.
    connect(&model.desktop(), &Desktop::lampPositionChanged, this, [this] {
        if (showsLamp() && isVisible())
            tick();
    });
}

bool ScenePreview::showsLamp() const {
    return playback.scene == SceneID::hanukkah;
}

void ScenePreview::restart() {
    playback = model.preview();
    // While hidden only the playback is kept; showEvent calls restart again to draw and start the
    // timer.
    if (!isVisible()) {
        timer.stop();
        return;
    }
    tick();
    setCursor(showsLamp() ? Qt::OpenHandCursor : Qt::ArrowCursor);
    if (showsLamp() && !playback.reduceMotion)
        timer.start(int(std::lround(HanukkahLamp::frameInterval * 1000)));
    else if (!showsLamp() && !playback.paused())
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
    // The image matches the widget in device pixels, e.g. 300 × 150 at a ratio of 2 gives 600 ×
    // 300; it is reallocated only when that size changes.
    const QSize pixels(std::max(1, int(std::lround(width() * dpr))),
                       std::max(1, int(std::lround(height() * dpr))));
    if (image.size() != pixels) {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
    }
    if (showsLamp()) {
        // The menorah where the desktop's stands, the preview being its desktop.
        image.fill(Qt::transparent);
        const QRectF at =
            LampLayout::rect(model.desktop().lampPosition(), model.lampArea(QSizeF(size())));
        const QSize lampPixels(std::max(1, int(std::lround(at.width() * dpr))),
                               std::max(1, int(std::lround(at.height() * dpr))));
        if (lampImage.size() != lampPixels)
            lampImage = QImage(lampPixels, QImage::Format_ARGB32_Premultiplied);
        // Seconds since the playback's start by the model's clock; an invalid start renders the
        // lamp as at t = 0.
        const double t =
            playback.start.isValid() ? playback.start.msecsTo(model.clock().now()) / 1000.0 : 0.0;
        lamp.render(HanukkahLamp::timeAt(t, playback.reduceMotion), lampImage, dpr);
        QPainter p(&image);
        // The lamp rectangle is in widget units, so its corner is scaled by the ratio to place the
        // lamp image in pixels.
        p.drawImage(QRectF(at.topLeft() * dpr, QSizeF(lampPixels)), lampImage);
    } else {
        view.render(playback.frame(model.clock().now()), image, dpr);
    }
    // Counts every render, including those from resizes and lamp moves, not only timer ticks.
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

void ScenePreview::mousePressEvent(QMouseEvent* e) {
    if (!showsLamp() || e->button() != Qt::LeftButton)
        return;
    drag.press(e->globalPosition());
    setCursor(Qt::ClosedHandCursor);
}

void ScenePreview::mouseMoveEvent(QMouseEvent* e) {
    if (!showsLamp())
        return;
    // moveTo yields a delta only while a drag is under way; the desktop applies it relative to the
    // lamp area's size.
    if (const auto delta = drag.moveTo(e->globalPosition()))
        model.desktop().moveLamp(*delta, model.lampArea(QSizeF(size())).size());
}

void ScenePreview::mouseReleaseEvent(QMouseEvent* e) {
    // Releases are ignored unless a left-button drag is in progress.
    if (e->button() != Qt::LeftButton || !drag.dragging())
        return;
    drag.release();
    setCursor(showsLamp() ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void ScenePreview::showEvent(QShowEvent*) {
    restart();
}

void ScenePreview::hideEvent(QHideEvent*) {
    timer.stop();
    // Hiding ends any drag, so it does not resume when the preview is shown again.
    drag.release();
}

void ScenePreview::resizeEvent(QResizeEvent*) {
    // A resize redraws at the new size immediately, even when the timer is stopped.
    if (isVisible())
        tick();
}

} // namespace jubrix
