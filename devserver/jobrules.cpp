/*
 * Turns the state texts of a job into its label, the actions open to the customer and the section
 * an event belongs to. The functions keep no state and take the current time as an argument;
 * jobActions relies on revisionDeadline for the end of the revision period. Values are compared as
 * exact, case-sensitive text, and an unknown one falls through to a default.
 */
#include "jobrules.h"

using namespace Qt::StringLiterals;

namespace orvdev {

QString jobLabel(const QString &operational, const QString &quoteState,
                 const QString &deliveryState, const QStringList &openCaseKinds)
{
    // The first match wins, so the order of the tests is the precedence: a closed job with a
    // pending revision still reads "Chiusa".
    if (operational == u"cancelled"_s)
        return u"Annullata"_s;
    if (operational == u"closed"_s)
        return u"Chiusa"_s;
    if (quoteState == u"rejected"_s)
        return u"Preventivo rifiutato"_s;
    if (openCaseKinds.contains(u"revision"_s))
        return u"Revisione richiesta"_s;
    // An expired quote leaves the customer waiting for a new one.
    if (quoteState == u"pending"_s || quoteState == u"expired"_s)
        return u"In attesa preventivo"_s;
    if (quoteState == u"sent"_s)
        return u"In attesa accettazione"_s;
    if (operational == u"waiting"_s)
        return u"In attesa cliente"_s;
    if (operational == u"working"_s || operational == u"revision"_s)
        return u"In lavorazione"_s;
    if (operational == u"verification"_s)
        return u"In verifica"_s;
    if (operational == u"delivered"_s)
        return deliveryState == u"blocked"_s ? u"Pronta in attesa pagamento"_s : u"Consegnata"_s;
    return u"Ricevuta"_s;
}

QStringList jobActions(const QString &operational, const QString &quoteState,
                       const QString &deliveryState, const QStringList &openCaseKinds,
                       const QDateTime &unlockedAt, const QDateTime &now)
{
    QStringList actions;
    if (operational == u"cancelled"_s)
        return actions;
    // Closed jobs go on past this point, because a revision can still be asked for after closing;
    // cancelled ones have already left with no actions.
    const bool ended = operational == u"closed"_s;
    if (!ended && quoteState == u"sent"_s)
        actions.append(u"accept-quote"_s);
    const bool beforeReview =
        operational == u"received"_s || operational == u"waiting"_s || operational == u"working"_s;
    if (!ended && beforeReview && !openCaseKinds.contains(u"cancel"_s))
        actions.append(u"cancel"_s);
    const bool beforeWork = operational == u"received"_s || operational == u"waiting"_s;
    if (!ended && beforeWork && !openCaseKinds.contains(u"modify"_s))
        actions.append(u"modify"_s);
    const bool delivered = operational == u"delivered"_s || ended;
    // The deadline itself still counts. Without a valid unlock time no revision is offered.
    if (delivered && deliveryState == u"available"_s && unlockedAt.isValid()
        && now <= revisionDeadline(unlockedAt) && !openCaseKinds.contains(u"revision"_s))
        actions.append(u"revision"_s);
    return actions;
}

QDateTime revisionDeadline(const QDateTime &unlockedAt)
{
    if (!unlockedAt.isValid())
        return {};
    const QDateTime local = unlockedAt.toLocalTime();
    const QDate date = local.date();
    // Months are counted from 0 so the division carries the year: November gives 10 + 2 = 12,
    // which is January of the next year. 31 December gives 1 February plus 30 days, so 3 March, or
    // 2 March in a leap year.
    const int index = date.month() - 1 + 2;
    const QDate first(date.year() + index / 12, index % 12 + 1, 1);
    // QDate::addMonths would clamp 31 December to 28 February; the day runs over instead.
    return QDateTime(first.addDays(date.day() - 1), local.time());
}

QString sectionOfEvent(const QString &kind)
{
    if (kind == u"message"_s)
        return u"Chat"_s;
    if (kind.startsWith(u"quote"_s) || kind == u"accept-quote"_s || kind == u"reject-quote"_s)
        return u"Quote"_s;
    // The hyphen is part of the prefix, so a bare "cancel" falls through to "Details".
    if (kind.startsWith(u"cancel-"_s) || kind.startsWith(u"modify-"_s)
        || kind.startsWith(u"revision-"_s))
        return u"Requests"_s;
    if (kind == u"deliver"_s || kind == u"payment-settled"_s)
        return u"Delivery"_s;
    return u"Details"_s;
}

} // namespace orvdev
