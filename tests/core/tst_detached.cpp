// Detached work and the small awaitables: a continuation whose context died never runs, joiners
// of a single flight share one run and its failure.
#include "core/api/apierror.h"
#include "core/async/detached.h"
#include "core/async/latch.h"
#include "core/async/singleflight.h"
#include "core/query/queryoptions.h"

#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// The latch is taken by value, so the coroutine frame keeps its own copy while suspended. Copies
// share one state: the tests open their copy and this one resumes.
QCoro::Task<int> valueAfter(Latch latch, int value)
{
    co_await latch;
    co_return value;
}

QCoro::Task<void> failAfter(Latch latch)
{
    co_await latch;
    throw ApiError(u"conflict"_s, u"no"_s, 409);
}

} // namespace

class DetachedTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Which continuation runs, by outcome and by whether the context still exists when the
    // work ends.
    void continuationsFollowTheContext_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("contextDies");
        QTest::newRow("success, context alive") << false << false;
        QTest::newRow("success, context gone") << false << true;
        QTest::newRow("failure, context alive") << true << false;
        QTest::newRow("failure, context gone") << true << true;
    }
    void continuationsFollowTheContext()
    {
        QFETCH(bool, fails);
        QFETCH(bool, contextDies);
        auto context = std::make_unique<QObject>();
        Latch latch;
        int successes = 0;
        int failures = 0;
        if (fails) {
            runDetached(
                failAfter(latch), context.get(), [&] { ++successes; },
                [&](std::exception_ptr) { ++failures; });
        } else {
            runDetached<int>(
                valueAfter(latch, 7), context.get(),
                [&](int value) {
                    QCOMPARE(value, 7);
                    ++successes;
                },
                [&](std::exception_ptr) { ++failures; });
        }
        // The context goes while the task is still suspended on the closed latch, so either
        // outcome arrives after its death.
        if (contextDies)
            context.reset();
        latch.open();
        // The latch resumes its waiter from the event loop; wait for that turn.
        QTRY_VERIFY(latch.isOpen());
        // A zero count proves something only if the resumption had its chance to run, so queued
        // events are handled before the counters are read.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // With the context alive exactly one counter reaches 1: fails = true gives 0 successes and
        // 1 failure. With it gone both stay 0.
        QCOMPARE(successes, !fails && !contextDies ? 1 : 0);
        QCOMPARE(failures, fails && !contextDies ? 1 : 0);
    }

    void singleFlightSharesOneRun()
    {
        SingleFlight<int> flight;
        Latch latch;
        int runs = 0;
        // A lambda coroutine reaches its captures through the closure object, not through its own
        // frame, so the named function object has to outlive the suspended runs.
        const std::function<QCoro::Task<int>()> work = [&]() -> QCoro::Task<int> {
            ++runs;
            co_return co_await valueAfter(latch, 42);
        };
        QList<int> answers;
        for (int i = 0; i < 3; ++i)
            runDetached<int>(flight.run(work), this, [&](int value) { answers << value; });
        // The three calls came before the latch opened, so one run is counted for three waiting
        // callers.
        QVERIFY(flight.isRunning());
        QCOMPARE(runs, 1);
        latch.open();
        QTRY_COMPARE(answers, (QList<int>{42, 42, 42}));
        QVERIFY(!flight.isRunning());

        // A run after the last one ended is a new one.
        Latch second;
        // `work` captures `latch` by reference, so this assignment makes the next run wait on
        // `second`. The old latch is already open and would not hold that run back.
        latch = second;
        runDetached<int>(flight.run(work), this, [&](int value) { answers << value; });
        QCOMPARE(runs, 2);
        second.open();
        QTRY_COMPARE(answers.size(), 4);
    }

    void singleFlightSharesTheFailure()
    {
        SingleFlight<int> flight;
        Latch latch;
        const std::function<QCoro::Task<int>()> work = [&]() -> QCoro::Task<int> {
            // The exception leaves through this await, so the return below is not reached.
            co_await failAfter(latch);
            co_return 0;
        };
        int failures = 0;
        // Both callers join while the latch is closed; the single throw then has to reach each of
        // them, giving 2.
        for (int i = 0; i < 2; ++i) {
            runDetached<int>(
                flight.run(work), this, [](int) { QFAIL("no value expected"); },
                [&](std::exception_ptr failure) {
                    ++failures;
                    QVERIFY(apiErrorOf(failure).has_value());
                });
        }
        latch.open();
        QTRY_COMPARE(failures, 2);
    }
};

QTEST_GUILESS_MAIN(DetachedTest)
#include "tst_detached.moc"
