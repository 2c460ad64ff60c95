/*
 * Keeps the rows of the jobs list in step with the screen's address, the query cache and the live
 * unread set. The search and filter methods do not touch m_filter: they navigate, and the address
 * change comes back through followAddress(), which either observes another query or filters the
 * held rows again. New pages enter at onPages(), go through applyFilter() and end in fillRows().
 * m_merged holds every loaded job, m_shown those passing the filter, and the active view model
 * reads m_shown by index, so a change to one has to be carried on to the next.
 */
#include "jobs/list/joblistmodel.h"

#include "core/async/detached.h"
#include "core/i18n/formatting.h"
#include "core/i18n/i18nprovider.h"
#include "core/query/queryhandle.h"
#include "jobs/jobqueries.h"
#include "shell/navigation.h"
#include "shell/routes.h"
#include "shell/services/liveupdates.h"
#include "shell/ui/listmodel.h"

#include <QtCore/QJsonArray>

using namespace Qt::StringLiterals;

namespace orv::jobs {

namespace {

const QString kJobsPath = u"/jobs"_s;

// The page answer's own length decides whether another page follows: entries the client could
// not read still took a place on the server's page.
bool fullPage(const QJsonValue &answer)
{
    // An answer that is not an array ends the list. A last page that happens to be exactly full
    // still promises another, which then comes back empty.
    return answer.isArray() && answer.toArray().size() == JobListModel::kPageSize;
}

QString joined(const QString &first, const QString &second)
{
    // The separator appears only between two texts that are both present.
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return first + u" · "_s + second;
}

} // namespace

JobListModel::JobListModel(QueryCache &cache, Navigation &navigation, LiveUpdates &live,
                           I18nProvider &i18n, JobPageSource source, QObject *parent)
    : QObject(parent)
    , m_cache(cache)
    , m_navigation(navigation)
    , m_live(live)
    , m_i18n(i18n)
    , m_source(std::move(source))
    , m_handle(std::make_unique<QueryHandle>(cache))
    , m_table(std::make_unique<ui::ListModel>())
    , m_list(std::make_unique<ui::ListModel>())
{
    m_filter = JobListFilter::fromAddress(navigation.current());
    m_plate = m_filter.plate;
    m_from = m_filter.from;
    m_to = m_filter.to;
    retranslate();

    connect(m_handle.get(), &QueryHandle::changed, this, &JobListModel::onPages);
    connect(&navigation, &Navigation::changed, this, &JobListModel::followAddress);
    // The unread set does not affect which pages are loaded, so filtering the merged rows again is
    // enough.
    connect(&live, &LiveUpdates::unreadJobsChanged, this, &JobListModel::applyFilter);
    connect(&i18n, &I18nProvider::languageChanged, this, [this] {
        retranslate();
        Q_EMIT formChanged();
        Q_EMIT changed();
    });
    // Comes last because it runs onPages() at once, which needs the filter, the labels and the
    // columns in place.
    observe();
}

JobListModel::~JobListModel() = default;

void JobListModel::observe()
{
    const QueryKey key = jobqueries::jobList(m_filter.plate, m_filter.from, m_filter.to);
    // The function outlives this model (the cache may call it for an invalidation after the
    // screen is gone), so it holds the cache and the source, never `this`. It reads again as
    // many pages as the entry holds, stopping early when one of them is no longer full.
    QueryFunction read = [cache = &m_cache, source = m_source, key]() -> QCoro::Task<QVariant> {
        const QueryState state = cache->state(key);
        // With three pages held a refresh reads three, so the list does not shrink under the user;
        // with no data it reads one.
        const qsizetype wanted =
            state.hasData ? qMax<qsizetype>(1, state.data.value<JobListPages>().pages.size()) : 1;
        JobListPages result;
        for (qsizetype page = 0; page < wanted; ++page) {
            // Positions 2 to 4 of the key are plate, from and to, as jobqueries::jobList() lays
            // them out; a change of that order has to be made here too. Pages are read one after
            // another because each decides whether the next is asked for.
            QCoro::Task<QJsonValue> request =
                source(key.at(2), key.at(3), key.at(4), int(page * kPageSize));
            const QJsonValue answer = co_await std::move(request);
            result.pages.append(JobSummary::listFromJson(answer));
            result.more = fullPage(answer);
            if (!result.more)
                break;
        }
        co_return QVariant::fromValue(result);
    };
    m_loadMoreFailed = false;
    m_handle->setQuery(key, std::move(read));
    // The cache may already hold pages for this key; they are shown now instead of at the next
    // signal.
    onPages();
}

void JobListModel::followAddress()
{
    // Moves to other screens, a single job's page included, leave the filter and the rows as they
    // are.
    if (m_navigation.current().path != kJobsPath)
        return;
    const JobListFilter next = JobListFilter::fromAddress(m_navigation.current());
    if (next == m_filter)
        return;
    // Only plate and dates select another query; `open` and `unread` work on the rows already
    // held.
    const bool newPages = !next.sameServerPart(m_filter);
    m_filter = next;
    if (newPages)
        observe();
    else
        applyFilter();
}

JobListPages JobListModel::held() const
{
    return m_handle->hasData() ? m_handle->value<JobListPages>() : JobListPages{};
}

void JobListModel::onPages()
{
    // The handle reports every turn of a read; the rows are merged again only for new pages.
    const JobListPages pages = held();
    // QList shares its data, so the same block and the same count mean the same pages.
    // m_mergedSource keeps that block alive, which prevents its address from being reused for
    // other pages.
    const void *identity = pages.pages.constData();
    if (identity == m_mergedFrom && pages.pages.size() == m_mergedPages) {
        // Only the state of a read changed: the rows stay, unless the placeholders come or go.
        ui::ListModel &model = m_form == Form::Table ? *m_table : *m_list;
        if (model.isPlaceholder() != isLoadingFirstPage())
            fillRows();
        Q_EMIT changed();
        return;
    }
    // A page added after those merged (Show older jobs) joins them; anything else (a refresh,
    // another filter) is merged from the start.
    bool extends = m_mergedPages >= 0 && pages.pages.size() > m_mergedPages;
    // Appending a page copies the outer list but goes on sharing the inner ones, so equal pointers
    // show that the pages merged before are unchanged.
    for (qsizetype i = 0; extends && i < m_mergedPages; ++i)
        extends = pages.pages.at(i).constData() == m_mergedSource.at(i).constData();
    if (extends) {
        // Nothing else may share the rows while they change, or they would be copied whole.
        m_shown = {};
        const qsizetype sorted = m_merged.size();
        bool replaced = false;
        // mergePage() has to stay left of the `||`: the other way round, the first replaced row
        // would keep all later pages from being merged.
        for (qsizetype i = m_mergedPages; i < pages.pages.size(); ++i)
            replaced = mergePage(m_merged, pages.pages.at(i), &m_mergedIds) || replaced;
        // With 100 rows held and 50 added, only the last 50 are sorted and then merged in. A
        // replaced row may have a new last activity and so another place, which is why everything
        // is sorted then.
        sortRows(m_merged, replaced ? 0 : sorted);
    } else {
        m_merged = mergePages(pages.pages, &m_mergedIds);
    }
    m_mergedSource = pages.pages;
    m_mergedFrom = identity;
    m_mergedPages = pages.pages.size();
    applyFilter();
}

void JobListModel::applyFilter()
{
    // Without a client-side filter the two lists share one block and no row is copied.
    if (!m_filter.open && !m_filter.unread) {
        m_shown = m_merged;
    } else {
        const QSet<QString> unread = m_live.unreadJobs();
        m_shown.clear();
        for (const JobSummary &row : std::as_const(m_merged)) {
            if (passesFilter(row, m_filter, unread))
                m_shown.append(row);
        }
    }
    fillRows();
    Q_EMIT changed();
}

void JobListModel::fillRows()
{
    ui::ListModel &model = m_form == Form::Table ? *m_table : *m_list;
    ui::ListModel &idle = m_form == Form::Table ? *m_list : *m_table;
    // Only the form in use holds rows; the other is emptied so that it keeps nothing outdated.
    if (idle.rowCount() > 0)
        idle.setRows({});
    if (isLoadingFirstPage()) {
        if (!model.isPlaceholder())
            model.setPlaceholder(kPlaceholderRows);
        return;
    }

    // Rows are made as the views first show them: of thousands of loaded jobs, only those on
    // screen are formatted. A row already made for this form and language is taken again while
    // its job is unchanged.
    model.setRowSource(int(m_shown.size()),
                       [this, &model, unread = m_live.unreadJobs()](int index) {
                           // The row is looked up when the view asks for it, so after each change
                           // of m_shown fillRows() has to run before the views ask again. The
                           // unread set is a snapshot, renewed when applyFilter() runs on its
                           // signal.
                           return makeRow(m_shown.at(index), unread, model);
                       });
}

ui::ListRow JobListModel::makeRow(const JobSummary &job, const QSet<QString> &unread,
                                  const ui::ListModel &model)
{
    const bool marked = isUnread(job, unread);
    // These are the values that can change a made row. Form and language are not compared because
    // setForm() and retranslate() empty m_made.
    if (const auto found = m_made.constFind(job.id);
        found != m_made.cend() && found->version == job.version
        && found->lastActivity == job.lastActivity && found->row.unread == marked
        && found->label == job.label)
        return found->row;

    const Language language = m_i18n.language();
    const QString dash = u"—"_s;
    ui::ListRow row;
    row.id = job.id;
    row.title = job.reference;
    row.unread = marked;
    row.badge = m_i18n.state(job.label);
    row.badgeTone = labelTone(job.label);
    const QString title = vehicleTitle(job.vehicle);
    const QString plate = job.vehicle.plate.trimmed();
    const QString relative = formatRelative(job.lastActivity, language);
    row.meta = relative;
    row.hoverText = formatDateTime(job.lastActivity, language);
    if (m_form == Form::Table) {
        // The order matches the cell indexes of the columns set in retranslate(): 0 vehicle, 1
        // plate, 2 submitted.
        row.cells = {joined(title, job.vehicle.ecu), plate.isEmpty() ? dash : plate,
                     formatDateTime(job.createdAt, language)};
    } else {
        // The list form has a single line for all this, so the ECU stands in only when the vehicle
        // has no title.
        row.subtitle = joined(title.isEmpty() ? job.vehicle.ecu : title, plate);
    }
    QStringList spoken{job.reference, joined(title, job.vehicle.ecu), plate, row.badge, relative};
    if (row.unread)
        spoken.prepend(model.unreadLabel());
    // Drops the empty parts, so a job without a plate is not read out with a gap between two
    // commas.
    spoken.removeAll(QString());
    row.accessibleName = spoken.join(u", "_s);
    m_made.insert(job.id, {job.version, job.lastActivity, job.label, row});
    return row;
}

void JobListModel::retranslate()
{
    // Made rows carry translated texts and formatted dates, so none may outlive a change of
    // language.
    m_made.clear();
    const QString unread = m_i18n.t(u"jobs.unread"_s);
    m_table->setUnreadLabel(unread);
    m_list->setUnreadLabel(unread);
    m_table->setColumns({
        {m_i18n.t(u"jobs.request"_s), ui::ListColumn::Content::Title, 0, 170},
        {m_i18n.t(u"jobs.vehicle"_s), ui::ListColumn::Content::Cell, 0, 0},
        {m_i18n.t(u"jobs.plate"_s), ui::ListColumn::Content::Cell, 1, 110},
        {m_i18n.t(u"jobs.status"_s), ui::ListColumn::Content::Badge, 0, 200},
        {m_i18n.t(u"jobs.submitted"_s), ui::ListColumn::Content::Cell, 2, 156},
        {m_i18n.t(u"jobs.activity"_s), ui::ListColumn::Content::Meta, 0, 130},
    });
    fillRows();
}

void JobListModel::setForm(Form form)
{
    if (form == m_form)
        return;
    m_form = form;
    // Table rows fill `cells` and list rows `subtitle`; a row made for one form would show gaps in
    // the other.
    m_made.clear();
    fillRows();
    Q_EMIT changed();
}

void JobListModel::setPlateText(const QString &text)
{
    // Cut before the comparison, so typing beyond the limit changes nothing and emits nothing.
    const QString plate = text.left(kMaxPlateLength);
    if (plate == m_plate)
        return;
    m_plate = plate;
    Q_EMIT formChanged();
}

void JobListModel::setFromText(const QString &text)
{
    if (text == m_from)
        return;
    m_from = text;
    Q_EMIT formChanged();
}

void JobListModel::setToText(const QString &text)
{
    if (text == m_to)
        return;
    m_to = text;
    Q_EMIT formChanged();
}

QString JobListModel::warning() const
{
    return m_dateOrder ? m_i18n.t(u"jobs.dateOrder"_s) : QString();
}

bool JobListModel::search()
{
    // A date that is not a whole yyyy-MM-dd day is left out rather than sent half typed.
    const QString from = isFilterDate(m_from) ? m_from : QString();
    const QString to = isFilterDate(m_to) ? m_to : QString();
    // Both texts are whole yyyy-MM-dd days here, so comparing them as text is chronological:
    // "2024-02-01" comes before "2024-03-01". The same day in both fields passes, and so does a
    // range with one end open.
    if (!from.isEmpty() && !to.isEmpty() && to < from) {
        if (!m_dateOrder) {
            m_dateOrder = true;
            Q_EMIT formChanged();
        }
        return false;
    }
    if (m_dateOrder) {
        m_dateOrder = false;
        Q_EMIT formChanged();
    }
    JobListFilter next;
    next.plate = m_plate.trimmed();
    next.from = from;
    next.to = to;
    // The open switch carries over, while `unread` stays at its default, so a search leaves the
    // unread filter.
    next.open = m_filter.open;
    m_navigation.go(next.toAddress());
    return true;
}

void JobListModel::setOpenOnly(bool open)
{
    if (open == m_filter.open)
        return;
    JobListFilter next = m_filter;
    next.open = open;
    m_navigation.go(next.toAddress());
}

void JobListModel::showAll()
{
    // Noted before the fields are cleared, so that formChanged goes out only if the form held
    // something.
    const bool formWasSet =
        !m_plate.isEmpty() || !m_from.isEmpty() || !m_to.isEmpty() || m_dateOrder;
    m_plate.clear();
    m_from.clear();
    m_to.clear();
    m_dateOrder = false;
    if (formWasSet)
        Q_EMIT formChanged();
    if (m_filter.isSet())
        m_navigation.go(kJobsPath);
}

void JobListModel::refresh()
{
    m_loadMoreFailed = false;
    // Both handlers are empty because the outcome arrives through the handle: its changed signal
    // leads to onPages(), and hasError() asks it for a failure.
    runDetached(
        m_handle->refetch(), this, [](QVariant) {}, [](std::exception_ptr) {});
    Q_EMIT changed();
}

void JobListModel::loadMore()
{
    // One further page at a time, and none during a refresh, which may replace the pages this one
    // would follow.
    if (!hasMore() || m_loadingMore || m_handle->isFetching())
        return;
    // Kept for the answer, which belongs to the list it was asked for even if the filter changes
    // meanwhile.
    const QueryKey key = m_handle->key();
    const qsizetype loaded = held().pages.size();
    m_loadingMore = true;
    m_loadMoreFailed = false;
    Q_EMIT changed();
    QCoro::Task<QJsonValue> request =
        m_source(m_filter.plate, m_filter.from, m_filter.to, int(loaded * kPageSize));
    runDetached(
        std::move(request), this,
        [this, key, loaded](QJsonValue answer) {
            m_loadingMore = false;
            const QueryState state = m_cache.state(key);
            JobListPages pages = state.hasData ? state.data.value<JobListPages>() : JobListPages{};
            // A refresh that ended meanwhile holds other pages: this one no longer follows them.
            if (state.hasData && pages.pages.size() == loaded) {
                pages.pages.append(JobSummary::listFromJson(answer));
                pages.more = fullPage(answer);
                // The page goes into the cache, not straight into the rows; onPages() then
                // recognises it as an addition to the pages already merged.
                m_cache.setData(key, QVariant::fromValue(pages));
            }
            Q_EMIT changed();
        },
        [this](std::exception_ptr) {
            m_loadingMore = false;
            // The loaded rows stay; the error lasts until the next loadMore(), refresh() or change
            // of query.
            m_loadMoreFailed = true;
            Q_EMIT changed();
        });
}

int JobListModel::pageCount() const
{
    return int(held().pages.size());
}

bool JobListModel::isLoadingFirstPage() const
{
    return m_handle->isLoading();
}

bool JobListModel::isFetching() const
{
    return m_handle->isFetching() || m_loadingMore;
}

bool JobListModel::hasMore() const
{
    return held().more;
}

bool JobListModel::hasError() const
{
    return m_handle->isError() || m_loadMoreFailed;
}

bool JobListModel::isEmpty() const
{
    // Not empty while the first page is loading, so the empty state does not show before there is
    // an answer.
    return !isLoadingFirstPage() && m_shown.isEmpty();
}

QString JobListModel::countText() const
{
    if (!m_filter.isSet())
        return {};
    // Counts the loaded rows that pass the filter, not the matches the server may still hold.
    return m_i18n.t(u"jobs.filtered"_s, {{u"n"_s, m_shown.size()}});
}

QString JobListModel::jobAddress(const QString &id)
{
    return kJobsPath + u'/' + encodeUriComponent(id);
}

void JobListModel::open(const QString &id)
{
    if (!id.isEmpty())
        m_navigation.go(jobAddress(id));
}

} // namespace orv::jobs
