/*
 * Shows one cache entry to a screen by asking the cache for its state at each getter call, so
 * apart from a placeholder the handle stores no answer. setQuery moves the handle between entries,
 * and the cache's changed signal, filtered by key, is passed on as the handle's own. The cache is
 * held through a QPointer, so once it is gone the getters fall back to an empty state.
 */
#include "core/query/queryhandle.h"

#include <stdexcept>

namespace orv {

QueryHandle::QueryHandle(QueryCache &cache, QObject *parent)
    : QObject(parent)
    , m_cache(&cache)
{
    connect(&cache, &QueryCache::changed, this, &QueryHandle::onEntryChanged);
}

QueryHandle::~QueryHandle()
{
    if (m_attached && m_cache)
        m_cache->detach(this);
}

void QueryHandle::setQuery(QueryKey key, QueryFunction function, QueryOptions options)
{
    if (!m_cache)
        return;
    const bool newKey = !m_attached || key != m_key;
    // True only on a change from not observing or disabled to enabled; repeating setQuery with the
    // same key while enabled starts no read.
    const bool enabling = options.enabled && !(m_attached && m_options.enabled);
    if (newKey) {
        const bool keep = options.keepPreviousData && hasData();
        // Must be taken while m_key still names the old key. As data() may itself return a
        // placeholder, switching quickly from A to B to C keeps showing A's answer.
        m_placeholder = keep ? data() : QVariant();
        m_hasPlaceholder = keep;
    }

    if (newKey && m_attached)
        m_cache->detach(this);
    m_key = std::move(key);
    m_function = std::move(function);
    m_options = std::move(options);
    if (newKey) {
        m_cache->attach(this);
        m_attached = true;
    } else {
        m_cache->reconfigure(this);
    }

    if (newKey || enabling)
        m_cache->readIfStale(this);
    // Comes after readIfStale so that a read just started keeps the placeholder. If none runs, as
    // with a disabled handle, it is dropped immediately.
    dropSettledPlaceholder();
    Q_EMIT changed();
}

void QueryHandle::setEnabled(bool enabled)
{
    if (enabled == m_options.enabled || !m_attached) {
        m_options.enabled = enabled;
        return;
    }
    QueryOptions options = m_options;
    options.enabled = enabled;
    setQuery(m_key, m_function, std::move(options));
}

QueryState QueryHandle::state() const
{
    return m_cache && m_attached ? m_cache->state(m_key) : QueryState();
}

QVariant QueryHandle::data() const
{
    const QueryState current = state();
    if (current.hasData)
        return current.data;
    return m_hasPlaceholder ? m_placeholder : QVariant();
}

bool QueryHandle::hasData() const
{
    return m_hasPlaceholder || state().hasData;
}

bool QueryHandle::isPlaceholder() const
{
    return m_hasPlaceholder && !state().hasData;
}

std::exception_ptr QueryHandle::error() const
{
    return state().error;
}

bool QueryHandle::isLoading() const
{
    return !hasData() && state().fetching;
}

bool QueryHandle::isFetching() const
{
    return state().fetching;
}

qint64 QueryHandle::updatedAt() const
{
    return state().updatedAt;
}

int QueryHandle::failureCount() const
{
    return state().failureCount;
}

QCoro::Task<QVariant> QueryHandle::refetch()
{
    if (!m_cache || !m_attached)
        return QueryCache::failed(
            std::make_exception_ptr(std::logic_error("query handle without a key")));
    return QueryCache::join(m_cache->readFor(this));
}

void QueryHandle::onEntryChanged(const QStringList &key)
{
    if (!m_attached || key != m_key)
        return;
    dropSettledPlaceholder();
    Q_EMIT changed();
}

// The placeholder only bridges the wait for the new key's first answer.
void QueryHandle::dropSettledPlaceholder()
{
    if (!m_hasPlaceholder)
        return;
    const QueryState current = state();
    // A failed first read ends the placeholder too: nothing is fetching any more, and the old
    // key's answer would otherwise stay under the new key.
    if (current.hasData || !current.fetching) {
        m_placeholder = QVariant();
        m_hasPlaceholder = false;
    }
}

} // namespace orv
