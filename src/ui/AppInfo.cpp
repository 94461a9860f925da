#include "ui/AppInfo.h"

#include "services/Resources.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

namespace jubrix::AppInfo {

namespace {

std::optional<QString> stringAt(const QVariantMap& info, const QString& key) {
    const auto it = info.find(key);
    if (it == info.end() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QVariantMap read(const QString& path) {
    QFile file(path);
    // The dictionary is a few lines; anything large is not ours.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
        return {};
    // Malformed JSON yields a null document, which isObject rejects, so the result is empty.
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    return doc.isObject() ? doc.object().toVariantMap() : QVariantMap{};
}

QVariantMap load() {
    return read(Resources::path(QStringLiteral("Info"), QStringLiteral("json")));
}

QString copyrightLine(const QVariantMap& info) {
    return stringAt(info, copyrightKey).value_or(fallbackCopyright);
}

std::optional<QString> versionLine(const QVariantMap& info) {
    const auto version = stringAt(info, shortVersionKey);
    const auto build = stringAt(info, buildKey);
    if (!version || !build)
        return std::nullopt;
    return QStringLiteral("Jubrix ") + *version + QStringLiteral(" (") + *build + QLatin1Char(')');
}

std::optional<AnalyticsConfig> analyticsConfig(const QVariantMap& info) {
    const auto token = stringAt(info, analyticsTokenKey);
    const auto host = stringAt(info, analyticsHostKey);
    if (!token || !host || token->trimmed().isEmpty() || host->trimmed().isEmpty())
        return std::nullopt;
    // A bare host name is given https, so a value with no scheme never goes over plain HTTP.
    QUrl url = host->contains(QLatin1String("://"))
                   ? QUrl(host->trimmed())
                   : QUrl(QStringLiteral("https://") + host->trimmed());
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") &&
        !(scheme == QLatin1String("http") && isLoopback(url.host())))
        return std::nullopt;
    // An empty or root path gets "/track"; an explicit path such as "/events" is kept.
    if (url.path().isEmpty() || url.path() == QLatin1String("/"))
        url.setPath(QStringLiteral("/track"));
    return AnalyticsConfig{*token, url};
}

} // namespace jubrix::AppInfo
