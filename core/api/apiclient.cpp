#include "core/api/apiclient.h"

#include "core/api/refreshlock.h"
#include "core/api/replyhelpers.h"
#include "core/api/replylimits.h"
#include "core/net/addressrule.h"
#include "core/storage/preferencestore.h"
#include "core/storage/tokenstore.h"
#include "core/time/clock.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

#include <cctype>

using namespace Qt::StringLiterals;

namespace orv {

using detail::ReplyPtr;
using detail::Response;

namespace {

constexpr auto kAccessToken = "accessToken"_L1;

// A copy waiting for the refresh lock must not give up while the holder's refresh can still
// succeed, or both would present the same refresh token.
static_assert(RefreshLock::kWaitLimitMs > ApiClient::kDeadlineMs);

} // namespace

ApiClient::ApiClient(QNetworkAccessManager &network, TokenStore &tokens,
                     const PreferenceStore &prefs, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_tokens(tokens)
    , m_prefs(prefs)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
    , m_ownClock(std::make_unique<SystemClock>())
    , m_deadlineClock(m_ownClock.get())
{
}

ApiClient::~ApiClient() = default;

void ApiClient::shutDown()
{
    m_shutDown = true;
    // Aborting resumes each waiting exchange at once; a caller may answer a cancellation with
    // a further request, which is refused above, so one pass over a copy ends them all.
    const QList<QPointer<QNetworkReply>> replies = std::exchange(m_inFlight, {});
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (reply)
            reply->abort();
    }
}

ApiError ApiClient::errorFromResponse(int status, const QByteArray &body)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isObject()) {
        const QJsonObject object = document.object();
        const QString code = object.value("code"_L1).toString();
        if (!code.isEmpty()) {
            // An empty message counts as none: in Italian the screens show the message itself,
            // and a blank error would tell the user nothing.
            const QString message = object.value("message"_L1).toString();
            return {code, message.isEmpty() ? code : message, status};
        }
    }
    switch (status) {
    case 401:
        return {u"session"_s, QString::fromUtf16(apimessages::kSession), status};
    case 429:
        return {u"rate_limit"_s, QString::fromUtf16(apimessages::kRateLimit), status};
    case 413:
        return {u"file_too_large"_s, QString::fromUtf16(apimessages::kFileTooLarge), status};
    default:
        return {u"network"_s, apimessages::serverError(status), status};
    }
}

ApiError ApiClient::networkError()
{
    return {u"network"_s, QString::fromUtf16(apimessages::kNetwork), 0};
}

ApiError ApiClient::certificateError()
{
    return {u"certificate"_s, QString::fromUtf16(apimessages::kCertificate), 0};
}

ApiError ApiClient::noAnswerError(const QNetworkReply &reply)
{
    if (reply.error() == QNetworkReply::SslHandshakeFailedError)
        return certificateError();
    return networkError();
}

ApiError ApiClient::sessionExpired()
{
    return {u"session"_s, QString::fromUtf16(apimessages::kSession), 401};
}

void ApiClient::setSignedOutHandler(std::function<void()> handler)
{
    m_signedOut = std::move(handler);
}

void ApiClient::dropTokens()
{
    m_tokens.clear();
    notifySignedOut();
}

void ApiClient::notifySignedOut()
{
    if (m_signedOut)
        m_signedOut();
}

QUrl ApiClient::apiUrl(const QString &path) const
{
    QUrl url(m_prefs.serverBase() + u"/api"_s + path);
    if (!isSecureOrLocal(url))
        throw networkError();
    return url;
}

QNetworkRequest ApiClient::baseRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setRawHeader(kWalletsHeader, kWalletsVersion);
    request.setTransferTimeout(kTimeoutMs);
    // Cookies play no part in this protocol.
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    return request;
}

