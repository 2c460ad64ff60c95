/*
 * Decides how a server event reaches the user and limits how many are told one by one. Each event
 * passes the limit first, then may sound the tone, then goes to a toast or a system notification
 * depending on whether the window is visible. beginRead and endRead bracket a batch and share its
 * counters with notify; endRead tells the overflow as one summary.
 */
#include "realtime/notify/eventnotifier.h"

#include "core/text/displaytext.h"

#include "core/i18n/i18nprovider.h"
#include "core/storage/preferencestore.h"
#include "shell/feedback/feedbackprovider.h"
#include "shell/navigation.h"

using namespace Qt::StringLiterals;

namespace orv {

EventNotifier::EventNotifier(PreferenceStore &prefs, I18nProvider &i18n, Navigation &navigation,
                             FeedbackProvider &feedback, Outlets outlets)
    : m_prefs(prefs)
    , m_i18n(i18n)
    , m_navigation(navigation)
    , m_feedback(feedback)
    , m_outlets(std::move(outlets))
{
}

bool EventNotifier::isOnJob(const QString &address, const QString &jobId)
{
    if (jobId.isEmpty())
        return false;
    // The id must end there: on job 42, an event of job 4 still offers to open job 4.
    const QString needle = u"/jobs/"_s + jobId;
    // Every occurrence is tried, as an early one may be a longer id: for job 4 in
    // "/jobs/42?from=/jobs/4" the first match is followed by '2', the second ends the address and
    // counts.
    for (qsizetype at = address.indexOf(needle); at >= 0; at = address.indexOf(needle, at + 1)) {
        const qsizetype end = at + needle.size();
        if (end == address.size() || address.at(end) == u'/' || address.at(end) == u'?'
            || address.at(end) == u'#')
            return true;
    }
    return false;
}

void EventNotifier::beginRead()
{
    m_inRead = true;
    m_shown = 0;
    m_held = 0;
}

void EventNotifier::endRead()
{
    // The count is copied and the read closed before anything is shown, so the counters are reset
    // on the early return too.
    const int held = m_held;
    m_inRead = false;
    m_shown = 0;
    m_held = 0;
    if (held == 0)
        return;
    const QString summary = m_i18n.t(u"top.moreEvents"_s, {{u"count"_s, held}});
    const Preferences prefs = m_prefs.get();
    if (m_outlets.windowVisible && m_outlets.windowVisible()) {
        // To the jobs with news: that is where the held events are.
        Navigation *navigation = &m_navigation;
        m_feedback.info(summary, {}, ToastAction{m_i18n.t(u"common.open"_s), [navigation] {
                                                     navigation->go(u"/jobs?unread=1"_s);
                                                 }});
    } else if (prefs.notifications && m_outlets.systemNotify) {
        m_outlets.systemNotify(m_i18n.t(u"app.name"_s), summary);
    }
}

void EventNotifier::notify(const ServerEvent &event)
{
    // With five events in a read, three are told and the last two only raise m_held to 2, without
    // tone or toast.
    if (m_inRead && m_shown >= kShownPerRead) {
        ++m_held;
        return;
    }
    // Must be worked out before m_shown grows; afterwards it would be false for every event of a
    // read and the tone would stay silent.
    const bool firstOfRead = !m_inRead || m_shown == 0;
    if (m_inRead)
        ++m_shown;
    const QString label = cutForDisplay(m_i18n.event(event.kind));
    const bool onJob = isOnJob(m_navigation.current().toString(), event.jobId);
    const Preferences prefs = m_prefs.get();

    if (prefs.sound && m_outlets.playTone && firstOfRead)
        m_outlets.playTone();

    // An unset outlet counts as not visible; calling an empty std::function would throw.
    const bool visible = m_outlets.windowVisible && m_outlets.windowVisible();
    if (visible) {
        std::optional<ToastAction> action;
        if (!event.jobId.isEmpty() && !onJob) {
            // The action may run after this call has returned, so it captures its own copy of the
            // target, not the event.
            Navigation *navigation = &m_navigation;
            const QString target = u"/jobs/"_s + event.jobId;
            action = ToastAction{m_i18n.t(u"top.openJob"_s),
                                 [navigation, target] { navigation->go(target); }};
        }
        m_feedback.info(label, {}, std::move(action));
    } else if (prefs.notifications && m_outlets.systemNotify) {
        m_outlets.systemNotify(m_i18n.t(u"app.name"_s), label);
    }
}

} // namespace orv
