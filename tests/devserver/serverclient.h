#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

// The seeded accounts of the local server.
namespace seeded {
inline const QString kCredits = QStringLiteral("credits@orvanta.test");
inline const QString kCreditsPassword = QStringLiteral("credits-pass-1234");
inline const QString kEuro = QStringLiteral("euro@orvanta.test");
inline const QString kEuroPassword = QStringLiteral("euro-pass-123456");
inline const QString kAdmin = QStringLiteral("admin@orvanta.test");
inline const QString kAdminPassword = QStringLiteral("admin-pass-12345");
} // namespace seeded

[[nodiscard]] QString accessOf(const QJsonObject &tokens);
[[nodiscard]] QString refreshOf(const QJsonObject &tokens);
[[nodiscard]] QByteArray json(const QJsonObject &object);
// The SHA-256 of `bytes` in lower-case hex, as the server states digests.
[[nodiscard]] QString sha256Of(const QByteArray &bytes);
// The `kind` of each event of an events page, in order.
[[nodiscard]] QStringList kindsOf(const QJsonArray &events);

// One orvanta-devserver process on a free loopback port, started from ORV_TEST_BIN_DIR and
// stopped with the object.
class ServerProcess final {
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Starts the server and reads the port from its first line; false (with `error`) on failure.
    bool start(const QStringList &extraArguments = {});
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] QUrl url(const QString &pathAndQuery) const;
    [[nodiscard]] QString error() const { return m_error; }

private:
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

// A request as the tests describe it. The wallet-version header is sent unless `wallets` is
// cleared; `contentType` only goes out with a body.
struct HttpCall {
    QByteArray method = "GET";
    QString path = {};
    QByteArray body = {};
    QString token = {};
    QByteArray wallets = "2";
    QByteArray contentType = "application/json";
};

struct HttpResult {
    int status = 0; // 0 when no answer arrived
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body = {};
    QHash<QByteArray, QByteArray> headers; // names in lower case

    [[nodiscard]] QJsonObject object() const;
    [[nodiscard]] QJsonArray array() const;
    [[nodiscard]] QString code() const { return object().value(QLatin1String("code")).toString(); }
};

// Sends requests to one server and waits for each answer (bounded), keeping the event loop
// running meanwhile.
class ServerClient final {
public:
    explicit ServerClient(const ServerProcess &server);

    HttpResult send(const HttpCall &call);
    HttpResult post(const QString &path, const QJsonObject &body, const QString &token = {});
    HttpResult get(const QString &path, const QString &token = {});

    // Starts a request without waiting (for tests that abandon it).
    QNetworkReply *start(const HttpCall &call);

    // Signs in and returns the token record (empty when refused).
    QJsonObject signIn(const QString &email, const QString &password);
    // Moves the server's clock ahead by `ms`; true when the server took it.
    bool advanceClock(qint64 ms);
    // The code of the last mail of `kind` sent to `to`, or an empty string.
    QString mailedCode(const QString &to, const QString &kind);

private:
    const ServerProcess &m_server;
    QNetworkAccessManager m_nam;
};
