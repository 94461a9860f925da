// jubrix-ui-shots -o DIR [--scale F]: renders the gallery in each of its states, the account
// sheet, the reset alert and the tray menu offscreen and writes one PNG per state. Runs on fresh
// settings in a scratch file, so the first shot is what a new user sees.

#include "app/Desktop.h"
#include "platform/QtServices.h"
#include "platform/audio/AudioEngine.h"
#include "services/PresentationOptions.h"
#include "ui/AccountSettings.h"
#include "ui/AppInfo.h"
#include "ui/Controls.h"
#include "ui/Gallery.h"
#include "ui/GalleryModel.h"
#include "ui/MenuControls.h"
#include "ui/ScenePreview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

using namespace jubrix;

namespace {

// Pumps the event loop for at least ms milliseconds, in slices of up to 10 ms with 5 ms sleeps
// between them. This lets layouts, timers and queued repaints run before a grab. The do-while runs
// at least one pass even when ms is 0.
void settle(int ms = 60) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    } while (t.elapsed() < ms);
}

bool save(QWidget* w, const QString& dir, const QString& name) {
    settle();
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    // Renders the widget into a pixmap and writes it as a PNG; a failed write is reported and
    // returned.
    const bool ok = w->grab().save(path);
    QTextStream(stdout) << (ok ? "wrote " : "FAILED ") << path << '\n';
    return ok;
}

// Finds the line edit by its object name under root and does nothing if there is none. Qt emits
// textEdited only for user edits, not for setText, so it is emitted by hand to reach any handlers
// connected to it.
void type(QWidget* root, const char* field, const QString& text) {
    auto* edit = root->findChild<QLineEdit*>(QString::fromLatin1(field));
    if (!edit)
        return;
    edit->setText(text);
    Q_EMIT edit->textEdited(text);
}

} // namespace

