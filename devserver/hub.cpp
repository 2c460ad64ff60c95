/*
 * Runs the server side of a SignalR-style hub: it negotiates connections, attaches a transport to
 * them and pushes updates to an account's connections. A client first calls negotiate, which
 * creates a HubConnection and hands out its token; a GET or a WebSocket upgrade carrying that
 * token then claims one transport. WebSockets take two steps, checkUpgrade before the handshake
 * and adoptWebSocket after it. Connections stay in m_connections until their onEnded callback
 * removes them. The control routes switch transports off, make negotiation fail, or cut
 * connections during tests.
 */
#include "hub.h"

#include "crypto.h"
#include "serverstate.h"

#include <QtCore/QJsonArray>
#include <QtCore/QUrlQuery>
#include <QtWebSockets/QWebSocket>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

const QString kHubPath = u"/hubs/client"_s;
const QString kNegotiatePath = u"/hubs/client/negotiate"_s;

QString withoutTrailingSlash(const QString &path)
{
    // Removes a single slash, so "/hubs/client/" is accepted but "/hubs/client//" still fails the
    // comparison.
    return path.endsWith(u'/') ? path.chopped(1) : path;
}

// Browsers cannot put headers on a WebSocket or an event stream, so the access token may come as
// the `access_token` query parameter instead of the Authorization header.
Request withQueryToken(const Request &request)
{
    Request copy = request;
    const QString token = request.queryValue(u"access_token"_s);
    // A bearer token in the header takes precedence over the query. Rewriting the copy's header
    // lets authenticate work the same way for both sources.
    if (request.bearerToken().isEmpty() && !token.isEmpty())
        copy.headers.insert("authorization"_ba, "Bearer "_ba + token.toUtf8());
    return copy;
}

} // namespace

Hub::Hub(ServerState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    const Options &options = state.options();
    m_timing.keepAliveMs = options.hubKeepAliveMs;
    m_timing.timeoutMs = options.hubTimeoutMs;
    // The handshake gets at most 15 seconds and never longer than the general timeout: a timeout
    // of 30000 gives 15000, one of 5000 gives 5000.
    m_timing.handshakeMs = std::min(15000, options.hubTimeoutMs);
    m_timing.pollMs = options.hubPollMs;
}

Hub::~Hub() = default;

bool Hub::isHubPath(const QString &path)
{
    // The slash is part of the prefix so that a neighbour such as "/hubs/clients" is not taken for
    // a hub path.
    return path == kHubPath || path.startsWith(kHubPath + u'/');
}

void Hub::handle(const Request &request, const ResponderPtr &responder)
{
    const QString path = withoutTrailingSlash(request.path);
    if (path == kNegotiatePath) {
        writeReply(*responder, request.method == "POST"_ba
                                   ? negotiate(request)
                                   : Reply::error(405, u"method_not_allowed"_s));
        return;
    }
    if (path == kHubPath) {
        handleConnectionRequest(request, responder);
        return;
    }
    // Reached by paths below the hub that isHubPath accepts but that have no meaning here, such as
    // "/hubs/client/other".
    writeReply(*responder, Reply::error(404, u"not_found"_s));
}

