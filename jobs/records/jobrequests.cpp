/*
 * Derives from a Job record which quote can be answered, which cases can be opened, until when
 * revisions run, and which message keys and tones present its states. The functions keep no state
 * and change nothing in the record. Permissions come from the server's action list, while states
 * are matched as exact strings with a fallback for unlisted values.
 */
#include "jobs/records/jobrequests.h"

using namespace Qt::StringLiterals;

namespace orv::jobs {

std::optional<qint64> latestQuoteVersion(const Job &job)
{
    std::optional<qint64> latest;
    for (const QuoteVersion &quote : job.quotes) {
        // Compares version numbers, so the order of the quotes does not matter; without quotes the
        // result stays empty.
        if (!latest || quote.version > *latest)
            latest = quote.version;
    }
    return latest;
}

bool takesQuoteAnswer(const Job &job, const QuoteVersion &quote)
{
    // An empty latest version equals no number, so a job without quotes never matches.
    return job.actions.contains(u"accept-quote"_s) && latestQuoteVersion(job) == quote.version;
}

QString quoteNoticeKey(const Job &job)
{
    // An absent flag is treated like false: no notice.
    if (job.quoteNeedsAcceptance != true)
        return {};
    if (job.quoteState == u"sent")
        return u"job.quoteToAccept"_s;
    if (job.quoteState == u"pending" || job.quoteState == u"expired")
        return u"job.quotePending"_s;
    if (job.quoteState == u"rejected")
        return u"job.quoteRejected"_s;
    return {};
}

WalletKind priceLinesKind(const Job &job)
{
    if (job.price && job.price->hasWalletKind)
        return job.price->walletKind;
    return job.walletKind;
}

QStringList availableCaseKinds(const Job &job)
{
    QStringList kinds;
    // This list fixes the result's order, whatever order the actions arrive in.
    for (const QString &kind : {u"cancel"_s, u"modify"_s, u"revision"_s}) {
        if (job.actions.contains(kind))
            kinds.append(kind);
    }
    return kinds;
}

QDateTime addCalendarMonths(const QDateTime &local, int months)
{
    if (!local.isValid())
        return {};
    const QDate date = local.date();
    const int index = date.month() - 1 + months;
    // Rounds down for negative indexes too: -1 gives the previous year and month 12.
    const int year = date.year() + (index >= 0 ? index / 12 : (index - 11) / 12);
    const int month = index - (year - date.year()) * 12 + 1;
    // From the first of the target month, the day number counts on and runs over its end.
    const QDate target = QDate(year, month, 1).addDays(date.day() - 1);
    return QDateTime(target, local.time(), local.timeSpec());
}

std::optional<QDateTime> revisionDeadline(const Job &job)
{
    if (job.unlockedAt.isEmpty())
        return std::nullopt;
    const QDateTime unlocked = QDateTime::fromString(job.unlockedAt, Qt::ISODateWithMs);
    if (!unlocked.isValid())
        return std::nullopt;
    // Months count from the local calendar day: 31 December gives 3 March, or 2 March in a leap
    // year.
    return addCalendarMonths(unlocked.toLocalTime(), 2);
}

theme::Tone quoteStateTone(const QString &state)
{
    if (state == u"accepted")
        return theme::Tone::Emerald;
    if (state == u"sent")
        return theme::Tone::Amber;
    if (state == u"rejected")
        return theme::Tone::Rose;
    return theme::Tone::Slate;
}

theme::Tone caseStateTone(const QString &state)
{
    if (state == u"accepted")
        return theme::Tone::Emerald;
    if (state == u"rejected")
        return theme::Tone::Rose;
    // Unlisted states show Amber here, not Slate as for quotes.
    return theme::Tone::Amber;
}

theme::Tone deliveryStateTone(const QString &state)
{
    if (state == u"available")
        return theme::Tone::Emerald;
    if (state == u"blocked")
        return theme::Tone::Orange;
    return theme::Tone::Slate;
}

QString caseEventKind(const QString &kind)
{
    return kind + u"-requested"_s;
}

} // namespace orv::jobs
