// Draws the application icon's SVG into PNGs for the hicolor theme: icon_png SVG OUTDIR SIZE...
// writes OUTDIR/SIZE/jubrix.png for each size.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

// Exit code 2 marks bad arguments and 1 marks a file that cannot be read or written.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() < 4) {
        err << "usage: icon_png SVG OUTDIR SIZE...\n";
        return 2;
    }
    QSvgRenderer svg(args[1]);
    if (!svg.isValid()) {
        err << "icon_png: cannot read " << args[1] << '\n';
        return 1;
    }
    for (const QString& s : args.mid(3)) {
        bool ok = false;
        const int size = s.toInt(&ok);
        // Sizes are checked one at a time, so any sizes before a bad one have already been written
        // when it exits.
        if (!ok || size < 1 || size > 4096) {
            err << "icon_png: bad size " << s << '\n';
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared first; the SVG need not cover
        // every pixel.
        image.fill(Qt::transparent);
        {
            // The painter is scoped so that it ends before save() and its drawing is finished on
            // the image.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            svg.render(&p, QRectF(0, 0, size, size));
        }
        // The directory uses the size as typed, so "064" passes as 64 but writes to OUTDIR/064.
        const QString dir = args[2] + u'/' + s;
        QDir().mkpath(dir);
        if (!image.save(dir + QStringLiteral("/jubrix.png"))) {
            err << "icon_png: cannot write " << dir << "/jubrix.png\n";
            return 1;
        }
    }
    return 0;
}
