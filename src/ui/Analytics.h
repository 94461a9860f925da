#pragma once
// Usage analytics: one app-opened event per launch, sent in the background when the information
// dictionary names both a token and a host. Nothing ships with a token, so it is off unless a
// build adds one. A failed send is dropped, never retried.

#include "ui/AppInfo.h"

#include <QObject>

class QNetworkAccessManager;
class QNetworkReply;

namespace jubrix {

class Analytics final : public QObject {
    Q_OBJECT

public:
    explicit Analytics(QObject* parent = nullptr);
    ~Analytics() override;

    // Starts the one request and returns at once; false when analytics is off.
    bool reportAppOpened(const QVariantMap& info);

Q_SIGNALS:
    // The request ended, sent or not.
    void finished(bool sent);

private:
    QNetworkAccessManager* network = nullptr;
};

} // namespace jubrix
