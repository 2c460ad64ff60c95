#pragma once

#include "core/query/queryhandle.h"
#include "core/session/clientconfig.h"
#include "core/session/me.h"
#include "core/session/sessionqueries.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orv {

class ApiClient;
class PreferenceStore;
class QueryCache;
class TokenStore;

// Whether a user is signed in, who it is (Me, from /me) and the server's settings for this
// client (ClientConfig, from /client/config), both held in the query cache.
//
// Status, checked in this order: no tokens → Anonymous; a Me that is not an administrator's →
// Authenticated (even when a later refetch failed); a failed /me → Offline for a `network`
// failure, else Anonymous; otherwise Loading.
//
// `start` must be called once the token store has loaded. Administrator accounts are refused,
// the interface language follows Me's stored language ("it"/"en" only), the API client's
// signed-out handler and token changes made by another running copy are followed. `changed`
// fires whenever status, me or config may have changed. UI thread only; the cache, API client
// and stores must outlive it.
class SessionProvider final : public QObject {
    Q_OBJECT
public:
    enum class Status { Anonymous, Loading, Offline, Authenticated };

    static constexpr qint64 kConfigFreshMs = 600'000;
    static constexpr qint64 kMeFreshMs = 20'000;
    // How often the token stamp of other running copies is looked at.
    static constexpr int kWatchIntervalMs = 5'000;

    SessionProvider(QueryCache &cache, ApiClient &api, TokenStore &tokens, PreferenceStore &prefs,
                    QObject *parent = nullptr);
    ~SessionProvider() override;

    void start();

    [[nodiscard]] Status status() const;
    // The signed-in user while Authenticated, otherwise nothing.
    [[nodiscard]] std::optional<Me> me() const;
    // The configuration of the current server, or the defaults until one has been fetched.
    [[nodiscard]] ClientConfig config() const;

    // Signs in; fails with the error to show (the server's, or code "admin" for an
    // administrator account).
    [[nodiscard]] QCoro::Task<void> signIn(QString email, QString password, bool keep);
    // Signs out here whatever the server answers; never fails.
    [[nodiscard]] QCoro::Task<void> signOut();
    // Reads /me and the configuration again at once (the offline screen's Retry).
    void retry();

    // The interface language was changed here and the account does not hold it yet (its save
    // runs, or failed): until the account confirms it, a Me that carries another language leaves
    // the interface as the user set it. A later call replaces the language held.
    void holdLanguage(const QString &lang);
    // The account now holds `lang` (its save succeeded): the hold ends when it is the one held.
    void releaseLanguage(const QString &lang);
    [[nodiscard]] std::optional<QString> heldLanguage() const { return m_heldLanguage; }

Q_SIGNALS:
    void changed();

private:
    void observeConfig();
    void setTokensPresent(bool present);
    void dropSignedInData();
    void onMeChanged();
    void refuseAdministrator();
    QCoro::Task<void> logoutQuietly();

    QueryCache &m_cache;
    ApiClient &m_api;
    TokenStore &m_tokens;
    PreferenceStore &m_prefs;
    std::unique_ptr<QueryHandle> m_config;
    std::unique_ptr<QueryHandle> m_me;
    std::function<void()> m_unsubscribePrefs;
    QTimer m_watch;
    QString m_configBase;
    std::optional<Me> m_seenMe;
    std::optional<QString> m_heldLanguage;
    bool m_tokensPresent = false;
};

} // namespace orv

Q_DECLARE_METATYPE(orv::Me)
Q_DECLARE_METATYPE(orv::ClientConfig)
