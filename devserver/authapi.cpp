/*
 * Signs accounts in and out, trades refresh tokens for new ones and ends single sessions. The
 * handlers keep no data of their own: accounts, failed attempts and sessions live in the
 * ServerState, and time comes from m_state.now(), so moving the server's clock also moves lockouts
 * and expiry. Handlers on Access::SignedIn routes use call.caller without checking it, so they
 * depend on the router having filled it in.
 */
#include "authapi.h"

#include "serverstate.h"

#include <QtCore/QJsonArray>

using namespace Qt::StringLiterals;

namespace orvdev {

AuthApi::AuthApi(ServerState &state)
    : m_state(state)
{
}

// The bound handlers point back to this object, so it must live as long as the router. Login and
// refresh are public because they work from credentials in the body, not from a signed-in caller.
void AuthApi::addRoutes(Router &router)
{
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    router.add("POST"_ba, u"/api/auth/login"_s, Access::Public, bind(&AuthApi::login));
    router.add("POST"_ba, u"/api/auth/logout"_s, Access::SignedIn, bind(&AuthApi::logout));
    router.add("POST"_ba, u"/api/auth/refresh"_s, Access::Public, bind(&AuthApi::refresh));
    router.add("GET"_ba, u"/api/auth/sessions"_s, Access::SignedIn, bind(&AuthApi::listSessions));
    router.add("DELETE"_ba, u"/api/auth/sessions/{id}"_s, Access::SignedIn,
               bind(&AuthApi::revokeSession));
}

Reply AuthApi::login(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s);
    const QString email = body->value(u"email"_s).toString().trimmed();
    const QString password = body->value(u"password"_s).toString();
    const QDateTime now = m_state.now();
    AccountStore &accounts = m_state.accounts();

    // The lock is checked before the password, so during a lockout even the right password gets
    // 429.
    if (accounts.isLocked(email, now))
        return Reply::error(429, u"locked"_s);

    Account *account = accounts.findByEmail(email);
    bool passwordMatches = false;
    if (account)
        passwordMatches = account->password.verify(password);
    else
        PasswordHash::burn(password);
    // A null account leaves passwordMatches false and returns here, which is what makes the later
    // account-> accesses valid. Failures count for unknown e-mails too, and the attempt that
    // triggers the lock already answers 429 instead of 401.
    if (!passwordMatches) {
        if (accounts.recordFailure(email, now))
            return Reply::error(429, u"locked"_s);
        return Reply::error(401, u"login"_s);
    }
    accounts.clearFailures(email);

    // Only someone who knows the password learns the state of the account.
    if (account->suspended)
        return Reply::error(403, u"suspended"_s);
    if (!account->verified)
        return Reply::error(403, u"email_unverified"_s);
    return Reply::json(m_state.sessions().open(account->id, now).toJson());
}

Reply AuthApi::logout(const Call &call)
{
    m_state.sessions().revoke(call.caller.sessionId);
    return Reply::noContent();
}

Reply AuthApi::refresh(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    const QString token = body ? body->value(u"token"_s).toString() : QString();
    const QDateTime now = m_state.now();
    SessionStore &sessions = m_state.sessions();

    // Both pointers may be null: an unknown token and a session whose account is gone end in the
    // same 401. The token is rotated only after all checks, so a refused refresh does not spend
    // it.
    const SessionStore::Session *session = sessions.findByRefreshToken(token, now);
    const Account *account = session ? m_state.accounts().find(session->accountId) : nullptr;
    if (!account)
        return Reply::error(401, u"session"_s);
    if (account->suspended)
        return Reply::error(403, u"suspended"_s);
    return Reply::json(sessions.rotate(session->id, now).toJson());
}

Reply AuthApi::listSessions(const Call &call)
{
    QJsonArray list;
    for (const SessionStore::Session *session :
         m_state.sessions().sessionsOf(call.caller.account->id, m_state.now())) {
        list.append(QJsonObject{
            {u"id"_s, session->id},
            {u"createdAt"_s, session->createdAt.toString(Qt::ISODateWithMs)},
            {u"expiresAt"_s, session->expiresAt.toString(Qt::ISODateWithMs)},
        });
    }
    return Reply::json(list);
}

Reply AuthApi::revokeSession(const Call &call)
{
    const QString &id = call.params.at(0);
    // Another account's session answers exactly like one that does not exist.
    for (const SessionStore::Session *session :
         m_state.sessions().sessionsOf(call.caller.account->id, m_state.now())) {
        if (session->id == id) {
            // Returns at once because the list holds raw pointers to sessions, which may dangle
            // after the revoke. `id` refers to the call's parameters, not to the session.
            m_state.sessions().revoke(id);
            return Reply::noContent();
        }
    }
    return Reply::error(404, u"not_found"_s);
}

} // namespace orvdev
