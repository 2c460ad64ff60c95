#pragma once

#include <QtCore/QObject>

#include <qcoro/qcorotask.h>

namespace orv {

// The push connection as the realtime service sees it: started and stopped, and telling when
// the server asks for a read and how the connection fares. The SignalR hub connection is the one
// real kind; tests use a scripted one.
class HubLink : public QObject {
    Q_OBJECT
public:
    enum class State { Disconnected, Connecting, Connected, Reconnecting };

    using QObject::QObject;
    ~HubLink() override = default;

    [[nodiscard]] virtual State state() const = 0;
    // Connects; fails (throws) when no transport could be started.
    [[nodiscard]] virtual QCoro::Task<void> start() = 0;
    // Closes the connection and any reconnection in progress.
    virtual void stop() = 0;

Q_SIGNALS:
    // The server invoked `update`.
    void updateRequested();
    void reconnecting();
    void reconnected();
    // The connection ended for good (stopped, or a close that allows no reconnection).
    void closed();
};

} // namespace orv
