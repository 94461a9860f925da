#pragma once
// The application's information dictionary (resources/Info.json) and what the footer and the
// usage analytics read from it. Every reader accepts any dictionary: a missing key or a value of
// the wrong type gives the fallback, never an error.

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>

namespace jubrix::AppInfo {

inline const QString copyrightKey = QStringLiteral("NSHumanReadableCopyright");
inline const QString shortVersionKey = QStringLiteral("CFBundleShortVersionString");
inline const QString buildKey = QStringLiteral("CFBundleVersion");
inline const QString analyticsTokenKey = QStringLiteral("JubrixAnalyticsToken");
inline const QString analyticsHostKey = QStringLiteral("JubrixAnalyticsHost");

// The dictionary in the file; empty when the file is absent, unreadable or not a JSON object.
QVariantMap read(const QString& path);
// The installed resources' Info.json.
QVariantMap load();

// The copyright line, or the maker's own when none is given as a string.
QString copyrightLine(const QVariantMap& info);
inline const QString fallbackCopyright = QStringLiteral("\u00a9 The Jubrix developers");
// "Jubrix 1.4 (27)", or nothing unless both versions are strings.
std::optional<QString> versionLine(const QVariantMap& info);

struct AnalyticsConfig {
    QString token;
    QUrl endpoint;
};
// Both the token and the host as non-empty strings, or no analytics. The host is a name (sent to
// over HTTPS) or a full URL; plain HTTP is allowed only to this machine.
std::optional<AnalyticsConfig> analyticsConfig(const QVariantMap& info);

} // namespace jubrix::AppInfo
