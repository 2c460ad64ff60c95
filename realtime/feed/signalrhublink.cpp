/*
 * Adapts the SignalR connection to the HubLink interface. Control goes down by plain forwarding of
 * start and stop; events come up as the connection's signals, relayed unchanged, and as its
 * `update` invocation, turned into updateRequested. No state is kept here: state() translates the
 * connection's own on each call.
 */
#include "realtime/feed/signalrhublink.h"

#include "core/api/apiclient.h"
#include "realtime/signalr/hubconnection.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace orv {

SignalRHubLink::SignalRHubLink(const QUrl &hub, QNetworkAccessManager &network, ApiClient &api,
                               QObject *parent)
    : HubLink(parent)
{
    // The token callback can run after the client is gone; the guarded pointer then reads null and
    // the callback gives an empty token.
    const QPointer<ApiClient> client(&api);
    m_connection =
        std::make_unique<signalr::HubConnection>(hub, network, [client]() -> QCoro::Task<QString> {
            if (!client)
                co_return QString();
            std::optional<QString> token;
            try {
                token = co_await client->getAccessToken();
            } catch (...) {
                // No token: the server refuses the negotiation and the attempt fails there.
            }
            // Past the await only the local token is read, not the client.
            co_return token.value_or(QString());
        });
    m_connection->on(u"update"_s, [this](const QJsonArray &) { Q_EMIT updateRequested(); });
    connect(m_connection.get(), &signalr::HubConnection::reconnecting, this,
            &HubLink::reconnecting);
    connect(m_connection.get(), &signalr::HubConnection::reconnected, this, &HubLink::reconnected);
    connect(m_connection.get(), &signalr::HubConnection::closed, this, &HubLink::closed);
}

SignalRHubLink::~SignalRHubLink() = default;

HubLink::State SignalRHubLink::state() const
{
    switch (m_connection->state()) {
    case signalr::HubConnection::State::Connecting:
        return State::Connecting;
    case signalr::HubConnection::State::Connected:
        return State::Connected;
    case signalr::HubConnection::State::Reconnecting:
        return State::Reconnecting;
    case signalr::HubConnection::State::Disconnected:
        // Leaves by the common return, so a value outside the enum also reads as Disconnected.
        break;
    }
    return State::Disconnected;
}

QCoro::Task<void> SignalRHubLink::start()
{
    co_await m_connection->start();
}

void SignalRHubLink::stop()
{
    m_connection->stop();
}

} // namespace orv
