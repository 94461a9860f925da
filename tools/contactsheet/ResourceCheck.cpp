/*
 * Checks the resource files that a manifest lists and supplies the decoders and renderers those
 * checks use. parseManifest turns text lines into Entry records. candidates and locate resolve an
 * entry to files under a root by trying its kind's extensions in order. check then sends each
 * resolved file to the tests for its kind: SVG parse messages, bitmap header size, framing against
 * a margin round the viewBox, sheet geometry and cell borders, strip width, strict strike JSON, or
 * an rlottie load plus one rendered frame. The SVG test collects Qt messages through a
 * process-wide handler that is swapped in and out under a mutex.
 */
#include "ResourceCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPainter>
#include <QSvgRenderer>

#include <rlottie.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace jubrix::resourcecheck {

namespace {

// Strip widths must be whole multiples of this. 480 passes as three frames, 400 fails, and
// anything under 160 fails.
constexpr int flameFrameWidth = 160;

// Framing: the longer side of the viewBox renders at framingSide px with framingMargin of it
// spare on every side. A pixel counts as solid from solidAlpha; an image whose strongest pixel
// stays under visibleAlpha is too faint to carry a scene.
constexpr int framingSide = 256;
// With framingSide 256 the margin is ceil(0.08 * 256) = ceil(20.48) = 21 px on each side.
constexpr double framingMargin = 0.08;
constexpr int solidAlpha = 96;
constexpr int visibleAlpha = 150;

// Matching is exact and case-sensitive, so "Image" gives nullopt and the caller reports the line
// as malformed.
std::optional<Kind> kindFromName(const QString& s) {
    if (s == u"image")
        return Kind::Image;
    if (s == u"sheet")
        return Kind::Sheet;
    if (s == u"strip")
        return Kind::Strip;
    if (s == u"strikes")
        return Kind::Strikes;
    if (s == u"clip")
        return Kind::Clip;
    return std::nullopt;
}

// Returns an empty array both when the file cannot be opened and when it is empty, and callers
// treat empty as unreadable.
QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// QtSvg reports what it cannot draw under the category qt.svg; collect those while one file
// parses.
std::mutex svgMutex;
// Non-null only while svgProblems holds svgMutex, and then it points at that call's local list.
QStringList* svgMessages = nullptr;
// The handler that was in place before collectSvgMessage. It receives every message not captured
// here and is reinstalled when the parse ends.
QtMessageHandler previousHandler = nullptr;

// Only warnings and worse from the qt.svg category are captured, and those are not forwarded.
// Debug and info messages, and every other category, go on to the previous handler.
void collectSvgMessage(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    const bool fromSvg = context.category && std::strcmp(context.category, "qt.svg") == 0;
    if (svgMessages && fromSvg && type != QtDebugMsg && type != QtInfoMsg) {
        svgMessages->append(msg);
        return;
    }
    if (previousHandler)
        previousHandler(type, context, msg);
}

// Accepts only a two-element array of numbers. *p is written before the finiteness test, so it may
// hold a value even when false is returned.
bool readPoint(const QJsonValue& v, QPointF* p) {
    if (!v.isArray())
        return false;
    const QJsonArray a = v.toArray();
    if (a.size() != 2 || !a[0].isDouble() || !a[1].isDouble())
        return false;
    *p = QPointF(a[0].toDouble(), a[1].toDouble());
    return std::isfinite(p->x()) && std::isfinite(p->y());
}

// Points are appended as they are read, so on failure out keeps those read before the bad element.
// A missing key fails, while an empty array succeeds and adds nothing.
bool readPoints(const QJsonObject& o, const char* key, std::vector<QPointF>* out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isArray())
        return false;
    for (const QJsonValue& e : v.toArray()) {
        QPointF p;
        if (!readPoint(e, &p))
            return false;
        out->push_back(p);
    }
    return true;
}

} // namespace

