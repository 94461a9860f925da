// jubrix-contact-sheet: PNG pages that show every resource the scenes ask for, so that the art can
// be reviewed at a glance; --check lists what is missing or broken and exits non-zero.

#include "ResourceCheck.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>

using namespace jubrix::resourcecheck;

namespace {

const QColor pageColour(246, 243, 236);
const QColor inkColour(48, 40, 36);
const QColor missingColour(200, 40, 40);

// Paints a grid of alternating white and light grey squares inside r so that transparent pixels of
// an image drawn on top show as a pattern. Parity is counted from r's top-left corner: with square
// 8, the square whose offsets give (x - left) / 8 = 1 and (y - top) / 8 = 0 has an odd sum and is
// grey. The clip keeps the last row and column of squares, which may overhang, inside r.
void checkerboard(QPainter& p, const QRect& r, int square = 8) {
    // save and restore bracket the clip so that later drawing in the same cell is not limited to
    // r.
    p.save();
    p.setClipRect(r);
    p.fillRect(r, QColor(255, 255, 255));
    for (int y = r.top(); y < r.bottom(); y += square)
        for (int x = r.left(); x < r.right(); x += square)
            if (((x - r.left()) / square + (y - r.top()) / square) % 2)
                p.fillRect(QRect(x, y, square, square), QColor(214, 214, 214));
    p.restore();
}

// Lays cells out left to right, top to bottom, and writes a new page whenever one fills up.
class Pages {
public:
    // No image exists until the first add, so a Pages object that is never given a cell writes no
    // file.
    Pages(QString dir, QString stem, QString title, QSize cell, int columns, int rows)
        : dir_(std::move(dir)), stem_(std::move(stem)), title_(std::move(title)), cell_(cell),
          columns_(columns), rows_(rows) {}
    // Flushing here means a page still in progress is saved even when finish is not called; after
    // finish the page is already gone and this flush does nothing.
    ~Pages() { flush(); }

    // Calls draw with the painter and the cell's rectangle.
    void add(const std::function<void(QPainter&, const QRect&)>& draw) {
        // Pages start lazily, so a page is opened only when a cell is actually needed, and a full
        // page never leaves an empty successor behind.
        if (!page_)
            start();
        // index_ counts cells on the current page only. With 10 columns, index 23 is column 3, row
        // 2.
        const int col = index_ % columns_, row = index_ / columns_;
        // Cells sit below the title band and are spaced by gap. For a 120 x 94 cell at column 3,
        // row 2, the rectangle starts at x = 16 + 3 * 132 = 412 and y = 40 + 16 + 2 * 106 = 268.
        const QRect r(margin + col * (cell_.width() + gap),
                      header + margin + row * (cell_.height() + gap), cell_.width(),
                      cell_.height());
        draw(*painter_, r);
        // Once the grid is full, the page is written at once, and the next add opens a new page.
        if (++index_ == columns_ * rows_)
            flush();
    }
    // Writes the last, partly filled page and returns every page written.
    QStringList finish() {
        // written_ collects the files from every page of this object, so the list returned covers
        // earlier full pages as well as this last one.
        flush();
        return written_;
    }

    // These are public because comparePages builds its pages with the same margins and title band.
    static constexpr int margin = 16, gap = 12, header = 40;

private:
    // The page is sized to fit the grid exactly. For 10 columns of 120 x 94 cells in 10 rows, that
    // is 2 * 16 + 1200 + 9 * 12 = 1340 wide and 40 + 32 + 940 + 108 = 1120 high.
    void start() {
        page_ = std::make_unique<QImage>(
            2 * margin + columns_ * cell_.width() + (columns_ - 1) * gap,
            header + 2 * margin + rows_ * cell_.height() + (rows_ - 1) * gap,
            QImage::Format_ARGB32_Premultiplied);
        page_->fill(pageColour);
        painter_ = std::make_unique<QPainter>(page_.get());
        painter_->setRenderHint(QPainter::Antialiasing);
        painter_->setRenderHint(QPainter::SmoothPixmapTransform);
        QFont f = painter_->font();
        f.setPixelSize(20);
        f.setBold(true);
        painter_->setFont(f);
        painter_->setPen(inkColour);
        // The page number shown is one-based and matches the number in the file name written by
        // flush.
        painter_->drawText(QRect(margin, 8, page_->width() - 2 * margin, header - 8),
                           Qt::AlignLeft | Qt::AlignVCenter,
                           title_ + QStringLiteral("  (page %1)").arg(number_ + 1));
        // The small font is left on the painter for the captions that the draw callbacks write
        // into cells.
        f.setPixelSize(11);
        f.setBold(false);
        painter_->setFont(f);
        index_ = 0;
    }
    // The painter is destroyed before the image is saved, so that painting on the image has ended
    // when it is written.
    void flush() {
        if (!page_)
            return;
        painter_.reset();
        const QString file =
            QStringLiteral("%1/%2-%3.png").arg(dir_, stem_).arg(number_ + 1, 2, 10, QChar(u'0'));
        // A failed save is reported but not fatal: the page is dropped, and number_ still
        // advances, so later pages keep their numbers.
        if (page_->save(file))
            written_.append(file);
        else
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        page_.reset();
        ++number_;
    }

