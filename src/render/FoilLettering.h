#pragma once
// Thick gold lettering with a bevelled metallic face and an extruded bronze side. Text is laid out
// once at 112 points; textures are shaded per pixel from a chamfer distance field at a pixel em
// chosen for the display and cached. Every size is a scale of the 112-point layout.

#include "render/Surface.h"
#include "services/RenderCaches.h"
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace jubrix {

namespace FoilLettering {

enum class Style { rounded, impact, anniversary };

// The style's name in cache keys: "rounded", "impact", "anniversary".
QString keyName(Style style);
// Extrusion depth in layout units: 10 for impact, 5 otherwise.
int depth(Style style);

inline constexpr double referenceSize = 112;
inline constexpr int pad = 3;
inline constexpr int layoutCountLimit = 128;
inline constexpr std::int64_t textureCostLimit = RenderCaches::budgets.lettering;

struct Layout {
    QPainterPath line; // glyph outlines at 112 px, baseline at y = 0, y pointing down
    QRectF bounds;     // glyph-path bounds of `line`
    int depth = 5;
    QSizeF size;    // (ceil(bounds width) + depth + 6, ceil(bounds height) + depth + 6)
    QString key;    // style key name + "|" + text
    QString family; // the face actually used
};

// The face that sets a style, after fallbacks (resolved once per process).
QString familyFor(Style style);

// Cached per (style, text); none for empty text or text without glyph outlines.
std::shared_ptr<const Layout> layout(const QString& text, Style style);

QSizeF fittedSize(const QString& text, double size, double maxWidth, Style style);
double fittedHeight(const QString& text, double size, double maxWidth, Style style);

QString textureKey(const Layout& layout, int pixelEm);
// Premultiplied ARGB32 texture of the layout at `pixelEm` pixels per em; a null image when it
// cannot be made (nothing is cached then).
QImage texture(const Layout& layout, int pixelEm);

// The texture cache's current total cost in bytes (4 per pixel).
std::int64_t textureCacheCost();
void clearCaches();

// The pixel em used for one line: rounded up to a multiple of 32, at least 32, and no larger than
// keeps the texture near six million pixels.
int pixelEmFor(const Layout& layout, double requestedEm);

// Where and how each line of a `draw` call goes, in the caller's coordinates (origin = centre of
// the block). `devicePixelsPerPoint` = display scale x the larger column length of the current
// transform.
struct LinePlan {
    std::shared_ptr<const Layout> layout;
    int pixelEm = 0;
    double centreY = 0;
    double top = 0;    // y of the line's top edge before any reveal transform
    double width = 0;  // D
    double height = 0; // Hh
    bool reveals = false;
    bool visible = true;
    bool stamped = false;  // mid-entrance: drawn grown, faded in and over its stamped shadow
    double grow = 1;       // reveal scale g
    double opacity = 1;    // multiplier for the revealing line
    double shadowStep = 0; // S: the full shadow offset (down), 0.8 S to the right
};

struct DrawPlan {
    double scale = 0; // k, points per layout unit
    std::vector<LinePlan> lines;
};

DrawPlan plan(const QStringList& lines, double size, double maxWidth, Style style,
              std::optional<double> lastRowReveal, std::optional<int> fixedPixelEm,
              double devicePixelsPerPoint);

// Draws the lines stacked and centred on the surface's current origin. `size` is the wanted em in
// points, `maxWidth` the widest any line may be; `lastRowReveal` (0...1) runs the last line's
// stamp entrance; `fixedPixelEm` pins the texture resolution (for callers that animate scale).
// `shadow` (a shadow filter) falls from each line as if added to the surface; on an upright
// surface it comes from a picture of the texture's shadow made once, not blurred every frame.
void draw(Surface context, const QStringList& lines, double size, double maxWidth, Style style,
          std::optional<double> lastRowReveal = std::nullopt,
          std::optional<int> fixedPixelEm = std::nullopt,
          const std::optional<Filter>& shadow = std::nullopt);

// Off, a shadow passed to `draw` is applied as the filter: tests compare the two ways and count
// the images a line draws.
void setShadowPicturesEnabled(bool on);

// Builds the textures (and shadow pictures) `draw` with these arguments would use, drawing
// nothing: lines not shown yet included. Scenes call it while their lettering is still hidden so
// that the frame it appears on does not build it.
void prepare(const Surface& context, const QStringList& lines, double size, double maxWidth,
             Style style, std::optional<double> lastRowReveal = std::nullopt,
             std::optional<int> fixedPixelEm = std::nullopt,
             const std::optional<Filter>& shadow = std::nullopt);

// The shadow a texture casts, blurred and offset in the texture's pixels, on a picture `margin`
// pixels larger than the texture on every side (cached with the textures). Null when the
// texture cannot be made.
struct ShadowPicture {
    QImage image;
    int margin = 0;
};
ShadowPicture shadowTexture(const Layout& layout, int pixelEm, Color color, double radius,
                            QPointF offset);

namespace detail {
// Chamfer distance of every pixel with mask >= 128 to the outside (row-major, capped at 1000).
std::vector<float> chamferDistance(const std::vector<std::uint8_t>& mask, int width, int height);
// Largest mask value among the `reach` pixels before each pixel on its down-right diagonal.
std::vector<std::uint8_t> sideMask(const std::vector<std::uint8_t>& mask, int width, int height,
                                   int reach);
} // namespace detail

// Colour of the stamped shadow under a revealing line (sRGB, opaque).
inline constexpr double shadowRed = 0.47, shadowGreen = 0.24, shadowBlue = 0.035;

} // namespace FoilLettering
} // namespace jubrix