// The final return is reached only for a value outside the enumerators.
QString kindName(Kind kind) {
    switch (kind) {
    case Kind::Image:
        return QStringLiteral("image");
    case Kind::Sheet:
        return QStringLiteral("sheet");
    case Kind::Strip:
        return QStringLiteral("strip");
    case Kind::Strikes:
        return QStringLiteral("strikes");
    case Kind::Clip:
        return QStringLiteral("clip");
    }
    return {};
}

// The "." folder parses to an empty folder, so top-level entries show the bare name.
QString label(const Entry& entry) {
    return entry.folder.isEmpty() ? entry.name : entry.folder + u'/' + entry.name;
}

// Parsing stops at the first bad line. The result keeps the entries read so far, and the error
// names the 1-based line. Blank and comment-only lines are skipped.
Manifest parseManifest(const QString& text) {
    Manifest m;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // A '#' anywhere cuts the rest of the line, so a name can never contain '#'.
        if (const int hash = line.indexOf(u'#'); hash >= 0)
            line.truncate(hash);
        // simplified() collapses tabs and runs of whitespace into single spaces, so fields may be
        // separated by any whitespace.
        const QStringList f = line.simplified().split(u' ', Qt::SkipEmptyParts);
        if (f.isEmpty())
            continue;
        // A line with fewer than three fields is treated like an unknown kind and gets the same
        // message.
        const auto kind = f.size() >= 3 ? kindFromName(f[0]) : std::nullopt;
        const QString where = QStringLiteral("line %1: ").arg(i + 1);
        if (!kind) {
            m.error = where + QStringLiteral("expected \"kind folder name\"");
            return m;
        }
        Entry e;
        e.kind = *kind;
        e.folder = f[1] == u"." ? QString() : f[1];
        e.name = f[2];
        e.line = i + 1;
        // Sheets need a fourth field for the column count, and other kinds need exactly three. The
        // only exception is an image with one of two flags: "image . logo hangs" passes, while
        // "image . logo big" and "strip . fire x" fail the count.
        const int expected = e.kind == Kind::Sheet ? 4 : 3;
        if (e.kind == Kind::Image && f.size() == 4 && f[3] == u"edge-to-edge")
            e.edgeToEdge = true;
        else if (e.kind == Kind::Image && f.size() == 4 && f[3] == u"hangs")
            e.hangs = true;
        else if (f.size() != expected) {
            m.error = where + QStringLiteral("wrong number of fields for %1").arg(f[0]);
            return m;
        }
        if (e.kind == Kind::Sheet) {
            bool ok = false;
            e.columns = f[3].toInt(&ok);
            // "6" is accepted, while "5", "0", "-2" and "x" are rejected. Evenness matters because
            // the sheet has columns/2 rows.
            if (!ok || e.columns <= 0 || e.columns % 2 != 0) {
                m.error = where + QStringLiteral("sheet columns must be a positive even number");
                return m;
            }
        }
        m.entries.push_back(e);
    }
    return m;
}

// If the file cannot be opened, the result has no entries, only the error. Text mode normalises
// line endings, and the contents are decoded as UTF-8.
Manifest readManifest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Manifest m;
        m.error = QStringLiteral("cannot read ") + path;
        return m;
    }
    return parseManifest(QString::fromUtf8(f.readAll()));
}

// Image lookup order is svg, then png, then webp.
QStringList extensions(Kind kind) {
    switch (kind) {
    case Kind::Image:
        return {QStringLiteral("svg"), QStringLiteral("png"), QStringLiteral("webp")};
    case Kind::Sheet:
        return {QStringLiteral("webp")};
    case Kind::Strip:
        return {QStringLiteral("png")};
    case Kind::Strikes:
    case Kind::Clip:
        return {QStringLiteral("json")};
    }
    return {};
}

// Every existing match is returned, not just the first, so check can report two files sharing a
// base name. isFile excludes directories.
QStringList candidates(const QString& root, const Entry& entry) {
    QStringList found;
    const QString base =
        root + u'/' + (entry.folder.isEmpty() ? QString() : entry.folder + u'/') + entry.name;
    for (const QString& ext : extensions(entry.kind)) {
        const QString p = base + u'.' + ext;
        if (QFileInfo(p).isFile())
            found.append(p);
    }
    return found;
}