    QString dir_, stem_, title_;
    QSize cell_;
    int columns_, rows_;
    // index_ is the next cell on the current page; number_ is the zero-based number of the page
    // now open or next to be opened.
    int index_ = 0, number_ = 0;
    // page_ and painter_ are either both set, while a page is open, or both null between pages.
    std::unique_ptr<QImage> page_;
    std::unique_ptr<QPainter> painter_;
    QStringList written_;
};

// TextWrapAnywhere lets a long resource name break mid-word instead of spilling out of a narrow
// cell.
void caption(QPainter& p, const QRect& r, const QString& text, bool bad = false) {
    p.setPen(bad ? missingColour : inkColour);
    p.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWrapAnywhere, text);
}

// Stands in for an image that could not be shown: a pink box with the reason in red, inset by 4 px
// from the box edges.
void missingCell(QPainter& p, const QRect& box, const QString& why) {
    p.fillRect(box, QColor(255, 230, 230));
    p.setPen(missingColour);
    p.drawText(box.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, why);
}

// Scales the image to the largest size that fits box with its aspect ratio kept, then centres it.
// For a 128 x 128 box at x 0, QRect's centre x is 63, so a 160 x 80 image becomes 128 x 64 and is
// drawn from x = 63 - 64 + 1 = 0; the +1 offsets the centre rounding down.
void drawFitted(QPainter& p, const QRect& box, const QImage& img) {
    const QSize s = img.size().scaled(box.size(), Qt::KeepAspectRatio);
    p.drawImage(QRect(box.center().x() - s.width() / 2 + 1, box.center().y() - s.height() / 2 + 1,
                      s.width(), s.height()),
                img);
}

// Draws every image entry, in manifest order, at one size on a grid of pages named
// images-<side>-NN. Cells are at least 120 px wide so that captions have room even at small sides.
void imagePages(const QString& root, const std::vector<Entry>& images, const QString& out, int side,
                int columns, int rows, QStringList* written) {
    const int labelHeight = 30;
    Pages pages(out, QStringLiteral("images-%1").arg(side),
                QStringLiteral("Images at %1 px").arg(side),
                QSize(std::max(side, 120), side + labelHeight), columns, rows);
    for (const Entry& e : images) {
        // problem and img are independent: a file can pass check yet fail to rasterise, and that
        // cell then reads "unreadable".
        const QString problem = check(root, e);
        const QString path = locate(root, e);
        const QImage img = path.isEmpty() ? QImage() : rasterise(path, side);
        // The lambda captures locals by reference; this holds only because add calls it before
        // returning.
        pages.add([&](QPainter& p, const QRect& cell) {
            // The picture box is side x side, centred across the cell's width and at its top; the
            // caption goes below it.
            const QRect box(cell.center().x() - side / 2, cell.top(), side, side);
            if (img.isNull()) {
                missingCell(p, box, problem.isEmpty() ? QStringLiteral("unreadable") : problem);
            } else {
                checkerboard(p, box);
                drawFitted(p, box, img);
            }
            // The suffix shows which file was found for the name, for example ".svg" or ".png".
            const QString suffix = path.isEmpty() ? QString() : u'.' + QFileInfo(path).suffix();
            // The caption turns red whenever check reported a problem, even if an image could
            // still be drawn.
            caption(p, QRect(cell.left(), box.bottom() + 2, cell.width(), labelHeight - 2),
                    e.name + suffix, !problem.isEmpty());
        });
    }
    *written += pages.finish();
}

