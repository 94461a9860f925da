// The information dictionary: footer lines with their fallbacks, the generated Info.json, and the
// analytics switch with one real request to a local server.

#include "ui/AppInfo.h"
#include "ui/Analytics.h"
#include "ui/JubrixFooter.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace jubrix;

namespace {

TEST(Footer, LinesAndFallbacks) {
    const QString copyright = QStringLiteral("© 2026 Someone");
    struct Case {
        const char* what;
        QVariantMap info;
        QString copyright;
        QString version;
    };
    const Case cases[] = {
        {"empty", {}, AppInfo::fallbackCopyright, {}},
        {"all",
         {{AppInfo::copyrightKey, copyright},
          {AppInfo::shortVersionKey, QStringLiteral("1.4")},
          {AppInfo::buildKey, QStringLiteral("27")}},
         copyright,
         QStringLiteral("Jubrix 1.4 (27)")},
        {"copyright is a number", {{AppInfo::copyrightKey, 2026}}, AppInfo::fallbackCopyright, {}},
        {"no build",
         {{AppInfo::shortVersionKey, QStringLiteral("1.4")}},
         AppInfo::fallbackCopyright,
         {}},
        {"build is a number",
         {{AppInfo::shortVersionKey, QStringLiteral("1.4")}, {AppInfo::buildKey, 27}},
         AppInfo::fallbackCopyright,
         {}},
    };
    for (const Case& c : cases) {
        JubrixFooter footer(c.info);
        EXPECT_EQ(footer.copyrightText(), c.copyright) << c.what;
        EXPECT_EQ(footer.versionText(), c.version) << c.what;
    }
}

TEST(Footer, ReadsOnlyAJsonObject) {
    QTemporaryDir dir;
    // Every write goes to the same path and truncates it, so each read sees only the latest bytes.
    auto write = [&](const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("Info.json"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    };
    // A JSON array, text that does not parse, and a missing file all come back as an empty map.
    // Only a top-level object is returned.
    EXPECT_TRUE(AppInfo::read(write("[1, 2]")).isEmpty());
    EXPECT_TRUE(AppInfo::read(write("{not json")).isEmpty());
    EXPECT_TRUE(AppInfo::read(dir.filePath(QStringLiteral("missing.json"))).isEmpty());
    // Keys are kept as written in the file, so the build key's JSON name reads straight through to
    // buildKey.
    EXPECT_EQ(AppInfo::read(write(R"({"CFBundleVersion": "3"})")).value(AppInfo::buildKey),
              QStringLiteral("3"));
}

TEST(Footer, GeneratedDictionaryCarriesTheVersionAndNoToken) {
    const QVariantMap info = AppInfo::read(QStringLiteral(JUBRIX_GENERATED_INFO));
    ASSERT_FALSE(info.isEmpty()) << JUBRIX_GENERATED_INFO;
    EXPECT_TRUE(AppInfo::versionLine(info).has_value());
    EXPECT_TRUE(AppInfo::versionLine(info)->startsWith(QStringLiteral("Jubrix ") +
                                                       QStringLiteral(JUBRIX_VERSION)));
    EXPECT_NE(AppInfo::copyrightLine(info), AppInfo::fallbackCopyright);
    EXPECT_FALSE(AppInfo::analyticsConfig(info));
}

// A configuration exists only when the token and the host are both present strings and the token
// is non-empty. A plain-http host that is not local is refused. A bare host such as
// stats.example.org gets an https endpoint.
TEST(Analytics, OffUnlessBothTokenAndHostAreStrings) {
    const QString token = QStringLiteral("t0k3n");
    struct Case {
        const char* what;
        QVariantMap info;
        bool on;
    };
    const Case cases[] = {
        {"nothing", {}, false},
        {"token only", {{AppInfo::analyticsTokenKey, token}}, false},
        {"host only", {{AppInfo::analyticsHostKey, QStringLiteral("stats.example.org")}}, false},
        {"host not a string",
         {{AppInfo::analyticsTokenKey, token}, {AppInfo::analyticsHostKey, 42}},
         false},
        {"empty token",
         {{AppInfo::analyticsTokenKey, QString()},
          {AppInfo::analyticsHostKey, QStringLiteral("stats.example.org")}},
         false},
        {"plain http elsewhere",
         {{AppInfo::analyticsTokenKey, token},
          {AppInfo::analyticsHostKey, QStringLiteral("http://stats.example.org")}},
         false},
        {"both",
         {{AppInfo::analyticsTokenKey, token},
          {AppInfo::analyticsHostKey, QStringLiteral("stats.example.org")}},
         true},
    };
    for (const Case& c : cases) {
        const auto config = AppInfo::analyticsConfig(c.info);
        EXPECT_EQ(config.has_value(), c.on) << c.what;
        if (config) {
            EXPECT_EQ(config->endpoint.scheme(), QStringLiteral("https")) << c.what;
        }
        // A fresh Analytics for each case; reportAppOpened answers true exactly when a
        // configuration could be built.
        Analytics analytics;
        EXPECT_EQ(analytics.reportAppOpened(c.info), c.on) << c.what;
    }
}

TEST(Analytics, SendsOneAppOpenedEvent) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QByteArray request;
    // Takes every pending connection and counts it. It then gathers that socket's bytes until the
    // headers and the whole body have arrived, answers 200, and closes.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            ++connections;
            QObject::connect(socket, &QTcpSocket::readyRead, [&request, socket] {
                request += socket->readAll();
                const qsizetype head = request.indexOf("\r\n\r\n");
                // The headers are incomplete until the blank line arrives.
                if (head < 0)
                    return;
                // Finds the header case-insensitively and skips the 15 characters of
                // "content-length:". It reads up to 8 bytes, trims them, and cuts at the carriage
                // return, so " 42\r\nHo" gives 42.
                const qsizetype length =
                    request.mid(request.toLower().indexOf("content-length:") + 15, 8)
                        .trimmed()
                        .split('\r')
                        .value(0)
                        .toLongLong();
                // Body bytes so far are the total minus the header part and its four-byte blank
                // line; this waits until they reach the declared length.
                if (request.size() - head - 4 < length)
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        }
    });
    // An http endpoint on the loopback address is accepted, unlike the plain-http host in the
    // table above.
    const QVariantMap info{{AppInfo::analyticsTokenKey, QStringLiteral("t0k3n")},
                           {AppInfo::analyticsHostKey,
                            QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())}};
    Analytics analytics;
    QSignalSpy done(&analytics, &Analytics::finished);
    // The send is asynchronous, so nothing has reached the server yet when this call returns.
    ASSERT_TRUE(analytics.reportAppOpened(info)); // returns before anything is sent
    EXPECT_TRUE(request.isEmpty());
    // finished carries the success flag as its first argument.
    ASSERT_TRUE(done.wait(5000));
    EXPECT_TRUE(done.at(0).at(0).toBool());
    // Waits a little longer so that a second connection, if one were made, would be counted.
    QTest::qWait(100); // no second attempt follows
    EXPECT_EQ(connections, 1);
    EXPECT_TRUE(request.startsWith("POST /track "));
    // The JSON body starts after the blank line and must carry the token and the "App Opened"
    // event.
    const QJsonObject body =
        QJsonDocument::fromJson(request.mid(request.indexOf("\r\n\r\n") + 4)).object();
    EXPECT_EQ(body.value(QStringLiteral("token")).toString(), QStringLiteral("t0k3n"));
    EXPECT_EQ(body.value(QStringLiteral("event")).toString(), QStringLiteral("App Opened"));
}

TEST(Analytics, AFailedSendIsNotRetried) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    // The port was just bound and then released, so the request's connection is refused.
    server.close(); // nothing listens: the connection is refused
    Analytics analytics;
    QSignalSpy done(&analytics, &Analytics::finished);
    ASSERT_TRUE(analytics.reportAppOpened(
        {{AppInfo::analyticsTokenKey, QStringLiteral("t")},
         {AppInfo::analyticsHostKey, QStringLiteral("http://127.0.0.1:%1").arg(port)}}));
    ASSERT_TRUE(done.wait(5000));
    // The refused send still finishes, once, with a false flag; 200 ms later no further attempt
    // has reported.
    EXPECT_FALSE(done.at(0).at(0).toBool());
    QTest::qWait(200);
    EXPECT_EQ(done.count(), 1);
}

} // namespace
