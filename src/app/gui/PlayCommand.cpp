/*
 * Parses the arguments after "play" into Options, then plays the scene in this process: it sets
 * the Qt platform, builds a QGuiApplication and the services a Desktop is made from, starts the
 * run and spins the event loop until the desktop is no longer active. SIGINT and SIGTERM only set
 * a flag, which a 50 ms timer polls so that the stop happens on the GUI thread. A scene without a
 * run length gets a single-shot timer that stops it after --duration, or defaultEndlessSeconds
 * without one.
 */
#include "app/gui/PlayCommand.h"

#include "app/Desktop.h"
#include "catalog/Scenes.h"
#include "platform/QtServices.h"
#include "platform/audio/AudioEngine.h"
#include "services/PresentationOptions.h"

#include <QGuiApplication>
#include <QTextStream>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <csignal>

namespace jubrix::PlayCommand {

namespace {

// Written only by the signal handler and read only by the poll timer in run(); sig_atomic_t makes
// the handler's write async-signal-safe.
volatile std::sig_atomic_t interrupted = 0;

// Does nothing but set the flag, because Qt calls cannot be made from a signal handler; the timer
// in run() acts on it.
void onInterrupt(int) {
    interrupted = 1;
}

} // namespace

std::optional<Options> parse(const QStringList& args, QString& error) {
    Options options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the next argument by advancing i, so the loop skips over it; at the end of the
        // list it sets error naming the flag instead.
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size()) {
                error = a + QStringLiteral(" needs a value");
                return std::nullopt;
            }
            return args[++i];
        };
        if (a == QLatin1String("--scene")) {
            auto v = value();
            if (!v)
                return std::nullopt;
            options.scene = *v;
        } else if (a == QLatin1String("--duration")) {
            auto v = value();
            if (!v)
                return std::nullopt;
            bool ok = false;
            const double d = v->toDouble(&ok);
            // Rejects text that is not a number, NaN or infinity, zero or less, and more than a
            // day: "--duration 0" and "--duration 90000" fail, "--duration 2.5" gives 2.5.
            if (!ok || !std::isfinite(d) || d <= 0 || d > 24 * 3600) {
                error = QStringLiteral("--duration must be a positive number of seconds");
                return std::nullopt;
            }
            options.duration = d;
        } else if (a == QLatin1String("--mute")) {
            options.mute = true;
        } else {
            error = QStringLiteral("unknown argument: ") + a;
            return std::nullopt;
        }
    }
    // Checked after the loop, so a later --scene replaces an earlier one and only the last name is
    // validated.
    if (options.scene.isEmpty()) {
        error = QStringLiteral("--scene NAME is required");
        return std::nullopt;
    }
    if (!Scenes::fromRawValue(options.scene)) {
        error = QStringLiteral("no scene named \"") + options.scene + QLatin1Char('"');
        return std::nullopt;
    }
    return options;
}

int run(int argc, char** argv, const QStringList& args) {
    QString error;
    const auto options = parse(args, error);
    if (!options) {
        QTextStream(stderr) << "jubrix play: " << error << '\n';
        return usageError;
    }
    // Runs show no windows yet; without a display the offscreen platform still gives a screen.
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Jubrix"));
    QGuiApplication::setOrganizationName(QStringLiteral("Jubrix"));

    // parse() already rejected names fromRawValue does not know, so the optional holds a value
    // here.
    const SceneID scene = *Scenes::fromRawValue(options->scene);
    QtSettingsStore settings;
    SystemClock clock;
    QtTaskScheduler tasks;
    QtDisplayProvider displays;
    RecordedPresentationOptions presentation;
    AudioEngine audio(options->mute ? AudioEngine::Output::silent : AudioEngine::Output::device);
    WorkerRunPreparer preparer(audio, tasks);
    Desktop desktop({settings, clock, tasks, displays, presentation, audio, nullptr, &preparer});

    // Ends the event loop whatever ended the run: its own length, the endless timer or an
    // interrupt.
    QObject::connect(&desktop, &Desktop::activeChanged, &app, [&] {
        if (!desktop.active())
            QCoreApplication::quit();
    });
    // Cleared before the handlers are installed, so an interrupt from an earlier call in the same
    // process does not stop this run.
    interrupted = 0;
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (interrupted)
            desktop.stop();
    });
    watch.start(50);

    desktop.play(scene, options->duration, std::nullopt, RevenueAmount::sample(),
                 MilestoneCaption{});
    // Neither active nor preparing after play() means no run started, e.g. there was no display to
    // play on.
    if (!desktop.active() && !desktop.preparing()) {
        QTextStream(stderr) << "jubrix play: no display to play on\n";
        return 1;
    }
    QTimer endless;
    // No run length means the scene plays until stopped; "--duration 2.5" gives a 2500 ms timer.
    if (!desktop.runLength()) {
        endless.setSingleShot(true);
        QObject::connect(&endless, &QTimer::timeout, &desktop, [&] { desktop.stop(); });
        endless.start(static_cast<int>(
            std::lround(options->duration.value_or(defaultEndlessSeconds) * 1000.0)));
    }
    const int code = QGuiApplication::exec();
    // Restores the default handlers once the loop is over, so a later Ctrl+C ends the process as
    // usual.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return code;
}

} // namespace jubrix::PlayCommand