bool ApiClient::isAboutToExpire(const QJsonObject &record) const
{
    const QDateTime expiry =
        QDateTime::fromString(record.value("expiresAt"_L1).toString(), Qt::ISODateWithMs);
    if (!expiry.isValid())
        return false;
    return m_now().msecsTo(expiry) < kExpiryMarginMs;
}

QCoro::Task<std::optional<QString>> ApiClient::getAccessToken()
{
    const std::optional<QJsonObject> record = m_tokens.get();
    if (!record)
        co_return std::nullopt;
    if (!isAboutToExpire(*record))
        co_return record->value(kAccessToken).toString();
    co_return co_await refreshAccessToken();
}

QCoro::Task<std::optional<QString>> ApiClient::refreshAccessToken(std::optional<QString> rejected)
{
    // Every caller during a running refresh shares its outcome, whatever token it rejected.
    const std::function<QCoro::Task<std::optional<QString>>()> work = [this, rejected] {
        return refreshBody(rejected);
    };
    co_return co_await m_refresh.run(work);
}

QCoro::Task<std::optional<QString>> ApiClient::refreshBody(std::optional<QString> rejected)
{
    // Held until the new tokens are stored, so a copy waiting for the lock finds them.
    const std::unique_ptr<RefreshLock> lock =
        co_await RefreshLock::acquire(RefreshLock::defaultFilePath(), *m_deadlineClock);
    // Whether the lock was had or the wait gave up on a stuck holder, the tokens another copy
    // stored meanwhile come first: when it refreshed, its tokens are used and the refresh token
    // (which it spent) is not presented again.
    co_await m_tokens.syncFromOtherCopies();

    const std::optional<QJsonObject> record = m_tokens.get();
    if (!record)
        co_return std::nullopt;
    const QString current = record->value(kAccessToken).toString();
    // Another refresh (here or in another copy) already replaced the rejected token.
    if (!isAboutToExpire(*record) && (!rejected || current != *rejected))
        co_return current;

    const QString refreshToken = record->value("refreshToken"_L1).toString();
    std::optional<QString> token = co_await postRefresh(refreshToken);
    co_await m_tokens.waitUntilWritten();
    co_return token;
}

QCoro::Task<std::optional<QString>> ApiClient::postRefresh(QString refreshToken)
{
    QNetworkRequest request = baseRequest(apiUrl(u"/auth/refresh"_s));
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    const QByteArray body =
        QJsonDocument(QJsonObject{{u"token"_s, refreshToken}}).toJson(QJsonDocument::Compact);
    if (m_shutDown)
        throw CancelledError();
    const ReplyPtr reply(m_network.post(request, body));
    const std::optional<Response> answer = co_await exchange(reply.get());
    if (!answer && m_shutDown)
        throw CancelledError();
    if (!answer)
        throw noAnswerError(*reply);
    const Response &response = *answer;
    if (!response.ok()) {
        const ApiError error = errorFromResponse(response.status, response.body);
        if (response.status == 401 || response.status == 403)
            dropTokens();
        throw error;
    }
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!document.isObject())
        throw DecodeError();
    const QJsonObject tokens = document.object();
    m_tokens.set(tokens);
    co_return tokens.value(kAccessToken).toString();
}

QCoro::Task<std::optional<QJsonValue>> ApiClient::apiRequest(QString path, RequestOptions options)
{
    QCoro::Task<QByteArray> request = apiRequestBody(std::move(path), std::move(options));
    const QByteArray body = co_await std::move(request);
    co_return decodeBody(body);
}

