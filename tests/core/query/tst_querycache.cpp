/*
 * Checks how the query cache reads, retries, shares, refreshes and drops answers, with a
 * FakeSource standing in for the server. Most tests run on a manual clock: they observe or fetch a
 * key, advance time by exact amounts, then compare the source's call times with what the handle
 * shows. Boundaries are tested from both sides, one millisecond before and at the moment itself.
 * The reply set on the source has to be in place before the step that triggers a read, because a
 * read calls the source straight away. One last test uses real timers instead.
 */
#include "fakesource.h"

#include "core/query/querycache.h"
#include "core/query/queryhandle.h"
#include "core/time/manualclock.h"
#include "tests/support/settle.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <limits>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// Keys are lists of words, and invalidation matches them by leading words. The two job keys share
// the word "job", while the list starts with "jobs", so a comparison by characters instead of
// words would show up as a wrong match.
const QueryKey kMe{u"me"_s};
const QueryKey kJob1{u"job"_s, u"1"_s};
const QueryKey kJob2{u"job"_s, u"2"_s};
const QueryKey kJobsList{u"jobs"_s, u"list"_s};
const QueryKey kVehicles{u"vehicles"_s, u"full"_s};
const QueryKey kConfigA{u"client-config"_s, u"https://a.example"_s};
const QueryKey kConfigB{u"client-config"_s, u"https://b.example"_s};

// Failures that are not an HTTP status, for the tables.
constexpr int kCancelled = -1;
// Both codes are negative, so they can't collide with an HTTP status or with 0, which apiFailure()
// takes for no response.
constexpr int kUndecodable = -2;

// Turns a number from a test table into the exception the source throws; kindOf() goes the other
// way, so a test can compare what came out of the cache with what went in.
std::exception_ptr failureOf(int kind)
{
    if (kind == kCancelled)
        return std::make_exception_ptr(CancelledError());
    if (kind == kUndecodable)
        return std::make_exception_ptr(DecodeError());
    return apiFailure(kind);
}

// An exception_ptr can't be inspected directly, so it is rethrown and sorted by the handler that
// catches it. The pointer must not be null, as std::rethrow_exception requires an exception.
int kindOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &error) {
        return error.status();
    } catch (const CancelledError &) {
        return kCancelled;
    } catch (const DecodeError &) {
        return kUndecodable;
    } catch (...) {
    }
    // No table uses this value, so an exception of an unexpected type fails the comparison instead
    // of passing for a known failure.
    return std::numeric_limits<int>::min();
}

} // namespace

class QueryCacheTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Attempts at these times (ms after the first); only the last failure reaches the screen.
    void retries_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("onceWhatever");
        QTest::addColumn<QList<qint64>>("attempts");
        // The default policy waits 1000 ms and then 2000 ms, which puts three attempts at 0, 1000
        // and 3000. The third failure is final.
        const QList<qint64> standard{0, 1000, 3000};
        const QList<qint64> single{0};
        QTest::newRow("server error") << 500 << false << standard;
        QTest::newRow("no response") << 0 << false << standard;
        QTest::newRow("body not JSON") << kUndecodable << false << standard;
        QTest::newRow("bad request") << 400 << false << single;
        QTest::newRow("not found") << 404 << false << single;
        QTest::newRow("too many requests") << 429 << false << single;
        // 499 and the 500 of the first row are the two sides of the limit: client errors get a
        // single attempt, server errors are tried again.
        QTest::newRow("last client status") << 499 << false << single;
        QTest::newRow("cancelled") << kCancelled << false << single;
        QTest::newRow("once whatever: not found") << 404 << true << QList<qint64>{0, 1000};
        QTest::newRow("once whatever: server error") << 503 << true << QList<qint64>{0, 1000};
        // Whoever cancelled a read stopped it; trying again would undo that.
        QTest::newRow("once whatever: cancelled") << kCancelled << true << single;
    }
    void retries()
    {
        QFETCH(int, failure);
        QFETCH(bool, onceWhatever);
        QFETCH(QList<qint64>, attempts);
        Fixture f;
        FakeSource source(*f.clock);
        source.answerAtOnce(failing(failureOf(failure)));
        QueryOptions options;
        // One wait in the list means at most two attempts. This policy also retries a 404, which
        // the default gives up on at once, but not a cancelled read.
        if (onceWhatever)
            options.retry = RetryPolicy::always({1000});

        // The source fails at once, so the first attempt is already over when observe() returns,
        // and the loop starts with a failure count of 1.
        const auto handle = f.cache.observe(kMe, source.function(), options);
        // Here i is the number of attempts made so far. For i = 2 in the standard case the clock
        // moves 3000 - 1000 - 1 = 1999 ms and the count must still be 2; one more millisecond
        // brings the third call. With a single expected attempt the loop is skipped.
        for (qsizetype i = 1; i < attempts.size(); ++i) {
            // Between attempts the handle still counts as loading: the failure shows in
            // failureCount() but not yet as an error.
            QVERIFY(handle->isLoading());
            QVERIFY(!handle->isError());
            QCOMPARE(handle->failureCount(), i);
            f.clock->advance(attempts.at(i) - attempts.at(i - 1) - 1);
            QCOMPARE(source.calls().size(), i);
            f.clock->advance(1);
        }
        QCOMPARE(source.calls(), attempts);
        QVERIFY(!handle->isFetching());
        QVERIFY(!handle->hasData());
        QCOMPARE(kindOf(handle->error()), failure);

        // A further minute would set off any attempt still scheduled after the final failure.
        f.clock->advance(60'000);
        QCOMPARE(source.calls(), attempts);
    }

    // A read waiting to try again ends with the cache: its timer could never fire afterwards,
    // and the read would wait for good.
    void retryWaitEndsWithTheCache()
    {
        auto clock = std::make_shared<ManualClock>();
        FakeSource source(*clock);
        source.answerAtOnce(failing(failureOf(500)));
        auto cache = std::make_unique<QueryCache>(clock);
        // This marker is moved into the query function below, leaving the test with just a weak
        // pointer. The pointer expires when the last copy of that function is gone, which reveals
        // whether the cache or a waiting read still holds on to it.
        auto alive = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = alive;
        auto handle = cache->observe(
            kMe, [read = source.function(), alive = std::move(alive)] { return read(); });
        QCOMPARE(source.calls().size(), 1);
        QVERIFY(handle->isFetching());
        // Dropping the last handle doesn't end the read waiting for its retry, so the marker must
        // survive this step and go away with the cache.
        handle.reset();
        QVERIFY(!watch.expired());
        cache.reset();
        QVERIFY(watch.expired());
        // The clock outlives the cache, so a timer left behind would fire here and either call the
        // source again or touch a destroyed read.
        clock->advance(60'000);
        QCOMPARE(source.calls().size(), 1);
    }

    void successfulRetryClearsTheFailure()
    {
        Fixture f;
        FakeSource source(*f.clock);
        // The counter lives in the stored reply, so it carries over between attempts: call 1
        // throws a 502, call 2 at 1000 ms answers.
        source.answerAtOnce([count = 0]() mutable -> QVariant {
            if (++count == 1)
                std::rethrow_exception(apiFailure(502));
            return u"me"_s;
        });
        const auto handle = f.cache.observe(kMe, source.function());
        f.clock->advance(1000);
        QCOMPARE(source.calls(), (QList<qint64>{0, 1000}));
        QCOMPARE(handle->data(), QVariant(u"me"_s));
        QVERIFY(!handle->isError());
        QCOMPARE(handle->failureCount(), 0);
    }

    void fetchThrowsTheLastFailure()
    {
        Fixture f;
        FakeSource source(*f.clock);
        source.answerAtOnce(failing(apiFailure(502)));
        auto task = f.cache.fetch(kMe, source.function());
        // All three attempts have to fail before the caller hears of it. At 2999 ms the third is
        // still to come, so the task must be pending; at 3000 ms it ends with the failure.
        f.clock->advance(2999);
        QVERIFY(!task.isReady());
        f.clock->advance(1);
        const auto settled = orvtest::settle(std::move(task));
        QVERIFY(settled.errorAs<ApiError>());
        QCOMPARE(settled.errorAs<ApiError>()->status(), 502);
        QCOMPARE(source.calls().size(), 3);
    }

    // Two screens, a fetch and a refetch of one key while it is read: one call to the server.
    void concurrentReadsShareOneCall_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("answer") << false;
        QTest::newRow("failure") << true;
    }
    void concurrentReadsShareOneCall()
    {
        QFETCH(bool, fails);
        Fixture f;
        FakeSource source(*f.clock);
        // No reply has been set, so the source holds the first call open. The three later requests
        // therefore arrive while that read is still running.
        const auto first = f.cache.observe(kJob1, source.function());
        const auto second = f.cache.observe(kJob1, source.function());
        auto fetched = f.cache.fetch(kJob1, source.function());
        auto refetched = f.cache.refetch(kJob1);
        QCOMPARE(source.calls().size(), 1);
        QVERIFY(first->isLoading());
        QVERIFY(second->isLoading());

        // A 404 is not retried, so this one failure settles all four requests. A server error
        // would leave them waiting for the next attempt.
        if (fails)
            source.fail(apiFailure(404));
        else
            source.answer(42);
        const auto a = orvtest::settle(std::move(fetched));
        const auto b = orvtest::settle(std::move(refetched));
        for (const auto *settled : {&a, &b}) {
            QCOMPARE(settled->failed(), fails);
            if (!fails)
                QCOMPARE(*settled->value, QVariant(42));
        }
        for (const QueryHandle *handle : {first.get(), second.get()}) {
            QCOMPARE(handle->isError(), fails);
            QCOMPARE(handle->data(), fails ? QVariant() : QVariant(42));
        }
        QCOMPARE(source.calls().size(), 1);
    }

    // Whether a new observer reads again, given the fresh time and the answer's age.
    void newObserverReadsOnlyStaleAnswers_data()
    {
        QTest::addColumn<qint64>("staleTime");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("invalidated");
        QTest::addColumn<bool>("reads");
        const qint64 never = QueryOptions::kNever;
        // An answer is fresh while its age is below the fresh time and stale once the two are
        // equal: 9,999 ms against 10,000 does not read, 10,000 does.
        QTest::newRow("default, just fresh") << qint64(10'000) << qint64(9'999) << false << false;
        QTest::newRow("default, 10 s old") << qint64(10'000) << qint64(10'000) << false << true;
        QTest::newRow("5 min, 4:59 old") << qint64(300'000) << qint64(299'999) << false << false;
        QTest::newRow("5 min, 5:00 old") << qint64(300'000) << qint64(300'000) << false << true;
        QTest::newRow("never stale, a day old") << never << qint64(86'400'000) << false << false;
        // Invalidating overrides the fresh time, even for an answer that would otherwise never go
        // stale.
        QTest::newRow("fresh but invalidated") << qint64(10'000) << qint64(0) << true << true;
        QTest::newRow("never stale, invalidated") << never << qint64(1) << true << true;
    }
    void newObserverReadsOnlyStaleAnswers()
    {
        QFETCH(qint64, staleTime);
        QFETCH(qint64, age);
        QFETCH(bool, invalidated);
        QFETCH(bool, reads);
        Fixture f;
        FakeSource source(*f.clock);
        source.answerAtOnce(counting());
        // The entry has no observer while it ages, so it must be kept without limit. With the
        // default of five minutes, the rows aged 300,000 ms and a day would read again because the
        // entry was dropped, not because it was stale.
        const QueryOptions options{.staleTimeMs = staleTime, .keepUnusedMs = QueryOptions::kNever};

        // The first read finishes inside observe(), and the handle is then released at once,
        // leaving an unobserved entry that holds the answer 1.
        f.cache.observe(kJob1, source.function(), options).reset();
        f.clock->advance(age);
        if (invalidated)
            f.cache.invalidate(kJob1);
        const auto handle = f.cache.observe(kJob1, source.function(), options);
        QCOMPARE(source.calls().size(), reads ? 2 : 1);
        // counting() answers with the number of the call, so the value also proves which read the
        // handle is showing.
        QCOMPARE(handle->data(), QVariant(reads ? 2 : 1));
    }

    // The vehicle file: read once per run, but a failed read is not kept as the answer.
    void neverStaleEntryReadsAgainAfterAFailure()
    {
        Fixture f;
        FakeSource source(*f.clock);
        const QueryOptions once{.staleTimeMs = QueryOptions::kNever,
                                .keepUnusedMs = QueryOptions::kNever};
        source.answerAtOnce(failing(apiFailure(500)));
        auto failed = f.cache.observe(kVehicles, source.function(), once);
        // The default retries run out at 3000 ms, so three calls have been made by now. The next
        // observer makes the fourth, although the entry never goes stale, because a failure left
        // no answer to keep.
        f.clock->advance(3000);
        QVERIFY(failed->isError());
        failed.reset();

        source.answerAtOnce(answering(u"tree"_s));
        auto loaded = f.cache.observe(kVehicles, source.function(), once);
        QCOMPARE(source.calls().size(), 4);
        QCOMPARE(loaded->data(), QVariant(u"tree"_s));
        QVERIFY(!loaded->isError());
        loaded.reset();

        f.clock->advance(86'400'000);
        const auto later = f.cache.observe(kVehicles, source.function(), once);
        QCOMPARE(source.calls().size(), 4);
        QCOMPARE(later->data(), QVariant(u"tree"_s));
    }

    // A failed background read leaves the answer on screen next to the failure.
    void failedReadKeepsTheEarlierAnswer()
    {
        Fixture f;
        FakeSource source(*f.clock);
        source.answerAtOnce(answering(1));
        const auto handle = f.cache.observe(kMe, source.function());
        // The reply has to change before invalidate(), which reads an observed key immediately.
        // The 404 is not retried, so the failure is there on the next line.
        source.answerAtOnce(failing(apiFailure(404)));
        f.cache.invalidate(kMe);
        QCOMPARE(source.calls().size(), 2);
        QCOMPARE(handle->data(), QVariant(1));
        QVERIFY(!handle->isLoading());
        QCOMPARE(handle->apiError()->status(), 404);
    }

    // Extra reads of job 1, job 2 (not observed), the job list and me after invalidating
    // `prefix`, and whether job 2 then counts as stale.
    void invalidateByPrefix_data()
    {
        QTest::addColumn<QStringList>("prefix");
        QTest::addColumn<QList<int>>("reads");
        QTest::addColumn<bool>("job2Stale");
        QTest::newRow("job") << QStringList{u"job"_s} << QList<int>{1, 0, 0, 0} << true;
        QTest::newRow("job 1") << kJob1 << QList<int>{1, 0, 0, 0} << false;
        QTest::newRow("jobs") << QStringList{u"jobs"_s} << QList<int>{0, 0, 1, 0} << false;
        // An empty prefix matches every key. Job 2 still shows no extra read, since an entry
        // without observers is just marked stale.
        QTest::newRow("everything") << QStringList() << QList<int>{1, 0, 1, 1} << true;
        QTest::newRow("whole words only")
            << QStringList{u"jo"_s} << QList<int>{0, 0, 0, 0} << false;
        QTest::newRow("longer than the key")
            << QStringList{u"job"_s, u"1"_s, u"chat"_s} << QList<int>{0, 0, 0, 0} << false;
    }
    void invalidateByPrefix()
    {
        QFETCH(QStringList, prefix);
        QFETCH(QList<int>, reads);
        QFETCH(bool, job2Stale);
        Fixture f;
        // Each key gets its own source, so the calls can be told apart by key.
        FakeSource job1(*f.clock), job2(*f.clock), list(*f.clock), me(*f.clock);
        for (FakeSource *source : {&job1, &job2, &list, &me})
            source->answerAtOnce(counting());
        const auto job1Handle = f.cache.observe(kJob1, job1.function());
        // Fetching fills the entry without observing it, which makes job 2 the case where
        // invalidating must not read by itself.
        QVERIFY(orvtest::settle(f.cache.fetch(kJob2, job2.function())).value);
        const auto listHandle = f.cache.observe(kJobsList, list.function());
        const auto meHandle = f.cache.observe(kMe, me.function());

        f.cache.invalidate(prefix);
        // The first read of each key is subtracted. For the prefix "job", job 1 has 2 - 1 = 1
        // extra read and job 2 has 1 - 1 = 0.
        const QList<int> extra{int(job1.calls().size()) - 1, int(job2.calls().size()) - 1,
                               int(list.calls().size()) - 1, int(me.calls().size()) - 1};
        QCOMPARE(extra, reads);
        QCOMPARE(job1Handle->data(), QVariant(1 + reads.at(0)));
        QVERIFY(!f.cache.isStale(kJob1));

        // A new observer brings the stale mark to light: it causes a second call if job 2 was
        // invalidated, and none if its first answer is still fresh.
        const auto job2Handle = f.cache.observe(kJob2, job2.function());
        QCOMPARE(job2.calls().size(), job2Stale ? 2 : 1);
    }

    // An answer already on its way may predate the change: the entry is read once more, and
    // whenIdle() waits for that second answer.
    void invalidatingDuringAReadReadsAgain()
    {
        Fixture f;
        FakeSource source(*f.clock);
        const auto handle = f.cache.observe(kJob1, source.function());
        // The running read is not interrupted and no second call starts beside it; the cache has
        // to remember that another read is due.
        f.cache.invalidate({u"job"_s});
        auto idle = f.cache.whenIdle({u"job"_s});
        QCOMPARE(source.calls().size(), 1);

        // answer() resumes the waiting read on the spot, so the follow-up call has already been
        // made when it returns. The earlier answer is shown meanwhile.
        source.answer(u"before"_s);
        QCOMPARE(source.calls().size(), 2);
        QCOMPARE(handle->data(), QVariant(u"before"_s));
        QVERIFY(handle->isFetching());
        QVERIFY(!idle.isReady());

        source.answer(u"after"_s);
        QVERIFY(idle.isReady());
        QCOMPARE(handle->data(), QVariant(u"after"_s));
        QVERIFY(!f.cache.isStale(kJob1));
    }

    void signOutKeepsOnlyTheClientConfiguration()
    {
        Fixture f;
        FakeSource source(*f.clock);
        source.answerAtOnce(answering(u"data"_s));
        for (const QueryKey &key : {kConfigA, kConfigB, kJob2, kVehicles})
            QVERIFY(orvtest::settle(f.cache.fetch(key, source.function())).value);
        const auto job = f.cache.observe(kJob1, source.function());
        // Switched after the other keys have their answers and before kMe is fetched, so that this
        // one read is still running when the cache is cleared.
        source.answerLater();
        auto me = f.cache.fetch(kMe, source.function());
        QSignalSpy changed(job.get(), &QueryHandle::changed);

        // The argument is a list of prefixes to keep. The single word "client-config" covers both
        // configuration keys, whatever their second word.
        f.cache.removeAllExcept({{u"client-config"_s}});
        for (const QueryKey &key : {kConfigA, kConfigB})
            QCOMPARE(f.cache.state(key).data, QVariant(u"data"_s));
        for (const QueryKey &key : {kJob2, kVehicles, kMe})
            QVERIFY(!f.cache.contains(key));
        // The screen still on the job sees it emptied.
        QVERIFY(!changed.isEmpty());
        QVERIFY(!job->hasData());
        // The source now holds calls open, so a new read started by the removal would still be
        // running and would show here.
        QVERIFY(!job->isFetching());

        // The read that was running still answers its caller, but stores nothing.
        source.answer(u"old user"_s);
        QCOMPARE(*orvtest::settle(std::move(me)).value, QVariant(u"old user"_s));
        QVERIFY(!f.cache.contains(kMe));
    }

    void unusedEntriesAreDroppedAfterAWhile()
    {
        Fixture f;
        FakeSource source(*f.clock);
        source.answerAtOnce(counting());
        QVERIFY(orvtest::settle(f.cache.fetch(kJob2, source.function())).value);
        QVERIFY(orvtest::settle(f.cache.fetch(kVehicles, source.function(),
                                              {.keepUnusedMs = QueryOptions::kNever}))
                    .value);
        // This entry has an observer, so it must outlast both the five minutes and the following
        // day.
        auto observed = f.cache.observe(kJob1, source.function());
        // An answer put in before anybody observes the key is kept just as long.
        f.cache.setData(kMe, u"primed"_s);

        f.clock->advance(5 * 60'000 - 1);
        QVERIFY(f.cache.contains(kJob2));
        QVERIFY(f.cache.contains(kMe));
        f.clock->advance(1);
        QVERIFY(!f.cache.contains(kJob2));
        QVERIFY(!f.cache.contains(kMe));

        f.clock->advance(86'400'000);
        QVERIFY(f.cache.contains(kVehicles));
        QVERIFY(f.cache.contains(kJob1));
        // The five minutes start when the last observer leaves, not when the answer arrived;
        // otherwise the entry would be long overdue at this point.
        observed.reset();
        f.clock->advance(5 * 60'000);
        QVERIFY(!f.cache.contains(kJob1));
    }

    // A write's answer stored directly (a quote action): shown at once and fresh.
    void setDataIsShownAndFresh()
    {
        Fixture f;
        FakeSource source(*f.clock);
        source.answerAtOnce(answering(u"server"_s));
        f.cache.setData(kJob1, u"stored"_s);
        const auto handle = f.cache.observe(kJob1, source.function());
        // Any read would have brought "server", so zero calls and the stored value together show
        // that setData() counts as a fresh answer.
        QCOMPARE(source.calls().size(), 0);
        QCOMPARE(handle->data(), QVariant(u"stored"_s));

        QSignalSpy changed(handle.get(), &QueryHandle::changed);
        f.cache.setData(kJob1, u"replaced"_s);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(handle->data(), QVariant(u"replaced"_s));

        // Ten seconds is the default fresh time, and the clock hasn't moved since setData(), so
        // the stored answer turns stale exactly here and the new observer reads.
        f.clock->advance(10'000);
        const auto later = f.cache.observe(kJob1, source.function());
        QCOMPARE(source.calls().size(), 1);
        QCOMPARE(later->data(), QVariant(u"server"_s));
    }

    // Retry waits on real timers: the read resumes from inside the timer's own callback.
    void retriesOnTheSystemClock()
    {
        QueryCache cache;
        // The source keeps a reference to the cache's clock, so the cache is declared first and
        // destroyed last.
        FakeSource source(cache.clock());
        source.answerAtOnce([count = 0]() mutable -> QVariant {
            if (++count < 3)
                std::rethrow_exception(apiFailure(503));
            return u"third time"_s;
        });
        // Two waits of 1 ms allow three attempts, just enough for the reply that succeeds on its
        // third call.
        const auto handle =
            cache.observe(kMe, source.function(), {.retry = RetryPolicy{{1, 1}, {}}});
        // Real timers need a running event loop. QTRY_COMPARE keeps processing events until the
        // value matches or its timeout passes.
        QTRY_COMPARE(handle->data(), QVariant(u"third time"_s));
        QCOMPARE(source.calls().size(), 3);
    }
};

// Provides a main() with an event loop but no GUI. The moc output is included below because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(QueryCacheTest)
#include "tst_querycache.moc"
