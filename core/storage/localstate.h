#pragma once

#include "core/storage/draftstore.h"
#include "core/storage/eventstatestore.h"
#include "core/storage/memorystore.h"
#include "core/storage/preferencestore.h"
#include "core/storage/sqlitestore.h"
#include "core/storage/tokenstore.h"

#include <QtCore/QString>

#include <memory>

namespace orv {

class SecretVault;

// Everything the client keeps on this machine, opened once at start: the persistent store (a
// SQLite file in `dataDir`), the per-run store, and the stores built on them. Preferences are
// loaded here; tokens need `tokens().load()` before the session starts. UI thread only.
class LocalState final {
public:
    static constexpr QStringView kFileName = u"state.sqlite";

    LocalState(const QString &dataDir, std::unique_ptr<SecretVault> vault,
               const QString &systemLanguageTag);
    ~LocalState();

    LocalState(const LocalState &) = delete;
    LocalState &operator=(const LocalState &) = delete;

    [[nodiscard]] KeyValueStore &persistent() { return m_persistent; }
    [[nodiscard]] KeyValueStore &perRun() { return m_perRun; }
    [[nodiscard]] PreferenceStore &prefs() { return m_prefs; }
    [[nodiscard]] TokenStore &tokens() { return m_tokens; }
    [[nodiscard]] EventStateStore &eventState() { return m_eventState; }
    [[nodiscard]] DraftStore &drafts() { return m_drafts; }

private:
    SqliteStore m_persistent;
    MemoryStore m_perRun;
    std::unique_ptr<SecretVault> m_vault;
    PreferenceStore m_prefs;
    TokenStore m_tokens;
    EventStateStore m_eventState;
    DraftStore m_drafts;
};

} // namespace orv