QCoro::Task<QByteArray> ApiClient::apiRequestBody(QString path, RequestOptions options)
{
    const QPointer<AbortSignal> signal = options.signal;
    if (m_shutDown)
        throw CancelledError();
    std::optional<QString> token;
    if (options.auth) {
        token = co_await getAccessToken();
        if (!token) {
            notifySignedOut();
            throw sessionExpired();
        }
    }

    const QUrl url = apiUrl(path);
    const QByteArray method = (options.method ? *options.method
                               : options.body ? u"POST"_s
                                              : u"GET"_s)
                                  .toLatin1();
    QByteArray payload;
    if (options.body) {
        const QJsonValue &body = *options.body;
        // QJsonDocument holds only objects and arrays; wrap scalars in an array and strip it.
        payload = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact);
        payload = payload.mid(1, payload.size() - 2);
    }

    // One round trip; throws when no response arrives.
    auto send = [&](const std::optional<QString> &bearer) -> QCoro::Task<Response> {
        if ((signal && signal->isAborted()) || m_shutDown)
            throw CancelledError();
        QNetworkRequest request = baseRequest(url);
        request.setRawHeader("Accept", "application/json");
        if (options.body)
            request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        if (bearer)
            request.setRawHeader("Authorization", "Bearer " + bearer->toUtf8());
        const ReplyPtr reply(options.body ? m_network.sendCustomRequest(request, method, payload)
                                          : m_network.sendCustomRequest(request, method));
        QMetaObject::Connection cancel;
        if (signal)
            cancel = connect(signal, &AbortSignal::aborted, reply.get(), &QNetworkReply::abort);
        std::optional<Response> response = co_await exchange(reply.get());
        disconnect(cancel);
        if (!response) {
            if ((signal && signal->isAborted()) || m_shutDown)
                throw CancelledError();
            throw noAnswerError(*reply);
        }
        co_return std::move(*response);
    };

    Response response = co_await send(token);

    if (options.auth && response.status == 401) {
        // Whatever makes the refresh fail, the outcome is the same: no new token.
        std::optional<QString> renewed;
        try {
            renewed = co_await refreshAccessToken(token);
        } catch (...) {
            renewed.reset();
        }
        // A refresh cut short by the shutdown says nothing about the tokens: keep them.
        if (m_shutDown)
            throw CancelledError();
        if (renewed)
            response = co_await send(renewed);
        if (!renewed || response.status == 401) {
            const ApiError error = errorFromResponse(response.status, response.body);
            dropTokens();
            throw error;
        }
    }

    if (!response.ok()) {
        const ApiError error = errorFromResponse(response.status, response.body);
        if (options.auth && error.code() == u"suspended"_s)
            dropTokens();
        throw error;
    }

    co_return std::exchange(response.body, {});
}

std::optional<QJsonValue> ApiClient::decodeBody(const QByteArray &body)
{
    if (body.isEmpty())
        return std::nullopt;
    qsizetype first = 0;
    while (first < body.size() && std::isspace(static_cast<unsigned char>(body.at(first))))
        ++first;
    QJsonParseError parseError{};
    if (first < body.size() && (body.at(first) == '{' || body.at(first) == '[')) {
        // Objects and lists, the usual answers, are parsed in place: no second copy of a body
        // that may be tens of MiB.
        const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw DecodeError();
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }
    // Scalars are valid JSON bodies too; parse inside an array for the same reason as above.
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &parseError);
    if (parseError.error != QJsonParseError::NoError || document.array().size() != 1)
        throw DecodeError();
    return document.array().first();
}

QCoro::Task<std::optional<Response>> ApiClient::exchange(QNetworkReply *reply)
{
    ReplyLimits limits(*reply, kMaxAnswerBytes, m_deadlineClock, kDeadlineMs);
    m_inFlight.append(reply);
    co_await reply;
    m_inFlight.removeOne(reply);
    const int status = detail::statusOf(*reply);
    if (limits.wasCut() || status == 0)
        co_return std::nullopt;
    QByteArray body = limits.takeBody();
    // A connection that closed before the announced length arrived leaves a cut answer, which
    // Qt still reports with its status and no error: it is no answer. (A compressed answer
    // announces its compressed length, so only a plain one is measured.)
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && !reply->hasRawHeader("Content-Encoding")
        && body.size() < announced.toLongLong())
        co_return std::nullopt;
    co_return Response{true, status, std::move(body)};
}

} // namespace orv
