#pragma once
// Content that holds still on the canvas for many frames (a plaque with its shadows, the shadow
// under a number whose glint moves) drawn once, with its filters, into a picture of the canvas
// region it covers, then copied pixel for pixel while its place and content stay the same. The
// filters are applied only inside the picture: blurring the same shadow again every frame is what
// it saves. Over a clear region at full opacity the copy gives exactly the pixels drawing would.

#include "render/Surface.h"

#include <QString>
#include <optional>
#include <span>

namespace jubrix {

using DrawStill = void (*)(void* routine, Surface& surface);

// Draws what `draw` draws under `context` with `filters` added, through a picture of the device
// region `bounds` (local, before the filters' reach) covers. `key` names the content and
// everything it depends on besides the transform and display scale. The picture is composited
// with `context`'s opacity and clip, so under partial opacity overlapping pieces do not show
// through each other as they would drawn one by one. Without a picture (a blend mode, a picture
// that would not fit its budget, pictures turned off) it draws directly.
//
// With `rest`, the picture is made under that transform (where the content comes to rest) and,
// while the content still moves towards it, resampled to the current transform: for a soft shadow
// under something settling in, which looks the same either way.
void drawStill(Surface context, std::span<const Filter> filters, const QString& key,
               const QRectF& bounds, const std::optional<Affine>& rest, DrawStill draw,
               void* routine);

template <class F>
void drawStill(Surface context, std::span<const Filter> filters, const QString& key,
               const QRectF& bounds, F& draw, const std::optional<Affine>& rest = std::nullopt) {
    drawStill(
        context, filters, key, bounds, rest, [](void* f, Surface& s) { (*static_cast<F*>(f))(s); },
        &draw);
}

// Makes the picture `drawStill` with these arguments and `rest` would use, drawing nothing: for
// content about to appear, so that the frame it appears on does not make it.
void prepareStill(const Surface& context, std::span<const Filter> filters, const QString& key,
                  const QRectF& bounds, const Affine& rest, DrawStill draw, void* routine);

// Off, still content is drawn directly every frame: tests compare the two ways.
void setStillPicturesEnabled(bool on);
bool stillPicturesEnabled();

// Makes the shadow picture `drawOverStillShadow` would use, drawing nothing.
template <class Cover>
void prepareStillShadow(const Surface& context, const Filter& shadow, const QString& key,
                        const QRectF& bounds, const Affine& rest, Cover& cover) {
    Filter cast = shadow;
    cast.shadowOnly = true;
    prepareStill(
        context, std::span(&cast, 1), key, bounds, rest,
        [](void* f, Surface& s) { (*static_cast<Cover*>(f))(s); }, &cover);
}

// Draws `content` under `shadow` (as one isolated group when `group`, else as the single drawing
// it is) where the shadow holds still while the content changes without changing its cover (a
// glint moving over digits): the shadow of `cover` comes from a still picture made at `rest` and
// the content is drawn over it. Under partial opacity the two are one group, so that the shadow
// stays hidden under the content as the filter's does. Under a blend mode or with pictures off,
// the shadow is the filter.
template <class Cover, class Content>
void drawOverStillShadow(Surface context, const Filter& shadow, const QString& key,
                         const QRectF& bounds, const std::optional<Affine>& rest, Cover& cover,
                         Content& content, bool group = true) {
    if (!(context.opacity() > 0))
        return;
    if (!stillPicturesEnabled() || context.blendMode() != BlendMode::normal) {
        context.addFilter(shadow);
        if (group)
            context.drawLayer(content);
        else
            content(context);
        return;
    }
    Filter cast = shadow;
    cast.shadowOnly = true;
    if (context.opacity() < 1) {
        context.drawLayer([&](Surface& layer) {
            drawStill(layer, std::span(&cast, 1), key, bounds, cover, rest);
            content(layer);
        });
        return;
    }
    drawStill(context, std::span(&cast, 1), key, bounds, cover, rest);
    content(context);
}

} // namespace jubrix
