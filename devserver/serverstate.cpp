#include "serverstate.h"

#include "seed.h"

using namespace Qt::StringLiterals;

namespace orvdev {

ServerState::ServerState(const Options &options)
    : m_options(options)
    , m_seededAccounts(seededAccounts(options.seed))
    , m_sessions(options.tokenLifetimeSeconds)
{
    reset();
}

QDateTime ServerState::now() const
{
    return QDateTime::currentDateTimeUtc();
}

void ServerState::reset()
{
    m_accounts = m_seededAccounts;
    m_sessions.clear();
    m_outbox.clear();
    m_files.clear();
    m_events.clear();
    sendSeededMail(m_accounts, m_outbox, now());
    if (m_resetListener)
        m_resetListener();
}

std::variant<Caller, Reply> ServerState::authenticate(const Request &request)
{
    const SessionStore::Session *session =
        m_sessions.findByAccessToken(request.bearerToken(), now());
    Account *account = session ? m_accounts.find(session->accountId) : nullptr;
    if (!account)
        return Reply::error(401, u"session"_s);
    if (account->suspended)
        return Reply::error(403, u"suspended"_s);
    return Caller{account, session->id};
}

} // namespace orvdev
