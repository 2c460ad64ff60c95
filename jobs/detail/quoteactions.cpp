#include "jobs/detail/quoteactions.h"

#include "core/async/detached.h"
#include "core/i18n/errorinfo.h"
#include "core/i18n/i18nprovider.h"
#include "core/query/querycache.h"
#include "jobs/detail/jobdetailbackend.h"
#include "jobs/jobqueries.h"
#include "shell/feedback/feedbackprovider.h"

using namespace Qt::StringLiterals;

namespace orv {

QuoteActions::QuoteActions(std::shared_ptr<JobDetailBackend> backend, QueryCache &cache,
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

void QuoteActions::answer(const QString &action, qint64 version)
{
    // A second press while asking answers the open confirmation with "no" and asks again
    // (the feedback service keeps one open at a time).
    if (m_busy)
        return;
    const bool decline = action == u"reject-quote"_s;
    ConfirmRequest request;
    request.title = m_i18n.t(decline ? u"job.declineQuote"_s : u"job.acceptQuote"_s);
    request.message = m_i18n.t(decline ? u"job.confirmDecline"_s : u"job.confirmAccept"_s);
    request.confirm = m_i18n.t(u"common.confirm"_s);
    request.danger = decline;
    runDetached(m_feedback.confirm(std::move(request)), this, [this, action, version](bool yes) {
        if (!yes || m_busy)
            return;
        setBusy(Busy{action, version});
        runDetached(
            m_backend->quoteAction(m_jobId, action, version), this,
            [this](jobs::Job job) {
                if (!job.isEmpty())
                    m_cache.setData(jobqueries::job(m_jobId), QVariant::fromValue(std::move(job)));
                else
                    m_cache.invalidate(jobqueries::job(m_jobId));
                m_cache.invalidate(jobqueries::jobs());
                setBusy(std::nullopt);
            },
            [this](std::exception_ptr failure) {
                m_feedback.error(m_i18n.t(u"common.error"_s),
                                 m_i18n.error(ErrorInfo::from(failure)));
                setBusy(std::nullopt);
            });
    });
}

void QuoteActions::setBusy(std::optional<Busy> busy)
{
    if (busy == m_busy)
        return;
    m_busy = std::move(busy);
    Q_EMIT busyChanged();
}

} // namespace orv