// When several files exist, the first in extension order wins, so an svg is preferred over a png.
QString locate(const QString& root, const Entry& entry) {
    const QStringList c = candidates(root, entry);
    return c.isEmpty() ? QString() : c.first();
}

// With 6 columns and width 600, the cell is 100 and the height must be 300 (3 rows). Width 601
// also gives a cell of 100, but 600 != 601 fails. A width below the column count gives cell 0 and
// fails.
QString sheetRule(int width, int height, int columns) {
    if (columns <= 0 || columns % 2 != 0)
        return QStringLiteral("column count must be positive and even");
    const int cell = width / columns;
    if (cell <= 0 || width != cell * columns)
        return QStringLiteral("width %1 is not a multiple of %2 columns").arg(width).arg(columns);
    if (height != cell * columns / 2)
        return QStringLiteral("height %1 should be %2 (%3 rows of %4-pixel cells)")
            .arg(height)
            .arg(cell * columns / 2)
            .arg(columns / 2)
            .arg(cell);
    return {};
}

// For WebP the whole file is read, but only the header is parsed. Other formats use
// QImageReader::size, which is invalid when the format cannot report a size. The extension test is
// case-sensitive.
QSize bitmapSize(const QString& path) {
    if (path.endsWith(QLatin1String(".webp"))) {
        const QByteArray data = readAll(path);
        int w = 0, h = 0;
        if (data.isEmpty() || !WebPGetInfo(reinterpret_cast<const uint8_t*>(data.constData()),
                                           static_cast<size_t>(data.size()), &w, &h))
            return {};
        return QSize(w, h);
    }
    QImageReader reader(path);
    return reader.size();
}

// Decodes straight into the QImage's buffer using the image's own stride, in RGBA byte order to
// match Format_RGBA8888. Any failure gives a null image.
QImage decodeWebp(const QString& path) {
    const QByteArray data = readAll(path);
    int w = 0, h = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    if (data.isEmpty() || !WebPGetInfo(bytes, static_cast<size_t>(data.size()), &w, &h))
        return {};
    QImage img(w, h, QImage::Format_RGBA8888);
    if (img.isNull() ||
        !WebPDecodeRGBAInto(bytes, static_cast<size_t>(data.size()), img.bits(),
                            static_cast<size_t>(img.sizeInBytes()), img.bytesPerLine()))
        return {};
    return img;
}

// svgMessages and previousHandler are shared globals, so the mutex serialises concurrent calls.
// The renderer is scoped so it is destroyed while the handler is still collecting. Structural
// failures are prepended so they lead the joined message.
QString svgProblems(const QString& path) {
    std::lock_guard lock(svgMutex);
    QStringList messages;
    svgMessages = &messages;
    previousHandler = qInstallMessageHandler(collectSvgMessage);
    bool valid = false;
    QRectF box;
    {
        QSvgRenderer renderer(path);
        valid = renderer.isValid();
        box = renderer.viewBoxF();
    }
    qInstallMessageHandler(previousHandler);
    svgMessages = nullptr;
    if (!valid)
        messages.prepend(QStringLiteral("does not parse as SVG"));
    else if (!(box.width() > 0 && box.height() > 0))
        messages.prepend(QStringLiteral("has no positive viewBox"));
    return messages.join(QStringLiteral("; "));
}

