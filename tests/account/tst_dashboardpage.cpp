// The dashboard against the local server: the greeting and the balance warning, the counters and
// the recent jobs over a scripted job list, the immobilizer quick start over a scripted menu, the
// road from sign-in through the dashboard into the immobilizer flow, and pictures of the screen
// (<build>/screenshots/account/dashboard-<lang>-<size>.png).
#include "account/dashboard/dashboardmodel.h"
#include "account/dashboard/dashboardpage.h"
#include "account/dashboard/tilebutton.h"
#include "core/session/sessionqueries.h"
#include "core/storage/draftstore.h"
#include "jobs/records/jobstatus.h"
#include "requests/flows/immopage.h"
#include "requests/vehicles/immoselection.h"
#include "requests/wizard/wizardengine.h"
#include "shell/navigation.h"
#include "shell/shellroot.h"
#include "shell/ui/button.h"
#include "shell/ui/emptystate.h"
#include "shell/ui/listfield.h"
#include "tests/account/accountscreen.h"
#include "tests/support/plaintext.h"

#include <QtCore/QJsonArray>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;
using namespace orv;
using namespace orv::account;

namespace {

const QSize kWide{1360, 880};
const QSize kNarrow{420, 800};

using View = AccountScreen<DashboardPage>;

// One row as the jobs endpoint sends it, with everything derived from `n`: 3 gives the id J3, the
// reference ORV-2026-1003 and a last activity three hours ago. Rows built with rising numbers
// therefore run from the newest to the oldest.
QJsonObject jobRow(int n, const QString &label, bool unread = false)
{
    return {
        {u"id"_s, u"J"_s + QString::number(n)},
        {u"version"_s, 1},
        {u"reference"_s, u"ORV-2026-"_s + QString::number(1000 + n)},
        {u"label"_s, label},
        {u"vehicle"_s, QJsonObject{{u"brand"_s, u"Fiat"_s},
                                   {u"model"_s, u"Panda"_s},
                                   {u"engine"_s, u"1.2 8V"_s},
                                   {u"ecu"_s, u"IAW 5SF"_s}}},
        {u"createdAt"_s, u"2026-12-01T08:00:00Z"_s},
        {u"lastActivity"_s,
         QDateTime::currentDateTimeUtc().addSecs(-3600 * n).toString(Qt::ISODate)},
        {u"unread"_s, unread},
    };
}

// A menu of two brands the brand file does not know, so each is filed under its group: "Solo"
// with one ECU and "Trio" with three. `ecuPrefix` goes in front of every ECU's name.
QJsonObject scriptedMenu(const QString &ecuPrefix = {})
{
    // The brand key is made from the group, so "SOLO" gives "zzsolo". The prefix touches the ECU
    // name alone: a menu with marked-up ECU names still has the brands Solo and Trio, and tests
    // can choose them by those names.
    const auto record = [&ecuPrefix](const QString &ecu, const QString &group) {
        return QJsonObject{{u"ecu"_s, ecuPrefix + ecu},
                           {u"group"_s, group},
                           {u"brandKeys"_s, QJsonArray{u"zz"_s + group.toLower()}},
                           {u"functions"_s, QJsonArray{u"IMMO OFF"_s}}};
    };
    return {{u"importedAt"_s, u"2026-12-01T06:30:00Z"_s},
            {u"ecus"_s, QJsonArray{record(u"S-1"_s, u"SOLO"_s), record(u"T-1"_s, u"TRIO"_s),
                                   record(u"T-2"_s, u"TRIO"_s), record(u"T-3"_s, u"TRIO"_s)}}};
}

} // namespace

