#include "simulator.h"

#include "serverstate.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTimer>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

// A quote's amount per requested function, in the wallet's minor units.
qint64 quotedUnitsPerFunction(const QString &walletKind)
{
    return walletKind == u"eur"_s ? 6000 : 80;
}

} // namespace

Simulator::Simulator(ServerState &state, int stepMs, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_work(state)
    , m_stepMs(stepMs)
{
    m_state.setCustomerListener([this](const QString &jobId, const QString &what) {
        const int generation = m_generation;
        if (what == u"submitted"_s)
            follow(jobId);
        else if (what == u"case"_s)
            QTimer::singleShot(m_stepMs, this,
                               [this, jobId, generation] { decide(jobId, generation); });
        else if (what == u"message"_s)
            QTimer::singleShot(m_stepMs, this,
                               [this, jobId, generation] { answer(jobId, generation); });
    });
}

void Simulator::reset()
{
    ++m_generation;
}

void Simulator::follow(const QString &jobId)
{
    const int generation = m_generation;
    QTimer::singleShot(m_stepMs, this, [this, jobId, generation] { advance(jobId, generation); });
}

void Simulator::advance(const QString &jobId, int generation)
{
    Job *job = generation == m_generation ? m_state.jobs().find(jobId) : nullptr;
    if (!job)
        return;
    m_work.refresh(*job);
    const QString state = job->operational;
    if (state == u"received"_s || state == u"waiting"_s) {
        if (job->quoteState == u"pending"_s || job->quoteState == u"expired"_s) {
            const qint64 units = quotedUnitsPerFunction(job->walletKind)
                                 * std::max<qsizetype>(1, job->requested.size());
            (void)m_work.step(*job, u"quote"_s, {{u"units"_s, units}});
        } else if (job->quoteState == u"accepted"_s) {
            (void)m_work.step(*job, u"start"_s, {});
        } else if (job->quoteState == u"rejected"_s) {
            return; // nothing more to do until someone moves it
        } else if (job->quoteState == u"sent"_s && job->quotes.size() == 1) {
            // A second look at the work brings a revised quote, so the customer sees versions.
            const qint64 first = job->quotes.first().toObject().value(u"units"_s).toInteger();
            (void)m_work.step(*job, u"quote"_s,
                              {{u"units"_s, std::max<qint64>(1, first * 9 / 10)},
                               {u"note"_s, u"Preventivo rivisto: sconto applicato."_s}});
        }
        // A quote that was sent waits for the customer's answer.
    } else if (state == u"working"_s || state == u"revision"_s) {
        (void)m_work.step(*job, u"verify"_s, {});
    } else if (state == u"verification"_s) {
        (void)m_work.step(*job, u"deliver"_s,
                          {{u"notes"_s, u"Lavorazione completata, checksum corretto."_s}});
        return; // delivered: the simulated work ends here
    } else {
        return; // delivered, closed or cancelled
    }
    follow(jobId);
}

void Simulator::decide(const QString &jobId, int generation)
{
    Job *job = generation == m_generation ? m_state.jobs().find(jobId) : nullptr;
    if (!job)
        return;
    bool revision = false;
    for (const QJsonValue &value : QJsonArray(job->cases)) {
        const QJsonObject jobCase = value.toObject();
        if (jobCase.value(u"state"_s).toString() != u"pending"_s)
            continue;
        revision = revision || jobCase.value(u"kind"_s).toString() == u"revision"_s;
        (void)m_work.decideCase(*job, jobCase.value(u"id"_s).toString(), true,
                                u"Richiesta accolta: procediamo come indicato."_s);
    }
    // An accepted revision puts the work back in hand: the technician takes it up again.
    if (revision && job->operational == u"revision"_s)
        follow(jobId);
}

void Simulator::answer(const QString &jobId, int generation)
{
    Job *job = generation == m_generation ? m_state.jobs().find(jobId) : nullptr;
    if (!job)
        return;
    m_work.readCustomerMessages(*job);
    m_work.technicianMessage(*job, u"Grazie, abbiamo letto il tuo messaggio: ti aggiorniamo qui."_s,
                             false);
}

} // namespace orvdev
