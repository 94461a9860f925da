#include "app/gui/DesktopOverlay.h"

#include "decorations/DisplaySnow.h"
#include "decorations/HanukkahLamp.h"
#include "scenes/PlaybackView.h"
#include "scenes/RunWarmup.h"

#include <QBackingStore>
#include <QExposeEvent>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <functional>

namespace jubrix {

namespace {

QScreen* screenFor(const DisplayInfo& display) {
    for (QScreen* s : QGuiApplication::screens())
        if (QRectF(s->geometry()) == display.frame)
            return s;
    return QGuiApplication::primaryScreen();
}

// A transparent window that shows a finished frame; it never takes focus, and takes the mouse
// only when asked to (the menorah).
class OverlayWindow : public QWindow {
public:
    OverlayWindow(QScreen* screen, const QRect& frame, const QImage& source,
                  bool takesMouse = false)
        : QWindow(screen), store(this), source(source) {
        setSurfaceType(QSurface::RasterSurface);
        QSurfaceFormat format;
        format.setAlphaBufferSize(8); // an ARGB visual
        setFormat(format);
        // Override-redirect: a managed window would get a frame that swallows clicks.
        Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;
        if (!takesMouse)
            flags |= Qt::WindowTransparentForInput;
        setFlags(flags);
        setTitle(QStringLiteral("Jubrix overlay"));
        setGeometry(frame);
    }

    void present() {
        if (!isExposed() || source.isNull())
            return;
        const QRect all(QPoint(), size());
        if (store.size() != size())
            store.resize(size());
        store.beginPaint(all);
        {
            QPainter p(store.paintDevice());
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QRectF(all), source);
        }
        store.endPaint();
        store.flush(all);
    }

protected:
    void exposeEvent(QExposeEvent*) override { present(); }

private:
    QBackingStore store;
    const QImage& source;
};

// The menorah's window: the one overlay that takes the mouse. Dragging anywhere on it moves the
// lamp; the window itself only moves when the controller places it.
class LampWindow final : public OverlayWindow {
public:
    LampWindow(QScreen* screen, const QRect& frame, const QImage& source,
               std::function<void(QSizeF)> move)
        : OverlayWindow(screen, frame, source, true), move(std::move(move)) {
        setCursor(Qt::OpenHandCursor);
    }

    // Leaving the screen ends a drag as a release would, so the cursor is not left closed.
    void endDrag() {
        if (drag.dragging())
            setCursor(Qt::OpenHandCursor);
        drag.release();
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton)
            return;
        drag.press(e->globalPosition());
        setCursor(Qt::ClosedHandCursor);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (const auto delta = drag.moveTo(e->globalPosition()); delta && move)
            move(*delta);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            endDrag();
    }
    void hideEvent(QHideEvent*) override { endDrag(); }

private:
    LampDrag drag;
    std::function<void(QSizeF)> move;
};

QRect lampWindowRect(QPointF position, const QRectF& area) {
    const QRectF r = LampLayout::rect(position, area);
    return {qRound(r.left()), qRound(r.top()), qRound(r.width()), qRound(r.height())};
}

} // namespace

// One display's panel: owns its window, the reused frame image and the frame timer.
class DesktopOverlay final : public OverlayPanel {
public:
    DesktopOverlay(DesktopOverlays& owner, Desktop& desktop, SceneID scene,
                   const DisplayInfo& display)
        : owner(owner), desktop(&desktop), frame(desktopArtworkFrame(display, scene)) {
        playback.scene = scene;
        playback.start = desktop.started();
        playback.runLength = desktop.runLength();
        playback.number = desktop.activeNumber();
        playback.revenue = desktop.activeRevenue();
        playback.caption = desktop.activeCaption();
        playback.reduceMotion = owner.reduceMotion();
        playback.characterTopFraction =
            topClearance(display) / std::max(display.frame.height(), 1.0);

        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
        if (SceneRegistry::traits(scene).content == ArtworkContent::lamp) {
            // The menorah's window is only as large as the lamp; the lamp's area is the frame.
            QPointer<Desktop> d = &desktop;
            const QSizeF area = frame.size();
            auto lampWindow = std::make_unique<LampWindow>(
                screenFor(display), lampWindowRect(desktop.lampPosition(), frame), image,
                [d, area](QSizeF delta) {
                    if (d)
                        d->moveLamp(delta, area);
                });
            lamp = lampWindow.get();
            window = std::move(lampWindow);
            lampView = std::make_unique<HanukkahLamp>();
        } else {
            window =
                std::make_unique<OverlayWindow>(screenFor(display), frame.toAlignedRect(), image);
        }
        owner.live.push_back(this);
        if (SceneRegistry::traits(scene).snow != SnowLayer::none && owner.snowWindows &&
            owner.snowTasks && owner.snowClock) {
            snow = std::make_unique<DisplaySnow>();
            const double start = owner.snowClock->monotonicSeconds() - desktop.elapsed();
            tracking = std::make_unique<SnowTracking>(*owner.snowTasks, *owner.snowClock,
                                                      *owner.snowWindows, display,
                                                      (long long)window->winId(), start, *snow);
            logSnow(display.frame);
        }
        update();
    }

