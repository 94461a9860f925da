#include "platform/QtServices.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace jubrix {

namespace {

// Values that Qt decodes with QDataStream ("@Variant(…)", "@DateTime(…)") carry their own lengths
// and counts, and Qt trusts them: a damaged one asks for gigabytes before it notices the data is
// short. This program writes none, so lines holding one are dropped before QSettings reads the
// file; every other line is kept byte for byte. A value is read the way Qt reads it: lines end at
// a carriage return as well as a line feed, a backslash before the end continues the line,
// escapes (\x40 is "@") are decoded, quotes are not part of the text, and each element of a
// comma-separated list is decoded by itself.
bool holdsSerialisedValue(const QByteArray& value) {
    QByteArray element; // the start of the element being read, decoded
    bool quoted = false, started = false;
    auto serialised = [&] {
        return element.startsWith("@Variant(") || element.startsWith("@DateTime(");
    };
    auto add = [&](char c) {
        if (element.size() < 16)
            element += c;
    };
    auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        char c = value[i];
        if (c == '"') {
            quoted = !quoted;
            started = true;
            continue;
        }
        if (!quoted && c == ',') {
            if (serialised())
                return true;
            element.clear();
            started = false;
            continue;
        }
        if (!started && (c == ' ' || c == '\t'))
            continue;
        started = true;
        if (c != '\\' || i + 1 >= n) {
            add(c);
            continue;
        }
        c = value[++i];
        if (c == '\n' || c == '\r') { // a continued line
            if (i + 1 < n && (value[i + 1] == '\n' || value[i + 1] == '\r') && value[i + 1] != c)
                ++i;
            continue;
        }
        if (c == 'x' || c == 'X' || isOctal(c)) {
            // Qt keeps the low 16 bits of however many digits follow.
            const bool hex = !isOctal(c);
            std::uint32_t code = hex ? 0 : std::uint32_t(c - '0');
            while (i + 1 < n && (hex ? std::isxdigit(static_cast<unsigned char>(value[i + 1]))
                                     : isOctal(value[i + 1]))) {
                const char d = value[++i];
                const std::uint32_t digit = std::isdigit(static_cast<unsigned char>(d))
                                                ? std::uint32_t(d - '0')
                                                : std::uint32_t(std::tolower(d) - 'a' + 10);
                code = code * (hex ? 16 : 8) + digit;
            }
            code &= 0xffff;
            add(code < 0x80 ? char(code) : '\x01');
            continue;
        }
        add(c);
    }
    return serialised();
}

const QString& withoutSerialisedValues(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return path;
    const QByteArray bytes = file.readAll();
    file.close();
    QByteArray kept;
    bool dropped = false;
    const qsizetype n = bytes.size();
    qsizetype from = 0;
    while (from < n) {
        // One logical line, with its terminators: it goes on past a line end that follows an odd
        // number of backslashes.
        qsizetype to = from;
        while (to < n) {
            if (bytes[to] != '\n' && bytes[to] != '\r') {
                ++to;
                continue;
            }
            qsizetype slashes = 0;
            while (to - slashes > from && bytes[to - slashes - 1] == '\\')
                ++slashes;
            const char end = bytes[to++];
            if (to < n && (bytes[to] == '\n' || bytes[to] == '\r') && bytes[to] != end)
                ++to;
            if (slashes % 2 == 0)
                break;
        }
        const QByteArray line = bytes.mid(from, to - from);
        from = to;
        const qsizetype eq = line.indexOf('=');
        if (eq >= 0 && holdsSerialisedValue(line.mid(eq + 1))) {
            dropped = true;
            continue;
        }
        kept += line;
    }
    if (!dropped)
        return path;
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(kept);
        out.commit();
    }
    return path;
}

QString userSettingsPath() {
    // Where QSettings keeps the user-scope INI file of organisation and application "Jubrix".
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Jubrix/Jubrix.ini");
}

} // namespace

QtSettingsStore::QtSettingsStore()
    : settings((withoutSerialisedValues(userSettingsPath()),
                std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("Jubrix"), QStringLiteral("Jubrix")))) {}

QtSettingsStore::QtSettingsStore(const QString& iniPath)
    : settings(
          std::make_unique<QSettings>(withoutSerialisedValues(iniPath), QSettings::IniFormat)) {}

QVariant QtSettingsStore::value(const QString& key) const {
    return settings->value(key);
}

void QtSettingsStore::setValue(const QString& key, const QVariant& value) {
    settings->setValue(key, value);
    settings->sync();
}

void QtSettingsStore::remove(const QString& key) {
    settings->remove(key);
    settings->sync();
}

bool QtSettingsStore::contains(const QString& key) const {
    return settings->contains(key);
}

void QtSettingsStore::clear() {
    settings->clear();
    settings->sync();
}

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