Reply Hub::negotiate(const Request &request)
{
    // Tested before authentication, so while the switch is on even a caller without a valid token
    // gets 503.
    if (m_switches.negotiateFails)
        return Reply::error(503, u"unavailable"_s);
    const auto outcome = m_state.authenticate(withQueryToken(request));
    if (const auto *refusal = std::get_if<Reply>(&outcome))
        return *refusal;
    const Caller caller = std::get<Caller>(outcome);

    // Version 0 clients use the public id as the token as well.
    const int version = request.queryValue(u"negotiateVersion"_s).toInt() >= 1 ? 1 : 0;
    const QString id = randomToken(16);
    // Later requests are matched by token, not by id. From version 1 on the two differ, so knowing
    // the public connectionId is not enough to find the connection.
    const QString token = version >= 1 ? randomToken(32) : id;
    auto *connection = new HubConnection(id, token, caller.account->id, m_timing, this);
    // The callback takes the connection out of the list when it ends; without it, lookups would go
    // on finding a finished connection.
    connection->onEnded = [this, connection] { remove(connection); };
    m_connections.push_back(connection);

    QJsonArray transports;
    // Transports that are switched off are left out of the offer. With every switch off the client
    // still gets a connection id, but an empty transport list.
    const auto offer = [&](HubTransport transport, QStringList formats) {
        if (isEnabled(transport))
            transports.append(
                QJsonObject{{u"transport"_s, transportName(transport)},
                            {u"transferFormats"_s, QJsonArray::fromStringList(formats)}});
    };
    offer(HubTransport::WebSockets, {u"Text"_s, u"Binary"_s});
    offer(HubTransport::ServerSentEvents, {u"Text"_s});
    offer(HubTransport::LongPolling, {u"Text"_s, u"Binary"_s});

    QJsonObject answer{{u"connectionId"_s, id},
                       {u"negotiateVersion"_s, version},
                       {u"availableTransports"_s, transports}};
    // A version 0 answer has no separate token field, because there the id already serves as the
    // token.
    if (version >= 1)
        answer.insert(u"connectionToken"_s, token);
    return Reply::json(answer);
}

void Hub::handleConnectionRequest(const Request &request, const ResponderPtr &responder)
{
    const auto found = connectionOf(request);
    if (const auto *refusal = std::get_if<Reply>(&found)) {
        writeReply(*responder, *refusal);
        return;
    }
    HubConnection *connection = std::get<HubConnection *>(found);
    // Read before anything is claimed, so the branches below decide on the state in which the
    // request arrived.
    const HubTransport current = connection->transport();

    if (request.method == "GET"_ba) {
        // Event streams and long polling share the same GET address, and the Accept header alone
        // tells them apart.
        const bool eventStream = request.header("accept"_ba).contains("text/event-stream");
        const HubTransport wanted =
            eventStream ? HubTransport::ServerSentEvents : HubTransport::LongPolling;
        // A follow-up poll goes straight to the connection, since the switch and the owner were
        // checked on the first one. Turning long polling off therefore stops new claims but not a
        // connection that is already polling.
        if (current == HubTransport::LongPolling && wanted == HubTransport::LongPolling) {
            connection->poll(responder);
            return;
        }
        // A connection keeps the transport it first claimed; an event-stream request on a polling
        // connection, for example, ends here with 409.
        if (current != HubTransport::None) {
            writeReply(*responder, Reply::error(409, u"conflict"_s,
                                                u"the connection already has a transport"_s));
            return;
        }
        if (!isEnabled(wanted)) {
            writeReply(*responder, Reply::error(404, u"not_found"_s,
                                                transportName(wanted) + u" is switched off"_s));
            return;
        }
        // Checked before claim, so a refused caller leaves the connection free for its real owner.
        if (std::optional<Reply> refusal = checkOwner(request, *connection)) {
            writeReply(*responder, *refusal);
            return;
        }
        // From here on other requests see the transport as taken. The first poll does not wait for
        // a second request: it is handed to poll at once.
        connection->claim(wanted);
        if (wanted == HubTransport::ServerSentEvents)
            connection->attachEventStream(responder);
        else
            connection->poll(responder);
        return;
    }
    if (request.method == "POST"_ba) {
        // POST carries client messages for event streams and long polling, the two transports
        // whose GET cannot send any.
        if (current == HubTransport::WebSockets) {
            writeReply(*responder, Reply::error(405, u"method_not_allowed"_s,
                                                u"WebSocket connections send on the socket"_s));
            return;
        }
        if (current == HubTransport::None) {
            writeReply(*responder, Reply::error(400, u"invalid_field"_s,
                                                u"the connection has no transport yet"_s));
            return;
        }
        connection->receive(request.body);
        writeReply(*responder, Reply{});
        return;
    }
    if (request.method == "DELETE"_ba) {
        if (current != HubTransport::LongPolling) {
            writeReply(*responder, Reply::error(400, u"invalid_field"_s,
                                                u"only long polling ends with DELETE"_s));
            return;
        }
        // The DELETE gets its own 202 through its own responder; ending the poll is left to
        // stopPolling.
        Reply accepted;
        accepted.status = 202;
        writeReply(*responder, accepted);
        connection->stopPolling();
        return;
    }
    writeReply(*responder, Reply::error(405, u"method_not_allowed"_s));
}

