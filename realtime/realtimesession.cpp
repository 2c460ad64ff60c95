/*
 * Wires the realtime provider to the notifier, the notification menu, the layout's jobs marker and
 * the signed-in user. The provider passes events to the notifier, and its read signals bracket
 * them so that one read is handled as a group. Becoming active or getting back online wakes the
 * provider. The user id is pushed into it once at construction, again on every session change, and
 * cleared on destruction.
 */
#include "realtime/realtimesession.h"

#include "core/api/apiclient.h"
#include "core/async/detached.h"
#include "core/session/sessionprovider.h"
#include "core/storage/localstate.h"
#include "core/storage/preferencestore.h"
#include "realtime/feed/realtimeprovider.h"
#include "realtime/feed/signalrhublink.h"
#include "realtime/menu/notificationmenu.h"
#include "realtime/notify/eventnotifier.h"
#include "shell/layout/mainlayout.h"
#include "shell/services/desktop.h"
#include "shell/shellcontext.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtNetwork/QNetworkInformation>

using namespace Qt::StringLiterals;

namespace orv {

RealtimeSession::RealtimeSession(ShellContext &context, MainLayout &layout)
    : m_context(context)
    , m_layout(layout)
{
    ApiClient *api = &context.api;
    PreferenceStore *prefs = &context.prefs;
    m_provider = std::make_unique<RealtimeProvider>(
        context.api, context.cache, context.state.eventState(), context.clock,
        [api, prefs]() -> std::unique_ptr<HubLink> {
            // Built on each call, so a new link uses the server base that is current then.
            const QUrl hub(prefs->serverBase() + u"/hubs/client"_s);
            return std::make_unique<SignalRHubLink>(hub, api->network(), *api);
        });

    QWidget *window = layout.window();
    Desktop *desktop = &context.desktop;
    m_notifier = std::make_unique<EventNotifier>(
        context.prefs, context.i18n, context.navigation, context.feedback,
        EventNotifier::Outlets{
            [desktop] { desktop->playTone(); },
            [desktop](const QString &title, const QString &body) {
                runDetached(desktop->notify(title, body));
            },
            [window] { return window->isVisible() && !window->isMinimized(); },
        });
    // The callback dereferences m_notifier when an event arrives, so the notifier has to exist
    // before a user is set.
    m_provider->setNotifier([this](const ServerEvent &event) { m_notifier->notify(event); });
    // The events of one read are told together: a few at once, the rest in one summary.
    connect(m_provider.get(), &RealtimeProvider::readStarted, this,
            [this] { m_notifier->beginRead(); });
    connect(m_provider.get(), &RealtimeProvider::readEnded, this,
            [this] { m_notifier->endRead(); });

    m_menu = new NotificationMenu(*m_provider, context.i18n, context.navigation);
    layout.setNotificationMenu(m_menu);
    connect(m_provider.get(), &RealtimeProvider::unreadJobsChanged, this,
            [this] { m_layout.setJobsMarker(!m_provider->unreadJobs().isEmpty()); });

    // Reading at once when the user comes back to the window or the network returns.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    m_provider->wake();
            });
    // QNetworkInformation::instance() is null until a backend is loaded, so the connect must stay
    // inside this check. Without a backend, only activation wakes the provider from here.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    if (reachability == QNetworkInformation::Reachability::Online)
                        m_provider->wake();
                });
    }

    // The signal reports later changes only; the direct call after it picks up a user who is
    // already signed in. Both come last, once the notifier, menu and marker are connected.
    connect(&context.session, &SessionProvider::changed, this, &RealtimeSession::followUser);
    followUser();
}

RealtimeSession::~RealtimeSession()
{
    // Done in the body, while the notifier still exists: members are destroyed in reverse order,
    // the notifier before the provider.
    m_provider->setUser(QString());
}

void RealtimeSession::followUser()
{
    // No signed-in user becomes an empty id, the same value the destructor passes.
    const std::optional<Me> me = m_context.session.me();
    m_provider->setUser(me ? me->id : QString());
}

} // namespace orv
