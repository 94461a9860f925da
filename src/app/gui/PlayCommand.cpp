#include "app/gui/PlayCommand.h"

#include "app/PlayRequest.h"
#include "app/gui/DesktopApp.h"
#include "platform/RemoteControl.h"

#include <QGuiApplication>
#include <QTextStream>
#include <QTimer>
#include <csignal>

namespace jubrix::PlayCommand {

namespace {

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) {
    interrupted = 1;
}

void say(const QString& text) {
    QTextStream(stderr) << text << '\n';
}

} // namespace

std::optional<Options> parse(const QStringList& args, QString& error) {
    Options options;
    const auto fields = playFieldsFromArguments(args, error, &options.mute);
    if (!fields)
        return std::nullopt;
    options.fields = *fields;
    if (!PlayRequest::fromFields(options.fields, error))
        return std::nullopt;
    return options;
}

QString choosePlatform() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return {};
    if (qEnvironmentVariableIsSet("DISPLAY")) {
        // Transparent click-through overlays need X11; under Wayland that is XWayland.
        qputenv("QT_QPA_PLATFORM", "xcb");
        return {};
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return QStringLiteral("no X server in this Wayland session (XWayland is off)");
    return {};
}

int run(int argc, char** argv, const QStringList& args) {
    QString error;
    const auto options = parse(args, error);
    if (!options) {
        say(QStringLiteral("jubrix play: ") + error);
        return usageError;
    }
    const QString note = choosePlatform();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Jubrix"));
    QGuiApplication::setOrganizationName(QStringLiteral("Jubrix"));
    if (!note.isEmpty())
        say(QStringLiteral("jubrix: ") + note);

    DesktopApp instance(options->mute);
    // A running instance takes the request; the name is claimed without queueing, so of two
    // commands started together one plays and hands nothing on, the other hands its request on.
    if (RemoteControl::sessionBusAvailable()) {
        for (int attempt = 0; attempt < 3 && !instance.claimRemote(); ++attempt) {
            const auto reply = RemoteControl::sendPlay(options->fields);
            using Status = RemoteControl::Reply::Status;
            if (reply.status == Status::done)
                return 0;
            if (reply.status == Status::rejected) {
                say(QStringLiteral("jubrix play: ") + reply.message);
                return usageError;
            }
            if (reply.status == Status::failed) {
                say(QStringLiteral("jubrix play: the running instance did not answer: ") +
                    reply.message);
                return 1;
            }
            // noInstance: the owner has just quit; try to become the instance.
        }
    }

    // Quit once idle, checked on the next turn: a new request stops the old run first.
    QObject::connect(&instance.desktop(), &Desktop::activeChanged, &app, [&] {
        QTimer::singleShot(0, &app, [&] {
            if (!instance.desktop().active() && !instance.desktop().preparing())
                QCoreApplication::quit();
        });
    });
    interrupted = 0;
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (interrupted)
            instance.desktop().stop();
    });
    watch.start(50);

    const QString refused = instance.playFields(options->fields);
    int code = 0;
    if (!refused.isEmpty())
        say(QStringLiteral("jubrix play: ") + refused);
    else
        code = QGuiApplication::exec();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return refused.isEmpty() ? code : 1;
}

int stop(int argc, char** argv) {
    choosePlatform();
    QCoreApplication app(argc, argv);
    const auto reply = RemoteControl::sendStop();
    using Status = RemoteControl::Reply::Status;
    switch (reply.status) {
    case Status::done:
        return 0;
    case Status::noInstance:
        say(QStringLiteral("jubrix stop: nothing is playing"));
        return 0;
    case Status::rejected:
    case Status::failed:
        break;
    }
    say(QStringLiteral("jubrix stop: ") + reply.message);
    return 1;
}

} // namespace jubrix::PlayCommand
