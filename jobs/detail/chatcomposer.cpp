/*
 * Holds the draft of one chat message and sends it. Edits go through setText(), addAttachments()
 * and removeAttachment(); each real change renews the key and emits changed(), and m_sending
 * blocks them all during a send. send() hands copies of the draft to a detached coroutine that
 * uploads, posts, empties the draft and waits for the refetched job. Its two end callbacks,
 * success and fail(), are what lift the lock.
 */
#include "jobs/detail/chatcomposer.h"

#include "core/async/detached.h"
#include "core/i18n/errorinfo.h"
#include "core/i18n/i18nprovider.h"
#include "core/query/querycache.h"
#include "core/storage/randomid.h"
#include "jobs/detail/jobdetailbackend.h"
#include "jobs/detail/pendingfiles.h"
#include "jobs/jobqueries.h"
#include "shell/feedback/feedbackprovider.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace orv {

ChatComposer::ChatComposer(std::shared_ptr<JobDetailBackend> backend, QueryCache &cache,
                           FeedbackProvider &feedback, I18nProvider &i18n, QString jobId,
                           QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_cache(cache)
    , m_feedback(feedback)
    , m_i18n(i18n)
    , m_jobId(std::move(jobId))
    , m_key(randomId())
{
}

void ChatComposer::setText(const QString &text)
{
    if (m_sending)
        return;
    // The cut comes before the comparison: typing past the limit yields the text already held, so
    // the key stays and no signal goes out.
    const QString cut = text.left(kMaxLength);
    if (cut == m_text)
        return;
    m_text = cut;
    renewKey();
    Q_EMIT changed();
}

void ChatComposer::addAttachments(const QList<LocalFile> &files)
{
    if (m_sending || files.isEmpty())
        return;
    // Rejected files are reported even when none is added, but only added ones change the message
    // and so its key.
    const AddedFiles result = addFiles(files, m_attachments);
    reportRejectedFiles(m_feedback, m_i18n, result.rejected);
    if (result.added.isEmpty())
        return;
    m_attachments.append(result.added);
    renewKey();
    Q_EMIT changed();
}

void ChatComposer::removeAttachment(const QString &key)
{
    if (m_sending)
        return;
    if (m_attachments.removeIf([&key](const FileEntry &entry) { return entry.key == key; }) > 0) {
        renewKey();
        Q_EMIT changed();
    }
}

bool ChatComposer::canSend() const
{
    return !m_sending && !m_text.trimmed().isEmpty();
}

void ChatComposer::renewKey()
{
    m_key = randomId();
}

bool ChatComposer::send()
{
    if (!canSend())
        return false;
    // Locked before changed() is emitted, so a slot that calls back into the setters cannot alter
    // the draft before it is copied below.
    m_sending = true;
    for (FileEntry &entry : m_attachments)
        entry.progress = 0;
    Q_EMIT changed();

    // The composer may be destroyed while the coroutine is suspended, so everything reaches it
    // through this guarded pointer.
    QPointer<ChatComposer> self(this);
    auto progress = [self](const QString &key, double fraction) {
        if (self && setEntryProgress(self->m_attachments, key, fraction))
            Q_EMIT self->changed();
    };
    // What is sent is the snapshot taken here; the composer is locked until the end.
    runDetached(
        [](QPointer<ChatComposer> self, std::shared_ptr<JobDetailBackend> backend,
           QueryCache *cache, QList<FileEntry> attachments, QString jobId, QString body,
           QString key,
           std::function<void(const QString &, double)> progress) -> QCoro::Task<void> {
            QCoro::Task<QStringList> uploads =
                uploadEntries(backend, std::move(attachments), u"chat"_s, std::move(progress));
            QStringList ids = co_await std::move(uploads);
            QCoro::Task<void> post = backend->postMessage(jobId, body, std::move(ids), key);
            co_await std::move(post);
            // Without a composer only the draft reset is skipped; the message is posted, so the
            // job is still invalidated below.
            if (self) {
                self->m_text.clear();
                self->m_attachments.clear();
                self->renewKey();
                Q_EMIT self->changed();
            }
            const QueryKey job = jobqueries::job(jobId);
            cache->invalidate(job);
            // Busy until the new record is there, so the message shows when the lock lifts.
            QCoro::Task<> idle = cache->whenIdle(job);
            co_await std::move(idle);
        }(self, m_backend, &m_cache, m_attachments, m_jobId, m_text.trimmed(), m_key,
                                                                  std::move(progress)),
        this,
        [this] {
            // Cleared before the signals, so slots already see an unlocked composer.
            m_sending = false;
            Q_EMIT changed();
            Q_EMIT sent();
        },
        [this](std::exception_ptr failure) { fail(failure); });
    return true;
}

void ChatComposer::fail(std::exception_ptr failure)
{
    // m_key is left untouched, which lets the next send() repeat the same key; upload progress
    // starts again from zero.
    m_sending = false;
    for (FileEntry &entry : m_attachments)
        entry.progress = 0;
    m_feedback.error(m_i18n.t(u"common.error"_s), m_i18n.error(ErrorInfo::from(failure)));
    Q_EMIT changed();
}

} // namespace orv