double SystemClock::monotonicSeconds() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// The timer lives on the heap and is deleted later: a task's work may cancel or replace the very
// task that is running it, which must not destroy the QTimer inside its own timeout signal.
// QTimer takes at most about 24.8 days in milliseconds; a later start time ("At time" weeks ahead)
// re-arms the timer towards its deadline instead of running the work early.
class TimerTask final : public ScheduledTask {
public:
    TimerTask(double seconds, std::function<void()> work, qint64 longestTimerMs)
        : state(std::make_shared<State>()) {
        state->work = std::move(work);
        state->longestTimerMs = std::max<qint64>(longestTimerMs, 1);
        state->timer = new QTimer;
        state->timer->setSingleShot(true);
        state->timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(state->timer, &QTimer::timeout, state->timer,
                         [weak = std::weak_ptr<State>(state)] {
                             const auto s = weak.lock();
                             if (!s || !s->work)
                                 return;
                             if (s->arm())
                                 return;
                             auto run = std::move(s->work);
                             s->work = nullptr;
                             run();
                         });
        // Clamp before converting: a huge or non-finite delay must not overflow the deadline.
        const double ms =
            std::ceil(std::clamp(std::isnan(seconds) ? 0.0 : seconds, 0.0, 1e12) * 1000.0);
        state->deadline.setRemainingTime(static_cast<qint64>(ms), Qt::PreciseTimer);
        state->arm();
        if (!state->timer->isActive())
            state->timer->start(0);
    }
    ~TimerTask() override {
        cancel();
        state->timer->deleteLater();
    }
    void cancel() override {
        state->timer->stop();
        state->work = nullptr;
    }
    bool isPending() const override { return static_cast<bool>(state->work); }

private:
    struct State {
        std::function<void()> work;
        QTimer* timer = nullptr;
        QDeadlineTimer deadline;
        qint64 longestTimerMs = 0;

        // Starts the timer for the next stretch; false once the deadline has passed.
        bool arm() {
            const qint64 left = deadline.remainingTime();
            if (left <= 0)
                return false;
            timer->start(static_cast<int>(std::min(left, longestTimerMs)));
            return true;
        }
    };
    std::shared_ptr<State> state;
};

// Follows every screen, including screens added later, for as long as it exists.
class ScreenWatch final : public QObject, public Subscription {
public:
    explicit ScreenWatch(std::function<void()> changed) : changed(std::move(changed)) {
        auto* app = qGuiApp;
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
            follow(s);
            this->changed();
        });
        connect(app, &QGuiApplication::screenRemoved, this, [this] { this->changed(); });
        connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { this->changed(); });
        for (QScreen* s : QGuiApplication::screens())
            follow(s);
    }

private:
    void follow(QScreen* s) {
        connect(s, &QScreen::geometryChanged, this, [this] { changed(); });
        connect(s, &QScreen::availableGeometryChanged, this, [this] { changed(); });
        connect(s, &QScreen::physicalDotsPerInchChanged, this, [this] { changed(); });
    }
    std::function<void()> changed;
};

} // namespace

DisplayInfo QtDisplayProvider::describe(const QScreen* screen) {
    DisplayInfo info;
    info.frame = screen->geometry();
    info.visibleFrame = screen->availableGeometry();
    info.scale = screen->devicePixelRatio();
    info.topSafeAreaInset = 0.0;
    // A stable number per output: the same monitor on the same connector keeps it.
    const QByteArray identity = (screen->name() + u'/' + screen->serialNumber()).toUtf8();
    info.number = static_cast<quint32>(qHash(identity, 0x4a42u));
    return info;
}

QtTaskScheduler::QtTaskScheduler(qint64 longestTimerMs) : longestTimerMs(longestTimerMs) {}

TaskHandle QtTaskScheduler::schedule(double seconds, std::function<void()> work) {
    return std::make_unique<TimerTask>(seconds, std::move(work), longestTimerMs);
}

QtDisplayProvider::QtDisplayProvider(std::function<QWidget*()> mainWindow)
    : mainWindow(std::move(mainWindow)) {}

std::vector<DisplayInfo> QtDisplayProvider::displays() const {
    std::vector<DisplayInfo> out;
    for (const QScreen* screen : QGuiApplication::screens())
        out.push_back(describe(screen));
    return out;
}

SubscriptionHandle QtDisplayProvider::watch(std::function<void()> changed) const {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return std::make_unique<ScreenWatch>(std::move(changed));
}

std::optional<DisplayInfo> QtDisplayProvider::mainDisplay() const {
    if (mainWindow) {
        if (QWidget* w = mainWindow(); w && w->isVisible() && w->screen())
            return describe(w->screen());
    }
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        return describe(primary);
    return std::nullopt;
}

} // namespace jubrix
