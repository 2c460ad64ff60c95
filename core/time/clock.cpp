#include "core/time/clock.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimer>

#include <algorithm>
#include <limits>

namespace orv {

namespace {

class SystemTimer final : public ClockTimer {
public:
    SystemTimer(qint64 delayMs, std::function<void()> callback)
        : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout,
                         [callback = std::move(callback)] { callback(); });
        const qint64 clamped = std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max());
        m_timer->start(static_cast<int>(clamped));
    }

    // The callback may destroy its own timer (a retry resumes a coroutine that drops it), so the
    // QTimer is only detached here and deleted once its timeout emission has returned.
    ~SystemTimer() override
    {
        m_timer->stop();
        QObject::disconnect(m_timer, nullptr, nullptr, nullptr);
        m_timer->deleteLater();
    }

private:
    QTimer *m_timer;
};

} // namespace

qint64 SystemClock::now() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

std::unique_ptr<ClockTimer> SystemClock::start(qint64 delayMs, std::function<void()> callback)
{
    return std::make_unique<SystemTimer>(delayMs, std::move(callback));
}

} // namespace orv
