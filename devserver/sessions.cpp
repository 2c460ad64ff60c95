#include "sessions.h"

#include "crypto.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

constexpr int kTokenBytes = 32;

QByteArray digestOf(const QString &token)
{
    return sha256(token.toLatin1());
}

} // namespace

QJsonObject SessionStore::Tokens::toJson() const
{
    return {
        {u"accessToken"_s, accessToken},
        {u"refreshToken"_s, refreshToken},
        {u"expiresAt"_s, expiresAt.toString(Qt::ISODateWithMs)},
    };
}

SessionStore::SessionStore(qint64 accessLifetimeSeconds)
    : m_accessLifetime(accessLifetimeSeconds)
{
}

SessionStore::Tokens SessionStore::open(qint64 accountId, const QDateTime &now)
{
    Session session;
    session.id = randomToken(12);
    session.accountId = accountId;
    session.createdAt = now;
    Tokens tokens;
    issue(session, tokens, now);
    m_sessions.emplace(session.id, std::move(session));
    return tokens;
}

const SessionStore::Session *SessionStore::findByAccessToken(const QString &token,
                                                             const QDateTime &now) const
{
    if (token.isEmpty())
        return nullptr;
    const auto it = m_byAccess.constFind(digestOf(token));
    if (it == m_byAccess.cend())
        return nullptr;
    const Session &session = m_sessions.at(*it);
    return now < session.accessExpiresAt && now < session.expiresAt ? &session : nullptr;
}

const SessionStore::Session *SessionStore::findByRefreshToken(const QString &token,
                                                              const QDateTime &now)
{
    if (token.isEmpty())
        return nullptr;
    const QByteArray digest = digestOf(token);
    if (const auto spent = m_spentRefresh.constFind(digest); spent != m_spentRefresh.cend()) {
        revoke(*spent);
        return nullptr;
    }
    const auto it = m_byRefresh.constFind(digest);
    if (it == m_byRefresh.cend())
        return nullptr;
    const Session &session = m_sessions.at(*it);
    if (now >= session.expiresAt) {
        revoke(session.id);
        return nullptr;
    }
    return &session;
}

SessionStore::Tokens SessionStore::rotate(const QString &sessionId, const QDateTime &now)
{
    Session &session = m_sessions.at(sessionId);
    m_byAccess.remove(session.accessDigest);
    m_byRefresh.remove(session.refreshDigest);
    m_spentRefresh.insert(session.refreshDigest, session.id);
    Tokens tokens;
    issue(session, tokens, now);
    return tokens;
}

QList<const SessionStore::Session *> SessionStore::sessionsOf(qint64 accountId,
                                                              const QDateTime &now) const
{
    QList<const Session *> found;
    for (const auto &[id, session] : m_sessions) {
        if (session.accountId == accountId && now < session.expiresAt)
            found.append(&session);
    }
    std::ranges::sort(found, {}, &Session::createdAt);
    return found;
}

bool SessionStore::revoke(const QString &sessionId)
{
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end())
        return false;
    m_byAccess.remove(it->second.accessDigest);
    m_byRefresh.remove(it->second.refreshDigest);
    m_spentRefresh.removeIf([&](const auto &entry) { return entry.value() == sessionId; });
    m_sessions.erase(it);
    return true;
}

void SessionStore::revokeAll(qint64 accountId)
{
    QStringList ids;
    for (const auto &[id, session] : m_sessions) {
        if (session.accountId == accountId)
            ids.append(id);
    }
    for (const QString &id : ids)
        revoke(id);
}

void SessionStore::clear()
{
    m_sessions.clear();
    m_byAccess.clear();
    m_byRefresh.clear();
    m_spentRefresh.clear();
}

void SessionStore::issue(Session &session, Tokens &tokens, const QDateTime &now)
{
    tokens.accessToken = randomToken(kTokenBytes);
    tokens.refreshToken = randomToken(kTokenBytes);
    tokens.expiresAt = now.addSecs(m_accessLifetime);
    session.accessDigest = digestOf(tokens.accessToken);
    session.refreshDigest = digestOf(tokens.refreshToken);
    session.accessExpiresAt = tokens.expiresAt;
    session.expiresAt = now.addSecs(kRefreshLifetimeSeconds);
    m_byAccess.insert(session.accessDigest, session.id);
    m_byRefresh.insert(session.refreshDigest, session.id);
}

} // namespace orvdev
