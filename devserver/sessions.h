#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <map>

namespace orvdev {

// Sign-in sessions and their tokens. Each sign-in opens a session holding one access token and
// one refresh token; a refresh replaces both. Only digests of the tokens are kept.
//
// A refresh token works once. Presenting one that was already spent means two parties hold the
// same session (a copied token, or a client that refreshed twice): the whole session is revoked.
class SessionStore final {
public:
    static constexpr qint64 kRefreshLifetimeSeconds = 30 * 24 * 60 * 60;

    struct Session {
        QString id;
        qint64 accountId = 0;
        QDateTime createdAt;
        QDateTime expiresAt; // end of the refresh token's validity
        QDateTime accessExpiresAt;
        QByteArray accessDigest;
        QByteArray refreshDigest;
    };

    // The token record a client stores: accessToken, refreshToken, expiresAt.
    struct Tokens {
        QString accessToken;
        QString refreshToken;
        QDateTime expiresAt;
        [[nodiscard]] QJsonObject toJson() const;
    };

    explicit SessionStore(qint64 accessLifetimeSeconds);

    Tokens open(qint64 accountId, const QDateTime &now);

    // The live session whose current access token this is.
    [[nodiscard]] const Session *findByAccessToken(const QString &token,
                                                   const QDateTime &now) const;
    // The live session whose current refresh token this is. A spent refresh token revokes its
    // session and gives nothing.
    const Session *findByRefreshToken(const QString &token, const QDateTime &now);
    // New tokens for the session; the previous ones stop working at once.
    Tokens rotate(const QString &sessionId, const QDateTime &now);

    // Live sessions of the account, oldest first.
    [[nodiscard]] QList<const Session *> sessionsOf(qint64 accountId, const QDateTime &now) const;
    bool revoke(const QString &sessionId);
    void revokeAll(qint64 accountId);
    void clear();

private:
    void issue(Session &session, Tokens &tokens, const QDateTime &now);

    qint64 m_accessLifetime;
    std::map<QString, Session> m_sessions;
    QHash<QByteArray, QString> m_byAccess;
    QHash<QByteArray, QString> m_byRefresh;
    QHash<QByteArray, QString> m_spentRefresh;
};

} // namespace orvdev
