#pragma once

#include "realtime/feed/hublink.h"

#include <memory>

class QNetworkAccessManager;
class QUrl;

namespace orv {

class ApiClient;

namespace signalr {
class HubConnection;
}

// The hub connection the realtime service uses: the server's SignalR hub at
// serverBase + "/hubs/client", a fresh access token from the API client for every attempt,
// and the server's `update` invocation as the request to read.
class SignalRHubLink final : public HubLink {
    Q_OBJECT
public:
    SignalRHubLink(const QUrl &hub, QNetworkAccessManager &network, ApiClient &api,
                   QObject *parent = nullptr);
    ~SignalRHubLink() override;

    [[nodiscard]] State state() const override;
    [[nodiscard]] QCoro::Task<void> start() override;
    void stop() override;

    [[nodiscard]] signalr::HubConnection &connection() { return *m_connection; }

private:
    std::unique_ptr<signalr::HubConnection> m_connection;
};

} // namespace orv