int main(int argc, char** argv) {
    QString out;
    QString scale;
    // An unknown argument, or a flag with no value after it, prints usage and exits with 2.
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if ((a == QLatin1String("-o") || a == QLatin1String("--output")) && i + 1 < argc)
            out = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--scale") && i + 1 < argc)
            scale = QString::fromLocal8Bit(argv[++i]);
        else {
            QTextStream(stderr) << "usage: jubrix-ui-shots -o DIR [--scale F]\n";
            return 2;
        }
    }
    if (out.isEmpty()) {
        QTextStream(stderr) << "usage: jubrix-ui-shots -o DIR [--scale F]\n";
        return 2;
    }
    // Exit code 2 is for usage errors and 1 when the output directory cannot be created.
    if (!QDir().mkpath(out)) {
        QTextStream(stderr) << "jubrix-ui-shots: cannot create " << out << '\n';
        return 1;
    }
    // Both variables are set before QApplication is constructed, because the platform plugin and
    // scale factor are read at startup.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!scale.isEmpty())
        qputenv("QT_SCALE_FACTOR", scale.toLocal8Bit());
    // The timer starts before QApplication is built, so the reported time includes application
    // startup.
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    applyAppearance();

    // The settings file lives in a temporary directory that is removed on exit, so every run
    // starts from empty settings.
    QTemporaryDir scratch;
    QtSettingsStore settings(scratch.filePath(QStringLiteral("Jubrix.ini")));
    SystemClock clock;
    QtTaskScheduler tasks;
    QtDisplayProvider displays;
    RecordedPresentationOptions presentation;
    AudioEngine audio(AudioEngine::Output::silent);
    Desktop desktop({settings, clock, tasks, displays, presentation, audio, nullptr});
    const QVariantMap info = AppInfo::load();
    GalleryModel model(desktop, settings, clock, &displays);
    Gallery gallery(model, info);
    gallery.show();
    settle(30);
    QTextStream(stdout) << "gallery shown after " << sinceStart.elapsed() << " ms\n";

    int failures = 0;
    // Each failed write adds one to failures, which decides the exit code.
    auto shot = [&](QWidget* w, const char* name) {
        failures += save(w, out, QString::fromLatin1(name)) ? 0 : 1;
    };
    auto select = [&](const char* scene) {
        // Looks the scene up by its display name and selects it, then settles so the panel
        // rebuilds before the next step.
        model.select(*Scenes::fromRawValue(QString::fromUtf8(scene)));
        settle();
    };

    shot(&gallery, "01-first-start");

    select("Revenue milestone");
    shot(&gallery, "02-amount");
    model.setCurrency(RevenueCurrency::jpy);
    type(&gallery, "revenueField", QStringLiteral("1.5"));
    shot(&gallery, "03-amount-invalid");
    model.setCurrency(RevenueCurrency::inr);
    type(&gallery, "revenueField", QStringLiteral("2.5 Crore"));
    model.setRevenueFormat(RevenueFormat::indian);
    shot(&gallery, "04-amount-rupees");

    select("Birthday Blast");
    type(&gallery, "numberField", QStringLiteral("30"));
    type(&gallery, "namesField", QStringLiteral("Amelia & Noor"));
    shot(&gallery, "05-number-names");
    type(&gallery, "numberField", QStringLiteral("10000"));
    shot(&gallery, "06-number-invalid");

    select("Follower goal");
    type(&gallery, "firstLine", QStringLiteral("100,000 followers"));
    type(&gallery, "secondLine", QStringLiteral("Thank you all"));
    shot(&gallery, "07-captions");
    type(&gallery, "firstLine", QStringLiteral("A first line that is far too long to fit"));
    shot(&gallery, "08-captions-too-long");

    select("Winner announcement");
    type(&gallery, "firstLine", QStringLiteral("And the winner is"));
    type(&gallery, "secondLine", QStringLiteral("Priya Raman"));
    shot(&gallery, "09-winner");

    select("Golden confetti throw");
    model.setTiming(Timing::after);
    shot(&gallery, "10-after-delay");
    select("Money making machine");
    model.setTiming(Timing::at);
    shot(&gallery, "11-at-time");
    // Sets the date one minute before the clock's current time.
    model.setSelectedDate(clock.now().addSecs(-60));
    shot(&gallery, "12-at-time-past");

    select("Diwali");
    shot(&gallery, "13-continuous");

    // Shrinks the window for one shot, then restores a 650-pixel height for the rest.
    gallery.resize(945, 560);
    select("Winner announcement");
    shot(&gallery, "14-short-window-scrolls");
    gallery.resize(945, 650);

    select("Golden confetti throw");
    model.pressPrimary();
    // Waits 1400 ms so the started preview is under way when it is captured.
    settle(1400);
    shot(&gallery, "15-live-preview");

    // The tray menu is first captured while the preview is still playing, so shot 18 is written
    // before 17.
    MenuControls tray(desktop, {});
    tray.menu()->adjustSize();
    shot(tray.menu(), "18-tray-playing");
    desktop.stop();
    settle();
    tray.menu()->adjustSize();
    shot(tray.menu(), "17-tray-idle");
    select("Winner announcement");
    model.setTiming(Timing::after);
    model.setSeconds(600);
    // All displays are switched on only for the scheduled shot and switched off again before the
    // tray capture.
    desktop.setAllDisplays(true); // the toggle's on state
    model.pressPrimary();
    settle();
    shot(&gallery, "16-scheduled");
    desktop.setAllDisplays(false);
    tray.menu()->adjustSize();
    shot(tray.menu(), "19-tray-scheduled");
    desktop.stop();

    // The two panels that belong to the decorations: the menorah's note and the snow permission.
    select("Hanukkah lights");
    shot(&gallery, "22-menorah");
    select("Snowfall");
    shot(&gallery, "23-dock-snow");

    desktop.setShowingAccount(true);
    settle(100);
    // A missing account sheet or missing reset alert each count as one failure.
    if (AccountSettings* sheet = gallery.accountSheet()) {
        shot(sheet, "20-account-sheet");
        sheet->askToReset();
        settle(100);
        if (QMessageBox* alert = sheet->confirmation())
            shot(alert, "21-reset-alert");
        else
            ++failures;
    } else {
        ++failures;
    }
    // Exits 0 only if every shot was written and both dialogs were found.
    return failures == 0 ? 0 : 1;
}
