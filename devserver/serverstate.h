#pragma once

#include "accounts.h"
#include "eventstore.h"
#include "filestore.h"
#include "outbox.h"
#include "router.h"
#include "sessions.h"

#include <QtCore/QDateTime>

#include <functional>
#include <variant>

namespace orvdev {

enum class SeedKind { Demo, Test };

struct Options {
    SeedKind seed = SeedKind::Demo;
    qint64 tokenLifetimeSeconds = 900;
    bool simulate = false;
    int hubKeepAliveMs = 15000;
    int hubTimeoutMs = 30000;
    int hubPollMs = 90000;
};

// Everything the server knows, in memory. UI-less and single-threaded: every handler runs on the
// thread of the event loop.
class ServerState final {
public:
    explicit ServerState(const Options &options);

    [[nodiscard]] const Options &options() const { return m_options; }
    [[nodiscard]] AccountStore &accounts() { return m_accounts; }
    [[nodiscard]] SessionStore &sessions() { return m_sessions; }
    [[nodiscard]] Outbox &outbox() { return m_outbox; }
    [[nodiscard]] FileStore &files() { return m_files; }
    [[nodiscard]] EventStore &events() { return m_events; }

    [[nodiscard]] QDateTime now() const;

    // Back to the seeded accounts and their mail; sessions, other mail, files, events, unread
    // jobs and seen markers are dropped. Then the reset listener runs (the hub's connections
    // live outside this state).
    void reset();
    void setResetListener(std::function<void()> listener) { m_resetListener = std::move(listener); }

    // The signed-in caller behind the request's bearer token, or the refusal to send: 401
    // `session` for a missing, unknown or expired token, 403 `suspended` when the account was
    // suspended after signing in.
    [[nodiscard]] std::variant<Caller, Reply> authenticate(const Request &request);

private:
    Options m_options;
    // Hashing the seeded passwords is the slow part of a reset, so it happens once.
    AccountStore m_seededAccounts;
    AccountStore m_accounts;
    SessionStore m_sessions;
    Outbox m_outbox;
    FileStore m_files;
    EventStore m_events;
    std::function<void()> m_resetListener;
};

} // namespace orvdev