// Each sprite sheet gets its own Pages object and so its own files, sheet-<name>-NN, with one
// numbered cell per frame.
void sheetPages(const QString& root, const std::vector<Entry>& sheets, const QString& out,
                QStringList* written) {
    for (const Entry& e : sheets) {
        const QString path = locate(root, e);
        const QString problem = check(root, e);
        const QImage sheet = path.isEmpty() ? QImage() : decodeWebp(path);
        // The sheet is read as square frames, columns across and columns / 2 rows down, so the
        // page grid holds every frame. With 8 columns, that is 32 frames on an 8 x 4 grid, one
        // page.
        const int cells = e.columns * e.columns / 2;
        Pages pages(out, QStringLiteral("sheet-") + e.name,
                    QStringLiteral("Sprite sheet %1 (%2 columns)").arg(label(e)).arg(e.columns),
                    QSize(128, 146), e.columns, e.columns / 2);
        // A problem or an undecodable sheet gives a single red cell instead of frames.
        if (sheet.isNull() || !problem.isEmpty()) {
            pages.add([&](QPainter& p, const QRect& cell) {
                missingCell(p, cell, problem.isEmpty() ? QStringLiteral("unreadable") : problem);
            });
        } else {
            // Frame side comes from the width alone. A 1024-px-wide sheet with 8 columns gives
            // 128-px frames, and frame i is copied from column i % 8, row i / 8.
            const int c = sheet.width() / e.columns;
            for (int i = 0; i < cells; ++i) {
                const QImage frame = sheet.copy((i % e.columns) * c, (i / e.columns) * c, c, c);
                pages.add([&](QPainter& p, const QRect& cell) {
                    const QRect box(cell.left(), cell.top(), 128, 128);
                    checkerboard(p, box);
                    drawFitted(p, box, frame);
                    caption(p, QRect(cell.left(), box.bottom() + 1, 128, 16),
                            QStringLiteral("%1").arg(i));
                });
            }
        }
        *written += pages.finish();
    }
}

// Cuts a horizontal strip into 160-px-wide frames; the integer division drops any leftover
// columns. Twelve frames fit per row and 36 per page, and more frames run on to further pages.
void stripPage(const QString& root, const Entry& e, const QString& out, QStringList* written) {
    const QString path = locate(root, e);
    const QString problem = check(root, e);
    const QImage strip = path.isEmpty() ? QImage() : QImage(path);
    const int frames = strip.isNull() ? 0 : strip.width() / 160;
    Pages pages(out, e.name,
                QStringLiteral("Flame strip %1: %2 frames of 160 x %3")
                    .arg(e.name)
                    .arg(frames)
                    .arg(strip.height()),
                QSize(100, 160), 12, 3);
    // A strip with a problem, or narrower than one frame, gets one cell stating why.
    if (!problem.isEmpty() || frames == 0) {
        pages.add([&](QPainter& p, const QRect& cell) {
            missingCell(p, cell, problem.isEmpty() ? QStringLiteral("no frames") : problem);
        });
    }
    // The problem test in the loop condition keeps frames from being drawn after the missing cell
    // when the strip loaded but check complained.
    for (int k = 0; problem.isEmpty() && k < frames; ++k) {
        const QImage frame = strip.copy(160 * k, 0, 160, strip.height());
        pages.add([&](QPainter& p, const QRect& cell) {
            const QRect box(cell.left(), cell.top(), 100, 140);
            p.fillRect(box, QColor(30, 24, 40)); // flames are seen against the dark
            drawFitted(p, box, frame);
            caption(p, QRect(cell.left(), box.bottom() + 1, 100, 18), QString::number(k));
        });
    }
    *written += pages.finish();
}

// Builds a cubic path through the stroke's vertices. The tangents are stored relative to their
// vertex: a segment's first control point is the previous vertex plus its outgoing tangent, and
// its second is the next vertex plus its incoming tangent.
QPainterPath strokePath(const Stroke& s) {
    QPainterPath path(s.vertices[0]);
    for (size_t k = 1; k < s.vertices.size(); ++k)
        path.cubicTo(s.vertices[k - 1] + s.outgoing[k - 1], s.vertices[k] + s.incoming[k],
                     s.vertices[k]);
    return path;
}

// The part of a path between two fractions of its length.
QPainterPath subPath(const QPainterPath& path, double from, double to) {
    // Approximates the part from the fraction 'from' to the fraction 'to' with 80 straight pieces
    // sampled by length percentage. From 0.2 to 0.6, for example, the samples are 0.005 apart.
    QPainterPath out;
    const int steps = 80;
    for (int i = 0; i <= steps; ++i) {
        const double f = from + (to - from) * i / steps;
        // Clamping keeps fractions outside 0 to 1 at the path's ends, because pointAtPercent only
        // takes values in that range.
        const QPointF pt = path.pointAtPercent(std::clamp(f, 0.0, 1.0));
        if (i == 0)
            out.moveTo(pt);
        else
            out.lineTo(pt);
    }
    return out;
}

