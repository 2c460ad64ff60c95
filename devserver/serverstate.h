#pragma once

#include "accounts.h"
#include "eventstore.h"
#include "filestore.h"
#include "jobstore.h"
#include "ledger.h"
#include "outbox.h"
#include "pricelist.h"
#include "router.h"
#include "sessions.h"
#include "wallet.h"

#include <QtCore/QDateTime>

#include <functional>
#include <optional>
#include <variant>

namespace orvdev {

enum class SeedKind { Demo, Test };

struct Options {
    SeedKind seed = SeedKind::Demo;
    qint64 tokenLifetimeSeconds = 900;
    bool simulate = false;
    int simulateStepMs = 5000; // how long the simulated technician takes for each step
    int hubKeepAliveMs = 15000;
    int hubTimeoutMs = 30000;
    int hubPollMs = 90000;
};

// The server's own settings that clients read from /client/config.
struct ClientSettings {
    QStringList categories;
    QStringList immediatePriceCategories; // priced at submission; the rest wait for a quote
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
    [[nodiscard]] PriceList &priceList() { return m_priceList; }
    [[nodiscard]] JobStore &jobs() { return m_jobs; }
    [[nodiscard]] Ledger &ledger() { return m_ledger; }
    [[nodiscard]] ShortfallStore &shortfalls() { return m_shortfalls; }
    [[nodiscard]] WalletStore &wallet() { return m_wallet; }
    [[nodiscard]] ClientSettings &settings() { return m_settings; }

    // The server's time: the real time moved on by what the control API advanced it. Every
    // expiry, lock, deadline and timestamp reads it, so tests can see a month pass at once.
    // Timers (the simulated technician, the hub's intervals) keep to the real time.
    [[nodiscard]] QDateTime now() const;
    [[nodiscard]] qint64 clockOffsetMs() const { return m_clockOffsetMs; }
    // The largest total the clock may be moved ahead: far enough for any lifetime the server
    // knows, short of where dates stop being representable.
    static constexpr qint64 kMaxClockOffsetMs = 100LL * 366 * 24 * 60 * 60 * 1000;
    // Moves the clock ahead by `ms` (from 0); false, and nothing moved, when the total would
    // pass kMaxClockOffsetMs.
    bool advanceClock(qint64 ms);

    // Compacts the account's event stream as a restarted server would find it: the newest
    // `keep` events (all when nothing) renumbered from 1 in their order. The jobs' unread
    // sections and the seen markers follow the new numbers, and every session that read the
    // stream before gets one reset.
    void renumberEvents(qint64 accountId, std::optional<qint64> keep);

    // Back to the seeded accounts, their mail, price list and settings, and to the real time;
    // sessions, other mail, files, jobs, events, unread jobs and seen markers are dropped. Then the reset listener runs (the hub's connections
    // live outside this state).
    void reset();
    void setResetListener(std::function<void()> listener) { m_resetListener = std::move(listener); }

    // The signed-in caller behind the request's bearer token, or the refusal to send: 401
    // `session` for a missing, unknown or expired token, 403 `suspended` when the account was
    // suspended after signing in.
    [[nodiscard]] std::variant<Caller, Reply> authenticate(const Request &request);

    // Appends an event of `kind` (about no job) to the streams of the accounts, or of every
    // account when none are named.
    void announce(const QString &kind, const QList<qint64> &accountIds = {});

    // Moves the account's balance by `units` (negative: a debit) and writes the movement to its
    // ledger, so the balance and the history never disagree. Every change of a balance goes
    // through here. Appends no event: the caller knows which one the change is part of.
    const LedgerEntry &postMovement(Account &account, const QString &kind, qint64 units,
                                    const QString &reason, const QString &jobId = {});

    // What the owner's wallet is missing to pay the job's price: the price less the balance and
    // the overdraft allowance, 0 when covered. A delivery is settled exactly when this is 0, and a
    // shortfall offer is for exactly this amount, so both read it from here.
    [[nodiscard]] qint64 shortfallUnits(const Job &job);

    // The jobs of the account with unread updates: first the ids set through the control API
    // (PUT /_dev/unread-jobs, kept as given), then every job of the account with a section whose
    // sequence is above the account's seen marker for it, oldest first.
    [[nodiscard]] QStringList unreadJobIds(qint64 accountId) const;
    // Whether a section of the job holds an event its owner has not marked seen.
    [[nodiscard]] bool isUnread(const Job &job) const;

    // Told when a customer submits a request (`submitted`) or posts a chat message (`message`),
    // for the simulated technician.
    using CustomerListener = std::function<void(const QString &jobId, const QString &what)>;
    void setCustomerListener(CustomerListener listener)
    {
        m_customerListener = std::move(listener);
    }
    void customerActed(const QString &jobId, const QString &what) const;

    // Stores a new job and appends its first event (`received` or `catalog-accepted`), which
    // opens the job's Details section.
    Job &createJob(Job job, const QString &eventKind);

    // Signs what a quote depends on: the chosen operations, the vehicle's brand and ECU, the
    // wallet kind, the tier, the price list's version and the price found. Signed with a key
    // made when the process starts, so a client cannot make one up or alter one.
    [[nodiscard]] QString quoteFingerprint(const QList<qint64> &ids, const EcuFilter &filter,
                                           const QString &walletKind, const QString &tierId,
                                           const PriceBreakdown &price) const;

private:
    Options m_options;
    // Hashing the seeded passwords is the slow part of a reset, so it happens once.
    AccountStore m_seededAccounts;
    AccountStore m_accounts;
    SessionStore m_sessions;
    Outbox m_outbox;
    FileStore m_files;
    EventStore m_events;
    PriceList m_seededPriceList;
    PriceList m_priceList;
    JobStore m_jobs;
    Ledger m_ledger;
    ShortfallStore m_shortfalls;
    WalletStore m_wallet;
    ClientSettings m_settings;
    QByteArray m_quoteKey;
    qint64 m_clockOffsetMs = 0;
    std::function<void()> m_resetListener;
    CustomerListener m_customerListener;
};

} // namespace orvdev
