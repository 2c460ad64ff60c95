#include "jobs/list/joblistfilter.h"

#include "shell/navigation.h"
#include "shell/routes.h"

#include <QtCore/QDate>
#include <QtCore/QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orv::jobs {

JobListFilter JobListFilter::fromAddress(const Address &address)
{
    JobListFilter filter;
    filter.plate = address.queryValue(u"plate"_s).trimmed();
    filter.from = address.queryValue(u"from"_s);
    filter.to = address.queryValue(u"to"_s);
    filter.open = address.queryValue(u"open"_s) == u"1"_s;
    filter.unread = address.queryValue(u"unread"_s) == u"1"_s;
    return filter;
}

QString JobListFilter::toAddress() const
{
    QStringList query;
    if (!plate.isEmpty())
        query << u"plate="_s + encodeUriComponent(plate);
    if (!from.isEmpty())
        query << u"from="_s + encodeUriComponent(from);
    if (!to.isEmpty())
        query << u"to="_s + encodeUriComponent(to);
    if (open)
        query << u"open=1"_s;
    if (unread)
        query << u"unread=1"_s;
    return query.isEmpty() ? u"/jobs"_s : u"/jobs?"_s + query.join(u'&');
}

bool JobListFilter::isSet() const
{
    return !plate.isEmpty() || !from.isEmpty() || !to.isEmpty() || open || unread;
}

bool JobListFilter::sameServerPart(const JobListFilter &other) const
{
    return plate == other.plate && from == other.from && to == other.to;
}

bool mergePage(QList<JobSummary> &rows, const QList<JobSummary> &page, QSet<QString> *ids)
{
    bool replaced = false;
    // The copy of each job the page offers: the first, unless a later one is newer.
    QHash<QString, qsizetype> offered;
    offered.reserve(page.size());
    for (qsizetype i = 0; i < page.size(); ++i) {
        const auto found = offered.find(page[i].id);
        if (found == offered.end())
            offered.insert(page[i].id, i);
        else if (page[i].version > page[*found].version)
            *found = i;
    }
    // Only a page offering a job already held needs the rows walked; with the ids of the rows
    // at hand, pages of new jobs (every Show older jobs) skip it.
    bool walk = true;
    if (ids) {
        walk = false;
        for (auto it = offered.cbegin(); it != offered.cend() && !walk; ++it)
            walk = ids->contains(it.key());
    }
    for (qsizetype r = 0; walk && r < rows.size() && !offered.isEmpty(); ++r) {
        const auto found = offered.find(rows.at(r).id);
        if (found == offered.end())
            continue;
        if (page[*found].version > rows.at(r).version) {
            rows[r] = page[*found];
            replaced = true;
        }
        offered.erase(found);
    }
    // No reserve here: QList::reserve copies every row into an exact-size block, once per page,
    // while appending grows the block geometrically and moves the rows (they are relocatable).
    for (qsizetype i = 0; i < page.size() && !offered.isEmpty(); ++i) {
        const auto found = offered.find(page[i].id);
        if (found != offered.end() && *found == i) {
            rows.append(page[i]);
            if (ids)
                ids->insert(page[i].id);
            offered.erase(found);
        }
    }
    return replaced;
}

void sortRows(QList<JobSummary> &rows, qsizetype sorted)
{
    const auto before = [](const JobSummary &a, const JobSummary &b) {
        if (a.lastActivity != b.lastActivity)
            return a.lastActivity > b.lastActivity;
        return a.id > b.id;
    };
    sorted = std::clamp<qsizetype>(sorted, 0, rows.size());
    // The server sends each page in this order already, and an older page's jobs come after
    // those before: then there is nothing to sort and nothing to merge. (The merge moves every
    // row through a buffer as large as the list, even when nothing changes place.)
    const auto first = rows.begin() + sorted;
    if (!std::is_sorted(first, rows.end(), before))
        std::sort(first, rows.end(), before);
    if (sorted > 0 && first != rows.end() && before(*first, *(first - 1)))
        std::inplace_merge(rows.begin(), first, rows.end(), before);
}

QList<JobSummary> mergePages(const QList<QList<JobSummary>> &pages, QSet<QString> *ids)
{
    QSet<QString> own;
    QSet<QString> &held = ids ? *ids : own;
    held.clear();
    QList<JobSummary> rows;
    for (const QList<JobSummary> &page : pages)
        mergePage(rows, page, &held);
    sortRows(rows);
    return rows;
}

bool isUnread(const JobSummary &row, const QSet<QString> &unreadJobs)
{
    return row.unread || unreadJobs.contains(row.id);
}

bool passesFilter(const JobSummary &row, const JobListFilter &filter,
                  const QSet<QString> &unreadJobs)
{
    if (filter.unread && !isUnread(row, unreadJobs))
        return false;
    if (filter.open && !isOpenLabel(row.label))
        return false;
    return true;
}

bool isFilterDate(const QString &text)
{
    return text.size() == 10 && QDate::fromString(text, u"yyyy-MM-dd"_s).isValid();
}

} // namespace orv::jobs