    ~DesktopOverlay() override {
        std::erase(owner.live, this);
        timer.stop();
    }

    void close() override {
        closed = true;
        tracking.reset();
        std::erase(owner.live, this);
        escape.reset();
        timer.stop();
        window->hide();
    }

    void positionLamp(QPointF position) override {
        if (lamp && !closed)
            lamp->setGeometry(lampWindowRect(position, frame));
    }

    void makeKey() override {
        // An override-redirect window never has focus: Escape is taken on the root for the run.
        QPointer<Desktop> d = desktop;
        escape = owner.system ? owner.system->grabEscape([d] {
            // Stop on the next turn: stopping closes this panel and its grab.
            QTimer::singleShot(0, d, [d] {
                if (d)
                    d->stop();
            });
        })
                              : nullptr;
    }

    // Shows or hides the window as the compositor allows, and (re)starts the frames. The first
    // frame is drawn on the next turn, so that building the panels (and the Escape grab that
    // follows) never waits for it, and the window maps with a picture in it.
    void update() {
        if (closed)
            return;
        if (!owner.canShow()) {
            timer.stop();
            window->hide();
            return;
        }
        timer.start(0);
    }

    void raise() {
        if (window->isVisible())
            window->raise();
    }

    void setReduceMotion(bool on) {
        if (playback.reduceMotion == on)
            return;
        playback.reduceMotion = on;
        update();
    }

    bool shown() const { return window->isVisible(); }

private:
    // With JUBRIX_SNOW_LOG naming a file, every published ledge list is appended to it as one
    // line of JSON, so that the desktop tests can see what the snow settles on.
    void logSnow(const QRectF& display) {
        const QString path = qEnvironmentVariable("JUBRIX_SNOW_LOG");
        if (path.isEmpty())
            return;
        QObject::connect(snow.get(), &DisplaySnow::ledgesChanged, [this, path, display] {
            QJsonArray ledges;
            for (const SnowLedge& l : snow->ledges()) {
                QJsonObject swept;
                for (const auto& [column, fraction] : l.swept)
                    swept.insert(QString::number(column), fraction);
                ledges.append(QJsonObject{{"left", l.left},
                                          {"right", l.right},
                                          {"top", l.top},
                                          {"origin", l.origin},
                                          {"seed", double(l.seed)},
                                          {"appeared", l.appeared},
                                          {"swept", swept}});
            }
            const QJsonObject line{{"elapsed", desktop ? desktop->elapsed() : 0.0},
                                   {"display", QJsonArray{display.x(), display.y(), display.width(),
                                                          display.height()}},
                                   {"ledges", ledges}};
            QFile out(path);
            if (out.open(QIODevice::Append))
                out.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
        });
    }

