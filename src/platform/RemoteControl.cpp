/*
 * Both ends of the single-instance protocol on the session bus. Each RemoteControl function sends
 * one blocking method call through call() and turns the answer into a Reply status.
 * RemoteControlServer wraps its three handlers in an Adaptor, and claim() exports the Adaptor's
 * scriptable slots at RemoteControl::path before it takes the name. The destructor undoes that
 * registration only after a successful claim.
 */
#include "platform/RemoteControl.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>

namespace jubrix {

namespace {

constexpr int callTimeoutMs = 5000; // an instance that hangs must not hang its callers

// Sends one method call and waits at most callTimeoutMs for it. Error names are sorted into
// statuses: no owner of the name gives noInstance, and InvalidArgs (what Adaptor::Play sends when
// its handler returns text) gives rejected. Anything else gives failed, including a timeout and
// the NotSupported that Show sends.
RemoteControl::Reply call(const QString& method, const QVariantList& args) {
    using Status = RemoteControl::Reply::Status;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {Status::failed, QStringLiteral("no session bus")};
    QDBusMessage message = QDBusMessage::createMethodCall(
        RemoteControl::service, RemoteControl::path, RemoteControl::interface, method);
    message.setArguments(args);
    // Never start an instance through bus activation: with none running the caller plays itself.
    message.setAutoStartService(false);
    const QDBusMessage reply = bus.call(message, QDBus::Block, callTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {Status::done, {}};
    const QString name = reply.errorName();
    if (name == QDBusError::errorString(QDBusError::ServiceUnknown) ||
        name == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return {Status::noInstance, reply.errorMessage()};
    if (name == QDBusError::errorString(QDBusError::InvalidArgs))
        return {Status::rejected, reply.errorMessage()};
    return {Status::failed, reply.errorMessage()};
}

} // namespace

bool RemoteControl::sessionBusAvailable() {
    return QDBusConnection::sessionBus().isConnected();
}

RemoteControl::Reply RemoteControl::sendPlay(const QVariantMap& fields) {
    return call(QStringLiteral("Play"), {fields});
}

RemoteControl::Reply RemoteControl::sendStop() {
    return call(QStringLiteral("Stop"), {});
}

RemoteControl::Reply RemoteControl::sendShow() {
    return call(QStringLiteral("Show"), {});
}

class RemoteControlServer::Adaptor final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.jubrix.Jubrix.Playback")

public:
    Adaptor(PlayHandler play, std::function<void()> stop, std::function<void()> show)
        : play(std::move(play)), stop(std::move(stop)), show(std::move(show)) {}

public Q_SLOTS:
    Q_SCRIPTABLE void Play(const QVariantMap& request) {
        // An empty string means the request was taken. Any text goes back as InvalidArgs, so the
        // caller's Reply carries it with the status rejected.
        const QString error = play(request);
        if (!error.isEmpty())
            sendErrorReply(QDBusError::InvalidArgs, error);
    }
    Q_SCRIPTABLE void Stop() { stop(); }
    Q_SCRIPTABLE void Show() {
        if (show)
            show();
        else
            sendErrorReply(QDBusError::NotSupported,
                           QStringLiteral("this instance has no gallery"));
    }

private:
    PlayHandler play;
    std::function<void()> stop;
    std::function<void()> show;
};

RemoteControlServer::RemoteControlServer(PlayHandler play, std::function<void()> stop,
                                         std::function<void()> show, QObject* parent)
    : QObject(parent), adaptor(new Adaptor(std::move(play), std::move(stop), std::move(show))) {
    // The server owns the adaptor, so the adaptor is deleted with the server, after the destructor
    // body has unregistered it.
    adaptor->setParent(this);
}

RemoteControlServer::~RemoteControlServer() {
    // Only a server whose claim succeeded registered anything, so one that lost the name leaves
    // the winning instance's object and name alone.
    if (!claimed)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(RemoteControl::path);
    bus.unregisterService(RemoteControl::service);
}

bool RemoteControlServer::claim() {
    // Repeated calls after a success change nothing.
    if (claimed)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The object first: a caller that sees the name must find it served. The name is taken
    // without queueing, so of two instances started at once exactly one wins.
    if (!bus.registerObject(RemoteControl::path, adaptor, QDBusConnection::ExportScriptableSlots))
        return false;
    if (!bus.registerService(RemoteControl::service)) {
        // Without the name the object is withdrawn again, so a losing instance exports nothing and
        // can call claim later.
        bus.unregisterObject(RemoteControl::path);
        return false;
    }
    claimed = true;
    return true;
}

} // namespace jubrix

#include "RemoteControl.moc"
