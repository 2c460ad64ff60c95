#include "jobs/detail/originalssender.h"

#include "core/async/detached.h"
#include "core/i18n/errorinfo.h"
#include "core/i18n/i18nprovider.h"
#include "core/query/querycache.h"
#include "jobs/detail/jobdetailbackend.h"
#include "jobs/detail/pendingfiles.h"
#include "jobs/jobqueries.h"
#include "shell/feedback/feedbackprovider.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace orv {

OriginalsSender::OriginalsSender(std::shared_ptr<JobDetailBackend> backend, QueryCache &cache,
                                 FeedbackProvider &feedback, I18nProvider &i18n, QString jobId,
                                 QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_cache(cache)
    , m_feedback(feedback)
    , m_i18n(i18n)
    , m_jobId(std::move(jobId))
{
}

void OriginalsSender::add(const QList<LocalFile> &files)
{
    if (m_busy || files.isEmpty())
        return;
    const AddedFiles result = addFiles(files, m_entries);
    m_entries.append(result.added);
    reportRejectedFiles(m_feedback, m_i18n, result.rejected);
    if (!result.added.isEmpty())
        Q_EMIT changed();
}

void OriginalsSender::remove(const QString &key)
{
    if (m_busy)
        return;
    if (m_entries.removeIf([&key](const FileEntry &entry) { return entry.key == key; }) > 0)
        Q_EMIT changed();
}

bool OriginalsSender::send()
{
    if (m_busy || m_entries.isEmpty())
        return false;
    m_busy = true;
    for (FileEntry &entry : m_entries)
        entry.progress = 0;
    Q_EMIT changed();

    QPointer<OriginalsSender> self(this);
    auto progress = [self](const QString &key, double fraction) {
        if (self && setEntryProgress(self->m_entries, key, fraction))
            Q_EMIT self->changed();
    };
    runDetached(
        [](std::shared_ptr<JobDetailBackend> backend, QList<FileEntry> entries, QString jobId,
           std::function<void(const QString &, double)> progress) -> QCoro::Task<void> {
            QCoro::Task<QStringList> uploads =
                uploadEntries(backend, std::move(entries), u"original"_s, std::move(progress));
            QStringList ids = co_await std::move(uploads);
            QCoro::Task<void> post = backend->addOriginals(jobId, std::move(ids));
            co_await std::move(post);
        }(m_backend, m_entries, m_jobId, std::move(progress)),
        this, [this] { finish(true, nullptr); },
        [this](std::exception_ptr failure) { finish(false, failure); });
    return true;
}

void OriginalsSender::finish(bool success, std::exception_ptr failure)
{
    if (success) {
        m_entries.clear();
        m_feedback.success(m_i18n.t(u"job.originalAdded"_s));
        m_cache.invalidate(jobqueries::job(m_jobId));
    } else {
        for (FileEntry &entry : m_entries)
            entry.progress = 0;
        m_feedback.error(m_i18n.t(u"common.error"_s), m_i18n.error(ErrorInfo::from(failure)));
    }
    m_busy = false;
    Q_EMIT changed();
}

} // namespace orv