// An SVG is scaled so the viewBox's longer side is 256 px, with a 21 px margin all round. A 100x50
// viewBox gives scale 2.56, w=256, h=128, a 298x170 canvas and inside=(21,21,256,128). A bitmap is
// only scaled to fit 256, and inside is the whole image, so only its outermost rows and columns
// count.
std::optional<Framing> measureFraming(const QString& path) {
    QImage img;
    QRect inside; // the viewBox in img's pixels
    if (path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer renderer(path);
        const QRectF box = renderer.viewBoxF();
        if (!renderer.isValid() || !(box.width() > 0 && box.height() > 0))
            return std::nullopt;
        const double scale = framingSide / std::max(box.width(), box.height());
        const int mx = int(std::ceil(framingMargin * framingSide));
        const int w = int(std::lround(box.width() * scale)),
                  h = int(std::lround(box.height() * scale));
        img = QImage(w + 2 * mx, h + 2 * mx, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        inside = QRect(mx, mx, w, h);
        // Widening the viewBox shows whatever the file draws beyond it.
        renderer.setViewBox(QRectF(box.x() - mx / scale, box.y() - mx / scale, img.width() / scale,
                                   img.height() / scale));
        QPainter p(&img);
        renderer.render(&p, QRectF(img.rect()));
    } else {
        img = rasterise(path, framingSide);
        if (img.isNull())
            return std::nullopt;
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        inside = img.rect();
    }
    Framing f;
    // QRect::right() is left+width-1, so solid pixels on the viewBox's last column count as well
    // as those past it. A corner pixel adds to two sides. maxAlpha covers every pixel, including
    // faint ones.
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int a = qAlpha(row[x]);
            f.maxAlpha = std::max(f.maxAlpha, a);
            if (a < solidAlpha)
                continue;
            f.left += x <= inside.left();
            f.right += x >= inside.right();
            f.top += y <= inside.top();
            f.bottom += y >= inside.bottom();
        }
    }
    return f;
}

// edgeToEdge skips the side test but still checks visibility, and hangs clears only the top count.
// maxAlpha 120 reports "nearly invisible". Counts left 3 and bottom 5 give "...: left 3, bottom
// 5". Sides are always listed left, top, right, bottom.
QString framingProblems(const Framing& f, bool edgeToEdge, bool hangs) {
    QStringList out;
    if (f.maxAlpha < visibleAlpha)
        out << QStringLiteral("nearly invisible (strongest alpha %1 of 255)").arg(f.maxAlpha);
    if (!edgeToEdge) {
        QStringList sides;
        const std::pair<int, const char*> counts[] = {
            {f.left, "left"}, {hangs ? 0 : f.top, "top"}, {f.right, "right"}, {f.bottom, "bottom"}};
        for (const auto& [n, side] : counts)
            if (n > 0)
                sides << QStringLiteral("%1 %2").arg(QLatin1String(side)).arg(n);
        if (!sides.isEmpty())
            out << QStringLiteral("cut by its frame (solid pixels on or past the edge: %1)")
                       .arg(sides.join(QStringLiteral(", ")));
    }
    return out.join(QStringLiteral("; "));
}

// Expects a positive column count and a sheet that already passed sheetRule. Cells are numbered
// row by row: with 6 columns there are 18 cells, and index 7 is row 1, column 1. Only each cell's
// perimeter is tested, stopping at the first solid pixel.
QString cellProblems(const QImage& sheet, int columns) {
    const int cell = sheet.width() / columns;
    const QImage img = sheet.convertToFormat(QImage::Format_ARGB32);
    QStringList cut;
    for (int index = 0; index < columns * (columns / 2); ++index) {
        const int x0 = (index % columns) * cell, y0 = (index / columns) * cell;
        bool touches = false;
        for (int k = 0; k < cell && !touches; ++k)
            touches = qAlpha(img.pixel(x0 + k, y0)) >= solidAlpha ||
                      qAlpha(img.pixel(x0 + k, y0 + cell - 1)) >= solidAlpha ||
                      qAlpha(img.pixel(x0, y0 + k)) >= solidAlpha ||
                      qAlpha(img.pixel(x0 + cell - 1, y0 + k)) >= solidAlpha;
        if (touches)
            cut << QString::number(index);
    }
    if (cut.isEmpty())
        return {};
    return QStringLiteral("frames cut by their cell: %1").arg(cut.join(QStringLiteral(", ")));
}

