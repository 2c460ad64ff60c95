/*
 * Checks what a query handle reports while its read is pending, has failed, is replaced by a read
 * for another key, or has lost its cache. The cache tests script the source's answers and run on a
 * manual clock, so a repeated read happens when a test advances to it and is counted through
 * source.calls(). The timer test uses the system clock instead and needs the event loop to run.
 * Each test builds its own cache or clock, so no results pass from one to the next.
 */
#include "fakesource.h"

#include "core/query/queryhandle.h"
#include "tests/support/settle.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

const QueryKey kMe{u"me"_s};
const QueryKey kUnread{u"unread-jobs"_s};

} // namespace

class QueryHandleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Retry after a failure with nothing to show: loading again, not the old failure.
    void retryAfterAFailureShowsLoading()
    {
        Fixture f;
        FakeSource source(*f.clock);
        // With the default options a 404 ends the read without any wait on the clock, so the
        // handle is already in error when observe() returns.
        source.answerAtOnce(failing(apiFailure(404)));
        const auto handle = f.cache.observe(kMe, source.function());
        QVERIFY(handle->isError());

        // From here the source holds its answer back, which keeps the retry pending long enough to
        // look at the state in between.
        source.answerLater();
        // The spy is attached before refetch() because the change is expected during that call;
        // nothing runs the event loop before the check.
        QSignalSpy changed(handle.get(), &QueryHandle::changed);
        auto retry = handle->refetch();
        QVERIFY(!changed.isEmpty());
        QVERIFY(!handle->isError());
        QVERIFY(handle->isLoading());
        source.answer(5);
        QCOMPARE(*orvtest::settle(std::move(retry)).value, QVariant(5));
        QCOMPARE(handle->data(), QVariant(5));
    }

    void refetchIntervalRunsOnlyWhileObserved()
    {
        Fixture f;
        FakeSource source(*f.clock);
        source.answerAtOnce(counting());
        const QueryOptions everyMinute{.refetchIntervalMs = 60'000};
        auto first = f.cache.observe(kUnread, source.function(), everyMinute);
        // The read made by observe() is the first call. 59'999 ms later there is still one, and
        // the next millisecond completes the 60'000 ms interval and brings the second.
        f.clock->advance(59'999);
        QCOMPARE(source.calls().size(), 1);
        f.clock->advance(1);
        QCOMPARE(source.calls().size(), 2);

        // A second screen on the same key does not double the reads.
        auto second = f.cache.observe(kUnread, source.function(), everyMinute);
        f.clock->advance(60'000);
        QCOMPARE(source.calls().size(), 3);
        // The interval belongs to the key, not to the handle that started it: the remaining handle
        // keeps it going and receives the fourth answer.
        first.reset();
        f.clock->advance(60'000);
        QCOMPARE(source.calls().size(), 4);
        QCOMPARE(second->data(), QVariant(4));

        // With the last handle gone, ten intervals pass without a read.
        second.reset();
        f.clock->advance(600'000);
        QCOMPARE(source.calls().size(), 4);

        // Disabled (no user yet): neither the first read nor the interval.
        QueryOptions disabled = everyMinute;
        disabled.enabled = false;
        const auto waiting = f.cache.observe(kUnread, source.function(), disabled);
        f.clock->advance(120'000);
        QCOMPARE(source.calls().size(), 4);
        // Enabling reads at once (4 to 5 calls), and the interval then adds the sixth a minute
        // later.
        waiting->setEnabled(true);
        QCOMPARE(source.calls().size(), 5);
        f.clock->advance(60'000);
        QCOMPARE(source.calls().size(), 6);
    }

    void switchingKeyKeepsThePreviousAnswer_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("newKeyFails");
        QTest::newRow("kept, then answered") << true << false;
        QTest::newRow("kept, then failed") << true << true;
        QTest::newRow("not kept") << false << false;
    }
    void switchingKeyKeepsThePreviousAnswer()
    {
        QFETCH(bool, keep);
        QFETCH(bool, newKeyFails);
        Fixture f;
        FakeSource source(*f.clock);
        // Without retries the 500 reaches the handle at once instead of after further attempts.
        const QueryOptions options{.retry = RetryPolicy::none(), .keepPreviousData = keep};
        const QueryKey priceA{u"price"_s, u"1,2"_s};
        const QueryKey priceB{u"price"_s, u"1,2,3"_s};
        const auto handle = f.cache.observe(priceA, source.function(), options);
        source.answer(10);

        handle->setQuery(priceB, source.function(), options);
        QCOMPARE(source.calls().size(), 2);
        QVERIFY(handle->isFetching());
        // When kept, the 10 from the first key stands in as a placeholder and the handle does not
        // count as loading; otherwise it has no data and is loading.
        QCOMPARE(handle->isPlaceholder(), keep);
        QCOMPARE(handle->isLoading(), !keep);
        QCOMPARE(handle->data(), keep ? QVariant(10) : QVariant());

        if (newKeyFails)
            source.fail(apiFailure(500));
        else
            source.answer(12);
        QVERIFY(!handle->isPlaceholder());
        QCOMPARE(handle->isError(), newKeyFails);
        // A failure also removes the placeholder, so the old key's 10 is never shown as the new
        // key's result.
        QCOMPARE(handle->data(), newKeyFails ? QVariant() : QVariant(12));

        // Back to the first selection while it is fresh: shown at once, not read again.
        handle->setQuery(priceA, source.function(), options);
        QCOMPARE(source.calls().size(), 2);
        QCOMPARE(handle->data(), QVariant(10));
    }

    void handleOutlivesTheCache()
    {
        auto clock = std::make_shared<ManualClock>();
        FakeSource source(*clock);
        // The cache is held by pointer so that it can be destroyed before the handle, while the
        // read is still unanswered.
        auto cache = std::make_unique<QueryCache>(clock);
        const auto handle = cache->observe(kMe, source.function());
        cache.reset();
        QVERIFY(!handle->hasData());
        QVERIFY(!handle->isFetching());
    }

    // The production clock: timers fire from the event loop, may drop themselves while firing,
    // and never fire once dropped.
    void systemClockTimers()
    {
        SystemClock clock;
        int fired = 0;
        // Declared before the timer starts because the callback resets it by reference. The
        // callback runs from the event loop, so the assignment is complete by then.
        std::unique_ptr<ClockTimer> selfDropping;
        selfDropping = clock.start(0, [&] {
            ++fired;
            selfDropping.reset();
        });
        // Adding 100 makes a wrong firing visible: the count would then miss the expected 1 and 2.
        auto cancelled = clock.start(0, [&] { fired += 100; });
        cancelled.reset();
        QTRY_COMPARE(fired, 1);
        QVERIFY(!selfDropping);
        auto later = clock.start(0, [&] { ++fired; });
        QTRY_COMPARE(fired, 2);
    }
};

QTEST_GUILESS_MAIN(QueryHandleTest)
#include "tst_queryhandle.moc"
