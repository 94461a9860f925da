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
    int columns = 0; // sheets only
    int line = 0;    // in the manifest, for messages
};

struct Manifest {
    std::vector<Entry> entries;
    QString error; // empty when the whole file parsed
};

// Lines "kind folder name [columns]"; '#' starts a comment, "." is the top level.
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
