/*
 * Sends one compact JSON "App Opened" event to the endpoint whenever analyticsConfig yields a
 * token and a URL. The network manager is created on first use and parented to this object. Each
 * reply is deleted once it finishes, and its outcome is reported as finished(true) only when it
 * has no error.
 */
#include "ui/Analytics.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

namespace jubrix {

Analytics::Analytics(QObject* parent) : QObject(parent) {}

Analytics::~Analytics() = default;

bool Analytics::reportAppOpened(const QVariantMap& info) {
    const auto config = AppInfo::analyticsConfig(info);
    if (!config)
        return false;
    if (!network)
        network = new QNetworkAccessManager(this);
    QNetworkRequest request(config->endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Gives up after 10 seconds without data; the reply then ends with an error, which reports
    // finished(false).
    request.setTransferTimeout(10000);
    const QJsonObject event{
        {QStringLiteral("event"), QStringLiteral("App Opened")},
        {QStringLiteral("token"), config->token},
        // A fresh id per launch: nothing about the user is stored or sent.
        {QStringLiteral("insert_id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
    };
    QNetworkReply* reply =
        network->post(request, QJsonDocument(event).toJson(QJsonDocument::Compact));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        Q_EMIT finished(reply->error() == QNetworkReply::NoError);
    });
    return true;
}

} // namespace jubrix
