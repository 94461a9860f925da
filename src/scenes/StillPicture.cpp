#include "scenes/StillPicture.h"

#include "render/FrameCanvas.h"
#include "services/RenderCaches.h"

#include <QMutex>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

namespace jubrix {

namespace {

struct Picture {
    QString key;
    Affine ctm;
    double displayScale = 0;
    QRect region; // device pixels
    QImage image;
    std::uint64_t used = 0;
};

QMutex mutex;
// A stage holds a few still things at once (a plaque, a header, a number's shadow, the fluffy
// countdown's clouds and six numbers' shadows made ahead); a preview beside a playing overlay
// needs its own.
std::array<Picture, 12> pictures;
std::uint64_t clock = 0;
std::atomic<bool> enabled{true};

std::int64_t bytesOf(const Picture& p) {
    return std::int64_t(p.image.bytesPerLine()) * p.image.height();
}

// How far past what is drawn the filters reach, in device pixels.
double reach(std::span<const Filter> filters, const Affine& ctm) {
    const double k = std::sqrt(std::max(ctm.scaleX() * ctm.scaleY(), 0.0));
    double m = 0;
    for (const Filter& f : filters)
        if (f.kind == Filter::Kind::blur)
            m += 3 * f.radius * k;
        else if (f.kind == Filter::Kind::shadow)
            m += 3 * f.radius * k + std::max(std::abs(f.offset.x()), std::abs(f.offset.y())) * k;
    return m;
}

void drawDirectly(Surface context, std::span<const Filter> filters, DrawStill draw, void* routine) {
    for (const Filter& f : filters)
        context.addFilter(f);
    draw(routine, context);
}

} // namespace

void setStillPicturesEnabled(bool on) {
    enabled = on;
}

bool stillPicturesEnabled() {
    return enabled;
}

namespace {

// Makes (or finds) the picture and, when `show`, composites it; without a picture it draws
// directly when `show`, and does nothing otherwise.
void still(Surface context, std::span<const Filter> filters, const QString& key,
           const QRectF& bounds, const std::optional<Affine>& rest, DrawStill draw, void* routine,
           bool show) {
    static const int registered = RenderCaches::addPictures(
        QStringLiteral("still pictures"), RenderCaches::budgets.stills, mutex, pictures);
    (void)registered;
    const SurfaceState& state = context.state();
    if (!enabled || state.blend != BlendMode::normal || !(state.opacity > 0) ||
        int(filters.size()) + state.filterCount > SurfaceState::maxFilters) {
        if (show)
            drawDirectly(context, filters, draw, routine);
        return;
    }
    const Affine ctm = rest ? *rest : context.transform();
    const double det = ctm.a * ctm.d - ctm.b * ctm.c;
    if (!(std::abs(det) > 1e-12)) {
        if (show)
            drawDirectly(context, filters, draw, routine);
        return;
    }
    const double margin = reach(filters, ctm) + 2;
    // Made at rest, the content moves from there: parts beyond the canvas may move onto it.
    QRect region = ctm.mapRect(bounds).adjusted(-margin, -margin, margin, margin).toAlignedRect();
    if (!rest)
        region = region.intersected(QRect(QPoint(0, 0), context.pixelSize()));
    if (region.isEmpty())
        return;
    const double displayScale = context.environment().displayScale;
    const std::int64_t needed = std::int64_t(region.width()) * region.height() * 4;
    if (needed > RenderCaches::budgets.stills / 2) {
        if (show)
            drawDirectly(context, filters, draw, routine);
        return;
    }

    QImage image;
    {
        QMutexLocker lock(&mutex);
        Picture* found = nullptr;
        for (Picture& p : pictures)
            if (!p.image.isNull() && p.key == key && p.ctm == ctm &&
                p.displayScale == displayScale && p.region == region)
                found = &p;
        if (!found) {
            found = &*std::min_element(
                pictures.begin(), pictures.end(),
                [](const Picture& a, const Picture& b) { return a.used < b.used; });
            // A picture of the same size is drawn over again rather than allocated anew: while
            // content moves every frame misses.
            QImage made = found->image.size() == region.size() ? std::move(found->image) : QImage();
            *found = Picture{};
            for (;;) {
                std::int64_t held = 0;
                Picture* oldest = nullptr;
                for (Picture& p : pictures) {
                    held += bytesOf(p);
                    if (&p != found && !p.image.isNull() && (!oldest || p.used < oldest->used))
                        oldest = &p;
                }
                if (held + needed <= RenderCaches::budgets.stills || !oldest)
                    break;
                *oldest = Picture{};
            }
            if (made.isNull())
                made = QImage(region.size(), QImage::Format_ARGB32_Premultiplied);
            if (made.isNull()) {
                lock.unlock();
                if (show)
                    drawDirectly(context, filters, draw, routine);
                return;
            }
            FrameCanvas canvas;
            SurfaceEnvironment environment = context.environment();
            // From clear, so that compositing it skips the tiles nothing was drawn on.
            Surface surface = canvas.begin(made, &environment, true);
            surface.setTransform(Affine::translation(-region.left(), -region.top()) * ctm);
            for (const Filter& f : filters)
                surface.addFilter(f);
            draw(routine, surface);
            canvas.end();
            *found = Picture{key, ctm, displayScale, region, std::move(made), 0};
        }
        found->used = ++clock;
        image = found->image;
    }
    if (!show)
        return;
    Surface device = context;
    if (context.transform() == ctm) {
        device.setTransform(Affine());
        device.draw(Image(image, 1).interpolation(Image::Interpolation::none), QRectF(region));
        return;
    }
    // From the rest transform's device pixels to the current one's.
    const Affine inverse{ctm.d / det,
                         -ctm.b / det,
                         -ctm.c / det,
                         ctm.a / det,
                         (ctm.c * ctm.ty - ctm.d * ctm.tx) / det,
                         (ctm.b * ctm.tx - ctm.a * ctm.ty) / det};
    device.setTransform(context.transform() * inverse);
    device.draw(Image(image, 1).interpolation(Image::Interpolation::high), QRectF(region));
}

} // namespace

void drawStill(Surface context, std::span<const Filter> filters, const QString& key,
               const QRectF& bounds, const std::optional<Affine>& rest, DrawStill draw,
               void* routine) {
    still(context, filters, key, bounds, rest, draw, routine, true);
}

void prepareStill(const Surface& context, std::span<const Filter> filters, const QString& key,
                  const QRectF& bounds, const Affine& rest, DrawStill draw, void* routine) {
    Surface settled = context;
    settled.setOpacity(1);
    still(settled, filters, key, bounds, rest, draw, routine, false);
}

} // namespace jubrix