// Decides on a WebSocket upgrade before it happens: an empty result means go ahead, a Reply is the
// refusal to send. Success also claims the transport, so a second upgrade with the same token gets
// 409.
std::optional<Reply> Hub::checkUpgrade(const Request &request)
{
    if (withoutTrailingSlash(request.path) != kHubPath)
        return Reply::error(404, u"not_found"_s);
    const auto found = connectionOf(request);
    if (const auto *refusal = std::get_if<Reply>(&found))
        return *refusal;
    HubConnection *connection = std::get<HubConnection *>(found);
    if (connection->transport() != HubTransport::None)
        return Reply::error(409, u"conflict"_s, u"the connection already has a transport"_s);
    if (!isEnabled(HubTransport::WebSockets))
        return Reply::error(404, u"not_found"_s, u"WebSockets is switched off"_s);
    if (std::optional<Reply> refusal = checkOwner(request, *connection))
        return refusal;
    // adoptWebSocket accepts a socket only for a connection marked this way, so the claim has to
    // come before the upgrade finishes.
    connection->claim(HubTransport::WebSockets);
    return std::nullopt;
}

void Hub::adoptWebSocket(QWebSocket *socket)
{
    // The finished socket no longer comes with a Request, so the token is read again from the URL
    // it was opened with.
    const QString token =
        QUrlQuery(socket->requestUrl()).queryItemValue(u"id"_s, QUrl::FullyDecoded);
    const auto it = std::find_if(m_connections.cbegin(), m_connections.cend(),
                                 [&](const HubConnection *c) { return c->token() == token; });
    // The connection may have ended between the upgrade request and the finished upgrade.
    if (it == m_connections.cend() || (*it)->transport() != HubTransport::WebSockets) {
        // No connection takes this socket over, so it has to be disposed of here.
        socket->abort();
        socket->deleteLater();
        return;
    }
    (*it)->attachWebSocket(socket);
}

std::variant<HubConnection *, Reply> Hub::connectionOf(const Request &request)
{
    // The query parameter is called id but is compared with the token, which equals the public id
    // just for version 0 clients.
    const QString token = request.queryValue(u"id"_s);
    if (token.isEmpty())
        return Reply::error(400, u"invalid_field"_s, u"the connection id is missing"_s);
    const auto it = std::find_if(m_connections.cbegin(), m_connections.cend(),
                                 [&](const HubConnection *c) { return c->token() == token; });
    if (it == m_connections.cend())
        return Reply::error(404, u"not_found"_s, u"no such connection"_s);
    return *it;
}

// Holding the token is not enough to claim a transport: the caller must also sign in as the
// account that negotiated. An empty result means the owner is confirmed.
std::optional<Reply> Hub::checkOwner(const Request &request, const HubConnection &connection)
{
    const auto outcome = m_state.authenticate(withQueryToken(request));
    if (const auto *refusal = std::get_if<Reply>(&outcome))
        return *refusal;
    if (std::get<Caller>(outcome).account->id != connection.accountId())
        return Reply::error(403, u"forbidden"_s, u"the connection belongs to another account"_s);
    return std::nullopt;
}

bool Hub::isEnabled(HubTransport transport) const
{
    switch (transport) {
    case HubTransport::WebSockets:
        return m_switches.webSockets;
    case HubTransport::ServerSentEvents:
        return m_switches.serverSentEvents;
    case HubTransport::LongPolling:
        return m_switches.longPolling;
    case HubTransport::None:
        break;
    }
    return false;
}

void Hub::remove(HubConnection *connection)
{
    // Erased at once although deletion is deferred, so lookups and notifications no longer reach
    // the connection in the meantime.
    std::erase(m_connections, connection);
    // Usually called from inside one of the connection's own signal handlers.
    connection->deleteLater();
}

