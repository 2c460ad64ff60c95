#include "jobs/detail/jobdetailmodel.h"

#include "core/async/detached.h"
#include "core/query/queryhandle.h"
#include "jobs/detail/jobdetailbackend.h"
#include "jobs/jobqueries.h"
#include "requests/catalog/catalogqueries.h"
#include "shell/services/liveupdates.h"

using namespace Qt::StringLiterals;

namespace orv {

using jobs::JobTab;

JobDetailModel::JobDetailModel(QueryCache &cache, LiveUpdates &live,
                               std::shared_ptr<JobDetailBackend> backend, QString jobId,
                               const std::optional<QString> &tabParameter, QObject *parent)
    : QObject(parent)
    , m_cache(cache)
    , m_live(live)
    , m_backend(std::move(backend))
    , m_jobId(std::move(jobId))
    , m_handle(std::make_unique<QueryHandle>(cache))
{
    // Any `tab` in the address, even one naming no tab (which opens Details), is a choice the
    // automatic one must not overrule.
    if (tabParameter) {
        m_tab = jobs::tabFromName(*tabParameter).value_or(JobTab::Details);
        m_choiceMade = true;
    }
    connect(m_handle.get(), &QueryHandle::changed, this, &JobDetailModel::onHandleChanged);
    connect(&m_live, &LiveUpdates::seenChanged, this, &JobDetailModel::updateUnread);
    if (!m_jobId.isEmpty()) {
        m_handle->setQuery(jobqueries::job(m_jobId),
                           [backend = m_backend, id = m_jobId]() -> QCoro::Task<QVariant> {
                               QCoro::Task<jobs::Job> read = backend->job(id);
                               jobs::Job job = co_await std::move(read);
                               co_return QVariant::fromValue(std::move(job));
                           });
    }
    m_status = status();
    onHandleChanged();
}

JobDetailModel::~JobDetailModel() = default;

JobDetailModel::Status JobDetailModel::status() const
{
    if (m_job)
        return Status::Ready;
    if (m_jobId.isEmpty())
        return Status::NotFound;
    if (m_handle->isFetching())
        return Status::Loading;
    return Status::NotFound;
}

void JobDetailModel::onHandleChanged()
{
    // The handle also changes when a read merely starts or retries: only a new answer (another
    // stored value, told apart by its storage, which m_answer keeps alive) is a new record, so
    // the tabs are not rebuilt under the user's hands for nothing.
    bool newRecord = false;
    if (m_handle->hasData()) {
        QVariant answer = m_handle->data();
        if (answer.constData() != m_answer.constData()) {
            jobs::Job job = answer.value<jobs::Job>();
            m_answer = std::move(answer);
            if (!job.isEmpty()) {
                const bool first = !m_job;
                m_job = std::move(job);
                newRecord = true;
                if (first)
                    observeCatalog();
            }
        }
    }
    const Status now = status();
    if (!newRecord && now == m_status)
        return;
    m_status = now;
    Q_EMIT jobChanged();
    if (!newRecord)
        return;
    updateUnread();
    chooseAutomatically();
    markSeen();
}

void JobDetailModel::updateUnread()
{
    if (!m_job)
        return;
    QStringList unread = jobs::unreadSections(
        *m_job, [this](const QString &section) { return m_live.seen(m_jobId, section); });
    if (unread != m_unread) {
        m_unread = std::move(unread);
        Q_EMIT unreadChanged();
    }
    markSeen();
}

void JobDetailModel::chooseAutomatically()
{
    if (m_choiceMade)
        return;
    m_choiceMade = true;
    for (const JobTab tab : {JobTab::Delivery, JobTab::Chat, JobTab::Quote, JobTab::Requests}) {
        if (m_unread.contains(jobs::sectionOfTab(tab))) {
            if (tab != m_tab) {
                m_tab = tab;
                Q_EMIT tabChanged(m_tab);
            }
            break;
        }
    }
}

void JobDetailModel::pickTab(JobTab tab)
{
    m_choiceMade = true;
    if (tab != m_tab) {
        m_tab = tab;
        Q_EMIT tabChanged(m_tab);
    }
    Q_EMIT addressTabChanged(jobs::tabName(tab));
    markSeen();
}

void JobDetailModel::followAddressTab(const QString &tabParameter)
{
    const JobTab tab = jobs::tabFromName(tabParameter).value_or(JobTab::Details);
    m_choiceMade = true;
    if (tab != m_tab) {
        m_tab = tab;
        Q_EMIT tabChanged(m_tab);
        markSeen();
    }
}

bool JobDetailModel::hasDot(JobTab tab) const
{
    return tab != JobTab::Timeline && m_unread.contains(jobs::tabName(tab));
}

void JobDetailModel::setWindowVisible(bool visible)
{
    if (visible == m_windowVisible)
        return;
    m_windowVisible = visible;
    markSeen();
}

void JobDetailModel::markSeen()
{
    if (!m_windowVisible || !m_job)
        return;
    const QString section = jobs::sectionOfTab(m_tab);
    if (!m_unread.contains(section))
        return;
    const qint64 sequence = m_job->unread.value(section);
    const QString mark = section + u':' + QString::number(sequence);
    if (m_marking.contains(mark))
        return;
    m_marking.insert(mark);
    const auto done = [this, mark] { m_marking.remove(mark); };
    // A failure leaves the dot: the next change of the record, tab or visibility tries again.
    runDetached(m_live.markSeen(m_jobId, section, sequence), this, done,
                [done](std::exception_ptr) { done(); });
}

void JobDetailModel::observeCatalog()
{
    const QString filter = catalogqueries::ecuFilter(m_job->vehicle.brand, m_job->vehicle.ecu);
    const QueryKey key = filter.isEmpty() ? catalogqueries::general() : catalogqueries::ecu(filter);
    m_catalog = std::make_unique<QueryHandle>(m_cache);
    connect(m_catalog.get(), &QueryHandle::changed, this, &JobDetailModel::modesChanged);
    QueryOptions options;
    options.staleTimeMs = catalogqueries::kCatalogFreshMs;
    m_catalog->setQuery(
        key,
        [backend = m_backend, filter]() -> QCoro::Task<QVariant> {
            QCoro::Task<Catalog> read = backend->catalog(filter);
            Catalog catalog = co_await std::move(read);
            co_return QVariant::fromValue(std::move(catalog));
        },
        options);
}

QHash<OperationId, WorkMode> JobDetailModel::modes() const
{
    if (!m_catalog || !m_catalog->hasData())
        return {};
    return m_catalog->value<Catalog>().modes;
}

} // namespace orv