// One page of eight cells: the first shows every stroke whole, and the other seven show the
// strokes as they stand at the listed ages in seconds, each stroke running for 1.65 s after its
// own delay.
void strikesPage(const QString& root, const Entry& e, const QString& out, QStringList* written) {
    const QString path = locate(root, e);
    QString problem = check(root, e);
    std::optional<std::vector<Stroke>> strokes;
    if (problem.isEmpty())
        strokes = readStrikes(path, &problem);
    // -1 is the marker for the whole-paths cell; the remaining values are ages in seconds.
    const double ages[] = {-1, 0.2, 0.45, 0.7, 1.0, 1.4, 1.9, 2.6};
    Pages pages(out, e.name,
                QStringLiteral("Winner strokes %1 (%2 strokes): all, then by age")
                    .arg(e.name)
                    .arg(strokes ? int(strokes->size()) : 0),
                QSize(480, 300), 2, 4);
    // The drum sits at (16, 63) in stroke coordinates, drawn 104 wide.
    const QString drumPath = locate(root, Entry{Kind::Image, {}, QStringLiteral("winner-drum")});
    // The drum is looked up as an ordinary image entry by name; without it, a faint ellipse of the
    // same size is drawn in its place.
    const QImage drum = drumPath.isEmpty() ? QImage() : rasterise(drumPath, 208);
    for (double age : ages) {
        pages.add([&](QPainter& p, const QRect& cell) {
            p.fillRect(cell, QColor(52, 14, 30));
            if (!strokes) {
                missingCell(p, cell, problem);
                return;
            }
            p.save();
            p.setClipRect(cell);
            const double scale = 0.5;
            // Scene origin at the cell's horizontal centre, 62% of the way down, with scene units
            // drawn at half size.
            p.translate(cell.center().x(), cell.top() + cell.height() * 0.62);
            p.scale(scale, scale);
            // In scene space the drum centre is the origin and strokes are offset by (-16, -63).
            if (!drum.isNull()) {
                // The drum is 104 units wide, and its height keeps the aspect ratio of the
                // rasterised image.
                const double dh = 104.0 * drum.height() / drum.width();
                p.drawImage(QRectF(-52, -dh / 2, 104, dh), drum);
            } else {
                p.setPen(QPen(QColor(255, 255, 255, 90), 2));
                p.drawEllipse(QPointF(0, 0), 52, 40);
            }
            // This translation comes after the drum so that only the strokes are shifted into the
            // drum's frame.
            p.translate(-16, -63);
            for (const Stroke& s : *strokes) {
                const QPainterPath full = strokePath(s);
                // Strokes are drawn at 0.76 of their stored width, with round caps and joins.
                QPen pen(QColor(s.color), 0.76 * s.width, Qt::SolidLine, Qt::RoundCap,
                         Qt::RoundJoin);
                if (age < 0) {
                    p.setPen(pen);
                    p.drawPath(full);
                    continue;
                }
                // q is the stroke's progress, from 0 to 1 over 1.65 s. At age 1.0 with delay 0.2,
                // q is about 0.485: the tail is at q^1.55, about 0.33, and the head at 1 - (1 -
                // q)^2.5, about 0.81, so that part of the path is drawn. The head leads, and the
                // tail catches up at q = 1.
                const double q = (age - s.delay) / 1.65;
                // Strokes not yet started or already finished at this age are left out.
                if (q <= 0 || q >= 1)
                    continue;
                // Full opacity until q reaches 0.75, then a linear fade to zero at q = 1.
                p.setOpacity(std::min(4 * (1 - q), 1.0));
                p.setPen(pen);
                p.drawPath(subPath(full, std::pow(q, 1.55), 1 - std::pow(1 - q, 2.5)));
                // Reset so that the next stroke, and the age label, are not drawn faded.
                p.setOpacity(1);
            }
            // Restoring drops the clip and the scene transform before the label is drawn in cell
            // coordinates.
            p.restore();
            p.setPen(QColor(255, 240, 220));
            p.drawText(cell.adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignTop,
                       age < 0 ? QStringLiteral("whole paths")
                               : QStringLiteral("age %1 s").arg(age));
        });
    }
    *written += pages.finish();
}

// Every clip adds exactly four cells, one per entry in at, to a shared 4 x 4 grid, so each clip
// fills one row and four clips fit on a page.
void clipPages(const QString& root, const std::vector<Entry>& clips, const QString& out,
               QStringList* written) {
    const std::vector<double> at = {0.0, 0.25, 0.5, 0.75};
    Pages pages(out, QStringLiteral("clips"), QStringLiteral("Vector clips, four frames each"),
                QSize(300, 280), 4, 4);
    for (const Entry& e : clips) {
        const QString path = locate(root, e);
        QString problem = check(root, e);
        std::vector<QImage> frames;
        std::optional<ClipInfo> info;
        if (problem.isEmpty())
            info = loadClip(path, &problem, at, 300, &frames);
        for (size_t i = 0; i < at.size(); ++i) {
            pages.add([&](QPainter& p, const QRect& cell) {
                const QRect box(cell.left(), cell.top(), 300, 256);
                // A failed clip shows its reason in all four of its cells, which keeps the
                // one-row-per-clip layout.
                if (!info) {
                    missingCell(p, box, label(e) + u'\n' + problem);
                    return;
                }
                checkerboard(p, box);
                drawFitted(p, box, frames[i]);
                caption(p, QRect(cell.left(), box.bottom() + 1, 300, 22),
                        QStringLiteral("%1  %2x%3 %4 fps %5 frames  @%6")
                            .arg(e.name)
                            .arg(info->width)
                            .arg(info->height)
                            .arg(info->frameRate)
                            .arg(info->frames)
                            .arg(at[i]));
            });
        }
    }
    *written += pages.finish();
}

