#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrlQuery>

#include <optional>
#include <utility>

QT_BEGIN_NAMESPACE
class QHttpServerRequest;
class QHttpServerResponder;
QT_END_NAMESPACE

namespace orvdev {

// A request as the handlers see it. It is a copy of what QHttpServer parsed, so it stays valid
// when a delayed answer runs after QHttpServer has let go of its own request object.
struct Request {
    QByteArray method; // "GET", "POST", ...
    QString path;      // decoded, without the query
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    [[nodiscard]] static Request from(const QHttpServerRequest &request);

    [[nodiscard]] QByteArray header(const QByteArray &lowerCaseName) const;
    [[nodiscard]] QString queryValue(const QString &key) const;
    // The token of an "Authorization: Bearer ..." header, or an empty string.
    [[nodiscard]] QString bearerToken() const;
    // The body as a JSON object. An empty body counts as an empty object; anything that is not
    // an object gives nothing.
    [[nodiscard]] std::optional<QJsonObject> jsonObject() const;
};

// What goes back on the wire. Content-Length is added when it is sent.
struct Reply {
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;

    [[nodiscard]] static Reply json(const QJsonValue &value, int status = 200);
    [[nodiscard]] static Reply noContent();
    // The error form every client understands: {"code": ..., "message": ...}. The message is the
    // Italian text kept for the code (the client shows it in Italian, its own text in English).
    [[nodiscard]] static Reply error(int status, const QString &code);
    [[nodiscard]] static Reply error(int status, const QString &code, const QString &message);
};

[[nodiscard]] QString errorMessage(const QString &code);

// Writes the whole reply, Content-Length included.
void writeReply(QHttpServerResponder &responder, const Reply &reply);

} // namespace orvdev
