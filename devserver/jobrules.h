#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace orvdev {

// The rules that turn a job's state fields into what clients are shown. Plain functions of
// their arguments, so the whole table can be checked without a server.

// The Italian display label of a job. `openCaseKinds` holds the kinds (`cancel`, `modify`,
// `revision`) of the customer's cases still pending. Precedence: an ended job (cancelled,
// closed), a declined quote, a pending revision, a quote still to be sent or accepted, then the
// operational state with the delivery's.
[[nodiscard]] QString jobLabel(const QString &operational, const QString &quoteState,
                               const QString &deliveryState, const QStringList &openCaseKinds);

// What the customer may do now: `accept-quote` while a quote waits for an answer, `cancel`
// until the work goes under review, `modify` until the work starts, `revision` for two calendar
// months after the delivery was unlocked. A kind with a pending case is not offered again.
[[nodiscard]] QStringList jobActions(const QString &operational, const QString &quoteState,
                                     const QString &deliveryState, const QStringList &openCaseKinds,
                                     const QDateTime &unlockedAt, const QDateTime &now);

// The end of the revision period: the same local date and time two calendar months after
// `unlockedAt`, the day number kept and a day the target month lacks rolling over into the next
// month (31 December -> 3 March), as clients work it out.
[[nodiscard]] QDateTime revisionDeadline(const QDateTime &unlockedAt);

// The section of the job an event of `kind` belongs to (`Details`, `Chat`, `Quote`, `Requests`
// or `Delivery`).
[[nodiscard]] QString sectionOfEvent(const QString &kind);

} // namespace orvdev
