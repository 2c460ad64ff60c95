#pragma once

#include "jobwork.h"

#include <QtCore/QObject>

namespace orvdev {

class ServerState;

// The simulated technician of `--simulate`. Every request submitted while it runs is moved on
// by one step each `stepMs`: a quote-priced job first gets a quote and waits for the customer's
// answer (one step later a revised second version follows), then the work starts, goes under review and is delivered (the processed file is
// published and paid when the wallet covers it). One step after each chat message of the
// customer, the technician reads the conversation and answers briefly; one step after a case
// (cancel, modify, revision) the technician accepts it with a reply.
//
// Driven by single-shot timers of the event loop it lives on; a job that someone else moved
// (the control API, a cancellation) is taken from wherever it is, and one that ended or
// vanished (a reset) is let go.
class Simulator final : public QObject {
    Q_OBJECT
public:
    Simulator(ServerState &state, int stepMs, QObject *parent = nullptr);

    // Forgets every job it was moving: timers still pending do nothing.
    void reset();

private:
    void follow(const QString &jobId);
    void advance(const QString &jobId, int generation);
    void answer(const QString &jobId, int generation);
    void decide(const QString &jobId, int generation);

    ServerState &m_state;
    JobWork m_work;
    int m_stepMs;
    int m_generation = 0;
};

} // namespace orvdev
