#pragma once
// `jubrix play` and `jubrix stop`: start or end a run from a script, a CI pipeline or a keyboard
// shortcut.
//
//   jubrix play --scene NAME [--duration S] [--number N] [--amount TEXT [--currency C]
//               [--format F]] [--first TEXT] [--second TEXT] [--name TEXT] [--mute]
//   jubrix stop
//
// When an instance of Jubrix is running, the request goes to it over the session bus and the
// command exits at once. Otherwise `play` shows the scene itself (becoming the instance later
// commands reach) and exits when the run ends. For scenes that play until stopped, --duration is
// how long they play (default 10 s). --mute renders the sound without opening a device. Ctrl+C
// stops the run. Invalid arguments print one message on stderr and exit with 2.

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace jubrix::PlayCommand {

inline constexpr int usageError = 2;

struct Options {
    QVariantMap fields; // the request, as the remote control receives it
    bool mute = false;
};

// Parses the arguments after "play"; on failure returns none and sets `error`.
std::optional<Options> parse(const QStringList& args, QString& error);

// Picks the Qt platform before the application object exists: X11 (XWayland under Wayland) for
// the overlays, offscreen when there is no X server. Returns a note for the user, or nothing.
QString choosePlatform();

// Runs `play` or `stop`; creates its own application object. Returns the exit code.
int run(int argc, char** argv, const QStringList& args);
int stop(int argc, char** argv);

} // namespace jubrix::PlayCommand
