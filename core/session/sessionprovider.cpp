/*
 * Derives the session state from three things: whether tokens are present, the cached /me read and
 * the cached configuration read. Sign-in, sign-out, the API client's signed-out handler and token
 * changes from another copy all end in the m_tokensPresent flag, which also switches the /me query
 * on and off. Each answer of that query passes through onMeChanged, which turns administrators
 * away and applies the account's language before listeners hear of it.
 */
#include "core/session/sessionprovider.h"

#include "core/api/apiclient.h"
#include "core/query/querycache.h"
#include "core/session/sessionqueries.h"
#include "core/storage/preferencestore.h"
#include "core/storage/tokenstore.h"

using namespace Qt::StringLiterals;

namespace orv {

SessionProvider::SessionProvider(QueryCache &cache, ApiClient &api, TokenStore &tokens,
                                 PreferenceStore &prefs, QObject *parent)
    : QObject(parent)
    , m_cache(cache)
    , m_api(api)
    , m_tokens(tokens)
    , m_prefs(prefs)
    , m_config(std::make_unique<QueryHandle>(cache))
    , m_me(std::make_unique<QueryHandle>(cache))
{
    connect(m_config.get(), &QueryHandle::changed, this, &SessionProvider::changed);
    connect(m_me.get(), &QueryHandle::changed, this, &SessionProvider::onMeChanged);
}

SessionProvider::~SessionProvider()
{
    // Empty when start never ran, and calling an empty std::function throws.
    if (m_unsubscribePrefs)
        m_unsubscribePrefs();
    m_api.setSignedOutHandler({});
}

void SessionProvider::start()
{
    // The flag is set directly because dropSignedInData disables the query and emits changed
    // itself; setTokensPresent would emit a second time.
    m_api.setSignedOutHandler([this] {
        m_tokensPresent = false;
        dropSignedInData();
    });
    m_unsubscribePrefs = m_prefs.subscribe([this] {
        // Other preference changes arrive here too, such as the language written by onMeChanged;
        // only a new server base needs another configuration query.
        if (m_prefs.serverBase() != m_configBase)
            observeConfig();
    });
    connect(&m_tokens, &TokenStore::changedElsewhere, this, [this] {
        const bool present = m_tokens.get().has_value();
        setTokensPresent(present);
        // The other copy may have signed in as someone else, so the held Me has to be read again
        // even when the flag did not change.
        if (present)
            m_cache.invalidate(sessionqueries::me());
        else
            dropSignedInData();
    });
    m_watch.setInterval(kWatchIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, [this] { m_tokens.syncFromOtherCopies(); });
    m_watch.start();

    observeConfig();
    // Read before setQuery, whose enabled option depends on it.
    m_tokensPresent = m_tokens.get().has_value();
    // The function captures the API client rather than this, so a read still running after the
    // provider is gone does not touch it.
    m_me->setQuery(
        sessionqueries::me(),
        [api = &m_api]() -> QCoro::Task<QVariant> {
            const std::optional<QJsonValue> answer = co_await api->apiRequest(u"/me"_s);
            co_return QVariant::fromValue(
                Me::fromJson(answer ? answer->toObject() : QJsonObject()));
        },
        QueryOptions{.staleTimeMs = kMeFreshMs, .enabled = m_tokensPresent});
    Q_EMIT changed();
}

void SessionProvider::observeConfig()
{
    m_configBase = m_prefs.serverBase();
    // The server base is part of the key, so each server has its own entry. With one delay in the
    // list, a failed read is tried again after 1000 ms and a second failure is final.
    m_config->setQuery(
        sessionqueries::clientConfig(m_configBase),
        [api = &m_api]() -> QCoro::Task<QVariant> {
            RequestOptions options;
            options.auth = false;
            try {
                const std::optional<QJsonValue> answer =
                    co_await api->apiRequest(u"/client/config"_s, options);
                co_return QVariant::fromValue(
                    ClientConfig::fromJson(answer ? answer->toObject() : QJsonObject()));
            } catch (const ApiError &error) {
                // A server without a configuration of its own: the defaults serve.
                if (error.status() != 404)
                    throw;
            }
            co_return QVariant::fromValue(ClientConfig());
        },
        QueryOptions{.staleTimeMs = kConfigFreshMs,
                     .retry = RetryPolicy::always({1000}),
                     .enabled = !m_configBase.isEmpty()});
}

SessionProvider::Status SessionProvider::status() const
{
    if (!m_tokensPresent)
        return Status::Anonymous;
    if (me())
        return Status::Authenticated;
    // While a new attempt runs after a failure, the status is Loading, not the old failure.
    if (m_me->isError() && !m_me->isFetching()) {
        const std::optional<ApiError> error = m_me->apiError();
        return error && error->code() == u"network"_s ? Status::Offline : Status::Anonymous;
    }
    return Status::Loading;
}

std::optional<Me> SessionProvider::me() const
{
    if (!m_tokensPresent || !m_me->hasData())
        return std::nullopt;
    Me me = m_me->value<Me>();
    // Keeps an administrator's data from counting as signed in, even before refuseAdministrator
    // has removed it.
    if (me.admin)
        return std::nullopt;
    return me;
}

ClientConfig SessionProvider::config() const
{
    return m_config->hasData() ? m_config->value<ClientConfig>() : ClientConfig();
}

void SessionProvider::retry()
{
    if (m_tokensPresent)
        m_me->refetch();
    m_config->refetch();
}

QCoro::Task<void> SessionProvider::signIn(QString email, QString password, bool keep)
{
    const QString trimmed = email.trimmed();
    RequestOptions login;
    login.auth = false;
    login.body = QJsonObject{{u"email"_s, trimmed}, {u"password"_s, password}};
    const std::optional<QJsonValue> tokens = co_await m_api.apiRequest(u"/auth/login"_s, login);

    // Stored before /me is asked, since that request needs them. The flag waits until the account
    // is accepted.
    m_tokens.start(tokens ? tokens->toObject() : QJsonObject(), keep);
    PreferencesPatch patch;
    patch.keepSignedIn = keep;
    // Signing in without keep also erases an address saved earlier.
    patch.savedEmail = keep ? trimmed : QString();
    m_prefs.set(patch);

    Me me;
    try {
        const std::optional<QJsonValue> answer = co_await m_api.apiRequest(u"/me"_s);
        me = Me::fromJson(answer ? answer->toObject() : QJsonObject());
    } catch (...) {
        // Not signed in after all: no half sign-in is left behind.
        m_tokens.clear();
        throw;
    }
    if (me.admin) {
        // Awaited before the clear, because the logout needs the token.
        co_await logoutQuietly();
        m_tokens.clear();
        throw ApiError(u"admin"_s, u"Gli account amministratore usano il pannello web."_s, 403);
    }
    // The answer is stored before the flag goes up, so status can move straight to Authenticated
    // without passing through Loading.
    m_cache.setData(sessionqueries::me(), QVariant::fromValue(me));
    setTokensPresent(true);
}

QCoro::Task<void> SessionProvider::signOut()
{
    co_await logoutQuietly();
    m_tokens.clear();
    setTokensPresent(false);
    dropSignedInData();
}

QCoro::Task<void> SessionProvider::logoutQuietly()
{
    RequestOptions options;
    options.body = QJsonObject();
    try {
        co_await m_api.apiRequest(u"/auth/logout"_s, options);
    } catch (...) {
        // Signing out here never depends on the server.
    }
}

void SessionProvider::setTokensPresent(bool present)
{
    if (m_tokensPresent == present)
        return;
    // Set before setEnabled, so an onMeChanged caused by it already sees the new value.
    m_tokensPresent = present;
    m_me->setEnabled(present);
    Q_EMIT changed();
}

void SessionProvider::holdLanguage(const QString &lang)
{
    m_heldLanguage = lang;
}

void SessionProvider::releaseLanguage(const QString &lang)
{
    // A late release leaves a newer choice alone: after holding "en" and then "it", releasing "en"
    // keeps "it" held.
    if (m_heldLanguage == lang)
        m_heldLanguage.reset();
}

void SessionProvider::dropSignedInData()
{
    // Forgotten so that the same account signing in again counts as new and its language is
    // applied again.
    m_seenMe.reset();
    // The next account speaks for itself.
    m_heldLanguage.reset();
    // Disabled before the entries go, so the handle has no reason to read /me again for a
    // signed-out user.
    m_me->setEnabled(false);
    m_cache.removeAllExcept({sessionqueries::clientConfigs()});
    Q_EMIT changed();
}

void SessionProvider::onMeChanged()
{
    if (m_tokensPresent && m_me->hasData()) {
        const Me held = m_me->value<Me>();
        if (held.admin) {
            refuseAdministrator();
            return;
        }
        // Only a new Me speaks for the user's language: the handle also changes while a read
        // runs, and the user may have picked another language since the last answer.
        if (held == m_seenMe) {
            Q_EMIT changed();
            return;
        }
        // The first answer always gets here, because an empty m_seenMe equals no Me.
        m_seenMe = held;
        const QString language = held.language;
        // The account caught up with a change made here: nothing is held any more.
        if (m_heldLanguage && *m_heldLanguage == language)
            m_heldLanguage.reset();
        // With "en" held, a Me carrying "it" changes nothing; one carrying "en" has just ended the
        // hold above. Other languages are ignored.
        if (!m_heldLanguage && (language == u"it"_s || language == u"en"_s)
            && language != m_prefs.get().language) {
            PreferencesPatch patch;
            patch.language = language;
            m_prefs.set(patch);
        }
    }
    Q_EMIT changed();
}

void SessionProvider::refuseAdministrator()
{
    // The logout still carries the current token, so it goes out before the tokens are cleared.
    logoutQuietly();
    m_tokens.clear();
    // Cleared before the handle and cache are touched, so a change signal from them cannot enter
    // this refusal again.
    m_tokensPresent = false;
    m_seenMe.reset();
    m_me->setEnabled(false);
    m_cache.remove(sessionqueries::me());
    Q_EMIT changed();
}

} // namespace orv
