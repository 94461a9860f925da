// Jubrix entry point. Without arguments it is the running instance: the gallery and the tray menu,
// serving `jubrix play` and `jubrix stop` from scripts. Without a display (or with "list") it
// prints the scenes on standard output.

#include "app/Desktop.h"
#include "app/RenderCommand.h"
#include "app/gui/DesktopApp.h"
#include "app/gui/DesktopOverlay.h"
#include "app/gui/PlayCommand.h"
#include "catalog/Scenes.h"
#include "platform/FfmpegVideoWriter.h"
#include "platform/RemoteControl.h"
#include "services/Resources.h"
#include "ui/Analytics.h"
#include "ui/AppInfo.h"
#include "ui/Gallery.h"
#include "ui/GalleryApp.h"

#include <QApplication>
#include <QIcon>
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
    if (args.value(0) == QLatin1String("render")) {
        FfmpegVideoWriterFactory videos;
        return RenderCommand::run(args.mid(1), &videos);
    }
    if (args.value(0) == QLatin1String("play"))
        return PlayCommand::run(argc, argv, args.mid(1));
    if (args.value(0) == QLatin1String("stop"))
        return PlayCommand::stop(argc, argv);
    if (args.value(0) == QLatin1String("list") || !haveDisplay()) {
        printCatalog();
        return 0;
    }
    PlayCommand::choosePlatform();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Jubrix"));
    QApplication::setOrganizationName(QStringLiteral("Jubrix"));
    // Lets the desktop match the windows to the installed entry and icon; a build tree that is
    // not installed takes the icon from its resources.
    QGuiApplication::setDesktopFileName(QStringLiteral("jubrix"));
    QApplication::setWindowIcon(QIcon::fromTheme(
        QStringLiteral("jubrix"),
        QIcon(Resources::path(QStringLiteral("jubrix-icon"), QStringLiteral("svg")))));
    // The tray keeps the app alive; without one, GalleryApp quits once nothing is left to show.
    QApplication::setQuitOnLastWindowClosed(false);
    applyAppearance();

    const QVariantMap info = AppInfo::load();
    Analytics analytics;
    analytics.reportAppOpened(info);

    GalleryApp* shell = nullptr;
    DesktopApp instance(false, [&]() -> QWidget* { return shell ? shell->gallery() : nullptr; });
    if (!instance.claimRemote([&] {
            if (shell)
                shell->openGallery();
        })) {
        // Launched again: the running instance shows its gallery instead of a second one.
        if (RemoteControl::sendShow().status == RemoteControl::Reply::Status::done)
            return 0;
        QTextStream(stderr) << "jubrix: another instance is running or there is no session bus; "
                               "jubrix play and jubrix stop will not reach this one\n";
    }
    GalleryApp gallery(instance.desktop(), instance.settingsStore(), instance.clockService(),
                       instance.displayProvider(), info);
    gallery.setWindowListAccess([&instance] { return instance.windowListAccess(); });
    shell = &gallery;
    // Besides stderr, the gallery says why a run is not seen on the desktop.
    QObject::connect(&instance.overlays(), &DesktopOverlays::overlaysUnavailable, &gallery,
                     &GalleryApp::setOverlayNotice);
    QObject::connect(&instance.overlays(), &DesktopOverlays::overlaysAvailable, &gallery,
                     [&gallery] { gallery.setOverlayNotice({}); });
    if (ReduceMotionSource* reduce = instance.reduceMotionSource())
        gallery.followReduceMotion(*reduce);
    gallery.openGallery();
    gallery.showTray();
    return app.exec();
}
