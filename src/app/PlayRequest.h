#pragma once
// A request to play a scene, as `jubrix play` and the remote control receive it. Both read the
// same string-valued fields, so a request behaves the same typed in a shell or sent over the
// session bus:
//
//   scene     the scene's name (required)
//   duration  seconds the run lasts (timed scenes) or plays (scenes that play until stopped)
//   number    birthday or anniversary number, 1...9999
//   amount    "1.5M", "2.5 Lakh", ...; with currency (ISO code, default USD) and format
//             (full, international, indian or the format's own name, default full)
//   first, second, name   caption lines and winner name

#include "catalog/Scenes.h"
#include "content/ContentValues.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace jubrix {

struct PlayRequest {
    SceneID scene = SceneID::confettiThrow;
    std::optional<double> duration;
    std::optional<int> number;
    RevenueAmount revenue = RevenueAmount::sample();
    MilestoneCaption caption;

    // No value and `error` set when a field is unknown, missing or out of range.
    static std::optional<PlayRequest> fromFields(const QVariantMap& fields, QString& error);
};

// "--scene X --number 7" as fields {scene: X, number: "7"}; `mute` takes --mute. No value and
// `error` set for an argument that is not an option or lacks its value.
std::optional<QVariantMap> playFieldsFromArguments(const QStringList& args, QString& error,
                                                   bool* mute = nullptr);

// A scene by its name; the ASCII apostrophe stands for the typographic one.
std::optional<SceneID> sceneNamed(const QString& name);
// An amount format by its display name ("K / M / B") or short name (full, international, indian).
std::optional<RevenueFormat> formatNamed(const QString& text);

} // namespace jubrix
