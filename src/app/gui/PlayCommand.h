#pragma once
// `jubrix play`: runs one scene through the playback controller with real sound, no windows.
//
//   jubrix play --scene NAME [--duration S] [--mute]
//
// --duration is the requested run length; for scenes that play until stopped it is how long
// they play (default 10 s). --mute renders the sound without opening a device. Ctrl+C stops the
// run. A missing sound server is not an error: the run goes on silently. Invalid arguments print
// one message on stderr and exit with 2.

#include <QString>
#include <QStringList>
#include <optional>

namespace jubrix::PlayCommand {

inline constexpr int usageError = 2;
inline constexpr double defaultEndlessSeconds = 10.0;

struct Options {
    QString scene;
    std::optional<double> duration;
    bool mute = false;
};

// Parses the arguments after "play"; on failure returns none and sets `error`.
std::optional<Options> parse(const QStringList& args, QString& error);

// Runs the whole command; creates its own application object. Returns the exit code.
int run(int argc, char** argv, const QStringList& args);

} // namespace jubrix::PlayCommand