// The tests share one server process and reset it before each run. A test plants the answers it
// needs first and only then makes its View, because the page starts reading as soon as it is
// built. Most then wait with the QTRY macros until the model has loaded, act through clicks or a
// field's signals, and check the page, the model and the navigation.
class TstDashboardPage final : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_control;

    void addFault(const QJsonObject &rule)
    {
        QCOMPARE(m_control->post(u"/_dev/faults"_s, rule).status, 201);
    }
    // Plants the answer to the next `count` reads of the job list. The path has no wildcard, so
    // requests for a single job do not match it. Reads beyond the count get the server's own list,
    // so a test whose page may read again asks for more than one.
    void answerJobs(const QJsonValue &body, int status = 200, int count = 1)
    {
        addFault({{u"method"_s, u"GET"_s},
                  {u"path"_s, u"/api/jobs"_s},
                  {u"status"_s, status},
                  {u"body"_s, body},
                  {u"count"_s, count}});
    }
    void answerMenu(const QString &ecuPrefix = {})
    {
        addFault({{u"method"_s, u"GET"_s},
                  {u"path"_s, u"/api/immo/ecus*"_s},
                  {u"status"_s, 200},
                  {u"body"_s, scriptedMenu(ecuPrefix)},
                  {u"count"_s, 10}});
    }
    // Changes the signed-in user without a request: copies Me, lets the caller edit the copy and
    // writes it to the cache under the key the session's own query uses. The screen must be signed
    // in, since me() is dereferenced. Tests compare the greeting right after this call, with no
    // wait.
    static void setMe(View &screen, const std::function<void(Me &)> &change)
    {
        Me me = *screen.services.session.me();
        change(me);
        screen.services.cache.setData(sessionqueries::me(), QVariant::fromValue(me));
    }
    // Text that is not a number reads as 0 here, so tests wait for the loading to end, or for the
    // empty state, before they compare.
    static int number(View &screen, DashboardPage::Counter counter)
    {
        return screen.page->counterNumber(counter)->text().toInt();
    }

