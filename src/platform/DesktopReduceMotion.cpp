/*
 * Works out whether the desktop asks for reduced motion and follows the answer live. The
 * constructor reads KDE's kdeglobals file at once. If a session bus is reachable, it also
 * subscribes to the portal's SettingChanged and KDE's ConfigChanged signals and starts two
 * asynchronous portal reads. Replies and signals flow into take or readKde. changedIfNeeded runs
 * the callbacks registered through watch only when the combined answer flips; those callbacks sit
 * in a shared list that handles reach through weak pointers.
 */
#include "platform/DesktopReduceMotion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <vector>

namespace jubrix {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString reducedMotion = QStringLiteral("reduced-motion");
const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString enableAnimations = QStringLiteral("enable-animations");

// The portal's Read wraps the value in one variant more than ReadOne does.
QVariant unwrap(QVariant v) {
    // Strips every QDBusVariant layer, however deep, until a plain value is left.
    while (v.canConvert<QDBusVariant>() && v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

} // namespace

// The portal comes first, then GNOME, then KDE. With neither of the first two answering, a factor
// of 0 gives true and 0.5 gives false; with no factor at all the answer is false.
bool reduceMotionFrom(std::optional<bool> portalReduced, std::optional<bool> gnomeAnimations,
                      std::optional<double> kdeAnimationFactor) {
    if (portalReduced)
        return *portalReduced;
    if (gnomeAnimations)
        return !*gnomeAnimations;
    return kdeAnimationFactor && *kdeAnimationFactor == 0;
}

// Each callback sits in its own shared entry, so a handle erases exactly its own even when two
// callbacks are alike.
struct DesktopReduceMotion::Watchers {
    struct Entry {
        std::function<void()> f;
    };
    std::vector<std::shared_ptr<Entry>> entries;
};

namespace {
class WatchHandle final : public Subscription {
public:
    WatchHandle(std::weak_ptr<void> list, std::function<void()> remove)
        : list(std::move(list)), remove(std::move(remove)) {}
    ~WatchHandle() override {
        // Once the list is gone, there is nothing to remove.
        if (!list.expired())
            remove();
    }

private:
    std::weak_ptr<void> list;
    std::function<void()> remove;
};
} // namespace

std::unique_ptr<DesktopReduceMotion> DesktopReduceMotion::create() {
    return std::unique_ptr<DesktopReduceMotion>(new DesktopReduceMotion);
}

DesktopReduceMotion::DesktopReduceMotion() : watchers(std::make_shared<Watchers>()) {
    // This is read first and from the file, so the KDE value is known even with no session bus.
    readKde();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a bus, only the KDE value read above counts, and nothing is followed live.
    if (!bus.isConnected())
        return;
    bus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    // An empty service name takes the signal from any sender.
    bus.connect(QString(), QStringLiteral("/kdeglobals"), QStringLiteral("org.kde.kconfig.notify"),
                QStringLiteral("ConfigChanged"), this, SLOT(kdeConfigChanged()));
    // Because these reads start after connecting, a change made while the replies are pending
    // still arrives as a signal.
    readPortal(appearance, reducedMotion);
    readPortal(gnomeInterface, enableAnimations);
}

DesktopReduceMotion::~DesktopReduceMotion() = default;

bool DesktopReduceMotion::reduceMotion() const {
    return reduceMotionFrom(portalReduced, gnomeAnimations, kdeFactor);
}

SubscriptionHandle DesktopReduceMotion::watch(std::function<void()> changed) {
    auto entry = std::make_shared<Watchers::Entry>(Watchers::Entry{std::move(changed)});
    watchers->entries.push_back(entry);
    std::weak_ptr<Watchers> weak = watchers;
    return std::make_unique<WatchHandle>(weak, [weak, entry] {
        if (auto w = weak.lock())
            std::erase(w->entries, entry);
    });
}

void DesktopReduceMotion::readPortal(const QString& group, const QString& key) {
    // Asynchronous: a missing or slow portal must never hold up the GUI thread.
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, "Read");
    call.setArguments({group, key});
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, group, key](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusMessage reply = w->reply();
                // An error reply, such as an unknown key, leaves that source unset.
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                    take(group, key, unwrap(reply.arguments().constFirst()));
            });
}

void DesktopReduceMotion::take(const QString& group, const QString& key, const QVariant& value) {
    const bool before = reduceMotion();
    // The portal value must convert to a number, and only 1 means reduced; GNOME's value must be
    // an actual bool. Other group and key pairs change nothing, so no callbacks run.
    if (group == appearance && key == reducedMotion && value.canConvert<uint>())
        portalReduced = value.toUInt() == 1; // 0 no preference, 1 reduced
    else if (group == gnomeInterface && key == enableAnimations &&
             value.metaType() == QMetaType::fromType<bool>())
        gnomeAnimations = value.toBool();
    changedIfNeeded(before);
}

void DesktopReduceMotion::portalSettingChanged(const QString& group, const QString& key,
                                               const QDBusVariant& value) {
    take(group, key, unwrap(value.variant()));
}

void DesktopReduceMotion::kdeConfigChanged() {
    const bool before = reduceMotion();
    readKde();
    changedIfNeeded(before);
}

void DesktopReduceMotion::readKde() {
    const QString path =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("kdeglobals"));
    QSettings kde(path, QSettings::IniFormat);
    bool ok = false;
    // A missing or non-numeric AnimationDurationFactor under KDE leaves the factor unset.
    const double factor = kde.value(QStringLiteral("KDE/AnimationDurationFactor")).toDouble(&ok);
    kdeFactor = ok ? std::optional<double>(factor) : std::nullopt;
}

void DesktopReduceMotion::changedIfNeeded(bool before) {
    if (reduceMotion() == before)
        return;
    // The loop iterates a copy, so a callback that drops its handle doesn't disturb it.
    const auto now = watchers->entries;
    for (const auto& e : now)
        e->f();
}

} // namespace jubrix
