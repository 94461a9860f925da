/*
 * Reads the winner strokes from a bundled JSON resource once, then draws the winner announcement
 * over the drum. It draws golden strokes that grow and shrink along their paths, 204 paper
 * cut-outs flung from the drum's centre in three waves, four spreading rings, a drum that bounces
 * after each beat and two sticks that swing. `decode` checks every source before it builds any
 * path, and `all` keeps the result in a function-local static. When the canvas transform allows
 * it, `draw` and `ring` both turn wide lines into the pen's outline and fill it one clip rectangle
 * at a time.
 */
#include "scenes/WinnerStrikes.h"

#include "catalog/SceneBeats.h"
#include "render/Assets.h"
#include "services/Resources.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace jubrix {

namespace {

double r(long long n) {
    return unitHash(n);
}

// An absent or non-array value, any element that is not a pair of two numbers, or any coordinate
// beyond ±10000 gives nullopt. An empty array gives an empty vector, not nullopt.
std::optional<std::vector<QPointF>> points(const QJsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    std::vector<QPointF> out;
    for (const QJsonValue& p : value.toArray()) {
        const QJsonArray pair = p.toArray();
        if (!p.isArray() || pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble())
            return std::nullopt;
        // The strokes stay within a few hundred points of the drum; far beyond is damage.
        if (std::abs(pair[0].toDouble()) > 10000 || std::abs(pair[1].toDouble()) > 10000)
            return std::nullopt;
        out.emplace_back(pair[0].toDouble(), pair[1].toDouble());
    }
    return out;
}

struct Assets {
    const ArtworkAsset* drum = nullptr;
    const ArtworkAsset* stick = nullptr;
    std::array<const ArtworkAsset*, 4> papers{};
};

// The four artwork lookups run once, on the first call, inside the static's initialiser. Every
// later call shares that result.
const Assets& assets() {
    static const Assets a = [] {
        Assets s;
        s.drum = FestivalAssets::find(u"winner-drum");
        s.stick = FestivalAssets::find(u"winner-stick");
        const char16_t* names[] = {u"winner-paper-cyan", u"winner-paper-magenta",
                                   u"winner-paper-yellow", u"winner-paper-green"};
        for (int i = 0; i < 4; ++i)
            s.papers[i] = FestivalAssets::find(names[i]);
        return s;
    }();
    return a;
}

} // namespace

