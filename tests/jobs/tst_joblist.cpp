// The jobs list without widgets: reading summaries, paging through the query cache, merging and
// ordering the pages, the client-side filters and the search form, against a scripted server.
#include "core/api/apierror.h"
#include "core/i18n/i18nprovider.h"
#include "core/query/querycache.h"
#include "core/storage/memorystore.h"
#include "core/storage/preferencestore.h"
#include "core/time/manualclock.h"
#include "jobs/jobqueries.h"
#include "jobs/list/joblistmodel.h"
#include "shell/navigation.h"
#include "shell/ui/listmodel.h"
#include "tests/jobs/fakelive.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;
using namespace orv;
using namespace orv::jobs;

namespace {

// One job as the server would send it. It is an aggregate, so a test spells out only the leading
// fields it cares about: `{u"B"_s, 1, t1}` keeps the label `Ricevuta` and an unread flag of false.
struct Row {
    QString id;
    qint64 version = 1;
    // An ISO text in UTC with milliseconds, the same form `rows()` generates, so fixed and
    // generated rows can be mixed in one list.
    QString lastActivity = u"2025-03-01T10:00:00.000Z"_s;
    QString label = u"Ricevuta"_s;
    QJsonValue unread = false;
};

// Builds a full summary object. Only id, version, label, activity and the unread flag vary; the
// vehicle and creation date are the same for every job, so no test can tell rows apart by them.
QJsonObject summary(const Row &row)
{
    return {
        {u"id"_s, row.id},
        {u"version"_s, row.version},
        {u"reference"_s, u"ORV-"_s + row.id},
        {u"label"_s, row.label},
        {u"vehicle"_s, QJsonObject{{u"brand"_s, u"Audi"_s},
                                   {u"model"_s, u"A4"_s},
                                   {u"engine"_s, u"2.0 TDI"_s},
                                   {u"ecu"_s, u"EDC17"_s},
                                   {u"plate"_s, u"AB123CD"_s}}},
        {u"createdAt"_s, u"2025-02-01T10:00:00.000Z"_s},
        {u"lastActivity"_s, row.lastActivity},
        {u"unread"_s, row.unread},
    };
}

// `count` rows whose ids start at `first`, newest first, so pages follow each other in order.
QJsonArray rows(int first, int count)
{
    QJsonArray page;
    // Each row is one second older than the one before, and its number is padded to five digits:
    // `rows(0, 500)` ends at J00499, and `rows(500, 1)` gives J00500, one second older still. Two
    // calls with adjoining ranges therefore never share an id or an activity time.
    for (int i = first; i < first + count; ++i) {
        page.append(summary({u"J%1"_s.arg(i, 5, 10, QChar(u'0')), 1,
                             QDateTime::fromSecsSinceEpoch(1'750'000'000 - i, Qt::UTC)
                                 .toString(Qt::ISODateWithMs)}));
    }
    return page;
}

QStringList idsOf(const QList<JobSummary> &list)
{
    QStringList ids;
    for (const JobSummary &row : list)
        ids << row.id;
    return ids;
}

// The server's GET /jobs as a table of answers by `skip`; a skip it has no answer for gets an
// empty page. Every answer arrives on a later turn of the event loop, as a real one would.
struct ScriptedServer {
    QHash<int, QJsonValue> pages;
    QSet<int> failing;
    QList<int> asked;
    QStringList filters; // "plate|from|to" of each request

    // The lambda reads the tables through the captured `this`, and does so again after its
    // suspension. The server must therefore outlive every pending read, and whoever holds the
    // returned source must keep it until its tasks have finished.
    JobPageSource source()
    {
        return
            [this](QString plate, QString from, QString to, int skip) -> QCoro::Task<QJsonValue> {
                // Noted before the suspension, so a request counts as soon as it is made, even if
                // it fails later. A repeated read of the same skip adds another entry.
                asked << skip;
                filters << plate + u'|' + from + u'|' + to;
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                // Looked up after the wait, so the answer follows the tables as they stand when
                // the read resumes, not when it was asked for.
                if (failing.contains(skip))
                    throw ApiError(u"network"_s, u"down"_s, 503);
                co_return pages.value(skip, QJsonArray());
            };
    }
};

// The list's world: cache on a manual clock (retry waits are advanced, not waited for), address,
// unread set and catalogue.
struct World {
    // The members are initialised in the order of their declaration: the clock before the cache
    // that takes it, the store before the preferences, the preferences before the catalogue.
    // Reordering the fields would hand a constructor an object not built yet.
    explicit World(const QString &address = u"/jobs"_s)
        : clock(std::make_shared<ManualClock>())
        , cache(clock)
        , prefs(store, u"en"_s)
        , i18n(prefs, QString::fromUtf8(ORV_TEST_I18N_DIR))
        , navigation(address)
    {
        // The tests compare the warning and the count as English sentences, so the language is
        // fixed here.
        i18n.setLang(u"en"_s);
    }

    // Kept apart from the constructor because the model begins reading as soon as it exists: a
    // test fills the server's pages and the live unread set first, then calls this. The reference
    // stays valid until the World goes or `start()` is called again.
    JobListModel &start()
    {
        model = std::make_unique<JobListModel>(cache, navigation, live, i18n, server.source());
        return *model;
    }

    // Until nothing is being read; failed reads are carried through their retry waits.
    bool settle()
    {
        // The condition is tried repeatedly while events are processed, and each try moves the
        // manual clock by 2000 if a timer is pending. Without that a retry wait would never end
        // and the model would stay fetching until the timeout, which returns false. If nothing is
        // being read at the first try it returns at once, so the read to wait for must already
        // have started when this is called.
        return QTest::qWaitFor([this] {
            if (clock->pendingTimers() > 0)
                clock->advance(2000);
            return !model->isFetching();
        });
    }

    ScriptedServer server;
    std::shared_ptr<ManualClock> clock;
    QueryCache cache;
    MemoryStore store;
    PreferenceStore prefs;
    I18nProvider i18n;
    Navigation navigation;
    FakeLive live;
    // Declared last so that it is destroyed first, while the cache, navigation, live set,
    // catalogue and server it was given still exist.
    std::unique_ptr<JobListModel> model;
};

} // namespace

// Each test slot with a `_data` partner runs once per row of its table. The first two tests call
// the reading and merging functions directly; the others build a fresh World for every run, so no
// cached page or address carries over.
class TstJobList final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void summariesAreReadTolerantly_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QList<bool>>("unread");
        QTest::newRow("object instead of array")
            << R"({"id": "A"})"_ba << QStringList{} << QList<bool>{};
        QTest::newRow("null") << "null"_ba << QStringList{} << QList<bool>{};
        // Six entries go in and one row comes out: a bad entry is skipped alone and does not spoil
        // the rest of the page.
        QTest::newRow("entries that are not objects or lack an id")
            << R"([1, "x", null, [], {"label": "Ricevuta"}, {"id": "B"}])"_ba << QStringList{u"B"_s}
            << QList<bool>{false};
        QTest::newRow("numeric ids become their digits")
            << R"([{"id": 42, "version": 3}])"_ba << QStringList{u"42"_s} << QList<bool>{false};
        // Truth as JavaScript sees it: a non-zero number, a non-empty string and an object count
        // as true, while 0, an empty string, null and a missing field count as false.
        QTest::newRow("any true value is unread")
            << R"([{"id": "a", "unread": 1}, {"id": "b", "unread": "yes"}, {"id": "c", "unread": {}},
                  {"id": "d", "unread": 0}, {"id": "e", "unread": ""}, {"id": "f", "unread": null},
                  {"id": "g"}, {"id": "h", "unread": true}])"_ba
            << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s}
            << QList<bool>{true, true, true, false, false, false, false, true};
    }
    void summariesAreReadTolerantly()
    {
        QFETCH(QByteArray, page);
        QFETCH(QStringList, ids);
        QFETCH(QList<bool>, unread);
        QJsonParseError error;
        // A JSON document holds only an array or an object at the top level, so a bare `null`
        // would not parse. The page is wrapped in an array and its first element taken out again.
        const QJsonDocument document = QJsonDocument::fromJson("[" + page + "]", &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QList<JobSummary> read = JobSummary::listFromJson(document.array().first());
        QCOMPARE(idsOf(read), ids);
        QList<bool> flags;
        for (const JobSummary &row : read)
            flags << row.unread;
        QCOMPARE(flags, unread);
    }

    void mergeKeepsOneCopyInOrder_data()
    {
        QTest::addColumn<QList<QList<Row>>>("pages");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("labels");
        const QString t1 = u"2025-03-01T10:00:00.000Z"_s;
        const QString t2 = u"2025-03-02T10:00:00.000Z"_s;
        // Job A changed between the two reads, so the server offered it on both pages. Version 2
        // brings its label and its time t2 along, which puts A ahead of B at t1.
        QTest::newRow("moved while paging: the larger version wins")
            << QList<QList<Row>>{{{u"A"_s, 1, t1, u"Ricevuta"_s}},
                                 {{u"A"_s, 2, t2, u"In lavorazione"_s}, {u"B"_s, 1, t1}}}
            << QStringList{u"A"_s, u"B"_s} << QStringList{u"In lavorazione"_s, u"Ricevuta"_s};
        QTest::newRow("an older copy later does not replace a newer one")
            << QList<QList<Row>>{{{u"A"_s, 5, t2, u"Consegnata"_s}}, {{u"A"_s, 4, t1}}}
            << QStringList{u"A"_s} << QStringList{u"Consegnata"_s};
        // The second copy has the newer activity and still loses: the version alone decides which
        // copy stays.
        QTest::newRow("equal versions: the first met stays")
            << QList<QList<Row>>{{{u"A"_s, 3, t1, u"In verifica"_s}},
                                 {{u"A"_s, 3, t2, u"Chiusa"_s}}}
            << QStringList{u"A"_s} << QStringList{u"In verifica"_s};
        // C leads by its time t2. The other two tie at t1 and are compared as text, where "9" is
        // larger than "10" because the first characters already differ.
        QTest::newRow("equal activity: the larger id as text first")
            << QList<QList<Row>>{{{u"10"_s, 1, t1}, {u"9"_s, 1, t1}, {u"C"_s, 1, t2}}}
            << QStringList{u"C"_s, u"9"_s, u"10"_s}
            << QStringList{u"Ricevuta"_s, u"Ricevuta"_s, u"Ricevuta"_s};
        QTest::newRow("a later page with newer activity goes first")
            << QList<QList<Row>>{{{u"B"_s, 1, t1}}, {{u"A"_s, 1, t2}}}
            << QStringList{u"A"_s, u"B"_s} << QStringList{u"Ricevuta"_s, u"Ricevuta"_s};
        // C and B tie at t2, so the larger id C comes first; A at t1 goes last although its page
        // listed it before B.
        QTest::newRow("a page out of order is put in order")
            << QList<QList<Row>>{{{u"C"_s, 1, t2}}, {{u"A"_s, 1, t1}, {u"B"_s, 1, t2}}}
            << QStringList{u"C"_s, u"B"_s, u"A"_s}
            << QStringList{u"Ricevuta"_s, u"Ricevuta"_s, u"Ricevuta"_s};
        // Both copies arrive on the same page, so the version rule has to hold within a page as
        // well as between pages.
        QTest::newRow("a page offering a job twice: the newer copy")
            << QList<QList<Row>>{{{u"B"_s, 1, t1}}, {{u"A"_s, 1, t1}, {u"A"_s, 2, t2, u"Chiusa"_s}}}
            << QStringList{u"A"_s, u"B"_s} << QStringList{u"Chiusa"_s, u"Ricevuta"_s};
    }
    void mergeKeepsOneCopyInOrder()
    {
        QFETCH(QList<QList<Row>>, pages);
        QFETCH(QStringList, order);
        QFETCH(QStringList, labels);
        QList<QList<JobSummary>> read;
        for (const QList<Row> &page : pages) {
            QJsonArray array;
            for (const Row &row : page)
                array.append(summary(row));
            read << JobSummary::listFromJson(array);
        }
        // All pages at once: this result is the reference for the page-by-page merge below.
        const QList<JobSummary> merged = mergePages(read);
        QCOMPARE(idsOf(merged), order);
        QStringList shownLabels;
        for (const JobSummary &row : merged)
            shownLabels << row.label;
        QCOMPARE(shownLabels, labels);

        // As the list grows by Show older jobs: each page joins the rows merged before it.
        QList<JobSummary> grown;
        QSet<QString> ids;
        for (const QList<JobSummary> &page : std::as_const(read)) {
            // Rows before this index are already in order from the previous round; those after it
            // are the ones the page adds.
            const qsizetype sorted = grown.size();
            const bool replaced = mergePage(grown, page, &ids);
            // A replaced row may have a new activity time anywhere in the sorted part, so
            // everything is sorted again. Otherwise the index only says how much is already in
            // order, not where new rows may land: with B at t1 merged and A at t2 arriving, it is
            // 1, and A must still end up before B.
            sortRows(grown, replaced ? 0 : sorted);
        }
        QCOMPARE(grown, merged);
        // The set passed from page to page must hold exactly the ids in the list, since the merge
        // of the next page relies on it to know which jobs are present.
        QCOMPARE(ids, QSet<QString>(order.cbegin(), order.cend()));
    }

    void paging_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("junk");
        QTest::addColumn<int>("second"); // -1: the server has no second page
        QTest::addColumn<bool>("offered");
        QTest::addColumn<int>("shownAfter");
        QTest::addColumn<QList<int>>("asked");
        // A page of 500 entries cannot show whether it was the last, so more is offered. Only the
        // empty answer at skip 500 ends the list.
        QTest::newRow("full page, then an empty one")
            << 500 << 0 << 0 << true << 500 << QList<int>{0, 500};
        QTest::newRow("full page, then a short one")
            << 500 << 0 << 3 << true << 503 << QList<int>{0, 500};
        QTest::newRow("short first page ends the list")
            << 499 << 0 << -1 << false << 499 << QList<int>{0};
        // 490 jobs and 10 unreadable entries make 500 received, so the page counts as full and the
        // next skip is 500, not 490. The list then shows 490 + 2 = 492 rows.
        QTest::newRow("unreadable entries still fill the page")
            << 490 << 10 << 2 << true << 492 << QList<int>{0, 500};
    }
    void paging()
    {
        QFETCH(int, first);
        QFETCH(int, junk);
        QFETCH(int, second);
        QFETCH(bool, offered);
        QFETCH(int, shownAfter);
        QFETCH(QList<int>, asked);
        World world;
        QJsonArray page = rows(0, first);
        // Plain numbers are not objects, so they take up room in the page without becoming rows.
        for (int i = 0; i < junk; ++i)
            page.append(i);
        world.server.pages.insert(0, page);
        if (second >= 0)
            world.server.pages.insert(500, rows(first, second));
        JobListModel &model = world.start();
        // The scripted server answers on a later turn of the event loop, so straight after
        // `start()` no answer can have come and the table must show its placeholder rows.
        QVERIFY(model.isLoadingFirstPage());
        QCOMPARE(model.tableModel()->rowCount(), JobListModel::kPlaceholderRows);
        QVERIFY(model.tableModel()->isPlaceholder());
        QVERIFY(world.settle());
        QCOMPARE(model.rows().size(), first);
        QCOMPARE(model.hasMore(), offered);

        const QList<JobSummary> before = model.rows();
        // Called even when no more is offered: it must then start nothing, and the list of skips
        // asked stays at just 0.
        model.loadMore();
        QCOMPARE(model.isLoadingMore(), offered);
        QVERIFY(world.settle());
        QCOMPARE(model.rows().size(), shownAfter);
        QVERIFY(!model.hasMore());
        QCOMPARE(world.server.asked, asked);
        if (second == 0)
            QCOMPARE(model.rows(), before);
        QCOMPARE(model.tableModel()->rowCount(), shownAfter);
    }

    // Refresh and an invalidation of `jobs` (an event, a new request) read every page loaded.
    void reloadReadsEveryLoadedPage_data()
    {
        QTest::addColumn<bool>("byInvalidation");
        QTest::newRow("refresh") << false;
        QTest::newRow("invalidation of jobs") << true;
    }
    void reloadReadsEveryLoadedPage()
    {
        QFETCH(bool, byInvalidation);
        World world;
        world.server.pages.insert(0, rows(0, 500));
        world.server.pages.insert(500, rows(500, 500));
        world.server.pages.insert(1000, rows(1000, 1));
        JobListModel &model = world.start();
        QVERIFY(world.settle());
        model.loadMore();
        QVERIFY(world.settle());
        model.loadMore();
        QVERIFY(world.settle());
        QCOMPARE(model.pageCount(), 3);

        // Meanwhile a job of the third page changed.
        world.server.pages.insert(
            1000,
            QJsonArray{summary({u"J01000"_s, 2, u"2026-01-01T00:00:00.000Z"_s, u"Consegnata"_s})});
        // Forgets the three reads made while paging, so the check below sees the reload alone.
        world.server.asked.clear();
        if (byInvalidation)
            world.cache.invalidate(jobqueries::jobs());
        else
            model.refresh();
        // The reload must be under way at once; otherwise `settle()` would return immediately and
        // the old rows would be checked.
        QVERIFY(model.isFetching());
        QVERIFY(world.settle());
        QCOMPARE(world.server.asked, (QList<int>{0, 500, 1000}));
        // 500 + 500 + 1: the changed job replaces its old copy and is not added beside it.
        QCOMPARE(model.rows().size(), 1001);
        QCOMPARE(model.rows().first().id, u"J01000"_s);
        QCOMPARE(model.rows().first().label, u"Consegnata"_s);
    }

    void failures_data()
    {
        QTest::addColumn<bool>("firstPage");
        QTest::newRow("first page") << true;
        QTest::newRow("next page") << false;
    }
    void failures()
    {
        QFETCH(bool, firstPage);
        World world;
        world.server.pages.insert(0, rows(0, 500));
        // The skip stays in the failing set for the whole test, so retries fail as well and the
        // error becomes final.
        world.server.failing.insert(firstPage ? 0 : 500);
        JobListModel &model = world.start();
        QVERIFY(world.settle());
        if (!firstPage) {
            model.loadMore();
            QVERIFY(world.settle());
        }
        QVERIFY(model.hasError());
        QVERIFY(!model.isLoadingFirstPage());
        // Rows already loaded stay; with none, the empty state shows below the notice.
        QCOMPARE(model.rows().size(), firstPage ? 0 : 500);
        QCOMPARE(model.isEmpty(), firstPage);
        QVERIFY(!model.tableModel()->isPlaceholder());
    }

    // A is delivered, C closed, D cancelled and E carries a label the client does not know. B is
    // unread by its own flag, C only through the live set, so with both filters on C is dropped as
    // closed and B alone remains.
    void clientFilters_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("no filter")
            << u"/jobs"_s << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}
            << QStringList{u"B"_s, u"C"_s};
        QTest::newRow("open: delivered and unknown labels stay, closed and cancelled go")
            << u"/jobs?open=1"_s << QStringList{u"A"_s, u"B"_s, u"E"_s} << QStringList{u"B"_s};
        QTest::newRow("unread: the flag or the live set")
            << u"/jobs?unread=1"_s << QStringList{u"B"_s, u"C"_s} << QStringList{u"B"_s, u"C"_s};
        QTest::newRow("both") << u"/jobs?open=1&unread=1"_s << QStringList{u"B"_s}
                              << QStringList{u"B"_s};
    }
    void clientFilters()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, marked);
        World world(address);
        // The minutes run down from 5 to 1, which makes A to E the expected order of activity.
        const auto at = [](int minute) {
            return u"2025-03-01T10:%1:00.000Z"_s.arg(minute, 2, 10, QChar(u'0'));
        };
        world.server.pages.insert(0,
                                  QJsonArray{summary({u"A"_s, 1, at(5), u"Consegnata"_s}),
                                             summary({u"B"_s, 1, at(4), u"In lavorazione"_s, true}),
                                             summary({u"C"_s, 1, at(3), u"Chiusa"_s}),
                                             summary({u"D"_s, 1, at(2), u"Annullata"_s}),
                                             summary({u"E"_s, 1, at(1), u"Stato nuovo"_s})});
        // C's flag is false, but the live unread set names it.
        world.live.setUnread({u"C"_s});
        JobListModel &model = world.start();
        QVERIFY(world.settle());
        QCOMPARE(idsOf(model.rows()), shown);
        QStringList dots;
        for (const ui::ListRow &row : model.tableModel()->rows()) {
            if (row.unread)
                dots << row.id;
        }
        QCOMPARE(dots, marked);
        // Client-side filters never ask the server again.
        QCOMPARE(world.server.asked, QList<int>{0});
    }

    void liveUnreadSetUpdatesMarkers()
    {
        World world(u"/jobs?unread=1"_s);
        world.server.pages.insert(0, rows(0, 3));
        JobListModel &model = world.start();
        QVERIFY(world.settle());
        // Three rows are loaded but none is unread, so the filter hides them all and the list
        // counts as empty.
        QVERIFY(model.rows().isEmpty());
        QVERIFY(model.isEmpty());
        world.live.setUnread({u"J00001"_s});
        // Checked without waiting: a change of the live set refilters the loaded rows at once, and
        // the count covers the one row shown, not the three loaded.
        QCOMPARE(idsOf(model.rows()), QStringList{u"J00001"_s});
        QVERIFY(model.tableModel()->row(0).unread);
        QCOMPARE(model.countText(), u"1 jobs found"_s);
    }

    // The form's texts replace the plate and dates of the address, open is carried over and unread
    // is dropped. The order of the dates matters only when both are complete: `2025-0` is left out
    // without a warning.
    void search_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expected"); // empty: the warning, nothing else changes
        QTest::newRow("unread dropped, open kept, plate trimmed")
            << u"/jobs?unread=1&open=1"_s << u"  ab1 "_s << QString() << QString()
            << u"/jobs?plate=ab1&open=1"_s;
        QTest::newRow("same day accepted")
            << u"/jobs"_s << QString() << u"2025-03-01"_s << u"2025-03-01"_s
            << u"/jobs?from=2025-03-01&to=2025-03-01"_s;
        QTest::newRow("to the day before from warns")
            << u"/jobs?plate=X"_s << u"X"_s << u"2025-03-02"_s << u"2025-03-01"_s << QString();
        QTest::newRow("one date alone")
            << u"/jobs"_s << QString() << QString() << u"2025-12-31"_s << u"/jobs?to=2025-12-31"_s;
        QTest::newRow("a half-typed date is left out")
            << u"/jobs"_s << u"Z"_s << u"2025-0"_s << QString() << u"/jobs?plate=Z"_s;
        QTest::newRow("an empty form with open on") << u"/jobs?plate=X&open=1"_s << QString()
                                                    << QString() << QString() << u"/jobs?open=1"_s;
    }
    void search()
    {
        QFETCH(QString, address);
        QFETCH(QString, plate);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, expected);
        World world(address);
        world.server.pages.insert(0, rows(0, 2));
        JobListModel &model = world.start();
        QVERIFY(world.settle());
        const QList<JobSummary> before = model.rows();
        // Remembered so that a refused search can be shown to have sent no request.
        const int asked = int(world.server.asked.size());
        model.setPlateText(plate);
        model.setFromText(from);
        model.setToText(to);

        QCOMPARE(model.search(), !expected.isEmpty());
        if (expected.isEmpty()) {
            QCOMPARE(model.warning(), u"The end date must be on or after the start date."_s);
            QCOMPARE(world.navigation.current().toString(), address);
            QCOMPARE(model.rows(), before);
            QCOMPARE(world.server.asked.size(), asked);
            // Mending the dates and searching again clears it.
            model.setToText(from);
            QVERIFY(model.search());
            QVERIFY(model.warning().isEmpty());
            return;
        }
        QVERIFY(model.warning().isEmpty());
        QCOMPARE(world.navigation.current().toString(), expected);
        QVERIFY(world.settle());
        const JobListFilter now = JobListFilter::fromAddress(world.navigation.current());
        // The last request must match the filter in the new address. In the first row that is
        // `ab1||`: a trimmed plate and two empty dates, with open absent because the server is
        // never sent it.
        QCOMPARE(world.server.filters.last(), now.plate + u'|' + now.from + u'|' + now.to);
    }

    void openSwitchAndShowAll()
    {
        World world(u"/jobs?plate=AB&unread=1"_s);
        world.server.pages.insert(0, rows(0, 2));
        JobListModel &model = world.start();
        QVERIFY(world.settle());
        QCOMPARE(model.plateText(), u"AB"_s);
        // The unread filter from the address hides both rows, as neither is flagged nor in the
        // live set.
        QCOMPARE(model.countText(), u"0 jobs found"_s);

        // The switch takes effect without a search and, unlike a search, keeps unread in the
        // address.
        model.setOpenOnly(true);
        QCOMPARE(world.navigation.current().toString(), u"/jobs?plate=AB&open=1&unread=1"_s);
        QVERIFY(model.filter().open);
        // Only a new plate or new dates read the server again.
        QCOMPARE(world.server.asked.size(), 1);

        // A refused search leaves dates in the form and a warning on show, so `showAll()` has
        // something of each to clear.
        model.setFromText(u"2025-01-01"_s);
        model.setToText(u"2024-01-01"_s);
        QVERIFY(!model.search());
        model.showAll();
        QCOMPARE(world.navigation.current().toString(), u"/jobs"_s);
        QVERIFY(model.plateText().isEmpty() && model.fromText().isEmpty()
                && model.toText().isEmpty());
        QVERIFY(model.warning().isEmpty());
        // With no filter left there is no count text.
        QVERIFY(model.countText().isEmpty());
        QVERIFY(world.settle());
        QCOMPARE(world.server.filters.last(), u"||"_s);
    }

    void rowsOpenTheirJob()
    {
        World world;
        world.server.pages.insert(0, QJsonArray{summary({u"J/1 x"_s})});
        JobListModel &model = world.start();
        QVERIFY(world.settle());
        // The id holds a slash and a space. Both must be percent-encoded, or the slash would split
        // the id into two parts of the path.
        model.open(model.tableModel()->row(0).id);
        QCOMPARE(world.navigation.current().path, u"/jobs/J%2F1%20x"_s);
    }
};

// Runs on a core application without a GUI: it supplies the event loop that the server's waits and
// `settle()` need.
QTEST_GUILESS_MAIN(TstJobList)
#include "tst_joblist.moc"
