#include "devserver.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <QtNetwork/QTcpSocket>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

const QString kControlPrefix = u"/_dev/"_s;
const QString kApiPrefix = u"/api/"_s;

} // namespace

DevServer::DevServer(const Options &options, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_state(options)
    , m_auth(m_state)
    , m_accounts(m_state)
    , m_profile(m_state)
    , m_files(m_state)
    , m_control(m_state, m_faults)
{
    m_auth.addRoutes(m_apiRouter);
    m_accounts.addRoutes(m_apiRouter);
    m_profile.addRoutes(m_apiRouter);
    m_files.addRoutes(m_apiRouter);
    m_immo.addRoutes(m_apiRouter);
    m_control.addRoutes(m_controlRouter);
}

DevServer::~DevServer() = default;

bool DevServer::handleRequest(const QHttpServerRequest &httpRequest, QTcpSocket *socket)
{
    Request request = Request::from(httpRequest);
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(httpRequest, socket));

    if (request.path.startsWith(kControlPrefix)) {
        const auto noCaller = [](const Request &) -> std::variant<Caller, Reply> {
            return Caller{};
        };
        send(*responder, m_controlRouter.dispatch(request, noCaller)
                             .value_or(Reply::error(404, u"not_found"_s)));
        return true;
    }
    if (std::optional<FaultInjector::Fault> fault = m_faults.take(request.method, request.path)) {
        applyFault(*fault, std::move(request), std::move(responder));
        return true;
    }
    send(*responder, serve(request));
    return true;
}

void DevServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    send(responder, Reply::error(404, u"not_found"_s));
}

void DevServer::applyFault(const FaultInjector::Fault &fault, Request request,
                           ResponderPtr responder)
{
    // Always answered from the event loop, never inside QHttpServer's read handler: the
    // connection may be gone by then (the client gave up), and QHttpServerResponder keeps a raw
    // socket pointer, so the socket is checked through a QPointer before anything is written.
    QPointer<QTcpSocket> socket = responder->socket();
    QTimer::singleShot(fault.delayMs, this, [this, fault, socket, responder,
                                             request = std::move(request)] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (fault.drop) {
            socket->abort();
            return;
        }
        if (!fault.status) {
            send(*responder, serve(request));
            return;
        }
        Reply reply;
        reply.status = *fault.status;
        reply.body = fault.body;
        if (!fault.contentType.isEmpty())
            reply.headers.append({"Content-Type"_ba, fault.contentType});
        send(*responder, reply);
    });
}

Reply DevServer::serve(const Request &request)
{
    if (!request.path.startsWith(kApiPrefix))
        return Reply::error(404, u"not_found"_s);
    // The header announces a client that understands wallets kept in euros as well as credits.
    if (request.header("x-orvanta-wallets"_ba).trimmed() != "2"_ba)
        return Reply::error(426, u"upgrade_required"_s);
    const auto authenticate = [this](const Request &r) { return m_state.authenticate(r); };
    return m_apiRouter.dispatch(request, authenticate).value_or(Reply::error(404, u"not_found"_s));
}

void DevServer::send(QHttpServerResponder &responder, const Reply &reply)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length"_ba, QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

} // namespace orvdev
