#include "account/settings/settingsmodel.h"

#include "core/api/apiclient.h"
#include "core/async/detached.h"
#include "core/i18n/i18nprovider.h"
#include "core/query/querycache.h"
#include "core/session/sessionprovider.h"
#include "core/session/sessionqueries.h"
#include "core/storage/preferences.h"
#include "core/storage/preferencestore.h"
#include "shell/feedback/feedbackprovider.h"
#include "shell/services/desktop.h"
#include "shell/shellcontext.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace orv::account {

namespace {

// Stores the language with the account. Runs on the long-lived services only: the screen may
// close while the request runs.
QCoro::Task<void> storeLanguage(ApiClient &api, SessionProvider &session, QueryCache &cache,
                                Billing billing, QString lang)
{
    RequestOptions options;
    options.method = u"PUT"_s;
    options.body = QJsonObject{{u"billing"_s, billing.toJson()}, {u"language"_s, lang}};
    QCoro::Task<std::optional<QJsonValue>> request = api.apiRequest(u"/me"_s, options);
    co_await std::move(request);
    session.releaseLanguage(lang);
    cache.invalidate(sessionqueries::me());
}

} // namespace

SettingsModel::SettingsModel(ScreenContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_serverText(context.prefs.get().server)
{
    m_unsubscribe = context.prefs.subscribe([this] { Q_EMIT changed(); });
    connect(&context.live, &LiveUpdates::connectedChanged, this, &SettingsModel::changed);
    runDetached(context.desktop.notificationPermission(), this, [this](QString permission) {
        m_permission = std::move(permission);
        Q_EMIT changed();
    });
}

SettingsModel::~SettingsModel()
{
    m_unsubscribe();
}

QString SettingsModel::language() const
{
    return m_context.i18n.lang();
}

bool SettingsModel::notificationsTicked() const
{
    return m_context.prefs.get().notifications && m_permission == u"granted"_s;
}

bool SettingsModel::notificationsAvailable() const
{
    return m_permission != u"unsupported"_s;
}

bool SettingsModel::sound() const
{
    return m_context.prefs.get().sound;
}

bool SettingsModel::connected() const
{
    return m_context.live.connected();
}

void SettingsModel::setLanguage(const QString &lang)
{
    if (lang == language())
        return;
    // Until the account holds the new language, a Me that still carries the old one must not
    // switch the interface back (a balance change refetches Me at any moment).
    m_context.session.holdLanguage(lang);
    m_context.i18n.setLang(lang);
    const std::optional<Me> me = m_context.session.me();
    if (!me)
        return;
    FeedbackProvider *feedback = &m_context.feedback;
    I18nProvider *i18n = &m_context.i18n;
    runDetached(storeLanguage(m_context.api, m_context.session, m_context.cache, me->billing,
                              m_context.i18n.lang()),
                [feedback, i18n](std::exception_ptr failure) {
                    feedback->error(i18n->t(u"common.error"_s),
                                    i18n->error(ErrorInfo::from(failure)));
                });
}

QCoro::Task<void> SettingsModel::setNotifications(bool on)
{
    QPointer<SettingsModel> self(this);
    PreferenceStore &prefs = m_context.prefs;
    if (on && m_permission != u"granted"_s) {
        QCoro::Task<QString> request = m_context.desktop.requestNotificationPermission();
        const QString answer = co_await std::move(request);
        if (!self)
            co_return;
        m_permission = answer;
        Q_EMIT changed();
        if (answer == u"denied"_s) {
            m_context.feedback.error(m_context.i18n.t(u"settings.permissionDenied"_s));
            co_return;
        }
    }
    PreferencesPatch patch;
    patch.notifications = on;
    prefs.set(patch);
}

void SettingsModel::setSound(bool on)
{
    PreferencesPatch patch;
    patch.sound = on;
    m_context.prefs.set(patch);
}

void SettingsModel::test()
{
    const QString title = m_context.i18n.t(u"settings.testTitle"_s);
    const QString body = m_context.i18n.t(u"settings.testBody"_s);
    if (sound())
        m_context.desktop.playTone();
    // The desktop sends it only when permitted, whatever the notifications preference says.
    runDetached(m_context.desktop.notify(title, body));
    m_context.feedback.info(title, body);
}

void SettingsModel::setServerText(const QString &text)
{
    m_serverText = text;
}

QCoro::Task<SettingsModel::ServerOutcome> SettingsModel::saveServer()
{
    const std::optional<QString> address = acceptedServerAddress(m_serverText);
    if (!address) {
        m_context.feedback.error(m_context.i18n.t(u"settings.serverInvalid"_s));
        co_return ServerOutcome::Invalid;
    }
    PreferenceStore &prefs = m_context.prefs;
    if (*address == prefs.get().server)
        co_return ServerOutcome::Unchanged;

    QueryCache &cache = m_context.cache;
    SessionProvider &session = m_context.session;
    ConfirmRequest request;
    request.message = m_context.i18n.t(u"settings.serverConfirm"_s);
    request.danger = true;
    QCoro::Task<bool> asked = m_context.feedback.confirm(request);
    const bool confirmed = co_await std::move(asked);
    if (!confirmed)
        co_return ServerOutcome::Declined;

    // From here on the screen goes away with the signed-in area; only the services are used.
    QCoro::Task<void> signOut = session.signOut();
    co_await std::move(signOut);
    // Emptied before the server changes, so the new server's configuration is read into a clean
    // cache instead of being thrown away while it arrives.
    cache.remove({});
    PreferencesPatch patch;
    patch.server = *address;
    prefs.set(patch);
    co_return ServerOutcome::Changed;
}

} // namespace orv::account