// A family page: the images one family of scenes draws, at the size it draws them on a 1920 x 1080
// display, over a desktop with a window and a dock, because that is where the user sees them.
struct FamilyImage {
    QString name;
    bool byHeight = false;
    // units is a length in scene units, converted to pixels with the display scale in familyPages;
    // byHeight says whether it sets the height or the width.
    double units = 0;
    double stretch = 1; // the scene widens the image by this after sizing it
    bool over = false;  // a layer drawn over the previous image, as the scene stacks them
};
struct Family {
    QString title;
    std::vector<FamilyImage> images;
};

// Reads the families file. Text after '#' is ignored; "family TITLE" starts a family; every other
// line is "NAME width|height N [stretch F] [over]", for example "tree height 120 stretch 1.5". Any
// bad line, or an image line before the first family, makes the whole read fail with an empty
// result and a one-based line number in error.
std::vector<Family> readFamilies(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read ") + path;
        return {};
    }
    std::vector<Family> out;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        // simplified collapses runs of whitespace, so splitting on single spaces gives clean
        // words.
        const QString line = lines[i].section(u'#', 0, 0).simplified();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("family "))) {
            out.push_back({line.mid(7), {}});
            continue;
        }
        const QStringList w = line.split(u' ');
        bool ok = w.size() >= 3;
        FamilyImage image;
        if (ok) {
            image.name = w[0];
            image.byHeight = w[1] == u"height";
            image.units = w[2].toDouble(&ok);
            // The second word must be exactly "width" or "height", and the size must be a positive
            // number.
            ok = ok && image.units > 0 && (w[1] == u"width" || w[1] == u"height");
        }
        for (int k = 3; ok && k < w.size(); ++k) {
            // "over" is accepted only when the current family already has an image to lie on; on a
            // family's first image it falls through to the error.
            if (w[k] == u"over" && !out.empty() && !out.back().images.empty()) {
                image.over = true;
            } else if (w[k] == u"stretch" && k + 1 < w.size()) {
                // stretch takes the next word as its value and skips over it, so that the value is
                // not read as another option.
                image.stretch = w[++k].toDouble(&ok);
                ok = ok && image.stretch > 0;
            } else {
                ok = false;
            }
        }
        if (out.empty() || !ok) {
            *error = QStringLiteral("%1 line %2: expected \"NAME width|height N [stretch F] "
                                    "[over]\" after a family")
                         .arg(path)
                         .arg(i + 1);
            return {};
        }
        out.back().images.push_back(image);
    }
    return out;
}

void desktop(QPainter& p, const QRect& r) {
    QLinearGradient sky(r.topLeft(), r.bottomRight());
    sky.setColorAt(0, QColor(38, 62, 104));
    sky.setColorAt(0.55, QColor(74, 104, 140));
    sky.setColorAt(1, QColor(160, 128, 150));
    p.fillRect(r, sky);
    // A document window and a dock, as on a working desktop.
    const QRect window(r.width() * 52 / 100, r.height() * 38 / 100, r.width() * 40 / 100,
                       r.height() * 46 / 100);
    p.fillRect(window.translated(6, 8), QColor(0, 0, 0, 50));
    p.fillRect(window, QColor(246, 246, 244));
    p.fillRect(QRect(window.topLeft(), QSize(window.width(), 34)), QColor(222, 222, 226));
    // Nine grey bars mimic lines of text; every third bar is shorter, like the end of a paragraph.
    for (int k = 0; k < 9; ++k)
        p.fillRect(QRect(window.left() + 40, window.top() + 70 + 34 * k,
                         window.width() * (k % 3 == 2 ? 45 : 80) / 100, 12),
                   QColor(200, 202, 208));
    const QRect dock(r.center().x() - 360, r.bottom() - 70, 720, 58);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawRoundedRect(dock, 16, 16);
    for (int k = 0; k < 10; ++k) {
        // Stepping the hue by 37 degrees gives the ten dock icons distinct colours.
        p.setBrush(QColor::fromHsv((k * 37) % 360, 120, 220));
        p.drawRoundedRect(QRect(dock.left() + 18 + 70 * k, dock.top() + 7, 44, 44), 10, 10);
    }
}

