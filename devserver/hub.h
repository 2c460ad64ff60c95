#pragma once

#include "hubconnection.h"
#include "router.h"

#include <QtCore/QObject>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

QT_BEGIN_NAMESPACE
class QHttpServerResponder;
class QWebSocket;
QT_END_NAMESPACE

namespace orvdev {

class ServerState;

// The SignalR hub at /hubs/client (JSON hub protocol): negotiation, the three transports and
// the `update` push to every connection of an account whose event stream grew. Its switches and
// connections are driven from the control API:
//   GET  /_dev/hub        switches and live connections
//   PUT  /_dev/hub        {webSockets, serverSentEvents, longPolling, negotiateFails}
//   POST /_dev/hub/drop   ends every connection, cut or with a close message
// Lives on the event loop's thread and owns its connections.
class Hub final : public QObject {
public:
    using ResponderPtr = std::shared_ptr<QHttpServerResponder>;

    explicit Hub(ServerState &state, QObject *parent = nullptr);
    ~Hub() override;

    [[nodiscard]] static bool isHubPath(const QString &path);

    // A plain HTTP request under /hubs/client: negotiation, event stream, polls, sends and
    // deletes. Answered through the responder now or, for streams and polls, later.
    void handle(const Request &request, const ResponderPtr &responder);
    // A WebSocket upgrade: nothing when it may go ahead (its socket then comes through
    // adoptWebSocket), otherwise the refusal to answer instead.
    [[nodiscard]] std::optional<Reply> checkUpgrade(const Request &request);
    // Takes ownership of an upgraded socket and joins it to its connection.
    void adoptWebSocket(QWebSocket *socket);

    void addControlRoutes(Router &router);

    // Sends `update` to every connection of the account that finished its handshake.
    void notify(qint64 accountId);
    // Aborts every connection and switches every transport back on.
    void reset();

private:
    struct Switches {
        bool webSockets = true;
        bool serverSentEvents = true;
        bool longPolling = true;
        bool negotiateFails = false;
    };

    Reply negotiate(const Request &request);
    void handleConnectionRequest(const Request &request, const ResponderPtr &responder);
    // The connection named by the request's `id`, or the refusal (400 without id, 404 unknown).
    std::variant<HubConnection *, Reply> connectionOf(const Request &request);
    // Checks the access token of a transport's first request against the connection's owner.
    std::optional<Reply> checkOwner(const Request &request, const HubConnection &connection);
    [[nodiscard]] bool isEnabled(HubTransport transport) const;
    void remove(HubConnection *connection);

    Reply showState(const Call &call);
    Reply configure(const Call &call);
    Reply drop(const Call &call);
    [[nodiscard]] QJsonObject stateJson() const;

    ServerState &m_state;
    HubConnection::Timing m_timing;
    Switches m_switches;
    std::vector<HubConnection *> m_connections; // children, in negotiation order
};

} // namespace orvdev
