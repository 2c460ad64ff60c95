#pragma once

#include "realtime/feed/realtimeprovider.h"

#include <functional>

namespace orv {

class FeedbackProvider;
class I18nProvider;
class Navigation;
class PreferenceStore;

// Tells the user of a new, recent server event: the tone when `sound` is on; an info toast when
// the window is visible (with "Open job" unless the user is already on that job); otherwise a
// system notification when `notifications` is on. The preferences are read at each event. The
// label of an event is cut to a displayable length (server texts can be of any size).
// UI thread only; everything given must outlive it.
class EventNotifier final {
public:
    struct Outlets {
        std::function<void()> playTone;
        std::function<void(const QString &title, const QString &body)> systemNotify;
        // Shown and not minimized.
        std::function<bool()> windowVisible;
    };

    EventNotifier(PreferenceStore &prefs, I18nProvider &i18n, Navigation &navigation,
                  FeedbackProvider &feedback, Outlets outlets);

    void notify(const ServerEvent &event);

    // A read of the server's events: between the two, at most kShownPerRead events are told one
    // by one (the tone at most once), and the rest in one summary when the read ends, so a read
    // bringing thousands of events raises a few toasts, not thousands. Outside a read every
    // event is told on its own.
    void beginRead();
    void endRead();
    static constexpr int kShownPerRead = 3;

    // Whether the address shows the job: it contains "/jobs/" followed by the whole id.
    [[nodiscard]] static bool isOnJob(const QString &address, const QString &jobId);

private:
    PreferenceStore &m_prefs;
    I18nProvider &m_i18n;
    Navigation &m_navigation;
    FeedbackProvider &m_feedback;
    Outlets m_outlets;
    bool m_inRead = false;
    int m_shown = 0;
    int m_held = 0;
};

} // namespace orv