void Hub::notify(qint64 accountId)
{
    // Sending may end a connection (and so change the list) when its socket is gone.
    const std::vector<HubConnection *> connections = m_connections;
    // Pointers in the copy stay valid even if a connection is removed during the loop, because
    // remove defers deletion to the event loop.
    for (HubConnection *connection : connections) {
        if (connection->accountId() == accountId)
            connection->sendUpdate();
    }
}

void Hub::reset()
{
    // Loops over a copy, since an aborted connection may take itself out of m_connections through
    // onEnded.
    const std::vector<HubConnection *> connections = m_connections;
    for (HubConnection *connection : connections)
        connection->abort();
    // Returns the switches to their defaults, so settings from one test do not carry over to the
    // next.
    m_switches = {};
}

void Hub::addControlRoutes(Router &router)
{
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    router.add("GET"_ba, u"/_dev/hub"_s, Access::Public, bind(&Hub::showState));
    router.add("PUT"_ba, u"/_dev/hub"_s, Access::Public, bind(&Hub::configure));
    router.add("POST"_ba, u"/_dev/hub/drop"_s, Access::Public, bind(&Hub::drop));
}

Reply Hub::showState(const Call &)
{
    return Reply::json(stateJson());
}

Reply Hub::configure(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s, u"the body must be a JSON object"_s);
    // Changes go into a copy that is stored after every field has passed. With {"webSockets":
    // false, "longPolling": 1} the second field gives 400 and webSockets keeps its old value.
    Switches switches = m_switches;
    const std::pair<QString, bool *> fields[] = {
        {u"webSockets"_s, &switches.webSockets},
        {u"serverSentEvents"_s, &switches.serverSentEvents},
        {u"longPolling"_s, &switches.longPolling},
        {u"negotiateFails"_s, &switches.negotiateFails},
    };
    for (const auto &[name, value] : fields) {
        const QJsonValue given = body->value(name);
        // An absent field keeps its current setting, while an explicit null is not a boolean and
        // is refused.
        if (given.isUndefined())
            continue;
        if (!given.isBool())
            return Reply::error(400, u"invalid_field"_s, name + u" must be true or false"_s);
        *value = given.toBool();
    }
    m_switches = switches;
    return Reply::json(stateJson());
}

Reply Hub::drop(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s, u"the body must be a JSON object"_s);
    // A missing or non-boolean close counts as false and leads to abort, in which case error and
    // allowReconnect have no effect.
    const bool close = body->value(u"close"_s).toBool();
    // Stays empty unless a string was given, so close can tell "no error" from an error with empty
    // text.
    std::optional<QString> error;
    if (body->value(u"error"_s).isString())
        error = body->value(u"error"_s).toString();
    const bool allowReconnect = body->value(u"allowReconnect"_s).toBool();

    // Takes in connections of every account, including those that have negotiated but not yet
    // claimed a transport.
    const std::vector<HubConnection *> connections = m_connections;
    for (HubConnection *connection : connections) {
        if (close)
            connection->close(error, allowReconnect);
        else
            connection->abort();
    }
    return Reply::noContent();
}

QJsonObject Hub::stateJson() const
{
    QJsonArray connections;
    for (const HubConnection *connection : m_connections) {
        // Leaves out connections that were negotiated but have no transport yet, and those no
        // longer live, so the list can be shorter than m_connections.
        if (connection->transport() == HubTransport::None || !connection->isLive())
            continue;
        const Account *account = m_state.accounts().find(connection->accountId());
        // The account may be gone while its connection remains; the email is then an empty string.
        connections.append(QJsonObject{
            {u"email"_s, account ? account->email : QString()},
            {u"transport"_s, transportName(connection->transport())},
            {u"connectionId"_s, connection->id()},
            {u"ready"_s, connection->isReady()},
            {u"polling"_s, connection->isPolling()},
        });
    }
    return {{u"webSockets"_s, m_switches.webSockets},
            {u"serverSentEvents"_s, m_switches.serverSentEvents},
            {u"longPolling"_s, m_switches.longPolling},
            {u"negotiateFails"_s, m_switches.negotiateFails},
            {u"connections"_s, connections}};
}

} // namespace orvdev