private Q_SLOTS:
    // Runs once, before the first test. The server has to be up before the control client is made
    // for it; the seed provides the accounts that the tests sign in with.
    void initTestCase()
    {
        orv::test::prepareUi();
        QVERIFY2(m_server.start({u"--seed"_s, u"test"_s}), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
    }

    // Qt Test calls this before each test function and again before each of its data rows, so a
    // row starts from a reset server and not from the jobs the row before it generated.
    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    void greetingName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("greeted");
        QTest::newRow("first word") << u"Marco Demo Rossi"_s << u"Marco"_s;
        QTest::newRow("a single word") << u"Officina"_s << u"Officina"_s;
        // The text before the first space is empty here, which would leave a greeting without a
        // name; the whole string is expected instead, with its space.
        QTest::newRow("leading space: the whole name") << u" Marco Demo"_s << u" Marco Demo"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void greetingName()
    {
        QFETCH(QString, name);
        QFETCH(QString, greeted);
        QCOMPARE(DashboardModel::greetingName(name), greeted);
    }

    // The greeting and the warning follow Me; a balance of exactly zero warns of nothing.
    void balanceWarning_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<QString>("link");
        // One unit below zero and exactly zero sit on either side of the limit, so a comparison
        // that is off by one fails one of the two rows. The wallet kind decides the wording of the
        // link, not whether the warning shows.
        QTest::newRow("credits below zero")
            << u"credits"_s << qint64(-1) << true << u"Buy credits"_s;
        QTest::newRow("euro below zero")
            << u"eur"_s << qint64(-4550) << true << u"Top up balance"_s;
        QTest::newRow("exactly zero") << u"eur"_s << qint64(0) << false << QString();
        QTest::newRow("above zero") << u"credits"_s << qint64(250) << false << QString();
    }
    void balanceWarning()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, balance);
        QFETCH(bool, warned);
        QFETCH(QString, link);
        View screen(m_server, u"en"_s, kWide);
        // The language is set with the rest so that the account agrees with the English screen
        // whose texts are compared. "Anna Demo" is greeted by its first word.
        setMe(screen, [&](Me &me) {
            me.walletKind = walletKindFromCode(kind);
            me.balanceUnits = balance;
            me.name = u"Anna Demo"_s;
            me.language = u"en"_s;
        });
        QCOMPARE(screen.page->greeting(), u"Hi, Anna"_s);
        QCOMPARE(screen.page->negativeWarning()->isVisible(), warned);
        // The rows without a warning have no link text to compare, and a hidden button could not
        // be clicked.
        if (warned) {
            auto *button = screen.page->findChild<ui::Button *>(u"dashboard-negative-link"_s);
            QCOMPARE(button->label(), link);
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(screen.services.navigation.current().path, u"/wallet"_s);
        }
    }

    // Delivered jobs count as open and as delivered; cancelled and closed ones in neither; the
    // unread counter is the size of the unread set, which may exceed the rows.
    void counters()
    {
        // Eight rows, of which the cancelled and the closed one are not open: 6 open. One awaits
        // payment and two are delivered. The last row has a label the client does not know, and it
        // still counts as open.
        const QJsonArray rows{
            jobRow(1, QStringView(jobs::label::Delivered).toString(), true),
            jobRow(2, QStringView(jobs::label::AwaitingPayment).toString()),
            jobRow(3, QStringView(jobs::label::InProgress).toString()),
            jobRow(4, QStringView(jobs::label::Cancelled).toString()),
            jobRow(5, QStringView(jobs::label::Closed).toString()),
            jobRow(6, QStringView(jobs::label::Received).toString()),
            jobRow(7, QStringView(jobs::label::Delivered).toString()),
            jobRow(8, u"Etichetta nuova"_s),
        };
        answerJobs(rows);
        View screen(m_server, u"en"_s, kWide);
        // J3 and the ten ids J100 to J109 make 11, though J3 alone is among the rows. J1 is
        // flagged unread in its own row but is not in the set, so it adds nothing to the counter.
        QSet<QString> unread{u"J3"_s};
        for (int i = 100; i < 110; ++i)
            unread.insert(u"J"_s + QString::number(i));
        screen.live.setUnread(unread);
        QTRY_VERIFY(!screen.page->model().jobsLoading());
        QTRY_COMPARE(number(screen, DashboardPage::OpenJobs), 6);
        QCOMPARE(number(screen, DashboardPage::AwaitingPayment), 1);
        QCOMPARE(number(screen, DashboardPage::Delivered), 2);
        QCOMPARE(number(screen, DashboardPage::Unread), 11);
        // The counters and the recent list are fed by a single read. The planted answer also
        // serves just one, so a second read would bring in other rows.
        QVERIFY(screen.services.client.network.count(u"GET /api/jobs"_s) == 1);

        // Six rows in the server's order; the marker from the row's flag or the unread set.
        QTRY_COMPARE(screen.page->recentRows().size(), 6);
        // The list shows J1 to J6 of the eight rows. Of these J1 is marked through its own flag
        // and J3 through the unread set. Each row has the marker label, and its "unread" property
        // tells whether it is on; the reference is the part of the accessible name before the
        // first comma.
        QStringList marked;
        for (TileButton *row : screen.page->recentRows()) {
            if (row->findChild<QLabel *>(u"dashboard-unread"_s)->property("unread").toBool())
                marked << row->accessibleName().section(u',', 0, 0);
        }
        QCOMPARE(marked, (QStringList{u"ORV-2026-1001"_s, u"ORV-2026-1003"_s}));
        QVERIFY(!screen.page->emptyState()->isVisible());

        // Only two counters lead to a filtered list. Awaiting payment and delivered both open the
        // plain one.
        const struct {
            DashboardPage::Counter counter;
            QString target;
        } targets[] = {{DashboardPage::OpenJobs, u"/jobs?open=1"_s},
                       {DashboardPage::AwaitingPayment, u"/jobs"_s},
                       {DashboardPage::Unread, u"/jobs?unread=1"_s},
                       {DashboardPage::Delivered, u"/jobs"_s}};
        // A click changes the navigation's current route, while this window goes on showing the
        // dashboard. That is why the four counters and then a row can be clicked one after another
        // on the same page.
        for (const auto &target : targets) {
            QTest::mouseClick(screen.page->counter(target.counter), Qt::LeftButton);
            QCOMPARE(screen.services.navigation.current().toString(), target.target);
        }
        QTest::mouseClick(screen.page->recentRows().at(1), Qt::LeftButton);
        QCOMPARE(screen.services.navigation.current().path, u"/jobs/J2"_s);
    }

    // The account's name, every text of a recent job and the quick start's ECU names read as
    // the server wrote them, tags and all, at either width: the label is one the client has no
    // word for, so its own text shows.
    void serverTextShownLiterally_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("ecuListOpen");
        QTest::newRow("wide") << kWide << false;
        QTest::newRow("narrow") << kNarrow << false;
        QTest::newRow("quick start's ECU list") << kWide << true;
    }
    void serverTextShownLiterally()
    {
        QFETCH(QSize, size);
        QFETCH(bool, ecuListOpen);
        // The marker goes in front of each server text, so any place that treats one of them as
        // rich text can be found by searching the window for it.
        const QString m = orvtest::kMarkup;
        answerMenu(m);
        QJsonObject row = jobRow(1, m + u"Etichetta"_s, true);
        row.insert(u"reference"_s, m + u"ORV-1"_s);
        row.insert(u"vehicle"_s, QJsonObject{{u"brand"_s, m + u"Fiat"_s},
                                             {u"model"_s, m + u"Panda"_s},
                                             {u"engine"_s, m + u"1.2"_s},
                                             {u"ecu"_s, m + u"IAW"_s}});
        answerJobs(QJsonArray{row}, 200, 3);
        View screen(m_server, u"en"_s, size);
        // The greeting takes the first word of the name; the tags have one of their own.
        const QString name = u"<b>Anna</b> Demo"_s;
        setMe(screen, [&](Me &me) {
            me.name = name;
            me.language = u"en"_s;
        });
        QTRY_COMPARE(screen.page->recentRows().size(), 1);
        QCOMPARE(screen.page->greeting(), u"Hi, <b>Anna</b>"_s);
        if (ecuListOpen) {
            QTRY_COMPARE(screen.page->model().menuState(), DashboardModel::MenuState::Ready);
            // Sends the field's own signal, as a choice from its list would, so the test need not
            // open the list and click in it. The ECU list then opens by itself, a little later,
            // hence the wait.
            Q_EMIT screen.page->brandField()->valueChanged(u"Trio"_s);
            QTRY_VERIFY(screen.page->ecuField()->isOpen());
            QCOMPARE(screen.page->ecuField()->options().size(), 3);
            // The three names in the open list, as sent.
            QVERIFY(orvtest::markupShownLiterally(screen.page->ecuField()) >= 3);
        }
        // Two checks per marker: no widget renders it as markup, and at least one shows it as
        // written. Without the second, the first would also pass if the text were missing from the
        // screen.
        for (const QString &marker : {m, u"<b>Anna</b>"_s}) {
            const QStringList rendered = orvtest::markupRendered(&screen.window, marker);
            QVERIFY2(rendered.isEmpty(), qPrintable(rendered.join(u'\n')));
            QVERIFY(orvtest::markupShownLiterally(&screen.window, marker) > 0);
        }
    }

    void recentRowsLeaveOutStateAndTimeWhenNarrow()
    {
        answerJobs(QJsonArray{jobRow(1, QStringView(jobs::label::InProgress).toString())}, 200, 2);
        View screen(m_server, u"it"_s, kNarrow);
        QTRY_COMPARE(screen.page->recentRows().size(), 1);
        TileButton *row = screen.page->recentRows().first();
        QVERIFY(!row->findChild<QWidget *>(u"dashboard-recent-state"_s));
        QVERIFY(!row->findChild<QWidget *>(u"dashboard-recent-time"_s));
        // The rows are fetched from the page again after the resize, and `row` is not used any
        // more, since a new layout may replace them. The size check comes first in the condition
        // because first() needs a list that is not empty.
        screen.window.resize(kWide);
        QTRY_VERIFY(screen.page->recentRows().size() == 1
                    && screen.page->recentRows().first()->findChild<QWidget *>(
                        u"dashboard-recent-state"_s));
    }

    // No rows to count, whether the server has none or cannot be read: zeros and the empty
    // state, never an error.
    void noRows_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("empty list") << 200;
        QTest::newRow("failed read") << 500;
    }
    void noRows()
    {
        QFETCH(int, status);
        // A failed read is tried three times in all.
        answerJobs(status == 200 ? QJsonValue(QJsonArray())
                                 : QJsonValue(QJsonObject{{u"code"_s, u"server"_s}}),
                   status, 3);
        View screen(m_server, u"en"_s, kWide);
        // Ten seconds instead of the macro's usual five, to leave room for the failed read's
        // repeated attempts.
        QTRY_VERIFY_WITH_TIMEOUT(screen.page->emptyState()->isVisible(), 10000);
        QCOMPARE(screen.page->emptyState()->title(), u"No jobs found."_s);
        // The zeros must be on show: a counter that is hidden when there is nothing to count fails
        // here.
        for (const auto counter : {DashboardPage::OpenJobs, DashboardPage::AwaitingPayment,
                                   DashboardPage::Unread, DashboardPage::Delivered}) {
            QVERIFY(screen.page->counterNumber(counter)->isVisible());
            QCOMPARE(number(screen, counter), 0);
        }
        QCOMPARE(screen.page->recentRows().size(), 0);
        QVERIFY(screen.services.feedback.toasts().isEmpty());
    }

    // A brand with one ECU takes it and opens nothing; one with several leaves the ECU empty
    // and opens its list; clearing the brand clears the ECU.
    void quickStartBrandRules()
    {
        // Goes through one sequence on a single screen, each step starting from the state the last
        // one left: no brand, Solo, Trio, Trio with an ECU, then cleared. Moving a step changes
        // what the later ones prove.
        answerMenu();
        View screen(m_server, u"en"_s, kWide);
        DashboardModel &model = screen.page->model();
        QTRY_COMPARE(model.menuState(), DashboardModel::MenuState::Ready);
        QCOMPARE(model.brandCount(), 2);
        QCOMPARE(model.ecuCount(), 4);
        const QList<ListOption> brands = screen.page->brandField()->options();
        QCOMPARE(brands.size(), 2);
        QCOMPARE(brands.at(0).value, u"Solo"_s);
        QCOMPARE(brands.at(0).hint, u"1 ECU"_s);
        QCOMPARE(brands.at(1).hint, u"3 ECU"_s);
        QVERIFY(!screen.page->ecuField()->isEnabled());
        QCOMPARE(screen.page->immoButton()->label(), u"Open the Immo section"_s);

        // Solo has the single ECU S-1, so the choice of brand completes the selection at once and
        // the button's label changes to "Continue".
        Q_EMIT screen.page->brandField()->valueChanged(u"Solo"_s);
        QCOMPARE(model.ecu(), std::optional<QString>(u"S-1"_s));
        QCOMPARE(screen.page->ecuField()->value(), u"S-1"_s);
        QVERIFY(!screen.page->ecuField()->isOpen());
        QCOMPARE(screen.page->immoButton()->label(), u"Continue"_s);

        // S-1 belongs to Solo, so it must be dropped when the brand changes. With three ECUs to
        // choose from the model picks none and the list opens.
        Q_EMIT screen.page->brandField()->valueChanged(u"Trio"_s);
        QVERIFY(!model.ecu());
        QVERIFY(screen.page->ecuField()->isEnabled());
        QTRY_VERIFY(screen.page->ecuField()->isOpen());
        QCOMPARE(screen.page->ecuField()->options().size(), 3);
        Q_EMIT screen.page->ecuField()->valueChanged(u"T-2"_s);
        QCOMPARE(model.ecu(), std::optional<QString>(u"T-2"_s));
        // Once an ECU is chosen the model no longer asks for the list to open.
        QVERIFY(!model.ecuListOpens());

        Q_EMIT screen.page->brandField()->cleared();
        QVERIFY(!model.brand() && !model.ecu());
        QVERIFY(!screen.page->ecuField()->isEnabled());
    }

    // Opening the flow without a brand leaves the stored draft alone; with one, the draft is
    // seeded with the brand, its type, the ECU and no functions.
    void openImmo_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QString>("ecu");
        // An empty string means that the field is left alone, not that an empty value is chosen.
        QTest::newRow("no brand") << QString() << QString();
        QTest::newRow("brand and ECU") << u"Trio"_s << u"T-3"_s;
        QTest::newRow("brand alone") << u"Trio"_s << QString();
    }
    void openImmo()
    {
        QFETCH(QString, brand);
        QFETCH(QString, ecu);
        answerMenu();
        // Differs from what the quick start writes in type, brand, ECU and operations, so any
        // field that is not overwritten shows up in the checks below.
        const QJsonObject earlier{{u"type"_s, u"bike"_s},
                                  {u"brand"_s, u"Ducati"_s},
                                  {u"ecu"_s, u"M5.9"_s},
                                  {u"operations"_s, QJsonArray{u"IMMO OFF"_s}}};
        View screen(m_server, u"en"_s, kWide, seeded::kCredits, seeded::kCreditsPassword,
                    [&](View &s) {
                        // Drafts are kept per flow and user, so this has to run after the sign-in,
                        // when the user's id is known, and before the page exists.
                        WizardEngine::seed(s.services.client.state.drafts(), DraftFlow::Immo,
                                           s.services.session.me()->id, earlier);
                    });
        const QString user = screen.services.session.me()->id;
        DraftStore &drafts = screen.services.client.state.drafts();
        // Read back from the store and not taken from `earlier`, so the comparison covers anything
        // that seeding added, such as the draft's key.
        const std::optional<QJsonObject> before = drafts.get(DraftFlow::Immo, user);
        QTRY_COMPARE(screen.page->model().menuState(), DashboardModel::MenuState::Ready);
        // The brand goes first: choosing one resets the ECU, so the other order would lose T-3.
        if (!brand.isEmpty())
            Q_EMIT screen.page->brandField()->valueChanged(brand);
        if (!ecu.isEmpty())
            Q_EMIT screen.page->ecuField()->valueChanged(ecu);
        QTest::mouseClick(screen.page->immoButton(), Qt::LeftButton);
        QCOMPARE(screen.services.navigation.current().path, u"/immo"_s);

        const std::optional<QJsonObject> after = drafts.get(DraftFlow::Immo, user);
        QVERIFY(after);
        // Without a brand the whole draft must be equal to the stored one, so the Ducati and its
        // operation are still there and the checks for a seeded draft do not apply.
        if (brand.isEmpty()) {
            QCOMPARE(*after, *before);
            return;
        }
        QCOMPARE(after->value(u"type"_s).toString(), u"car"_s);
        QCOMPARE(after->value(u"brand"_s).toString(), brand);
        // A default QJsonValue is null, while a key that is absent reads as undefined, and the two
        // are not equal. With the brand alone the draft must therefore hold "ecu" with an explicit
        // null.
        QCOMPARE(after->value(u"ecu"_s), ecu.isEmpty() ? QJsonValue() : QJsonValue(ecu));
        QCOMPARE(after->value(u"operations"_s).toArray().size(), 0);
        // The rest of the draft (its key, its details) is kept.
        QCOMPARE(after->value(u"key"_s), before->value(u"key"_s));
    }

    void heavyCardOpensTheHeavyFlow()
    {
        View screen(m_server, u"it"_s, kWide);
        QTest::mouseClick(screen.page->heavyCard(), Qt::LeftButton);
        QCOMPARE(screen.services.navigation.current().path, u"/heavy"_s);
    }

    // Sign-in lands on the dashboard, which shows the user's jobs; the quick start carries the
    // chosen brand and ECU into the immobilizer flow.
    void signInToImmobilizerFlow()
    {
        // Nine jobs are more than the six rows the dashboard lists, so the checks below can tell
        // the recent list from the full set in the model.
        QCOMPARE(m_control
                     ->post(u"/_dev/jobs/generate"_s,
                            {{u"email"_s, seeded::kCredits}, {u"count"_s, 9}, {u"seed"_s, 3}})
                     .status,
                 200);
        // Uses the real shell instead of a View, because here the navigation has to change the
        // screen. The root is declared last, so it is destroyed before the context, the live
        // object and the services it works with.
        orvtest::ShellServices services(m_server, u"en"_s);
        SettableLive live;
        services.navigation.replace(u"/signin"_s);
        ShellContext shell = services.context();
        ShellRoot root(shell);
        // The hook hands the shell an empty QObject to own and a plain pointer to `live`, which
        // stays on this function's stack.
        root.setSignedInHook([&live](ShellContext &, MainLayout &) {
            return ShellRoot::AreaServices{std::make_unique<QObject>(), &live};
        });
        root.setScreenFactory(orv::Screen::Dashboard, [](ScreenContext &context, const Route &) {
            return static_cast<QWidget *>(new DashboardPage(context));
        });
        root.setScreenFactory(orv::Screen::Immo, [](ScreenContext &context, const Route &) {
            return static_cast<QWidget *>(new ImmoPage(context));
        });
        root.resize(kWide);
        root.show();
        // Nobody has signed in yet: this is the area shown while the navigation stands at /signin.
        QTRY_COMPARE(root.area(), ShellRoot::Area::Account);

        QVERIFY(!orvtest::settle(
                     services.session.signIn(seeded::kCredits, seeded::kCreditsPassword, false))
                     .failed());
        QTRY_COMPARE(services.navigation.current().path, u"/dashboard"_s);
        DashboardPage *dashboard = nullptr;
        // The macro repeats the assignment until the cast succeeds. It gives null while there is
        // no screen yet or while the current one is of another type.
        QTRY_VERIFY((dashboard = qobject_cast<DashboardPage *>(root.currentScreen())));
        QTRY_COMPARE(dashboard->recentRows().size(), 6);
        // The labels of generated jobs are not fixed by this test, so the expected number is
        // counted from the model's rows with the same rule for what is open.
        QCOMPARE(dashboard->counterNumber(DashboardPage::OpenJobs)->text().toInt(),
                 int(std::count_if(
                     dashboard->model().rows().cbegin(), dashboard->model().rows().cend(),
                     [](const jobs::JobSummary &row) { return jobs::isOpenLabel(row.label); })));
        QCOMPARE(dashboard->model().rows().size(), 9);

        QTRY_COMPARE(dashboard->model().menuState(), DashboardModel::MenuState::Ready);
        // A brand with several ECUs: the choice of both is what the flow opens with.
        QString brand;
        // Takes the first brand whose hint is not "1 ECU", the wording checked in
        // quickStartBrandRules. A brand with one ECU would fill it in by itself, and the choice
        // made below would prove nothing.
        for (const ListOption &option : dashboard->brandField()->options()) {
            if (option.hint != u"1 ECU"_s) {
                brand = option.value;
                break;
            }
        }
        QVERIFY(!brand.isEmpty());
        Q_EMIT dashboard->brandField()->valueChanged(brand);
        // The last ECU, so a flow that merely started on the first of several would not pass.
        const QString ecu = dashboard->ecuField()->options().last().value;
        Q_EMIT dashboard->ecuField()->valueChanged(ecu);
        QTest::mouseClick(dashboard->immoButton(), Qt::LeftButton);

        QTRY_COMPARE(services.navigation.current().path, u"/immo"_s);
        ImmoPage *immo = nullptr;
        QTRY_VERIFY((immo = qobject_cast<ImmoPage *>(root.currentScreen())));
        // The selection is compared only after it has loaded; before that its brand and ECU need
        // not be there.
        QTRY_VERIFY(immo->selection().isLoaded());
        QCOMPARE(immo->selection().brand(), std::optional<QString>(brand));
        QCOMPARE(immo->selection().ecu(), std::optional<QString>(ecu));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("name");
        QTest::newRow("it wide") << u"it"_s << kWide << u"dashboard-it-wide"_s;
        QTest::newRow("en wide") << u"en"_s << kWide << u"dashboard-en-wide"_s;
        QTest::newRow("it narrow") << u"it"_s << kNarrow << u"dashboard-it-narrow"_s;
        QTest::newRow("en narrow") << u"en"_s << kNarrow << u"dashboard-en-narrow"_s;
    }
    void screenshots()
    {
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        QFETCH(QString, name);
        QCOMPARE(m_control
                     ->post(u"/_dev/jobs/generate"_s,
                            {{u"email"_s, seeded::kEuro}, {u"count"_s, 12}, {u"seed"_s, 5}})
                     .status,
                 200);
        View screen(m_server, lang, size, seeded::kEuro, seeded::kEuroPassword);
        // The list may still be empty at this point. value(0) then returns a default row, where
        // at(0) would need a row to exist.
        screen.live.setUnread({screen.page->model().rows().value(0).id});
        QTRY_COMPARE(screen.page->recentRows().size(), 6);
        QTRY_COMPARE(screen.page->model().menuState(), DashboardModel::MenuState::Ready);
        // Replaces the earlier set, so in the picture the second job is the one the live service
        // reports as unread.
        if (!screen.page->model().rows().isEmpty())
            screen.live.setUnread({screen.page->model().rows().at(1).id});
        QVERIFY(screen.shoot(name));
        // Comes after the picture, so the walk runs over the page at the full height that shoot()
        // gave it.
        ORV_VERIFY_KEYBOARD_WALK(screen.window.widget());
    }
};

QTEST_MAIN(TstDashboardPage)
#include "tst_dashboardpage.moc"