// A family runs on to further pages when its images do not fit one. An image larger than the
// page area (a backdrop) gets a page of its own, centred as the scene centres it.
void familyPages(const QString& root, const std::vector<Family>& families, const QString& out,
                 QStringList* written) {
    const QSize screen(1920, 1080);
    // Scene units become pixels through this factor, min(2, 1.9636) = 1.9636 on a 1920 x 1080
    // screen, so 100 units draw as about 196 px.
    const double scale = std::min(screen.width() / 960.0, screen.height() / 550.0);
    // Images are laid out inside this area, which leaves room above for the title and caption.
    const int top = 90, bottom = screen.height() - 20, left = 40, right = screen.width() - 40;
    // number runs across families and gives each family its two-digit file number.
    int number = 0;
    for (const Family& family : families) {
        QImage page;
        QPainter p;
        // sheet counts the pages of this family. The first page is family-NN.png, and later ones
        // get a letter: sheet 2 adds 'b', sheet 3 adds 'c'.
        int sheet = 0, x = left, y = top, rowHeight = 0;
        QRect previous;
        auto savePage = [&] {
            p.end();
            const QString suffix = sheet > 1 ? QString(QChar(u'a' + sheet - 1)) : QString();
            const QString file = QStringLiteral("%1/family-%2%3.png")
                                     .arg(out)
                                     .arg(number, 2, 10, QChar(u'0'))
                                     .arg(suffix);
            if (page.save(file))
                written->append(file);
            else
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        };
        // Saving only when the painter is active means the first call for a family opens a page
        // without writing anything.
        auto startPage = [&] {
            if (p.isActive())
                savePage();
            page = QImage(screen, QImage::Format_ARGB32_Premultiplied);
            p.begin(&page);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            desktop(p, page.rect());
            ++sheet;
            x = left;
            y = top;
            rowHeight = 0;
        };
        // The title is drawn after the desktop on each new page, and drawn again after a backdrop
        // so that it stays on top.
        auto title = [&] {
            QFont f = p.font();
            f.setPixelSize(24);
            f.setBold(true);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRect(32, 16, screen.width() - 64, 40), Qt::AlignLeft | Qt::AlignVCenter,
                       family.title + (sheet > 1 ? QStringLiteral(" (continued)") : QString()) +
                           QStringLiteral("  (as drawn on a 1920 x 1080 display)"));
            f.setPixelSize(13);
            f.setBold(false);
            p.setFont(f);
        };
        // On a dark pill, so that a label over the white window stays legible.
        auto caption = [&](const QRect& r, int flags, const QString& text) {
            const QRect used = p.boundingRect(r, flags, text).adjusted(-5, -1, 5, 1);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 120));
            p.drawRoundedRect(used, 6, 6);
            p.setPen(QColor(255, 255, 255, 235));
            p.drawText(r, flags, text);
        };
        ++number;
        startPage();
        title();
        for (std::size_t n = 0; n < family.images.size(); ++n) {
            const FamilyImage& fi = family.images[n];
            const QString path = locate(root, Entry{Kind::Image, {}, fi.name});
            // This small rasterisation only tells whether the image exists and gives its aspect
            // ratio; draw rasterises again at the final size so that the image is sharp.
            const QImage natural = path.isEmpty() ? QImage() : rasterise(path, 256);
            const double px = fi.units * scale;
            // A missing image keeps a 64 x 64 placeholder so that the layout goes on.
            QSize size(64, 64);
            if (!natural.isNull()) {
                const double aspect = double(natural.width()) / natural.height();
                // For "height 50" with aspect 2, px is about 98.2 and the size is 196 x 98; a
                // stretch of 1.5 then makes it 294 x 98.
                size = fi.byHeight ? QSize(int(std::lround(px * aspect)), int(std::lround(px)))
                                   : QSize(int(std::lround(px)), int(std::lround(px / aspect)));
                size = QSize(int(std::lround(size.width() * fi.stretch)), size.height())
                           .expandedTo({1, 1});
            }
            auto draw = [&](const QRect& box) {
                if (natural.isNull())
                    missingCell(p, box, QStringLiteral("missing"));
                else
                    p.drawImage(box, rasterise(path, std::max(size.width(), size.height())));
            };
            // A layer is centred on the previous non-layer image and takes no cell of its own.
            // previous is not updated here, so several layers all centre on the same base image.
            if (fi.over && previous.isValid()) {
                draw(QRect(previous.center() - QPoint(size.width() / 2, size.height() / 2), size));
                continue;
            }
            // Counts the layers directly after this image so that the label can name them.
            int layers = 0;
            while (n + 1 + layers < family.images.size() && family.images[n + 1 + layers].over)
                ++layers;
            const QString label =
                layers == 0 ? fi.name
                            : QStringLiteral("%1 and %2 layers over it").arg(fi.name).arg(layers);
            // An image taller than the layout area less 24 px, that is taller than 946 px, is
            // treated as a backdrop.
            if (size.height() > bottom - top - 24) {
                // A backdrop: alone on a page, centred, the title over it.
                if (x != left || y != top)
                    startPage();
                previous = QRect(QPoint((screen.width() - size.width()) / 2,
                                        (screen.height() - size.height()) / 2),
                                 size);
                draw(previous);
                title();
                caption(QRect(32, 56, screen.width() - 64, 24), Qt::AlignLeft, label);
                // Setting y to bottom makes the fit test below fail for the next image, which
                // forces a new page.
                y = bottom; // the next image starts a new page
                continue;
            }
            const int cellWidth =
                std::max({size.width(), 110, p.fontMetrics().horizontalAdvance(label) + 12});
            // A new row starts only if the cell is not already first in its row; 40 px below the
            // row leave room for captions.
            if (x > left && x + cellWidth > right) {
                x = left;
                y += rowHeight + 40;
                rowHeight = 0;
            }
            // A new page starts only if this is not the first row; an image too tall for the space
            // stays on the page it opens.
            if (y > top && y + size.height() + 22 > bottom) {
                startPage();
                title();
            }
            // Wider than the page area (a garland): centred, as it spans the screen.
            const int cellLeft = cellWidth > right - left ? (screen.width() - cellWidth) / 2 : x;
            previous =
                QRect(cellLeft + (cellWidth - size.width()) / 2, y, size.width(), size.height());
            draw(previous);
            caption(QRect(cellLeft - 10, y + size.height() + 4, cellWidth + 20, 18),
                    Qt::AlignHCenter | Qt::AlignTop, label);
            // The row height follows the tallest image so that the next row clears it.
            rowHeight = std::max(rowHeight, size.height());
            x += cellWidth + 28;
        }
        // Each family ends by saving its last page, which always has at least the title on it.
        savePage();
    }
}

