/*
 * Runs the HTTP and WebSocket side of the development server and connects the API classes to one
 * shared ServerState. A request goes to the control router, or past the fault rules to the hub,
 * the payment pages or the API router. WebSocket upgrades take their own path: handleUpgrade()
 * stores a refusal, which missingHandler() then sends. Events appended to the state are passed on
 * to the hub, and a reset of the state also resets the hub and the simulator.
 */
#include "devserver.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <QtNetwork/QTcpSocket>
#include <QtWebSockets/QWebSocket>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

const QString kControlPrefix = u"/_dev/"_s;
const QString kApiPrefix = u"/api/"_s;

bool isWebSocketUpgrade(const Request &request)
{
    return request.header("upgrade"_ba).trimmed().toLower() == "websocket"_ba;
}

// Callers use this only for faults that set a status; 500 is the fallback. Content-Type is sent
// only when the fault names one.
Reply faultReply(const FaultInjector::Fault &fault)
{
    Reply reply;
    reply.status = fault.status.value_or(500);
    reply.body = fault.body;
    if (!fault.contentType.isEmpty())
        reply.headers.append({"Content-Type"_ba, fault.contentType});
    return reply;
}

} // namespace

// Members are initialised in the order in which the class declares them, not in the order of this
// list. m_state has to be declared before the objects that receive a reference to it, and m_faults
// before m_control.
DevServer::DevServer(const Options &options, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_state(options)
    , m_hub(m_state)
    , m_auth(m_state)
    , m_accounts(m_state)
    , m_profile(m_state)
    , m_files(m_state)
    , m_catalog(m_state)
    , m_jobs(m_state)
    , m_jobWork(m_state)
    , m_jobList(m_state)
    , m_events(m_state)
    , m_wallet(m_state)
    , m_control(m_state, m_faults)
{
    m_auth.addRoutes(m_apiRouter);
    m_accounts.addRoutes(m_apiRouter);
    m_profile.addRoutes(m_apiRouter);
    m_files.addRoutes(m_apiRouter);
    m_immo.addRoutes(m_apiRouter);
    m_catalog.addRoutes(m_apiRouter);
    m_jobs.addRoutes(m_apiRouter);
    m_jobWork.addRoutes(m_apiRouter);
    m_jobList.addRoutes(m_apiRouter);
    m_events.addRoutes(m_apiRouter);
    m_wallet.addRoutes(m_apiRouter);
    m_wallet.addPageRoutes(m_pageRouter);
    m_wallet.addControlRoutes(m_controlRouter);
    m_control.addRoutes(m_controlRouter);
    m_profile.addControlRoutes(m_controlRouter);
    m_catalog.addControlRoutes(m_controlRouter);
    m_jobs.addControlRoutes(m_controlRouter);
    m_jobWork.addControlRoutes(m_controlRouter);
    m_jobList.addControlRoutes(m_controlRouter);
    m_events.addControlRoutes(m_controlRouter);
    m_hub.addControlRoutes(m_controlRouter);

    m_state.events().setAppendListener([this](qint64 accountId) { m_hub.notify(accountId); });
    if (options.simulate)
        m_simulator = std::make_unique<Simulator>(m_state, options.simulateStepMs);
    // The simulator exists only when the options ask for it, so the listener tests the pointer
    // each time it runs.
    m_state.setResetListener([this] {
        m_hub.reset();
        if (m_simulator)
            m_simulator->reset();
    });
    // Takes every pending connection, because one signal may stand for several. release() gives up
    // ownership, so the hub is responsible for the socket from then on.
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (hasPendingWebSocketConnections())
            m_hub.adoptWebSocket(nextPendingWebSocketConnection().release());
    });
}

DevServer::~DevServer() = default;

bool DevServer::handleRequest(const QHttpServerRequest &httpRequest, QTcpSocket *socket)
{
    Request request = Request::from(httpRequest);
    // Upgrades branch off before a responder is made, since a refused one is answered by
    // missingHandler() with a responder of its own.
    if (isWebSocketUpgrade(request))
        return handleUpgrade(request);
    // Shared because the answer may be written after this method has returned, from a fault's
    // timer or by the hub.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(httpRequest, socket));

    // Control requests are handled before the fault rules are consulted, so a rule that matches
    // every path cannot stop a test from clearing it.
    if (request.path.startsWith(kControlPrefix)) {
        const auto noCaller = [](const Request &) -> std::variant<Caller, Reply> {
            return Caller{};
        };
        writeReply(*responder, m_controlRouter.dispatch(request, noCaller)
                                   .value_or(Reply::error(404, u"not_found"_s)));
        return true;
    }
    if (std::optional<FaultInjector::Fault> fault = m_faults.take(request.method, request.path)) {
        applyFault(*fault, std::move(request), std::move(responder));
        return true;
    }
    dispatch(request, responder);
    return true;
}

