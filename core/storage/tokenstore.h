#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orv {

class KeyValueStore;
class PreferenceStore;
class SecretVault;

// The sign-in tokens of the current server.
//
// Two places can hold the token record: the persistent one ("keep me signed in") and the per-run
// store. The persistent record never touches the disk in clear: it lives in the credential store
// (SecretVault), mirrored in memory so every read is immediate. Each change is written through to
// the vault in order; the persistent key-value store then gets a change stamp under "tokens"
// (no secret in it) so another running copy can notice the change.
//
// Where the credential store cannot be reached (or refuses a write), a sign-in behaves as if
// "keep me signed in" were off: the record goes to the per-run store and is gone at exit.
//
// The credential store is slow to ask the first time (on Linux the desktop may have to start its
// keyring for it), so a start that has nothing kept need not wait for it: `loadKept` reads it
// only when the stamp says it holds kept tokens, and the store is asked later, when the sign-in
// screen is up (`askVault`) or by the first write.
//
// `load` or `loadKept` must finish before the session reads tokens. UI thread only.
class TokenStore final : public QObject {
    Q_OBJECT
public:
    static constexpr QStringView kKey = u"tokens";

    TokenStore(KeyValueStore &persistent, KeyValueStore &perRun, SecretVault &vault,
               const PreferenceStore &prefs, QObject *parent = nullptr);

    // Reads the protected copy into memory. Resolves once; safe to await more than once.
    [[nodiscard]] QCoro::Task<void> load();
    // The same where the persistent store's stamp says the credential store holds kept tokens;
    // otherwise resolves at once without asking it, and the credential store counts as
    // reachable until `askVault` or a refused write finds otherwise.
    [[nodiscard]] QCoro::Task<void> loadKept();
    // Asks the credential store once per run (nothing when `load` already did): an unreachable
    // one makes vaultUnavailable() true and emits vaultLost; a record it holds without a stamp
    // (a sign-out whose delete failed) is deleted.
    [[nodiscard]] QCoro::Task<void> askVault();
    // Resolves when every change made so far has reached the credential store (or failed).
    [[nodiscard]] QCoro::Task<void> waitUntilWritten();

    // Picks up a change another running copy made (its stamp differs from the one we know):
    // re-reads the credential store and emits `changedElsewhere`. Waits for our own pending writes first.
    QCoro::Task<void> syncFromOtherCopies();

    [[nodiscard]] bool canKeepSignedIn() const { return m_vaultAvailable; }
    // True once the credential store was found unreachable or refused a write: for the rest of
    // the run no sign-in can be kept, whatever "keep me signed in" says. False before `load`
    // (or `loadKept`) has finished.
    [[nodiscard]] bool vaultUnavailable() const { return m_loaded && !m_vaultAvailable; }

    // The token record when it is scoped to the current server, else nothing. The persistent
    // record wins over the per-run one, even when its scope does not match.
    [[nodiscard]] std::optional<QJsonObject> get() const;
    // Tokens of a new sign-in: both places are cleared, then the record (scoped to the current
    // server) goes to the persistent place when `keep` is true, else to the per-run store.
    void start(QJsonObject record, bool keep);
    // Refreshed tokens stay where the sign-in put them; with no tokens anywhere, the preference
    // `keepSignedIn` decides.
    void set(QJsonObject record);
    void clear();

    [[nodiscard]] static QString storageKey();

Q_SIGNALS:
    // The record changed through this object (not emitted by `load`).
    void changed();
    // Every change so far has reached the credential store, or was moved to the per-run store
    // because the credential store refused it.
    void written();
    // syncFromOtherCopies found the tokens changed by another running copy.
    void changedElsewhere();
    // vaultUnavailable() became true; emitted at most once per run.
    void vaultLost();

private:
    void setPersistent(std::optional<QJsonObject> record);
    QCoro::Task<void> writeThrough();

    KeyValueStore &m_persistent;
    KeyValueStore &m_perRun;
    SecretVault &m_vault;
    const PreferenceStore &m_prefs;

    std::optional<QJsonObject> m_persistentRecord;
    // The change stamp as we last wrote or read it.
    std::optional<QJsonObject> m_knownStamp;
    bool m_vaultAvailable = false;
    bool m_loaded = false;
    // The credential store has answered a read this run.
    bool m_asked = false;
    bool m_writing = false;
    quint64 m_version = 0;
};

} // namespace orv
