// Jubrix entry point: the gallery and the tray menu when a display is available; otherwise (or
// with "list") the scene list on standard output.

#include "app/Desktop.h"
#include "app/RenderCommand.h"
#include "app/gui/PlayCommand.h"
#include "catalog/Scenes.h"
#include "platform/QtServices.h"
#include "platform/audio/AudioEngine.h"
#include "services/PresentationOptions.h"
#include "ui/Analytics.h"
#include "ui/AppInfo.h"
#include "ui/Gallery.h"
#include "ui/GalleryApp.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>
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
    QApplication::setOrganizationName(QStringLiteral("Jubrix"));
    // The tray keeps the app alive; without one, GalleryApp quits once nothing is left to show.
    QApplication::setQuitOnLastWindowClosed(false);
    applyAppearance();

    const QVariantMap info = AppInfo::load();
    Analytics analytics;
    analytics.reportAppOpened(info);

    QtSettingsStore settings;
    SystemClock clock;
    QtTaskScheduler tasks;
    GalleryApp* shell = nullptr;
    QtDisplayProvider displays([&]() -> QWidget* { return shell ? shell->gallery() : nullptr; });
    RecordedPresentationOptions presentation;
    AudioEngine audio(AudioEngine::Output::device);
    Desktop desktop({settings, clock, tasks, displays, presentation, audio, nullptr});
    GalleryApp gallery(desktop, settings, clock, displays, info);
    shell = &gallery;
    gallery.openGallery();
    gallery.showTray();
    return app.exec();
}
