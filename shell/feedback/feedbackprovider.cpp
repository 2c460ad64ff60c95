/*
 * Holds the listed toasts with their countdowns and the one open confirmation, and reports changes
 * by signals. m_toasts and m_timers share the toast's id and are changed together, so a listed
 * toast has a countdown entry. confirm() suspends its caller until answer() emits the serial
 * number belonging to that request.
 */
#include "shell/feedback/feedbackprovider.h"

#include "core/time/clock.h"

#include <qcoro/qcorosignal.h>

namespace orv {

FeedbackProvider::FeedbackProvider(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

FeedbackProvider::~FeedbackProvider() = default;

int FeedbackProvider::show(Toast toast, int durationMs)
{
    toast.id = ++m_counter;
    // The countdown goes with the evicted toast, and the single toastsChanged below covers both
    // the removal and the addition.
    while (m_toasts.size() >= kMaxToasts) {
        m_timers.erase(m_toasts.constFirst().id);
        m_toasts.removeFirst();
    }
    m_toasts.append(toast);
    const int id = toast.id;
    m_timers[id].remainingMs = durationMs;
    startCountdown(id);
    Q_EMIT toastsChanged();
    Q_EMIT toastShown(toast);
    return id;
}

void FeedbackProvider::startCountdown(int id)
{
    // Indexing would create an entry for an unknown id, so callers make sure that the toast has
    // one.
    Countdown &countdown = m_timers[id];
    countdown.startedAt = m_clock.now();
    countdown.timer = m_clock.start(countdown.remainingMs, [this, id] { dismiss(id); });
}

void FeedbackProvider::hold(int id, bool held)
{
    const auto it = m_timers.find(id);
    // A repeated call must stop here: holding twice would subtract the elapsed time twice. A 5000
    // ms toast held after 1200 ms keeps 3800 ms, and letting go starts a timer of that length.
    if (it == m_timers.end() || it->second.held == held)
        return;
    Countdown &countdown = it->second;
    countdown.held = held;
    if (held) {
        countdown.remainingMs =
            qMax<qint64>(0, countdown.remainingMs - (m_clock.now() - countdown.startedAt));
        countdown.timer.reset();
    } else {
        startCountdown(id);
    }
}

bool FeedbackProvider::isHeld(int id) const
{
    const auto it = m_timers.find(id);
    return it != m_timers.end() && it->second.held;
}

int FeedbackProvider::success(const QString &title, const QString &body)
{
    return show(Toast{0, Toast::Tone::Success, title, body, std::nullopt}, kDefaultMs);
}

int FeedbackProvider::error(const QString &title, const QString &body)
{
    return show(Toast{0, Toast::Tone::Error, title, body, std::nullopt}, kErrorMs);
}

int FeedbackProvider::info(const QString &title, const QString &body,
                           std::optional<ToastAction> action)
{
    const int duration = action ? kActionMs : kDefaultMs;
    return show(Toast{0, Toast::Tone::Info, title, body, std::move(action)}, duration);
}

void FeedbackProvider::dismiss(int id)
{
    const auto it = std::find_if(m_toasts.cbegin(), m_toasts.cend(),
                                 [id](const Toast &toast) { return toast.id == id; });
    if (it == m_toasts.cend())
        return;
    m_toasts.erase(it);
    // May run inside this timer's own callback, which the clock allows.
    m_timers.erase(id);
    Q_EMIT toastsChanged();
}

void FeedbackProvider::runAction(int id)
{
    const auto it = std::find_if(m_toasts.cbegin(), m_toasts.cend(),
                                 [id](const Toast &toast) { return toast.id == id; });
    if (it == m_toasts.cend())
        return;
    // Copied because the action may itself change the toast list and invalidate the iterator; the
    // later dismiss() ignores a toast already gone.
    const std::function<void()> run = it->action ? it->action->run : std::function<void()>();
    if (run)
        run();
    dismiss(id);
}

QCoro::Task<bool> FeedbackProvider::confirm(ConfirmRequest request)
{
    // Answered before the serial is raised, so the earlier waiter receives its own number.
    if (m_open)
        answer(false);
    const quint64 serial = ++m_serial;
    m_open = std::move(request);
    Q_EMIT confirmationOpened();
    for (;;) {
        const auto [answeredSerial, confirmed] = co_await qCoro(this, &FeedbackProvider::answered);
        if (answeredSerial == serial)
            co_return confirmed;
    }
}

void FeedbackProvider::answer(bool confirmed)
{
    if (!m_open)
        return;
    // Emptied before the signals, so an answer given from within them is ignored. The dialog is
    // told to close before the waiter resumes and possibly asks again.
    m_open.reset();
    Q_EMIT confirmationClosed();
    Q_EMIT answered(m_serial, confirmed);
}

} // namespace orv
