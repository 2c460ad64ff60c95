// What the client kept from an earlier run and reads back at start: the preferences, a user's
// event state, a request draft, the change stamp of the tokens and the token record itself (from
// the credential store or the per-run store). Any of them may be damaged or written by another
// version.
#include "core/storage/draftstore.h"
#include "core/storage/eventstatestore.h"
#include "core/storage/memorystore.h"
#include "core/storage/preferencestore.h"
#include "core/storage/secretvault.h"
#include "core/storage/tokenstore.h"
#include "fuzz/fuzzsupport.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace orv;
using namespace Qt::StringLiterals;

namespace {

// A credential store that answers at once, so the token store's coroutines finish before they
// return and need no event loop.
class FixedVault final : public SecretVault {
public:
    explicit FixedVault(std::optional<QByteArray> secret)
        : m_secret(std::move(secret))
    {
    }
    QCoro::Task<ReadResult> read() override
    {
        if (!m_secret)
            co_return ReadResult{ReadStatus::NotFound, {}};
        co_return ReadResult{ReadStatus::Found, *m_secret};
    }
    QCoro::Task<bool> write(std::optional<QByteArray> secret) override
    {
        m_secret = std::move(secret);
        co_return true;
    }

private:
    std::optional<QByteArray> m_secret;
};

QString textOf(FuzzedDataProvider &input)
{
    return QString::fromStdString(input.ConsumeRandomLengthString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    MemoryStore persistent;
    MemoryStore perRun;
    persistent.writeText(KeyValueStore::fullKey(u"prefs"_s), textOf(input));

    PreferenceStore prefs(persistent, textOf(input));
    const Preferences &loaded = prefs.get();
    fuzz::check(Preferences::merged(Preferences::defaults(u"it"_s), loaded.toJson()) == loaded,
                "preferences survive being written and read again");
    fuzz::check(!prefs.serverBase().endsWith(u'/'), "the server base has no trailing slash");
    (void)acceptedServerAddress(loaded.server);

    const QString user = textOf(input);
    persistent.writeText(KeyValueStore::fullKey(u"state:"_s + prefs.serverScope() + u':' + user),
                         textOf(input));
    EventStateStore events(persistent, prefs);
    const EventState state = events.get(user);
    events.set(u"again"_s, state);
    fuzz::check(events.get(u"again"_s) == state, "an event state survives being stored");

    persistent.writeText(
        KeyValueStore::fullKey(u"draft:tuning:"_s + prefs.serverScope() + u':' + user),
        textOf(input));
    DraftStore drafts(persistent, prefs);
    (void)drafts.get(DraftFlow::Tuning, user);

    // The tokens: a stamp in the persistent store, the record in the credential store, and a
    // per-run record for when nothing was kept.
    persistent.writeText(TokenStore::storageKey(), textOf(input));
    perRun.writeText(TokenStore::storageKey(), textOf(input));
    const QByteArray secret = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());
    FixedVault vault(secret.isEmpty() ? std::nullopt : std::optional(secret));
    TokenStore tokens(persistent, perRun, vault, prefs);
    (void)tokens.load();
    if (const std::optional<QJsonObject> record = tokens.get())
        fuzz::check(record->value(u"scope"_s).toString() == prefs.serverScope(),
                    "only the tokens of the current server are handed out");
    return 0;
}
