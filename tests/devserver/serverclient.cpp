/*
 * Starts the local server as a child process, learns its port from standard output, and sends it
 * HTTP requests that block the test but keep the event loop running. ServerProcess::start must
 * succeed before a client sends anything, since URLs are built from the port it read. The post and
 * get helpers go through send, which uses start, so headers are decided in one place; sign-in,
 * clock and mail helpers build on those. Failures come back as a status, an empty value or false,
 * and the test has to check them.
 */
#include "serverclient.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcessEnvironment>
#include <QtNetwork/QNetworkRequest>
#include <QtTest/QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// Applies to each wait separately, so a slow start can take longer than this in total.
constexpr int kStartTimeoutMs = 15000;
constexpr int kReplyTimeoutMs = 30000;

} // namespace

QString accessOf(const QJsonObject &tokens)
{
    // A missing field gives an empty string, so the empty record of a refused signIn leads to an
    // empty token, and start then sends no Authorization header.
    return tokens.value("accessToken"_L1).toString();
}

QString refreshOf(const QJsonObject &tokens)
{
    return tokens.value("refreshToken"_L1).toString();
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QStringList kindsOf(const QJsonArray &events)
{
    QStringList kinds;
    // An event without a kind adds an empty string, which keeps positions in step with the events.
    for (const QJsonValue &event : events)
        kinds.append(event.toObject().value(QLatin1StringView("kind")).toString());
    return kinds;
}

ServerProcess::~ServerProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks the server to exit and kills it only after five seconds; the second wait lets the
    // process end before QProcess is destroyed.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ServerProcess::start(const QStringList &extraArguments)
{
    const QString program = QProcessEnvironment::systemEnvironment().value(u"ORV_TEST_BIN_DIR"_s)
                            + u"/orvanta-devserver"_s;
    // Keeps error output apart, so a warning there cannot be mistaken for the port line.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 lets the system pick a free port, so servers of parallel tests do not collide.
    m_process.start(program, QStringList{u"--port"_s, u"0"_s} + extraArguments);
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        m_error = u"cannot start "_s + program;
        return false;
    }
    // Output may arrive in fragments, so this waits for a complete line. The wait also fails when
    // the server exits early.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(kStartTimeoutMs)) {
            m_error = u"no port line from the server"_s;
            return false;
        }
    }
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    const QString prefix = u"listening on port "_s;
    bool ok = false;
    // "listening on port 40123" gives 40123. Without the prefix ok stays false, and a number above
    // 65535 does not fit and sets it to false.
    m_port = line.startsWith(prefix) ? line.mid(prefix.size()).toUShort(&ok) : 0;
    if (!ok || m_port == 0) {
        m_error = u"unexpected first line: "_s + line;
        return false;
    }
    return true;
}

QUrl ServerProcess::url(const QString &pathAndQuery) const
{
    // The path goes in last, so percent escapes in it, such as %20, are not taken for
    // placeholders. It must begin with a slash, as nothing else separates it from the port.
    return QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_port).arg(pathAndQuery));
}

QJsonObject HttpResult::object() const
{
    // A body that is not a JSON object gives an empty object, so code() is then an empty string.
    return QJsonDocument::fromJson(body).object();
}

QJsonArray HttpResult::array() const
{
    return QJsonDocument::fromJson(body).array();
}

// Only a reference is kept, so the server must outlive the client.
ServerClient::ServerClient(const ServerProcess &server)
    : m_server(server)
{
}

QNetworkReply *ServerClient::start(const HttpCall &call)
{
    QNetworkRequest request(m_server.url(call.path));
    if (!call.wallets.isEmpty())
        request.setRawHeader("X-Orvanta-Wallets", call.wallets);
    if (!call.token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + call.token.toLatin1());
    if (!call.body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, call.contentType);
    // The caller disposes of the reply, as send does below.
    return m_nam.sendCustomRequest(request, call.method, call.body);
}

HttpResult ServerClient::send(const HttpCall &call)
{
    QNetworkReply *reply = start(call);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // A reply that has already finished will not signal again, and waiting for it would use up the
    // full timeout.
    if (!reply->isFinished())
        finished.wait(kReplyTimeoutMs);

    HttpResult result;
    // Without a response the attribute is an invalid QVariant, which toInt turns into 0.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.body = reply->readAll();
    for (const auto &[name, value] : reply->rawHeaderPairs())
        result.headers.insert(name.toLower(), value);
    reply->deleteLater();
    return result;
}

HttpResult ServerClient::post(const QString &path, const QJsonObject &body, const QString &token)
{
    return send({.method = "POST", .path = path, .body = json(body), .token = token});
}

HttpResult ServerClient::get(const QString &path, const QString &token)
{
    return send({.path = path, .token = token});
}

QJsonObject ServerClient::signIn(const QString &email, const QString &password)
{
    const HttpResult result =
        post(u"/api/auth/login"_s, {{u"email"_s, email}, {u"password"_s, password}});
    return result.status == 200 ? result.object() : QJsonObject();
}

bool ServerClient::advanceClock(qint64 ms)
{
    return post(u"/_dev/clock"_s, {{u"advanceMs"_s, ms}}).status == 200;
}

QString ServerClient::mailedCode(const QString &to, const QString &kind)
{
    QString code;
    // The loop does not stop at the first match: with two matching mails, the code of the one
    // listed later is returned.
    for (const QJsonValue &mail : get(u"/_dev/outbox"_s).array()) {
        const QJsonObject m = mail.toObject();
        if (m.value("to"_L1).toString() == to && m.value("kind"_L1).toString() == kind)
            code = m.value("code"_L1).toString();
    }
    return code;
}