// An SVG's viewBox size is used, falling back to its default size. expandedTo keeps an extreme
// aspect ratio from rounding a side to zero. A 300x100 viewBox at side 96 gives 96x32. Bitmaps are
// scaled smoothly, up as well as down.
QImage rasterise(const QString& path, int side) {
    QImage src;
    QSizeF natural;
    if (path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid())
            return {};
        natural = renderer.viewBoxF().size();
        if (natural.isEmpty())
            natural = renderer.defaultSize();
        if (natural.isEmpty())
            return {};
        const QSize size =
            natural.scaled(side, side, Qt::KeepAspectRatio).toSize().expandedTo({1, 1});
        QImage out(size, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        return out;
    }
    src = path.endsWith(QLatin1String(".webp")) ? decodeWebp(path) : QImage(path);
    if (src.isNull())
        return {};
    return src.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The first problem ends parsing with a message naming the 0-based stroke. error may be null.
std::optional<std::vector<Stroke>> parseStrikes(const QByteArray& json, QString* error) {
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    auto fail = [&](const QString& why) -> std::optional<std::vector<Stroke>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (pe.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON: ") + pe.errorString());
    if (!doc.isArray())
        return fail(QStringLiteral("not a JSON array"));
    std::vector<Stroke> strokes;
    const QJsonArray all = doc.array();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString where = QStringLiteral("stroke %1: ").arg(i);
        if (!all[i].isObject())
            return fail(where + QStringLiteral("not an object"));
        const QJsonObject o = all[i].toObject();
        Stroke s;
        for (const char* key : {"vertices", "incoming", "outgoing"}) {
            // The three keys differ in their first letter, which picks the destination vector.
            std::vector<QPointF>* dst = key[0] == 'v'   ? &s.vertices
                                        : key[0] == 'i' ? &s.incoming
                                                        : &s.outgoing;
            if (!readPoints(o, key, dst))
                return fail(where + QStringLiteral("\"%1\" is not an array of [x, y] points")
                                        .arg(QLatin1String(key)));
        }
        if (s.vertices.empty())
            return fail(where + QStringLiteral("no vertices"));
        if (s.incoming.size() != s.vertices.size() || s.outgoing.size() != s.vertices.size())
            return fail(where + QStringLiteral("handle counts differ from the vertex count"));
        const QJsonValue color = o.value(QLatin1String("color"));
        const double c = color.toDouble(-1);
        // JSON has no hex literals, so colours arrive as decimal integers. For example, 16711680
        // becomes qRgb(255, 0, 0), and 1.5 or -1 is rejected.
        if (!color.isDouble() || c != std::floor(c) || c < 0 || c > 0xFFFFFF)
            return fail(where + QStringLiteral("\"color\" is not an integer 0xRRGGBB"));
        s.color = qRgb((int(c) >> 16) & 0xFF, (int(c) >> 8) & 0xFF, int(c) & 0xFF);
        const QJsonValue width = o.value(QLatin1String("width"));
        const QJsonValue delay = o.value(QLatin1String("delay"));
        // Written as !(x > 0) and !(x >= 0) so that NaN fails as well.
        if (!width.isDouble() || !(width.toDouble() > 0))
            return fail(where + QStringLiteral("\"width\" is not a positive number"));
        if (!delay.isDouble() || !(delay.toDouble() >= 0))
            return fail(where + QStringLiteral("\"delay\" is not a number of seconds"));
        s.width = width.toDouble();
        s.delay = delay.toDouble();
        strokes.push_back(std::move(s));
    }
    // An empty top-level array is rejected even though it parses.
    if (strokes.empty())
        return fail(QStringLiteral("no strokes"));
    return strokes;
}

// error is set here only when the file cannot be opened; otherwise it comes from parseStrikes.
std::optional<std::vector<Stroke>> readStrikes(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read");
        return std::nullopt;
    }
    return parseStrikes(f.readAll(), error);
}