// The first matching reason wins: a fault's drop, a fault's status, a path that is not the hub's,
// then the hub's own check. A fault with neither drop nor status changes nothing here, although
// take() has already been called for it.
bool DevServer::handleUpgrade(const Request &request)
{
    std::optional<UpgradeRefusal> refusal;
    // An upgrade is answered before handleRequest() returns, so a fault's delay is skipped.
    std::optional<FaultInjector::Fault> fault;
    if (!request.path.startsWith(kControlPrefix))
        fault = m_faults.take(request.method, request.path);
    if (fault && fault->drop)
        refusal = UpgradeRefusal{Reply(), true};
    else if (fault && fault->status)
        refusal = UpgradeRefusal{faultReply(*fault)};
    else if (!Hub::isHubPath(request.path))
        refusal = UpgradeRefusal{Reply::error(404, u"not_found"_s)};
    else if (std::optional<Reply> hubRefusal = m_hub.checkUpgrade(request))
        refusal = UpgradeRefusal{std::move(*hubRefusal)};
    // Assigned even when empty, so a refusal left over from an earlier request cannot reach this
    // one. The method returns true only if nothing was stored.
    m_upgradeRefusal = std::move(refusal);
    return !m_upgradeRefusal;
}

void DevServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Takes the refusal out of the member, so it answers a single request. Requests that arrive
    // here without one get a plain 404.
    const std::optional<UpgradeRefusal> refusal = std::exchange(m_upgradeRefusal, std::nullopt);
    if (refusal && refusal->drop) {
        socket->abort();
        return;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    writeReply(responder, refusal ? refusal->reply : Reply::error(404, u"not_found"_s));
}

void DevServer::dispatch(const Request &request, const ResponderPtr &responder)
{
    // The hub writes its answer through the responder itself, while serve() returns a Reply that
    // is written at once.
    if (Hub::isHubPath(request.path))
        m_hub.handle(request, responder);
    else
        writeReply(*responder, serve(request));
}

void DevServer::applyFault(const FaultInjector::Fault &fault, Request request,
                           ResponderPtr responder)
{
    // Always answered from the event loop, never inside QHttpServer's read handler: the
    // connection may be gone by then (the client gave up), and QHttpServerResponder keeps a raw
    // socket pointer, so the socket is checked through a QPointer before anything is written.
    QPointer<QTcpSocket> socket = responder->socket();
    // The lambda owns copies of the fault and the request, since the caller's objects are gone
    // when it runs. A delay of 0 still waits for the event loop. With `this` as context, the timer
    // does not fire after the server is destroyed.
    QTimer::singleShot(fault.delayMs, this,
                       [this, fault, socket, responder, request = std::move(request)] {
                           if (!socket || socket->state() != QAbstractSocket::ConnectedState)
                               return;
                           // A dropped request is not served at all, so it has no effect on the
                           // state.
                           if (fault.drop) {
                               socket->abort();
                               return;
                           }
                           // Here the request is served first and only its answer is damaged, so
                           // its changes to the state remain: the client sees a failure although
                           // the work was done. Hub paths are left out because the hub produces no
                           // Reply that could be spoiled.
                           if (fault.spoilsAnswer() && !Hub::isHubPath(request.path)) {
                               writeSpoiled(fault, serve(request), *responder, *socket);
                               return;
                           }
                           // A fault without a status, such as a pure delay, ends in the normal
                           // handling.
                           if (!fault.status) {
                               dispatch(request, responder);
                               return;
                           }
                           writeReply(*responder, faultReply(fault));
                       });
}

void DevServer::writeSpoiled(const FaultInjector::Fault &fault, Reply reply,
                             QHttpServerResponder &responder, QTcpSocket &socket)
{
    // Corruption comes before the cut, so a fault can ask for both, and the promised length is
    // that of the corrupted body.
    if (fault.corrupt)
        reply.body = FaultInjector::corrupted(std::move(reply.body));
    if (!fault.cutAfter) {
        writeReply(responder, reply);
        return;
    }
    // The headers promise the whole body; the connection ends after the first bytes, as when a
    // link breaks in the middle of an answer. disconnectFromHost sends what was written first.
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    // With a body of 500 bytes and cutAfter 100, the header says 500 but only 100 bytes follow. A
    // cutAfter beyond the end sends the whole body and then still closes the connection.
    responder.writeHeader("Content-Length"_ba, QByteArray::number(reply.body.size()));
    responder.writeBody(
        reply.body.left(qsizetype(qMin<qint64>(*fault.cutAfter, reply.body.size()))));
    socket.disconnectFromHost();
}

Reply DevServer::serve(const Request &request)
{
    // Payment pages come first because they need neither a signed-in caller nor the wallet header
    // checked below.
    if (request.path.startsWith(u"/pay/"_s)) {
        const auto noCaller = [](const Request &) -> std::variant<Caller, Reply> {
            return Caller{};
        };
        return m_pageRouter.dispatch(request, noCaller).value_or(Reply::error(404, u"not_found"_s));
    }
    if (!request.path.startsWith(kApiPrefix))
        return Reply::error(404, u"not_found"_s);
    // The header announces a client that understands wallets kept in euros as well as credits.
    if (request.header("x-orvanta-wallets"_ba).trimmed() != "2"_ba)
        return Reply::error(426, u"upgrade_required"_s);
    // Reached only after the header check, so a client without the right header gets 426 whether
    // or not its token is valid. An empty result from the router means that no route matched and
    // becomes a 404.
    const auto authenticate = [this](const Request &r) { return m_state.authenticate(r); };
    return m_apiRouter.dispatch(request, authenticate).value_or(Reply::error(404, u"not_found"_s));
}

} // namespace orvdev