    void tick() {
        if (!desktop || closed || !owner.canShow())
            return;
        const double scale = window->devicePixelRatio();
        const QSize pixels = (QSizeF(window->size()) * scale).toSize();
        if (image.size() != pixels) {
            image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            // A timed run fades out at its end; the warm-up saw how deep its frames nest layers.
            if (!lampView)
                view.reserveLayers(image,
                                   std::max(playback.runLength ? 1 : 0,
                                            RunWarmup::layersNeeded(playback.scene, pixels)));
        }
        const double elapsed = desktop->elapsed();
        if (lampView) {
            lampView->render(HanukkahLamp::timeAt(elapsed, playback.reduceMotion), image, scale);
        } else {
            PlaybackFrame f = playback.frameAt(elapsed);
            if (snow) {
                f.artwork.snowLedges = snow->artworkLedges();
                f.artwork.snowLedgeCount = snow->artworkLedgeCount();
            }
            view.render(f, image, scale);
        }
        if (window->isVisible())
            window->present();
        else
            window->show(); // presents once exposed
        if (lampView ? playback.reduceMotion : playback.paused())
            return; // one still frame
        // Next frame on the next boundary of the frame interval: never more than the rate.
        const double interval = lampView ? HanukkahLamp::frameInterval : playback.tickInterval();
        const double next = (std::floor(desktop->elapsed() / interval) + 1) * interval;
        timer.start(std::max(1, int(std::ceil((next - desktop->elapsed()) * 1000.0))));
    }

    DesktopOverlays& owner;
    QPointer<Desktop> desktop;
    QRectF frame;
    Playback playback;
    PlaybackView view;
    QImage image;
    QTimer timer;
    std::unique_ptr<OverlayWindow> window;
    LampWindow* lamp = nullptr; // the window, when it shows the menorah
    std::unique_ptr<HanukkahLamp> lampView;
    SubscriptionHandle escape;
    std::unique_ptr<DisplaySnow> snow;
    std::unique_ptr<SnowTracking> tracking; // after `snow`: it publishes into it
    bool closed = false;
};

void DesktopOverlays::setSnowSources(WindowListProvider* windows, TaskScheduler* tasks,
                                     const Clock* clock) {
    snowWindows = windows;
    snowTasks = tasks;
    snowClock = clock;
}

DesktopOverlays::DesktopOverlays(OverlaySystem* system, ReduceMotionSource* reduceMotion,
                                 QObject* parent)
    : QObject(parent), system(system), reduceMotionSource(reduceMotion) {
    if (system) {
        compositor = system->compositorActive();
        compositorWatch = system->watchCompositor([this] { compositorChanged(); });
        // Override-redirect windows are outside the window manager's stacking: whenever it
        // restacks, the overlays go back on top.
        stackingWatch = system->watchStacking([this] {
            for (DesktopOverlay* panel : live)
                panel->raise();
        });
    }
    if (reduceMotionSource)
        reduceMotionWatch = reduceMotionSource->watch([this] {
            const bool on = this->reduceMotion();
            for (DesktopOverlay* panel : std::vector<DesktopOverlay*>(live))
                panel->setReduceMotion(on);
        });
}

DesktopOverlays::~DesktopOverlays() = default;

bool DesktopOverlays::canShow() const {
    return system && compositor;
}

QString DesktopOverlays::unavailableReason() const {
    if (!system)
        return QStringLiteral("no X server: scenes play with sound only (the overlays need an X11 "
                              "or XWayland session)");
    if (!compositor)
        return QStringLiteral("no compositing manager is running: scenes play with sound only, "
                              "since transparent overlays would cover the screen in black (start "
                              "one, for example xcompmgr or picom)");
    return {};
}

bool DesktopOverlays::reduceMotion() const {
    return reduceMotionSource && reduceMotionSource->reduceMotion();
}

std::unique_ptr<OverlayPanel> DesktopOverlays::showOverlay(Desktop& desktop, SceneID scene,
                                                           const DisplayInfo& display) {
    auto panel = std::make_unique<DesktopOverlay>(*this, desktop, scene, display);
    if (!canShow())
        report(desktop.started());
    return panel;
}

void DesktopOverlays::report(const QDateTime& runStart) {
    // Once per run, not once per display or rebuild.
    if (reportedRun == runStart)
        return;
    reportedRun = runStart;
    Q_EMIT overlaysUnavailable(unavailableReason());
}

void DesktopOverlays::compositorChanged() {
    const bool now = system && system->compositorActive();
    if (now == compositor)
        return;
    compositor = now;
    for (DesktopOverlay* panel : std::vector<DesktopOverlay*>(live))
        panel->update();
    if (live.empty())
        return;
    if (compositor) {
        Q_EMIT overlaysAvailable();
    } else {
        reportedRun = {};
        Q_EMIT overlaysUnavailable(unavailableReason());
    }
}

} // namespace jubrix
