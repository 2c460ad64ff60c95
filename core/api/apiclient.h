#pragma once

#include "core/api/abortsignal.h"
#include "core/api/apierror.h"
#include "core/api/replyhelpers.h"
// moc (Qt 6.4) cannot parse the standard library behind <coroutine>.
#ifndef Q_MOC_RUN
#include "core/async/singleflight.h"
#endif

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkRequest>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace orv {

class PreferenceStore;
class Clock;
class TokenStore;

struct RequestOptions {
    // "GET" without a body, "POST" with one, unless given.
    std::optional<QString> method;
    std::optional<QJsonValue> body;
    // Attach the bearer token and apply the token rules (refresh, sign-out).
    bool auth = true;
    QPointer<AbortSignal> signal;
};

// Every JSON call to the server goes through `apiRequest`: it builds the URL from the server
// base, sets the headers, attaches the bearer token, refreshes an expiring or rejected token
// once, signs the user out when the server no longer accepts the tokens, and turns every failure
// into an ApiError (or CancelledError when the request's signal fired, DecodeError for a success
// body that is not JSON).
//
// Every exchange is bounded: an answer larger than kMaxAnswerBytes is cut as soon as it passes
// the limit, and an exchange still running kDeadlineMs after it was sent is cut however steadily
// the server trickles (the transfer time-out only counts silence); both fail as a network error.
//
// Refreshes are single-flight within the process and run under the per-user lock file
// "orv-token-refresh" across processes, so a refresh token is spent once. UI thread only.
class ApiClient final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kExpiryMarginMs = 60'000;
    static constexpr int kTimeoutMs = 100'000;
    static constexpr qint64 kDeadlineMs = 60'000;
    static constexpr qint64 kMaxAnswerBytes = 32 * 1024 * 1024;
    static constexpr char kWalletsHeader[] = "X-Orvanta-Wallets";
    static constexpr char kWalletsVersion[] = "2";

    ApiClient(QNetworkAccessManager &network, TokenStore &tokens, const PreferenceStore &prefs,
              QObject *parent = nullptr);
    ~ApiClient() override;

    // `path` begins with "/" and is relative to the API root; a query string is part of it.
    // Resolves to the decoded body, or nothing when the body is empty.
    [[nodiscard]] QCoro::Task<std::optional<QJsonValue>> apiRequest(QString path,
                                                                    RequestOptions options = {});
    // The same call, resolving to the success answer's body as sent (empty when there is none)
    // for a reader that decodes it itself.
    [[nodiscard]] QCoro::Task<QByteArray> apiRequestBody(QString path,
                                                         RequestOptions options = {});
    // The access token to use now (refreshed first when about to expire), or nothing when no
    // tokens are stored for the current server.
    [[nodiscard]] QCoro::Task<std::optional<QString>> getAccessToken();
    // A new access token, or nothing when the user was signed out meanwhile. `rejected` is the
    // token the server has just refused, if any.
    [[nodiscard]] QCoro::Task<std::optional<QString>>
    refreshAccessToken(std::optional<QString> rejected = std::nullopt);

    [[nodiscard]] static ApiError errorFromResponse(int status, const QByteArray &body);
    // A success answer's body as a JSON value (an object, a list or a scalar; surrounding white
    // space allowed), nothing for an empty body; throws DecodeError for anything else.
    [[nodiscard]] static std::optional<QJsonValue> decodeBody(const QByteArray &body);
    [[nodiscard]] static ApiError networkError();
    // "certificate": the server's TLS certificate is not trusted (self-signed, expired, for
    // another name). Verification is never switched off; the user learns why, that is all.
    [[nodiscard]] static ApiError certificateError();
    // The error of an exchange that ended without an answer: certificateError when the TLS
    // handshake failed, otherwise networkError.
    [[nodiscard]] static ApiError noAnswerError(const QNetworkReply &reply);
    [[nodiscard]] static ApiError sessionExpired();

    // Replaces the callback run whenever the client drops tokens the server refused.
    void setSignedOutHandler(std::function<void()> handler);
    // Clears the tokens and runs the signed-out handler.
    void dropTokens();
    // Runs the signed-out handler only (no tokens were there to drop).
    void notifySignedOut();
    // Stops for good, while everything that waits on the client is still alive: requests in
    // flight end at once as cancelled, later ones are refused as cancelled, and nothing is
    // retried or signed out because of it. Owners call it before they take their services
    // down, so no caller is left waiting on an answer that can no longer come.
    void shutDown();
    [[nodiscard]] bool isShutDown() const { return m_shutDown; }

    [[nodiscard]] QNetworkAccessManager &network() { return m_network; }
    // serverBase + "/api" + path, refused (networkError) when it would be plain HTTP to a
    // machine other than this one.
    [[nodiscard]] QUrl apiUrl(const QString &path) const;
    // A request with the wallet-version header and the client's time-out.
    [[nodiscard]] static QNetworkRequest baseRequest(const QUrl &url);

    [[nodiscard]] bool isAboutToExpire(const QJsonObject &record) const;
    // For tests: the clock the expiry test reads.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    // For tests: the clock of the exchanges' deadline and of the wait for the refresh lock (not
    // owned, must outlive the client).
    void setDeadlineClock(Clock &clock) { m_deadlineClock = &clock; }

private:
    [[nodiscard]] QCoro::Task<std::optional<QString>> refreshBody(std::optional<QString> rejected);
    [[nodiscard]] QCoro::Task<std::optional<QString>> postRefresh(QString refreshToken);
    // Waits for the reply within the answer size and the deadline; nothing when no usable
    // answer arrived (also when it was cut).
    [[nodiscard]] QCoro::Task<std::optional<detail::Response>> exchange(QNetworkReply *reply);

    QNetworkAccessManager &m_network;
    TokenStore &m_tokens;
    const PreferenceStore &m_prefs;
    std::function<void()> m_signedOut;
    std::function<QDateTime()> m_now;
    SingleFlight<std::optional<QString>> m_refresh;
    std::unique_ptr<Clock> m_ownClock;
    Clock *m_deadlineClock = nullptr;
    // The exchanges waiting for an answer, for shutDown().
    QList<QPointer<QNetworkReply>> m_inFlight;
    bool m_shutDown = false;
};

} // namespace orv
