#pragma once
// The single running instance on the session bus. The instance owns the name "org.jubrix.Jubrix"
// and serves Play(a{sv}), Stop() and Show() on /org/jubrix/Jubrix (interface
// org.jubrix.Jubrix.Playback); later commands hand their requests to it and exit. Show() brings
// the instance's gallery to the front; an instance without one refuses it.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace jubrix {

namespace RemoteControl {
inline const QString service = QStringLiteral("org.jubrix.Jubrix");
inline const QString path = QStringLiteral("/org/jubrix/Jubrix");
inline const QString interface = QStringLiteral("org.jubrix.Jubrix.Playback");

struct Reply {
    enum class Status {
        done,       // the instance took the request
        rejected,   // the instance refused it (message says why)
        noInstance, // nobody owns the name
        failed,     // no session bus, or the instance did not answer
    };
    Status status = Status::failed;
    QString message;
};

bool sessionBusAvailable();
Reply sendPlay(const QVariantMap& fields);
Reply sendStop();
Reply sendShow();
} // namespace RemoteControl

// Serves the requests once it has claimed the name.
class RemoteControlServer final : public QObject {
    Q_OBJECT

public:
    // `play` returns an error for the caller, or nothing when the request was taken.
    using PlayHandler = std::function<QString(const QVariantMap& fields)>;
    // Without `show` the instance has no window to show and refuses Show().
    RemoteControlServer(PlayHandler play, std::function<void()> stop,
                        std::function<void()> show = {}, QObject* parent = nullptr);
    ~RemoteControlServer() override;

    // Takes the name: false when another instance owns it or there is no session bus.
    bool claim();

private:
    class Adaptor;
    Adaptor* adaptor = nullptr;
    bool claimed = false;
};

} // namespace jubrix
