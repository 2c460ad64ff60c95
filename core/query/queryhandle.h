#pragma once

#include "core/i18n/errorinfo.h"
#include "core/query/querycache.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace orv {

// A screen's view of one query key. While it observes a key, the entry stays in memory, is read
// again when invalidated, and follows the handle's refetch interval. Destroying the handle stops
// observing. Owned by whoever creates it (a QObject parent or a unique_ptr). It may outlive the
// cache, and then shows nothing.
//
// `changed` fires, synchronously and on the UI thread, whenever anything the getters return may
// have changed: a read starting, retrying or ending, setData, invalidation, removal, a new key.
// A failure is not thrown at the screen: it shows through error() after the retries.
//
// Example:
//     m_job = cache.observe({u"job"_s, id}, [api = &m_api, id]() -> QCoro::Task<QVariant> {
//         const std::optional<QJsonValue> body = co_await api->apiRequest(u"/jobs/"_s + id);
//         co_return QVariant::fromValue(Job::fromJson(body.value_or(QJsonValue()).toObject()));
//     });
//     connect(m_job.get(), &QueryHandle::changed, this, &JobPage::render);
//     ... if (m_job->isLoading()) spinner; else if (m_job->hasData()) show(m_job->value<Job>());
class QueryHandle final : public QObject {
    Q_OBJECT
public:
    // Observes nothing until setQuery().
    explicit QueryHandle(QueryCache &cache, QObject *parent = nullptr);
    ~QueryHandle() override;

    // Observes `key` with these rules. On a new key (or when becoming enabled) the key is read
    // at once unless its answer is fresh under `options`. With `keepPreviousData`, the answer
    // shown so far stays visible as a placeholder until the new key's read ends.
    void setQuery(QueryKey key, QueryFunction function, QueryOptions options = {});
    void setEnabled(bool enabled);

    [[nodiscard]] const QueryKey &key() const { return m_key; }
    [[nodiscard]] const QueryOptions &options() const { return m_options; }

    // The key's answer, or the placeholder while the key has none.
    [[nodiscard]] QVariant data() const;
    template<typename T>
    [[nodiscard]] T value() const
    {
        return data().template value<T>();
    }
    [[nodiscard]] bool hasData() const;
    [[nodiscard]] bool isPlaceholder() const;
    // The last read's failure, after its retries (see QueryState::error).
    [[nodiscard]] std::exception_ptr error() const;
    [[nodiscard]] bool isError() const { return error() != nullptr; }
    // For the catalogue's error text (I18nProvider::error).
    [[nodiscard]] ErrorInfo errorInfo() const { return ErrorInfo::from(error()); }
    [[nodiscard]] std::optional<ApiError> apiError() const { return apiErrorOf(error()); }
    // Nothing to show yet and a read running.
    [[nodiscard]] bool isLoading() const;
    // A read running, retry waits included.
    [[nodiscard]] bool isFetching() const;
    [[nodiscard]] qint64 updatedAt() const;
    [[nodiscard]] int failureCount() const;
    [[nodiscard]] QueryState state() const;

    // Reads the key again now, disabled or not (a Retry button). The result may be ignored: a
    // failure also shows through error().
    QCoro::Task<QVariant> refetch();

Q_SIGNALS:
    void changed();

private:
    friend class QueryCache;

    void onEntryChanged(const QStringList &key);
    void dropSettledPlaceholder();

    QPointer<QueryCache> m_cache;
    QueryKey m_key;
    QueryFunction m_function;
    QueryOptions m_options;
    bool m_attached = false;
    QVariant m_placeholder;
    bool m_hasPlaceholder = false;
};

} // namespace orv
