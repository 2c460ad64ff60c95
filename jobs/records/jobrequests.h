#pragma once

#include "jobs/records/jobrecord.h"
#include "shell/ui/theme.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// What the Quote, Requests and Delivery tabs read from a job record: which quote version takes
// an answer, which notice the quote state calls for, the kinds of case the customer may open and
// until when a revision may be asked. The server decides what is allowed (`actions`); these
// rules only say where its answer shows.
namespace orv::jobs {

// The largest `version` among the quotes; nothing without quotes.
[[nodiscard]] std::optional<qint64> latestQuoteVersion(const Job &job);

// Accept and Decline belong to the latest version only, and only while the server offers
// `accept-quote`: an older version still marked `sent` never takes an answer.
[[nodiscard]] bool takesQuoteAnswer(const Job &job, const QuoteVersion &quote);

// The catalogue key of the notice above the price lines, empty for none: only a job whose price
// is a quote gets one (`job.quoteToAccept` while sent, `job.quotePending` while pending or
// expired, `job.quoteRejected` once declined).
[[nodiscard]] QString quoteNoticeKey(const Job &job);

// The wallet kind the job's price lines and savings are in: the breakdown's own when it names
// one (it is what the amounts were computed in), else the job's.
[[nodiscard]] WalletKind priceLinesKind(const Job &job);

// `cancel`, `modify`, `revision`, in this order, each only when `actions` holds it.
[[nodiscard]] QStringList availableCaseKinds(const Job &job);

// The same local date and time `months` calendar months later. The day number is kept and a day
// the target month lacks rolls over into the following month (31 December + 2 months is 3 March,
// or 2 March in a leap year), the way the platform's calendar arithmetic does; adding months
// never clamps to the month's last day.
[[nodiscard]] QDateTime addCalendarMonths(const QDateTime &local, int months);

// Until when a revision may be asked: two calendar months after `unlockedAt`, in local time.
// Nothing without a valid `unlockedAt`.
[[nodiscard]] std::optional<QDateTime> revisionDeadline(const Job &job);

// Badge tones of the states of quote versions, cases and deliveries.
[[nodiscard]] theme::Tone quoteStateTone(const QString &state);
[[nodiscard]] theme::Tone caseStateTone(const QString &state);
[[nodiscard]] theme::Tone deliveryStateTone(const QString &state);

// The event kind that names a case of `kind` ("cancel" -> "cancel-requested"): the title of its
// button, card and dialog through the event labels.
[[nodiscard]] QString caseEventKind(const QString &kind);

} // namespace orv::jobs