// One resource as a picture of about side pixels: images rasterised, sheets and strips whole,
// clips at half their length.
QImage preview(const QString& root, const Entry& e, int side) {
    const QString path = locate(root, e);
    if (path.isEmpty())
        return {};
    switch (e.kind) {
    case Kind::Image:
        return rasterise(path, side);
    case Kind::Sheet:
        // Sheets and strips are scaled whole to fit a 2 * side by side box with their aspect ratio
        // kept.
        return decodeWebp(path).scaled(2 * side, side, Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation);
    case Kind::Strip:
        return QImage(path).scaled(2 * side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    case Kind::Clip: {
        QString why;
        std::vector<QImage> frames;
        // A clip is previewed from one frame, taken halfway through.
        if (loadClip(path, &why, {0.5}, side, &frames) && !frames.empty())
            return frames.front();
        return {};
    }
    // Stroke files have no picture here, so in a comparison they show as missing on both sides.
    case Kind::Strikes:
        return {};
    }
    return {};
}

// Before and after pictures of the named resources, side by side on a checkerboard.
void comparePages(const QString& before, const QString& after, const std::vector<Entry>& entries,
                  const QString& out, QStringList* written) {
    const int side = 384;
    for (const Entry& e : entries) {
        const QImage a = preview(before, e, side), b = preview(after, e, side);
        // Both halves share the larger picture's size, at least 384 x 192. Two 384 x 192 previews
        // give a page of 816 x 264.
        const int w = std::max(std::max(a.width(), b.width()), side);
        const int h = std::max(std::max(a.height(), b.height()), side / 2);
        QImage page(2 * w + 3 * Pages::margin, h + Pages::header + 2 * Pages::margin,
                    QImage::Format_ARGB32_Premultiplied);
        page.fill(pageColour);
        QPainter p(&page);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(inkColour);
        const QRect left(Pages::margin, Pages::header + Pages::margin, w, h);
        const QRect right = left.translated(w + Pages::margin, 0);
        p.drawText(QRect(Pages::margin, 8, page.width(), Pages::header - 8),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("%1: before (left), after (right)").arg(label(e)));
        // Both halves are drawn the same way, so that a difference on the page comes from the
        // files themselves.
        for (const auto& [box, img] : {std::pair{left, a}, std::pair{right, b}}) {
            checkerboard(p, box);
            if (img.isNull())
                missingCell(p, box, QStringLiteral("missing"));
            else
                drawFitted(p, box, img);
        }
        p.end();
        // One file per entry, named after it; naming the same entry twice writes the same file
        // again.
        const QString file = QStringLiteral("%1/compare-%2.png").arg(out, e.name);
        if (page.save(file))
            written->append(file);
        else
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    }
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the tool run without a display, unless the caller has already
    // chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("jubrix-contact-sheet"));

    QCommandLineParser cli;
    cli.setApplicationDescription(
        QStringLiteral("Draws every resource the scenes ask for onto PNG pages."));
    cli.addHelpOption();
    const QCommandLineOption outOpt({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Directory for the pages."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption resOpt(
        QStringLiteral("resources"),
        QStringLiteral("Resources tree (default: resources beside this program)."),
        QStringLiteral("DIR"));
    const QCommandLineOption manOpt(
        QStringLiteral("manifest"),
        QStringLiteral("Resource manifest (default: the source tree's)."), QStringLiteral("FILE"));
    const QCommandLineOption famOpt(
        QStringLiteral("families"),
        QStringLiteral("Scene families and the sizes they draw images at (default: the source "
                       "tree's)."),
        QStringLiteral("FILE"));
    const QCommandLineOption compareOpt(
        QStringLiteral("compare"),
        QStringLiteral("Only write before/after pages of the named resources (comma separated), "
                       "the before pictures taken from the resources tree DIR."),
        QStringLiteral("DIR:NAMES"));
    const QCommandLineOption checkOpt(
        QStringLiteral("check"),
        QStringLiteral("Only list missing or broken resources; exit status 1 if there are any."));
    cli.addOptions({outOpt, resOpt, manOpt, famOpt, compareOpt, checkOpt});
    cli.process(app);

    const QString root =
        cli.isSet(resOpt) ? cli.value(resOpt)
                          : QCoreApplication::applicationDirPath() + QStringLiteral("/resources");
    const QString manifestPath =
        cli.isSet(manOpt) ? cli.value(manOpt) : QStringLiteral(JUBRIX_RESOURCE_MANIFEST);
    // A manifest that cannot be read stops the tool with status 2 before anything is drawn.
    const Manifest manifest = readManifest(manifestPath);
    if (!manifest.error.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(manifestPath), qPrintable(manifest.error));
        return 2;
    }

    // Check mode needs no output directory. It prints one line per bad entry and a count, and
    // exits 1 if any entry is bad.
    if (cli.isSet(checkOpt)) {
        int bad = 0;
        for (const Entry& e : manifest.entries) {
            const QString problem = check(root, e);
            if (!problem.isEmpty()) {
                ++bad;
                std::printf("%-8s %-36s %s\n", qPrintable(kindName(e.kind)), qPrintable(label(e)),
                            qPrintable(problem));
            }
        }
        std::printf("%d of %zu resources missing or broken in %s\n", bad, manifest.entries.size(),
                    qPrintable(root));
        return bad == 0 ? 0 : 1;
    }

    if (!cli.isSet(outOpt)) {
        std::fprintf(stderr, "jubrix-contact-sheet: -o DIR is required (or --check)\n");
        return 2;
    }
    const QString out = cli.value(outOpt);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out));
        return 2;
    }
    QStringList written;
    if (cli.isSet(compareOpt)) {
        const QString value = cli.value(compareOpt);
        // Splitting at the last colon lets DIR itself contain colons, such as a drive letter.
        const qsizetype colon = value.lastIndexOf(u':');
        // Every name must be in the manifest; one unknown name stops the tool with status 2 before
        // any page is drawn.
        const QStringList names = value.mid(colon + 1).split(u',', Qt::SkipEmptyParts);
        std::vector<Entry> chosen;
        for (const QString& n : names) {
            const auto it = std::find_if(manifest.entries.begin(), manifest.entries.end(),
                                         [&](const Entry& e) { return e.name == n; });
            if (it == manifest.entries.end()) {
                std::fprintf(stderr, "not in the manifest: %s\n", qPrintable(n));
                return 2;
            }
            chosen.push_back(*it);
        }
        // Before pictures come from the given directory and after pictures from the resources
        // tree.
        comparePages(value.left(colon), root, chosen, out, &written);
        for (const QString& f : written)
            std::printf("%s\n", qPrintable(f));
        // Success needs one written page for each chosen entry.
        return written.size() == qsizetype(chosen.size()) ? 0 : 1;
    }
    std::vector<Entry> images, sheets, clips;
    for (const Entry& e : manifest.entries) {
        if (e.kind == Kind::Image)
            images.push_back(e);
        else if (e.kind == Kind::Sheet)
            sheets.push_back(e);
        else if (e.kind == Kind::Clip)
            clips.push_back(e);
    }
    // Images are drawn twice: 64 px on 10 x 10 pages for an overview, then 256 px on 5 x 3 pages
    // for detail.
    imagePages(root, images, out, 64, 10, 10, &written);
    imagePages(root, images, out, 256, 5, 3, &written);
    sheetPages(root, sheets, out, &written);
    // Strips and stroke files get pages one by one, in manifest order.
    for (const Entry& e : manifest.entries) {
        if (e.kind == Kind::Strip)
            stripPage(root, e, out, &written);
        else if (e.kind == Kind::Strikes)
            strikesPage(root, e, out, &written);
    }
    clipPages(root, clips, out, &written);
    QString familyError;
    const std::vector<Family> families =
        readFamilies(cli.isSet(famOpt) ? cli.value(famOpt) : QStringLiteral(JUBRIX_SCENE_FAMILIES),
                     &familyError);
    // A bad families file is reported but not fatal: the family list is then empty and no family
    // pages are written.
    if (!familyError.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(familyError));
    familyPages(root, families, out, &written);
    for (const QString& f : written)
        std::printf("%s\n", qPrintable(f));
    // Exit status 1 means no page at all was written.
    return written.isEmpty() ? 1 : 0;
}
