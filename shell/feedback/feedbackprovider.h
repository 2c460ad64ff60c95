#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace orv {

class Clock;
class ClockTimer;

struct ToastAction {
    QString label;
    std::function<void()> run;
};

struct Toast {
    enum class Tone { Success, Error, Info, Warning };

    int id = 0;
    Tone tone = Tone::Info;
    QString title;
    QString body;
    std::optional<ToastAction> action;
};

struct ConfirmRequest {
    QString title;
    QString message;
    QString confirm;
    bool danger = false;
};

// The feedback every screen can give: short-lived toasts and the confirmation dialog. This is
// the model; the shell's ToastStack and ConfirmDialog draw it.
//
// Toasts are numbered from 1; at most four are listed (the three most recent before a new one,
// then the new one) and each is removed by number when its duration has passed (timers of the
// given clock). A held toast (one the user is reading or working with: hovered, or holding the
// keyboard focus) keeps the time it had left until it is let go. One confirmation is open at a time: a new request answers an open one with false
// before it opens. UI thread only; the clock must outlive the provider.
class FeedbackProvider final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxToasts = 4;
    static constexpr int kDefaultMs = 5000;
    static constexpr int kErrorMs = 7000;
    static constexpr int kActionMs = 9000;

    explicit FeedbackProvider(Clock &clock, QObject *parent = nullptr);
    ~FeedbackProvider() override;

    // Shows `toast` (its id is assigned here) for `durationMs`; returns the id.
    int show(Toast toast, int durationMs = kDefaultMs);
    int success(const QString &title, const QString &body = {});
    int error(const QString &title, const QString &body = {});
    int info(const QString &title, const QString &body = {},
             std::optional<ToastAction> action = std::nullopt);
    // Removes a toast; one already gone is ignored.
    void dismiss(int id);
    // Stops (`held`) or restarts the toast's countdown with the time it had left; a toast
    // already gone is ignored.
    void hold(int id, bool held);
    [[nodiscard]] bool isHeld(int id) const;
    // Runs the toast's action, then removes it.
    void runAction(int id);
    // Oldest first.
    [[nodiscard]] const QList<Toast> &toasts() const { return m_toasts; }

    // Opens the confirmation dialog; true when the user confirmed, false for anything else.
    [[nodiscard]] QCoro::Task<bool> confirm(ConfirmRequest request);
    [[nodiscard]] const std::optional<ConfirmRequest> &openConfirmation() const { return m_open; }
    // The dialog's answer to the open confirmation; ignored when none is open.
    void answer(bool confirmed);

Q_SIGNALS:
    void toastsChanged();
    // A new toast was added (after toastsChanged).
    void toastShown(const orv::Toast &toast);
    void confirmationOpened();
    void confirmationClosed();
    // Internal: the answer to confirmation `serial`.
    void answered(quint64 serial, bool confirmed);

private:
    Clock &m_clock;
    struct Countdown {
        qint64 remainingMs = 0;
        qint64 startedAt = 0;
        bool held = false;
        std::unique_ptr<ClockTimer> timer;
    };
    void startCountdown(int id);

    QList<Toast> m_toasts;
    std::map<int, Countdown> m_timers;
    int m_counter = 0;
    std::optional<ConfirmRequest> m_open;
    quint64 m_serial = 0;
};

} // namespace orv
