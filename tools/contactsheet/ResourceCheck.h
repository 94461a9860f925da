#pragma once
// The list of every resource the scenes, the menu and the brand mark ask for, and the checks each
// kind must pass. Shared by the resource test and jubrix-contact-sheet.

#include <QImage>
#include <QPointF>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace jubrix::resourcecheck {

enum class Kind { Image, Sheet, Strip, Strikes, Clip };

struct Entry {
    Kind kind = Kind::Image;
    QString folder; // empty for the top level
    QString name;
    int columns = 0;         // sheets only
    bool edgeToEdge = false; // images meant to be cut by their edges (backgrounds, garlands)
    bool hangs = false;      // images whose cord or stem runs up to the top edge
    int line = 0;            // in the manifest, for messages
};

struct Manifest {
    std::vector<Entry> entries;
    QString error; // empty when the whole file parsed
};

// Lines "kind folder name [columns]"; '#' starts a comment, "." is the top level. An image line
// may end in "edge-to-edge" or "hangs".
Manifest parseManifest(const QString& text);
Manifest readManifest(const QString& path);
QString kindName(Kind kind);
// "Turntables/like-button" style label.
QString label(const Entry& entry);

// Extensions an entry may have, in lookup order.
QStringList extensions(Kind kind);
// Every file under root that the entry could be (several means the name is ambiguous).
QStringList candidates(const QString& root, const Entry& entry);
// The file the entry resolves to, or empty when there is none.
QString locate(const QString& root, const Entry& entry);

// Empty when the entry exists and passes its kind's checks, otherwise what is wrong.
QString check(const QString& root, const Entry& entry);

// Sheet geometry: C columns of square cells, C/2 rows. Empty when the size fits.
QString sheetRule(int width, int height, int columns);

// How an image sits in its frame, measured on a render with a margin round the viewBox.
struct Framing {
    int maxAlpha = 0;
    // Solid pixels drawn past the viewBox or on its outermost pixel row/column, per side.
    int left = 0, top = 0, right = 0, bottom = 0;
};
std::optional<Framing> measureFraming(const QString& path);
// Empty when the image is visible and, unless it runs edge to edge, clear of its frame (a hanging
// image may touch the top).
QString framingProblems(const Framing& framing, bool edgeToEdge, bool hangs = false);

// Empty when no frame of a sheet of square cells has solid pixels on its cell's border.
QString cellProblems(const QImage& sheet, int columns);

// Decoders shared with the contact sheet.
QImage decodeWebp(const QString& path);
// Reads the pixel size from the header only; invalid when unreadable.
QSize bitmapSize(const QString& path);
// Any image kind rasterised to fit a box of side px (SVG rendered, bitmaps scaled).
QImage rasterise(const QString& path, int side);
// SVG problems: empty when the file parses with no complaint from the SVG module.
QString svgProblems(const QString& path);

struct Stroke {
    std::vector<QPointF> vertices, incoming, outgoing;
    QRgb color = 0;
    double width = 0;
    double delay = 0;
};
// The strike file, strictly: every stroke has all six keys with the right types and counts.
std::optional<std::vector<Stroke>> readStrikes(const QString& path, QString* error);
std::optional<std::vector<Stroke>> parseStrikes(const QByteArray& json, QString* error);

struct ClipInfo {
    int width = 0, height = 0;
    double frameRate = 0;
    int frames = 0;
};
// Loads a clip in rlottie; frames holds RGBA renders at the given times (fractions of the clip).
std::optional<ClipInfo> loadClip(const QString& path, QString* error,
                                 const std::vector<double>& at = {}, int side = 0,
                                 std::vector<QImage>* frames = nullptr);

} // namespace jubrix::resourcecheck
