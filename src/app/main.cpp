// Jubrix entry point. Until the gallery exists the application lists its scenes: in a plain
// window when a display is available, otherwise (or with "list") on standard output.

#include "app/RenderCommand.h"
#include "app/gui/PlayCommand.h"
#include "catalog/Scenes.h"

#include <QApplication>
#include <QListWidget>
#include <QTextStream>
#include <cstdio>

using namespace jubrix;

namespace {

void printCatalog() {
    QTextStream out(stdout);
    for (SceneID scene : Scenes::allCases()) {
        const auto d = duration(scene);
        out << rawValue(scene) << '\t' << rawValue(group(scene)) << '\t'
            << (d ? QString::number(*d) : QStringLiteral("until stopped")) << '\n';
    }
}

bool haveDisplay() {
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen");
}

} // namespace

int main(int argc, char** argv) {
    const QStringList args = [&] {
        QStringList a;
        for (int i = 1; i < argc; ++i)
            a << QString::fromLocal8Bit(argv[i]);
        return a;
    }();
    if (args.value(0) == QLatin1String("render"))
        return RenderCommand::run(args.mid(1));
    if (args.value(0) == QLatin1String("play"))
        return PlayCommand::run(argc, argv, args.mid(1));
    if (args.value(0) == QLatin1String("list") || !haveDisplay()) {
        printCatalog();
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Jubrix"));
    QListWidget list;
    list.setWindowTitle(QStringLiteral("Jubrix"));
    for (SceneID scene : Scenes::allCases())
        list.addItem(rawValue(scene) + QStringLiteral("  —  ") + rawValue(group(scene)));
    list.resize(480, 640);
    list.show();
    return app.exec();
}
