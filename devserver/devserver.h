#pragma once

#include "accountapi.h"
#include "authapi.h"
#include "catalogapi.h"
#include "devcontrolapi.h"
#include "eventsapi.h"
#include "faultinjector.h"
#include "filesapi.h"
#include "hub.h"
#include "immoapi.h"
#include "joblistapi.h"
#include "jobsapi.h"
#include "jobworkapi.h"
#include "profileapi.h"
#include "router.h"
#include "serverstate.h"
#include "simulator.h"
#include "walletapi.h"

#include <QtHttpServer/QAbstractHttpServer>

#include <memory>

QT_BEGIN_NAMESPACE
class QHttpServerResponder;
class QTcpSocket;
QT_END_NAMESPACE

namespace orvdev {

// The HTTP front of the local server. Every request goes through the same steps:
//   1. /_dev/ requests go straight to the control API;
//   2. a matching fault rule answers instead of the server (or delays, or drops the connection,
//      or lets the request through and cuts or corrupts the answer of an /api or /pay route);
//   3. /hubs/client requests go to the hub, which may answer later (streams, long polls);
//   4. /api requests without "X-Orvanta-Wallets: 2" are refused with 426 `upgrade_required`;
//   5. the route's handler answers; an unknown path answers 404 `not_found`.
// WebSocket upgrades take the same steps, but are answered at once: QHttpServer completes the
// upgrade when handleRequest() accepts it and calls missingHandler() when it does not.
// Lives on the thread that runs the event loop, like everything it owns.
class DevServer final : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit DevServer(const Options &options, QObject *parent = nullptr);
    ~DevServer() override;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    using ResponderPtr = std::shared_ptr<QHttpServerResponder>;

    // What missingHandler() answers to an upgrade that handleRequest() refused.
    struct UpgradeRefusal {
        Reply reply;
        bool drop = false;
    };

    bool handleUpgrade(const Request &request);
    void applyFault(const FaultInjector::Fault &fault, Request request, ResponderPtr responder);
    void dispatch(const Request &request, const ResponderPtr &responder);
    // Sends `reply` as a cutting or corrupting rule spoils it.
    static void writeSpoiled(const FaultInjector::Fault &fault, Reply reply,
                             QHttpServerResponder &responder, QTcpSocket &socket);
    [[nodiscard]] Reply serve(const Request &request);

    ServerState m_state;
    FaultInjector m_faults;
    Hub m_hub;
    AuthApi m_auth;
    AccountApi m_accounts;
    ProfileApi m_profile;
    FilesApi m_files;
    ImmoApi m_immo;
    CatalogApi m_catalog;
    JobsApi m_jobs;
    JobWorkApi m_jobWork;
    JobListApi m_jobList;
    EventsApi m_events;
    WalletApi m_wallet;
    DevControlApi m_control;
    Router m_apiRouter;
    Router m_controlRouter;
    // The local payment provider's pages (/pay/...), reached from a browser without a token.
    Router m_pageRouter;
    std::unique_ptr<Simulator> m_simulator; // with --simulate only
    std::optional<UpgradeRefusal> m_upgradeRefusal;
};

} // namespace orvdev
