/*
 * Turns a press into one server request and, on success, a move to the wallet page. The busy flag
 * is the only state that changes: pay() sets it, both outcomes clear it, and busyChanged reports
 * each turn.
 */
#include "jobs/detail/shortfallpayer.h"

#include "core/async/detached.h"
#include "core/i18n/errorinfo.h"
#include "core/i18n/i18nprovider.h"
#include "core/money/shortfalloffer.h"
#include "jobs/detail/jobdetailbackend.h"
#include "shell/feedback/feedbackprovider.h"
#include "shell/navigation.h"

using namespace Qt::StringLiterals;

namespace orv {

ShortfallPayer::ShortfallPayer(std::shared_ptr<JobDetailBackend> backend,
                               FeedbackProvider &feedback, I18nProvider &i18n,
                               Navigation &navigation, QString jobId, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_feedback(feedback)
    , m_i18n(i18n)
    , m_navigation(navigation)
    , m_jobId(std::move(jobId))
{
}

void ShortfallPayer::pay()
{
    if (m_busy)
        return;
    setBusy(true);
    runDetached(
        m_backend->shortfall(m_jobId), this,
        [this](ShortfallOffer offer) {
            // Cleared before navigating, so that whatever the move sets off already finds the
            // payer idle.
            setBusy(false);
            m_navigation.go(u"/wallet"_s, shortfallnav::stateFor(offer));
        },
        [this](std::exception_ptr failure) {
            m_feedback.error(m_i18n.t(u"common.error"_s), m_i18n.error(ErrorInfo::from(failure)));
            setBusy(false);
        });
}

void ShortfallPayer::setBusy(bool busy)
{
    // Setting the value already held is silent, so each signal stands for a real change.
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

} // namespace orv