// Wrong types, a non-integral or out-of-range colour, or an out-of-range width or delay empties
// the whole result. Too few vertices or handle counts that differ only drop that one entry.
std::vector<WinnerStrike> WinnerStrike::decode(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    std::vector<WinnerStrike> strikes;
    for (const QJsonValue& entry : doc.array()) {
        const QJsonObject o = entry.toObject();
        const auto vertices = points(o.value(u"vertices"));
        const auto incoming = points(o.value(u"incoming"));
        const auto outgoing = points(o.value(u"outgoing"));
        const QJsonValue color = o.value(u"color"), width = o.value(u"width"),
                         delay = o.value(u"delay");
        // A source missing a key, or with one of the wrong type, spoils the whole file.
        if (!entry.isObject() || !vertices || !incoming || !outgoing || !color.isDouble() ||
            !width.isDouble() || !delay.isDouble())
            return {};
        // The colour is a packed 0xRRGGBB number. For example, 16753920 is 0xFFA500, which unpacks
        // below to 255, 165 and 0.
        const double packed = color.toDouble();
        if (packed != std::floor(packed) || packed < 0 || packed > 0xFFFFFF)
            return {};
        if (!(width.toDouble() >= 0 && width.toDouble() <= 200) ||
            !(delay.toDouble() >= 0 && delay.toDouble() <= 60))
            return {};
        // One vertex is no stroke: a path that only moves draws nothing.
        if (vertices->size() < 2 || incoming->size() != vertices->size() ||
            outgoing->size() != vertices->size())
            continue;
        WinnerStrike s;
        const auto& v = *vertices;
        s.path.moveTo(v[0]);
        // Handles are offsets from their own vertex. Each cubic runs from v[k-1], with control
        // points v[k-1]+outgoing[k-1] and v[k]+incoming[k]. So incoming[0] and the last outgoing
        // handle never take part.
        for (std::size_t k = 1; k < v.size(); ++k)
            s.path.addCurve(v[k], v[k - 1] + (*outgoing)[k - 1], v[k] + (*incoming)[k]);
        const int rgb = int(packed);
        s.color = Color::rgb255((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        s.width = width.toDouble();
        s.delay = delay.toDouble();
        strikes.push_back(std::move(s));
    }
    return strikes;
}

// If the path is empty or the file won't open, an empty list is cached for the rest of the
// program.
const std::vector<WinnerStrike>& WinnerStrike::all() {
    static const std::vector<WinnerStrike> strikes = [] {
        QFile file(Resources::path(QStringLiteral("winner-strikes"), QStringLiteral("json")));
        if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
            return std::vector<WinnerStrike>{};
        return decode(file.readAll());
    }();
    return strikes;
}

namespace {

// Wide strokes (the winner's strokes and rings) are filled as the outline Qt's stroker makes for
// the pen, in parts of the canvas small enough for the direct rasteriser: several times cheaper
// than QPainter rasterising the whole outline, the same shape with its edges placed by the other
// rasteriser. Only where drawing goes straight to the canvas under an upright scale; a line of a
// device pixel or less stays a stroke (QPainter draws those as hairlines).
constexpr int partRows = 64, partColumns = 256 * 256 / partRows; // the rasteriser's largest box

// This needs an unrotated, unsheared, unmirrored uniform scale (a == d > 0) and a line wider than
// one device pixel. Filters, other blend modes, clip paths and clip masks are not allowed. For
// example, width 2 at scale 0.4 comes to 0.8 pixels, so it stays a stroke.
bool fillsInParts(const Surface& context, double width) {
    const Affine& m = context.transform();
    const SurfaceState& state = context.state();
    return m.b == 0 && m.c == 0 && m.a > 0 && m.d == m.a && width * m.a > 1 &&
           state.filterCount == 0 && state.blend == BlendMode::normal && !state.hasClipPath &&
           state.clipMask.isNull();
}

// The pen's outline as QPainter strokes it at this scale (its curve tolerance included).
Path outlineOf(const Path& path, double width, bool round, double scale) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(round ? Qt::RoundCap : Qt::FlatCap);
    stroker.setJoinStyle(round ? Qt::RoundJoin : Qt::SvgMiterJoin);
    stroker.setMiterLimit(StrokeStyle().miterLimit);
    // The threshold is divided by the scale, so flattening stays within about a quarter of a
    // device pixel at any zoom.
    stroker.setCurveThreshold(0.25 / scale);
    return Path(stroker.createStroke(path.qt()));
}

// Fills `outline` within the device rectangle `r` only.
void fillWithin(Surface context, const Path& outline, Color color, const QRect& r) {
    if (r.isEmpty())
        return;
    const Affine m = context.transform();
    // The clip rectangle is in device pixels, so the transform is identity while clipping. It is
    // then restored so the outline fills in user coordinates.
    context.setTransform(Affine());
    context.clipToRect(QRectF(r));
    context.setTransform(m);
    context.fill(outline, color);
}

} // namespace

// The left stick (side < 0) follows beats 0 and 2 and the right stick follows beats 1 and 3, so
// winnerDrumBeats must hold at least four. The lift rises quadratically over 0.18 s to 1 on the
// beat and falls over 0.27 s. For example, m = -0.09 gives 0.25. A later beat's window overrides
// an earlier one.
double WinnerStage::stickLift(double t, int side) {
    double lift = 0;
    for (int b = side < 0 ? 0 : 1; b < 4; b += 2) {
        const double m = t - SceneBeats::winnerDrumBeats[std::size_t(b)];
        if (m >= -0.18 && m < 0)
            lift = std::pow(m / 0.18 + 1, 2);
        else if (m >= 0 && m < 0.27)
            lift = std::pow(1 - m / 0.27, 2);
    }
    return lift;
}

// Each beat already passed adds a damped sine. For example, 0.05 s after a beat it adds
// e^-0.7·sin(1.25) ≈ 0.47. The sum can be negative.
double WinnerStage::drumBounce(double t) {
    double b = 0;
    for (double beat : SceneBeats::winnerDrumBeats) {
        const double tau = t - beat;
        if (tau >= 0)
            b += std::exp(-14 * tau) * std::sin(25 * tau);
    }
    return b;
}

void WinnerStage::winnerStrikes(Surface context, double age) const {
    context.translateBy(-16, -63);
    WinnerStrike::draw(context, age, WinnerStrike::all());
}

void WinnerStrike::draw(Surface context, double age, const std::vector<WinnerStrike>& strikes) {
    for (const WinnerStrike& s : strikes) {
        // Each stroke animates for 1.65 s after its delay, and is hidden at exactly p = 0 and p =
        // 1.
        const double p = (age - s.delay) / 1.65;
        if (!(p > 0 && p < 1))
            continue;
        // The head (end) moves ahead of the tail (start). At p = 0.5 the visible piece runs from
        // 0.5^1.55 ≈ 0.34 to 1 - 0.5^2.5 ≈ 0.82 of the path.
        const Path part = s.path.trimmed(std::pow(p, 1.55), 1 - std::pow(1 - p, 2.5));
        if (part.isEmpty())
            continue;
        // Opacity is full up to p = 0.75, then falls linearly. For example, p = 0.9 gives 0.4.
        const Color color = s.color.opacity(std::min(4 * (1 - p), 1.0));
        const double width = 0.76 * s.width;
        if (!fillsInParts(context, width)) {
            context.stroke(part, color, StrokeStyle(width, LineCap::round, LineJoin::round));
            continue;
        }
        const Path outline = outlineOf(part, width, true, context.transform().a);
        // The box is the outline's device bounds, grown by a pixel on each side for antialiasing
        // and cut to the canvas.
        const QRect box = context.transform()
                              .mapRect(outline.boundingRect())
                              .toAlignedRect()
                              .adjusted(-1, -1, 1, 1)
                              .intersected(QRect(QPoint(0, 0), context.pixelSize()));
        // The product is taken in 64 bits so a huge box cannot overflow. Up to 64 × 1024 = 65536
        // pixels fill in one go. Larger boxes are tiled 64 rows by 1024 columns.
        if (std::int64_t(box.width()) * box.height() <= partRows * partColumns) {
            fillWithin(context, outline, color, box);
            continue;
        }
        // Tile ends are exclusive and clamped to the box. Subtracting (1,1) makes them QRect's
        // inclusive bottom-right corner.
        for (int y0 = box.top(); y0 <= box.bottom(); y0 += partRows)
            for (int x0 = box.left(); x0 <= box.right(); x0 += partColumns)
                fillWithin(context, outline, color,
                           QRect(QPoint(x0, y0), QPoint(std::min(x0 + partColumns, box.right() + 1),
                                                        std::min(y0 + partRows, box.bottom() + 1)) -
                                                     QPoint(1, 1)));
    }
}

void WinnerStage::ring(Surface& context, QPointF centre, double radius, double width, Color color) {
    Path circle;
    circle.addEllipse(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
    // If the ring has no hole (radius ≤ width/2), it is stroked whole, just as when parts are not
    // allowed.
    if (!fillsInParts(context, width) || !(radius > width / 2)) {
        context.stroke(circle, color, width);
        return;
    }
    const Affine& m = context.transform();
    const Path band = outlineOf(circle, width, false, m.a);
    const QPointF c = m.map(centre);
    // Device radii are widened by one pixel outward and narrowed by one inward to keep the
    // antialiased edges.
    const double outer = (radius + width / 2) * m.a + 1, inner = (radius - width / 2) * m.a - 1;
    const QRect canvas(QPoint(0, 0), context.pixelSize());
    // Bands of rows, and in each the columns the ring crosses: a band through the ring's middle
    // holds its two arcs apart, one through its top or bottom the arc across.
    const int top = std::max(canvas.top(), int(std::floor(c.y() - outer)));
    const int bottom = std::min(canvas.bottom() + 1, int(std::ceil(c.y() + outer)));
    for (int y0 = top; y0 < bottom; y0 += partRows) {
        const int y1 = std::min(y0 + partRows, bottom);
        // `near` is the band's row closest to the centre row and `far` its farthest. The outer
        // circle's chord at `near` bounds the columns. The hole's chord at `far` is the narrowest
        // opening across the whole band.
        const double near = c.y() < y0 ? y0 - c.y() : c.y() > y1 ? c.y() - y1 : 0;
        const double far = std::max(std::abs(y0 - c.y()), std::abs(y1 - c.y()));
        if (near >= outer)
            continue;
        const double reach = std::sqrt(outer * outer - near * near);
        const int left = int(std::floor(c.x() - reach)), right = int(std::ceil(c.x() + reach));
        // For example, with outer 301, inner 279 and the band 0 to 52 rows from the centre, the
        // hole is √(279² - 52²) ≈ 274. Only about 27 columns on each side get filled.
        if (far < inner) {
            const double hole = std::sqrt(inner * inner - far * far);
            const int holeLeft = int(std::ceil(c.x() - hole)),
                      holeRight = int(std::floor(c.x() + hole));
            fillWithin(context, band, color,
                       QRect(QPoint(left, y0), QPoint(holeLeft - 1, y1 - 1)).intersected(canvas));
            fillWithin(context, band, color,
                       QRect(QPoint(holeRight, y0), QPoint(right - 1, y1 - 1)).intersected(canvas));
        } else {
            const QRect across =
                QRect(QPoint(left, y0), QPoint(right - 1, y1 - 1)).intersected(canvas);
            for (int x0 = across.left(); x0 <= across.right(); x0 += partColumns)
                fillWithin(context, band, color,
                           QRect(QPoint(x0, y0),
                                 QPoint(std::min(x0 + partColumns - 1, across.right()), y1 - 1)));
        }
    }
}

void WinnerStage::winnerAnnouncement(Surface context) const {
    const Assets& art = assets();
    const double cx = 0.5 * w, cy = 0.44 * h;
    // The announcement starts 0.1 s after the final drum beat. Strokes, paper and rings appear
    // only from then on.
    const double a = t - (SceneBeats::winnerDrumBeats.back() + 0.1);
    if (a >= 0) {
        Surface strikes = context;
        strikes.translateBy(cx, cy);
        winnerStrikes(strikes, a);

        const Affine base = context.transform();
        Surface paper = context;
        // i / 68 splits the 204 papers into waves 0, 1 and 2, which start 0.51 s apart. Each paper
        // is also delayed by up to 0.16·r(n). Offsets of n seed each property separately.
        for (int i = 0; i < 204; ++i) {
            const long long n = 632 + 113LL * i;
            const int wave = i / 68;
            const double f = a - 0.51 * wave - 0.16 * r(n);
            if (f <= 0)
                continue;
            // For r between 0 and 1, theta lies between -0.96π and -0.04π. With y pointing down,
            // each paper starts upward, and 38·f² then pulls it back down.
            const double theta = (0.92 * r(n - 553) + 0.04) * std::numbers::pi - std::numbers::pi;
            const double v = 200 * r(n - 158) + 92;
            const double y = cy + f * v * std::sin(theta) + 38 * f * f;
            if (y >= h + 12)
                continue;
            const double x = cx + f * v * std::cos(theta);
            // Scaling x by 0.4 to 1 with |cos| makes each paper seem to flip as it spins.
            paper.setTransform(base * Affine::translation(x, y) * Affine::rotation(f + i) *
                               Affine::scale(0.4 + 0.6 * std::abs(std::cos(2 * f + i)), 1));
            FestivalAssets::illustration(paper, art.papers[i % 4], 0.7 * (3 + 6 * r(n - 79)));
        }

        // Four rings start 0.28 s apart and each lasts 3.2 s. For example, at p = 0.5 the radius
        // is 34 + 0.435·h, the width 1.25 and the opacity 0.3.
        for (double delay : {0.0, 0.28, 0.56, 0.84}) {
            const double p = (a - delay) / 3.2;
            if (!(p >= 0 && p < 1))
                continue;
            const double q = 1 - p;
            const double radius = 34 + 0.58 * h * (1 - q * q);
            ring(context, QPointF(cx, cy), radius, 0.5 + 1.5 * q, honey.opacity(0.6 * q));
        }
    }

    // The drum is drawn after the strikes, paper and rings, so it covers them. The bounce moves it
    // down 2·b and squashes its height by 3.5 % of b.
    const double b = drumBounce(t);
    Surface drum = context;
    drum.translateBy(cx, cy + 2 * b);
    drum.scaleBy(1, 1 - 0.035 * b);
    FestivalAssets::illustration(drum, art.drum, 104);

    // scaleBy(side, 1) mirrors the right stick. At rest it is tilted 0.48 rad, and a lift of 1
    // brings it level. The final shift moves the artwork 35 units back along the stick from the
    // point it turns about.
    for (int side : {-1, 1}) {
        Surface stick = context;
        stick.translateBy(cx + 79 * side, cy - 67);
        stick.scaleBy(side, 1);
        stick.rotate(0.48 - stickLift(t, side));
        stick.translateBy(-35, 0);
        FestivalAssets::illustration(stick, art.stick, 76);
    }
}

} // namespace jubrix
