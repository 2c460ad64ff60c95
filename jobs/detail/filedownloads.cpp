#include "jobs/detail/filedownloads.h"

#include "core/async/detached.h"
#include "core/i18n/errorinfo.h"
#include "core/i18n/i18nprovider.h"
#include "jobs/detail/jobdetailbackend.h"
#include "shell/feedback/feedbackprovider.h"

#include <QtCore/QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orv {

namespace {
constexpr double kFirstStep = 0.01;
}

FileDownloads::FileDownloads(std::shared_ptr<JobDetailBackend> backend, FeedbackProvider &feedback,
                             I18nProvider &i18n, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_feedback(feedback)
    , m_i18n(i18n)
{
}

void FileDownloads::start(const jobs::JobFile &file)
{
    const QString id = file.ref.id;
    if (m_progress.contains(id))
        return;
    m_progress.insert(id, kFirstStep);
    Q_EMIT changed(id);

    QPointer<FileDownloads> self(this);
    ProgressListener listener = [self, id](double fraction) {
        if (!self || !self->m_progress.contains(id))
            return;
        self->m_progress[id] = std::max(kFirstStep, fraction);
        Q_EMIT self->changed(id);
    };
    const std::function<void()> finish = [self, id] {
        if (self && self->m_progress.remove(id))
            Q_EMIT self->changed(id);
    };
    // The notices go out even when the tab (or the screen) is gone: the user started it.
    FeedbackProvider *feedback = &m_feedback;
    I18nProvider *i18n = &m_i18n;
    const QString name = file.ref.name;
    runDetached(
        [](std::shared_ptr<JobDetailBackend> backend, FileRef ref, ProgressListener listener,
           FeedbackProvider *feedback, I18nProvider *i18n,
           std::function<void()> finish) -> QCoro::Task<void> {
            QCoro::Task<bool> download = backend->download(ref, std::move(listener));
            const bool saved = co_await std::move(download);
            if (saved)
                feedback->success(i18n->t(u"job.downloaded"_s), ref.name);
            finish();
        }(m_backend, file.ref, std::move(listener), feedback, i18n, finish),
        [feedback, i18n, name, finish](std::exception_ptr failure) {
            feedback->error(name, i18n->error(ErrorInfo::from(failure)));
            finish();
        });
}

std::optional<double> FileDownloads::progress(const QString &fileId) const
{
    const auto it = m_progress.constFind(fileId);
    if (it == m_progress.cend())
        return std::nullopt;
    return *it;
}

} // namespace orv
