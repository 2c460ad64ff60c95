#pragma once

#include "jobs/records/jobsummary.h"

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QSet>
#include <QtCore/QString>

namespace orv {

struct Address;

namespace jobs {

// The jobs list's filter, as it lives in the screen's address (/jobs?plate=AB&open=1). The plate
// and the dates go to the server; `open` and `unread` only filter what is loaded.
struct JobListFilter {
    QString plate;
    QString from;
    QString to;
    bool open = false;
    bool unread = false;

    [[nodiscard]] static JobListFilter fromAddress(const Address &address);
    // "/jobs" with the parameters that are set, in the order plate, from, to, open, unread.
    [[nodiscard]] QString toAddress() const;
    // Whether any of the five parameters is set.
    [[nodiscard]] bool isSet() const;
    // Whether the server-side part (plate, from, to) equals the other's.
    [[nodiscard]] bool sameServerPart(const JobListFilter &other) const;

    friend bool operator==(const JobListFilter &, const JobListFilter &) = default;
};

// The pages of the list loaded so far for one server-side filter: what the query cache holds.
struct JobListPages {
    QList<QList<JobSummary>> pages;
    // The last page held exactly a page's worth of entries, so another may follow.
    bool more = false;
};

// The rows of all pages, once each and in display order: of two copies of one job the one with
// the larger `version` (the first met on equal versions), newest `lastActivity` first (compared
// as text, which is chronological for the server's timestamps), then the larger id as text.
// `ids`, when given, receives the ids of the rows (as mergePage keeps them).
[[nodiscard]] QList<JobSummary> mergePages(const QList<QList<JobSummary>> &pages,
                                           QSet<QString> *ids = nullptr);
// The steps of mergePages, for adding one more page to rows merged before: the page's jobs join
// `rows` (replacing a copy only with a larger version; new ones at the end, in the page's order),
// unordered — true when a row already there was replaced; then the display order. Rows whose
// first `sorted` are in display order and were not replaced need only the rest sorted and merged
// in. `ids`, when given, holds the ids of `rows` and is kept so: a page none of whose jobs is
// held then joins without a walk over every row held.
bool mergePage(QList<JobSummary> &rows, const QList<JobSummary> &page,
               QSet<QString> *ids = nullptr);
void sortRows(QList<JobSummary> &rows, qsizetype sorted = 0);

// Whether a row passes the client-side part of the filter. A row is unread when its flag says so
// or the live unread set holds its id.
[[nodiscard]] bool isUnread(const JobSummary &row, const QSet<QString> &unreadJobs);
[[nodiscard]] bool passesFilter(const JobSummary &row, const JobListFilter &filter,
                                const QSet<QString> &unreadJobs);

// A date of the filter form: exactly yyyy-MM-dd and a real day.
[[nodiscard]] bool isFilterDate(const QString &text);

} // namespace jobs

} // namespace orv

Q_DECLARE_METATYPE(orv::jobs::JobListPages)