std::optional<ClipInfo> loadClip(const QString& path, QString* error, const std::vector<double>& at,
                                 int side, std::vector<QImage>* frames) {
    auto fail = [&](const QString& why) -> std::optional<ClipInfo> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QByteArray data = readAll(path);
    if (data.isEmpty())
        return fail(QStringLiteral("cannot read"));
    // No cache key: every load parses the file as it is now.
    auto anim =
        rlottie::Animation::loadFromData(data.toStdString(), std::string(), std::string(), false);
    if (!anim)
        return fail(QStringLiteral("rlottie cannot load it"));
    ClipInfo info;
    size_t w = 0, h = 0;
    anim->size(w, h);
    info.width = int(w);
    info.height = int(h);
    info.frameRate = anim->frameRate();
    info.frames = int(anim->totalFrame());
    // A clip needs a positive size, more than one frame and a positive frame rate.
    if (info.width <= 0 || info.height <= 0)
        return fail(QStringLiteral("no size"));
    if (info.frames <= 1 || !(info.frameRate > 0))
        return fail(QStringLiteral("no frames"));
    // Rendering happens only when frames is non-null and side > 0. A 512x256 clip at side 96
    // renders at 96x48. Each time is clamped to [0, 1] before frameAtPos, and rlottie draws into
    // the image's buffer using its stride.
    if (frames && side > 0) {
        const QSize size =
            QSizeF(info.width, info.height).scaled(side, side, Qt::KeepAspectRatio).toSize();
        for (double f : at) {
            QImage img(size, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            rlottie::Surface surface(reinterpret_cast<uint32_t*>(img.bits()), size_t(size.width()),
                                     size_t(size.height()), size_t(img.bytesPerLine()));
            anim->renderSync(anim->frameAtPos(std::clamp(f, 0.0, 1.0)), surface);
            frames->push_back(img);
        }
    }
    return info;
}

// Reports "missing" or "ambiguous" first, then returns the first problem found by the kind's own
// checks.
QString check(const QString& root, const Entry& entry) {
    const QStringList found = candidates(root, entry);
    if (found.isEmpty())
        return QStringLiteral("missing");
    if (found.size() > 1)
        return QStringLiteral("ambiguous: ") + found.join(QStringLiteral(", "));
    const QString path = found.first();
    switch (entry.kind) {
    case Kind::Image: {
        if (path.endsWith(QLatin1String(".svg"))) {
            if (QString why = svgProblems(path); !why.isEmpty())
                return why;
        } else {
            const QSize s = bitmapSize(path);
            // The header must give a non-empty size before the image is rendered for framing.
            if (!s.isValid() || s.isEmpty())
                return QStringLiteral("bitmap header has no pixel size");
        }
        const auto framing = measureFraming(path);
        if (!framing)
            return QStringLiteral("does not render");
        return framingProblems(*framing, entry.edgeToEdge, entry.hangs);
    }
    case Kind::Sheet: {
        const QSize s = bitmapSize(path);
        if (!s.isValid() || s.isEmpty())
            return QStringLiteral("WebP header unreadable");
        // Geometry is checked from the header alone, so a wrongly sized sheet is reported without
        // a full decode.
        if (QString why = sheetRule(s.width(), s.height(), entry.columns); !why.isEmpty())
            return why;
        const QImage sheet = decodeWebp(path);
        if (sheet.isNull())
            return QStringLiteral("WebP does not decode");
        return cellProblems(sheet, entry.columns);
    }
    case Kind::Strip: {
        const QImage img(path);
        if (img.isNull())
            return QStringLiteral("PNG does not decode");
        if (img.width() < flameFrameWidth || img.width() % flameFrameWidth != 0)
            return QStringLiteral("width %1 is not a multiple of %2")
                .arg(img.width())
                .arg(flameFrameWidth);
        return {};
    }
    case Kind::Strikes: {
        QString why;
        return readStrikes(path, &why) ? QString() : why;
    }
    case Kind::Clip: {
        QString why;
        std::vector<QImage> frames;
        // Renders one frame at the middle of the clip into a 96 px box. When info is present that
        // frame exists, so front() is valid.
        const auto info = loadClip(path, &why, {0.5}, 96, &frames);
        if (!info)
            return why;
        // A clip that loads but draws nothing is as broken as a missing one.
        const QImage& img = frames.front();
        // Any alpha above zero counts here, unlike the solidAlpha threshold used elsewhere.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 0)
                    return {};
        return QStringLiteral("renders no visible pixel");
    }
    }
    // Reached only for a Kind outside the enumerators.
    return {};
}

} // namespace jubrix::resourcecheck
