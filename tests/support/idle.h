#pragma once

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <functional>

namespace orvtest {

// Runs the event loop until it has nothing left to do right now: every posted event delivered
// (the dispatcher is about to sleep) and `busy`, when given, false (typically: a reply of the
// recording network is still running). Timers due later do not count. For checks that something
// did NOT happen: after this, whatever the code under test had set in motion has run. False when
// the loop was still busy after `limitMs`.
inline bool waitUntilIdle(const std::function<bool()> &busy = {}, int limitMs = 10'000)
{
    const QDeadlineTimer deadline(limitMs);
    for (;;) {
        QEventLoop loop;
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, &loop, &QEventLoop::quit);
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(std::max<qint64>(1, deadline.remainingTime()));
        loop.exec();
        if (!busy || !busy())
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

} // namespace orvtest
