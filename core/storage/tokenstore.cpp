#include "core/storage/tokenstore.h"

#include "core/storage/keyvaluestore.h"
#include "core/storage/preferencestore.h"
#include "core/storage/randomid.h"
#include "core/storage/secretvault.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr auto kScope = "scope"_L1;

QByteArray encode(const QJsonObject &record)
{
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

std::optional<QJsonObject> decode(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

TokenStore::TokenStore(KeyValueStore &persistent, KeyValueStore &perRun, SecretVault &vault,
                       const PreferenceStore &prefs, QObject *parent)
    : QObject(parent)
    , m_persistent(persistent)
    , m_perRun(perRun)
    , m_vault(vault)
    , m_prefs(prefs)
{
}

QString TokenStore::storageKey()
{
    return KeyValueStore::fullKey(kKey.toString());
}

QCoro::Task<void> TokenStore::load()
{
    co_await askVault();
}

QCoro::Task<void> TokenStore::loadKept()
{
    if (m_loaded || m_persistent.read(kKey.toString())) {
        co_await askVault();
        co_return;
    }
    // Nothing kept here: the session can start without the credential store's answer.
    m_loaded = true;
    m_vaultAvailable = true;
}

QCoro::Task<void> TokenStore::askVault()
{
    if (m_asked)
        co_return;
    QPointer<TokenStore> self(this);
    const SecretVault::ReadResult result = co_await m_vault.read();
    if (!self || m_asked)
        co_return;
    m_asked = true;
    // Asked after `loadKept`: this run may already have written, or learnt from a refused write.
    const bool late = m_loaded;
    m_loaded = true;
    if (result.status == SecretVault::ReadStatus::Unavailable) {
        const bool lost = !late || m_vaultAvailable;
        m_vaultAvailable = false;
        if (lost)
            Q_EMIT vaultLost();
        co_return;
    }
    if (!late)
        m_vaultAvailable = true;
    // A change made while the read was under way is newer than what the vault held.
    if (result.status != SecretVault::ReadStatus::Found || m_version != 0)
        co_return;
    const std::optional<QJsonObject> stamp = m_persistent.read(kKey.toString());
    if (!stamp) {
        // Without the stamp the record was meant to be gone (a sign-out whose delete failed):
        // never resurrect it, and try the delete again.
        ++m_version;
        writeThrough();
    } else if (!late) {
        m_knownStamp = stamp;
        m_persistentRecord = decode(result.secret);
    }
    // A stamp that appeared after a start without one is another running copy's sign-in: the
    // stamp watch (syncFromOtherCopies) takes it up and tells the session.
}

QCoro::Task<void> TokenStore::waitUntilWritten()
{
    QPointer<TokenStore> self(this);
    while (self && m_writing)
        co_await qCoro(this, &TokenStore::written);
}

QCoro::Task<void> TokenStore::syncFromOtherCopies()
{
    QPointer<TokenStore> self(this);
    co_await waitUntilWritten();
    if (!self || !m_vaultAvailable)
        co_return;
    const std::optional<QJsonObject> stamp = m_persistent.read(kKey.toString());
    if (stamp == m_knownStamp)
        co_return;
    m_knownStamp = stamp;
    const quint64 version = m_version;
    std::optional<QJsonObject> record;
    if (stamp) {
        const SecretVault::ReadResult result = co_await m_vault.read();
        if (!self)
            co_return;
        if (result.status == SecretVault::ReadStatus::Unavailable)
            co_return;
        if (result.status == SecretVault::ReadStatus::Found)
            record = decode(result.secret);
    }
    // Our own change made while reading is newer than what we read.
    if (version != m_version)
        co_return;
    m_persistentRecord = std::move(record);
    Q_EMIT changedElsewhere();
}

std::optional<QJsonObject> TokenStore::get() const
{
    const std::optional<QJsonObject> record =
        m_persistentRecord ? m_persistentRecord : m_perRun.read(kKey.toString());
    if (!record)
        return std::nullopt;
    const QJsonValue scope = record->value(kScope);
    if (!scope.isString() || scope.toString() != m_prefs.serverScope())
        return std::nullopt;
    return record;
}

void TokenStore::start(QJsonObject record, bool keep)
{
    record.insert(kScope, m_prefs.serverScope());
    m_perRun.remove(kKey.toString());
    if (keep && m_vaultAvailable) {
        setPersistent(record);
    } else {
        setPersistent(std::nullopt);
        m_perRun.write(kKey.toString(), record);
    }
    Q_EMIT changed();
}

void TokenStore::set(QJsonObject record)
{
    record.insert(kScope, m_prefs.serverScope());
    const bool persistent =
        m_persistentRecord.has_value()
        || (!m_perRun.read(kKey.toString()) && m_prefs.get().keepSignedIn && m_vaultAvailable);
    if (persistent)
        setPersistent(record);
    else
        m_perRun.write(kKey.toString(), record);
    Q_EMIT changed();
}

void TokenStore::clear()
{
    m_perRun.remove(kKey.toString());
    setPersistent(std::nullopt);
    Q_EMIT changed();
}

void TokenStore::setPersistent(std::optional<QJsonObject> record)
{
    // Nothing was kept and nothing can be: no round trip to an unreachable credential store.
    if (!record && !m_persistentRecord && !m_vaultAvailable)
        return;
    m_persistentRecord = std::move(record);
    ++m_version;
    if (!m_writing)
        writeThrough();
}

// Writes the newest persistent record to the vault, one write at a time, until the vault holds
// what the mirror holds. A refused write moves the record to the per-run store for this run.
QCoro::Task<void> TokenStore::writeThrough()
{
    QPointer<TokenStore> self(this);
    m_writing = true;
    for (;;) {
        const quint64 version = m_version;
        const std::optional<QJsonObject> snapshot = m_persistentRecord;
        // Named, not a temporary inside the co_await: g++ 12 destroys such temporaries twice.
        std::optional<QByteArray> secret;
        if (snapshot)
            secret = encode(*snapshot);
        const bool stored = co_await m_vault.write(std::move(secret));
        if (!self)
            co_return;
        if (version != m_version)
            continue;
        if (!stored && snapshot) {
            const bool lost = m_vaultAvailable && m_loaded;
            m_vaultAvailable = false;
            m_persistentRecord.reset();
            m_perRun.write(kKey.toString(), *snapshot);
            if (lost)
                Q_EMIT vaultLost();
            break;
        }
        // The stamp says "the credential store holds tokens"; it goes even when a delete
        // failed, so the leftover record is ignored (and deleted) at the next start.
        if (snapshot)
            m_knownStamp = QJsonObject{{u"changedAt"_s, QDateTime::currentMSecsSinceEpoch()},
                                       {u"change"_s, randomId()}};
        else
            m_knownStamp.reset();
        m_persistent.write(kKey.toString(), m_knownStamp);
        break;
    }
    m_writing = false;
    Q_EMIT written();
}

} // namespace orv
