// The local server's jobs list: what each filter lets through, compared with the stored jobs,
// the order, paging, refusals, and that a caller sees only their own jobs.
#include "tests/devserver/serverclient.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QUrl>
#include <QtTest/QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

// Compares id lists returned by /api/jobs with lists worked out locally from the same jobs, so
// both the filtering and the order are checked. Qt Test runs initTestCase() first: it starts the
// server, generates jobs for two accounts and fills the token and stored jobs that the later tests
// share. ids() gives the server's answer and expected() the local one. The tests rely on the
// stored snapshot staying true, so one that adds or changes jobs of the credits account would have
// to reload it.
class TstJobListServer final : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_client;
    QString m_token;
    QJsonArray m_stored; // the credits account's jobs, as the control API lists them

    // A refusal comes back as a single entry such as "status 400". A comparison then prints the
    // status, and an isEmpty() check cannot pass on a refused request.
    QStringList ids(const QString &query)
    {
        const HttpResult result = m_client->get(u"/api/jobs"_s + query, m_token);
        if (result.status != 200)
            return {u"status %1"_s.arg(result.status)};
        QStringList list;
        for (const QJsonValue &row : result.array())
            list << row.toObject().value(u"id"_s).toString();
        return list;
    }

    // The stored jobs that pass `keep`, newest activity first, then id descending.
    QStringList expected(const std::function<bool(const QJsonObject &)> &keep) const
    {
        QList<QJsonObject> rows;
        for (const QJsonValue &job : m_stored) {
            if (keep(job.toObject()))
                rows << job.toObject();
        }
        // Times are compared as text, which gives time order only while they share one fixed-width
        // ISO form. The id breaks ties, so jobs with equal activity still have one definite order
        // to compare.
        std::sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
            const QString ta = a.value(u"lastActivity"_s).toString();
            const QString tb = b.value(u"lastActivity"_s).toString();
            return ta != tb ? ta > tb : a.value(u"id"_s).toString() > b.value(u"id"_s).toString();
        });
        QStringList list;
        for (const QJsonObject &row : rows)
            list << row.value(u"id"_s).toString();
        return list;
    }

    // The day is taken after converting to UTC: 2025-03-02T00:30+02:00 counts as 2025-03-01.
    static QDate dayOf(const QJsonObject &job)
    {
        return QDateTime::fromString(job.value(u"createdAt"_s).toString(), Qt::ISODateWithMs)
            .toUTC()
            .date();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_server.start({u"--seed"_s, u"test"_s}), qPrintable(m_server.error()));
        m_client = std::make_unique<ServerClient>(m_server);
        QCOMPARE(m_client
                     ->post(u"/_dev/jobs/generate"_s,
                            {{u"email"_s, seeded::kCredits}, {u"count"_s, 240}, {u"seed"_s, 9}})
                     .status,
                 200);
        QCOMPARE(m_client
                     ->post(u"/_dev/jobs/generate"_s,
                            {{u"email"_s, seeded::kEuro}, {u"count"_s, 30}, {u"seed"_s, 9}})
                     .status,
                 200);
        m_token = accessOf(m_client->signIn(seeded::kCredits, seeded::kCreditsPassword));
        // Read after generation, since this copy is what expected() filters. The size check below
        // stops a failed read from leaving an empty list behind.
        m_stored = m_client->get(u"/_dev/jobs?email="_s + seeded::kCredits).array();
        QCOMPARE(m_stored.size(), 240);
    }

    void filters()
    {
        // One stored job with a plate supplies both the plate fragment and the day, so those
        // filters have at least one job to find.
        QJsonObject some;
        for (const QJsonValue &job : m_stored) {
            if (!job.toObject()
                     .value(u"vehicle"_s)
                     .toObject()
                     .value(u"plate"_s)
                     .toString()
                     .isEmpty()) {
                some = job.toObject();
                break;
            }
        }
        const QString plate = some.value(u"vehicle"_s).toObject().value(u"plate"_s).toString();
        // Three characters from inside the plate, in lower case: "AB12CDE" gives "12c". A server
        // that matched prefixes only, or minded case, would return a different list.
        const QString part = plate.mid(2, 3).toLower();
        const QDate day = dayOf(some);
        const QString dayText = day.toString(u"yyyy-MM-dd"_s);
        const QString weekLater = day.addDays(7).toString(u"yyyy-MM-dd"_s);

        // With no take given, all 240 jobs must come back, so the default page has to be at least
        // that large.
        QCOMPARE(ids(QString()), expected([](const QJsonObject &) { return true; }));
        QCOMPARE(ids(u"?plate="_s + part), expected([&](const QJsonObject &job) {
                     return job.value(u"vehicle"_s)
                         .toObject()
                         .value(u"plate"_s)
                         .toString()
                         .contains(part, Qt::CaseInsensitive);
                 }));
        // The same day as from and to: that whole UTC day.
        QCOMPARE(ids(u"?from=%1&to=%1"_s.arg(dayText)),
                 expected([&](const QJsonObject &job) { return dayOf(job) == day; }));
        // Both ends count, so from a day to seven days later spans eight calendar days.
        QCOMPARE(ids(u"?from=%1&to=%2"_s.arg(dayText, weekLater)),
                 expected([&](const QJsonObject &job) {
                     return dayOf(job) >= day && dayOf(job) <= day.addDays(7);
                 }));
        QCOMPARE(ids(u"?to="_s + dayText),
                 expected([&](const QJsonObject &job) { return dayOf(job) <= day; }));
        // A reversed range is answered with 200 and no rows. A refusal would show up here as a
        // one-entry list.
        QVERIFY(ids(u"?from=%1&to=%2"_s.arg(weekLater, dayText)).isEmpty());
    }

    void paging()
    {
        // The unpaged list is the reference for the slices. The last page is short, 40 of 240
        // rows, and a skip past the end gives an empty page instead of an error.
        const QStringList all = ids(QString());
        QCOMPARE(ids(u"?skip=0&take=100"_s), all.mid(0, 100));
        QCOMPARE(ids(u"?skip=100&take=100"_s), all.mid(100, 100));
        QCOMPARE(ids(u"?skip=200&take=100"_s), all.mid(200));
        QVERIFY(ids(u"?skip=1000"_s).isEmpty());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("take over a page") << u"?take=501"_s;
        QTest::newRow("negative skip") << u"?skip=-1"_s;
        // This has the right shape but is no calendar day, so checking the pattern alone would let
        // it through.
        QTest::newRow("not a day") << u"?from=2025-02-30"_s;
        QTest::newRow("not a date") << u"?to=yesterday"_s;
        QTest::newRow("plate too long") << u"?plate="_s + QString(201, u'A');
    }
    void refusals()
    {
        QFETCH(QString, query);
        const HttpResult result = m_client->get(u"/api/jobs"_s + query, m_token);
        QCOMPARE(result.status, 400);
        QCOMPARE(result.code(), u"invalid_field"_s);
    }

    void summariesAreTheCallersOwn()
    {
        const QString euro = accessOf(m_client->signIn(seeded::kEuro, seeded::kEuroPassword));
        const QJsonArray rows = m_client->get(u"/api/jobs"_s, euro).array();
        // Exactly the 30 jobs generated for this account; the other account's 240 would show up in
        // the count.
        QCOMPARE(rows.size(), 30);
        const QJsonObject row = rows.first().toObject();
        for (const QString &field : {u"id"_s, u"version"_s, u"reference"_s, u"label"_s,
                                     u"vehicle"_s, u"createdAt"_s, u"lastActivity"_s, u"unread"_s})
            QVERIFY2(row.contains(field), qPrintable(field));
        QCOMPARE(m_client->get(u"/api/jobs"_s).status, 401);
        QCOMPARE(m_client
                     ->post(u"/_dev/jobs/generate"_s,
                            {{u"email"_s, u"nobody@orvanta.test"_s}, {u"count"_s, 1}})
                     .status,
                 400);
    }
};

QTEST_GUILESS_MAIN(TstJobListServer)
#include "tst_joblistserver.moc"
