// The jobs screen against the local server: the table or the list by width, opening a job,
// names for assistive technology, paging through 1,200 jobs and the plate search, and pictures
// of the screen for a person to look at (<build>/screenshots/jobs/<state>-<lang>-<size>.png).
#include "core/session/sessionprovider.h"
#include "jobs/list/datefield.h"
#include "jobs/list/joblistmodel.h"
#include "jobs/list/jobspage.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/emptystate.h"
#include "shell/ui/listmodel.h"
#include "shell/ui/listtable.h"
#include "shell/ui/listview.h"
#include "shell/ui/toggle.h"
#include "tests/jobs/fakelive.h"
#include "tests/shell/uitest.h"
#include "tests/support/plaintext.h"
#include "tests/support/shellfixture.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace orv;
using namespace orv::jobs;

namespace {

// The sizes stand for the forms the screen can take: a table with the submitted column, a table
// without it, and a list. Tests that need the visible view compare the size with kNarrow to choose
// between list and table, so another list-sized window would have to be added to those comparisons
// too.
const QSize kWide{1360, 880};
const QSize kMedium{900, 880};
const QSize kNarrow{420, 800};

// The screen in a window as the main layout hosts screens: inside a scrolling area, padded.
struct Screen {
    // Signs in, sets the language and the address, and builds the page last, so the page starts
    // with a user, a language and filters in place. The page loads by itself once built; jobs or
    // faults a test needs must therefore be on the server before a Screen is made.
    Screen(const ServerProcess &server, const QString &lang, QSize size,
           const QString &address = u"/jobs"_s)
        : services(server, lang)
    {
        const auto done = orvtest::settle(
            services.session.signIn(seeded::kCredits, seeded::kCreditsPassword, false));
        // A constructor has no result to hand back, and a QVERIFY here would leave just the
        // constructor while the test went on with a null page. qFatal ends the run instead.
        if (done.failed())
            qFatal("sign-in failed");
        // Set again after signing in, so the page is built in the wanted language whatever the
        // sign-in left behind.
        services.i18n.setLang(lang);
        services.navigation.go(address);
        context = std::make_unique<ScreenContext>(ScreenContext{services.context(), live});
        // The content follows the viewport's width and cannot scroll sideways, so the window's
        // width is what decides the form. With margins of 24 on both sides, a window of 420 leaves
        // the page at most 420 - 48 = 372 pixels.
        window.setWidgetResizable(true);
        window.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *padding = new QWidget;
        auto *box = new QVBoxLayout(padding);
        box->setContentsMargins(24, 24, 24, 24);
        page = new JobsPage(*context);
        box->addWidget(page);
        // The scroll area takes ownership of the padding widget, and with it of the page in its
        // layout; the page pointer is for access and must not be deleted.
        window.setWidget(padding);
        window.resize(size);
        window.show();
    }

    [[nodiscard]] JobListModel &model() const { return page->model(); }

    // Runs the event loop until no fetch is under way, for up to 15 seconds; false means the time
    // ran out. A failed load also ends the fetch and gives true, and so does a model that has not
    // begun one, so call it after the fetch has started.
    bool loaded()
    {
        return QTest::qWaitFor([this] { return !model().isFetching(); }, 15000);
    }

    // The order matters on destruction, which runs from the bottom up: the window goes first and
    // takes the page with it, then the context the page was built on, then the live set and the
    // services.
    orvtest::ShellServices services;
    FakeLive live;
    std::unique_ptr<ScreenContext> context;
    QScrollArea window;
    JobsPage *page = nullptr;
};

// Every visible, enabled control the keyboard reaches, without a name for assistive technology.
QStringList unnamedControls(QWidget *top)
{
    QStringList unnamed;
    for (QWidget *widget : top->findChildren<QWidget *>()) {
        // StrongFocus and WheelFocus contain the TabFocus bit and are checked, while ClickFocus
        // alone is passed over. Widgets of the form not on show are invisible and skipped, so a
        // caller has to try both a table width and a list width to cover them.
        if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        // A missing interface counts as unnamed, and so does a name of blanks. The entry reads
        // class#objectName, such as QLineEdit# for a line edit without an object name.
        if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QString::fromLatin1(widget->metaObject()->className()) + u"#"_s
                           + widget->objectName();
    }
    return unnamed;
}

} // namespace

// One server process lasts for the whole run and is reset before each test function and data row.
// Tests therefore share no jobs: each one creates what it needs and then builds a Screen, which
// signs in afresh.
class TstJobsPage final : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_control;

    // Creates jobs for the account that Screen signs in with. The seed is fixed, and the server's
    // own count is checked, so a short batch shows up here and not as a puzzling row count later.
    // A failed check leaves just this helper; the test is marked as failed but its next lines
    // still run.
    void generate(int count, int seed = 7)
    {
        const HttpResult result = m_control->post(
            u"/_dev/jobs/generate"_s,
            {{u"email"_s, seeded::kCredits}, {u"count"_s, count}, {u"seed"_s, seed}});
        QCOMPARE(result.status, 200);
        QCOMPARE(result.object().value(u"created"_s).toInt(), count);
    }

    void shoot(Screen &screen, const QString &name)
    {
        // Lets pending layout and paint events run for a fixed number of rounds. Waiting for the
        // fetch to end instead would lose the picture of the loading state.
        for (int round = 0; round < 10; ++round)
            QCoreApplication::processEvents();
        // The whole page, however long: the picture shows what scrolling would.
        QWidget *shown = screen.window.widget();
        const QSize full(screen.window.viewport()->width(),
                         qMax(screen.window.viewport()->height(), shown->sizeHint().height()));
        // Grown beyond the viewport so that rows below the fold are laid out and painted; the
        // rounds after it let the layout take up the new height.
        shown->resize(full);
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
        // The picture is cut at 2400 pixels: a page 3000 high is saved as its top 2400. Saving
        // does not create directories, so the folder made in initTestCase has to exist.
        QVERIFY(shown->grab(QRect(QPoint(), QSize(full.width(), qMin(full.height(), 2400))))
                    .toImage()
                    .save(u"screenshots/jobs/"_s + name + u".png"_s));
    }

private Q_SLOTS:
    void initTestCase()
    {
        orv::test::prepareUi();
        QVERIFY2(m_server.start({u"--seed"_s, u"test"_s}), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
        QDir().mkpath(u"screenshots/jobs"_s);
    }

    // Runs before each data row as well, not just each function. Exact counts depend on it:
    // formFollowsTheWidth creates 5 jobs in each of its three rows and expects 5, not 10 or 15, in
    // the later ones.
    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    void formFollowsTheWidth_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("table");
        // Read for the table form alone; the value in the narrow row has no effect.
        QTest::addColumn<bool>("submitted");
        QTest::newRow("wide: every column") << kWide << true << true;
        QTest::newRow("medium: no submitted column") << kMedium << true << false;
        QTest::newRow("narrow: a list") << kNarrow << false << false;
    }
    void formFollowsTheWidth()
    {
        QFETCH(QSize, size);
        QFETCH(bool, table);
        QFETCH(bool, submitted);
        generate(5);
        Screen screen(m_server, u"en"_s, size);
        QVERIFY(screen.loaded());
        // The form may change a moment after the data is in, so this check is retried. Once it
        // holds, the other view is checked without waiting, as the two must never show together.
        QTRY_COMPARE(screen.page->table()->isVisible(), table);
        QCOMPARE(screen.page->list()->isVisible(), !table);
        ui::ListModel *shown = table ? screen.model().tableModel() : screen.model().listModel();
        QCOMPARE(shown->rowCount(), 5);
        if (table) {
            QHeaderView *header = screen.page->table()->horizontalHeader();
            QCOMPARE(header->isSectionHidden(JobListModel::SubmittedColumn), !submitted);
            QCOMPARE(shown->headerData(JobListModel::SubmittedColumn, Qt::Horizontal).toString(),
                     u"Submitted"_s);
            QVERIFY(!header->isSectionHidden(JobListModel::ActivityColumn));
        }
        // Every row is fully laid out in the page: the page scrolls, not the view.
        QWidget *view = table ? static_cast<QWidget *>(screen.page->table())
                              : static_cast<QWidget *>(screen.page->list());
        // Five rows need at least 5 * 56 = 280 pixels in the table and 5 * 64 = 320 in the list. A
        // view that scrolled inside itself could be shorter than that.
        QVERIFY(view->height() >= 5 * (table ? 56 : 64));
    }

    void rowsOpenTheirJob_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("table, click") << kWide << false;
        QTest::newRow("list, Enter") << kNarrow << true;
    }
    void rowsOpenTheirJob()
    {
        QFETCH(QSize, size);
        QFETCH(bool, byKey);
        generate(3);
        Screen screen(m_server, u"it"_s, size);
        QVERIFY(screen.loaded());
        QAbstractItemView *view = size == kNarrow
                                      ? static_cast<QAbstractItemView *>(screen.page->list())
                                      : static_cast<QAbstractItemView *>(screen.page->table());
        QTRY_VERIFY(view->isVisible());
        // The second row is used, since a handler that opened the first row whatever was chosen
        // would pass with row 0.
        const QString id = screen.model().rows().at(1).id;
        // Gives column 1 in a table of several columns and column 0 in a one-column list, where 1
        // % 1 is 0, so the index is valid in both.
        const QModelIndex index = view->model()->index(1, 1 % view->model()->columnCount());
        if (byKey) {
            view->setFocus();
            view->setCurrentIndex(index);
            QTest::keyClick(view, Qt::Key_Return);
        } else {
            // visualRect is in viewport coordinates and item views take mouse events there, so the
            // click goes to the viewport and not to the view.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(index).center());
        }
        // Compared without a retry: the address must have changed by the time the key press or
        // click returns.
        QCOMPARE(screen.services.navigation.current().path, JobListModel::jobAddress(id));
    }

    void everyControlIsNamed()
    {
        generate(4);
        for (const QSize &size : {kWide, kNarrow}) {
            Screen screen(m_server, u"it"_s, size, u"/jobs?open=1"_s);
            QVERIFY(screen.loaded());
            QCoreApplication::processEvents();
            QStringList unnamed = unnamedControls(&screen.window);
            QVERIFY2(unnamed.isEmpty(), qPrintable(u"it: "_s + unnamed.join(u", "_s)));
            QCOMPARE(screen.page->openSwitch()->accessibleName().isEmpty()
                         ? screen.page->openSwitch()->label()
                         : screen.page->openSwitch()->accessibleName(),
                     u"Solo lavori aperti"_s);
            // The language changes under a living page, so this second pass catches names that
            // were set once at construction and not translated again.
            screen.services.i18n.setLang(u"en"_s);
            QCoreApplication::processEvents();
            unnamed = unnamedControls(&screen.window);
            QVERIFY2(unnamed.isEmpty(), qPrintable(u"en: "_s + unnamed.join(u", "_s)));
            QCOMPARE(QAccessible::queryAccessibleInterface(screen.page->plateEdit())
                         ->text(QAccessible::Name),
                     u"Search by license plate (partial allowed)"_s);
            // A row speaks its reference, vehicle, plate, state and activity.
            const QString rowName = screen.model().tableModel()->rowCount() > 0
                                        ? screen.model().tableModel()->data(
                                              screen.model().tableModel()->index(0, 0),
                                              Qt::AccessibleTextRole).toString()
                                        : screen.model().listModel()->data(
                                              screen.model().listModel()->index(0, 0),
                                              Qt::AccessibleTextRole).toString();
            // The text comes from the table model if that has rows, otherwise from the list model.
            // Row 0 must be the model's first job in either case.
            QVERIFY2(rowName.contains(screen.model().rows().first().reference), qPrintable(rowName));
        }
    }

    // 1,200 jobs: three pages, Show older jobs twice, then a search by part of a plate.
    void pagesThroughTheServer()
    {
        generate(1200, 11);
        Screen screen(m_server, u"en"_s, kWide);
        QVERIFY(screen.loaded());
        JobListModel &model = screen.model();
        // The server hands out 500 jobs a page, so 1,200 jobs arrive as 500, 500 and 200, and the
        // totals run 500, 1000, 1200.
        QCOMPARE(model.rows().size(), 500);
        ui::Button *more = screen.page->loadMoreButton();
        QTRY_VERIFY(more->isVisible());
        for (const int expected : {1000, 1200}) {
            QTest::mouseClick(more, Qt::LeftButton);
            // The click must have started the fetch before it returns, or finished it. Otherwise
            // loaded() would pass at once on an idle model, with the old number of rows.
            QVERIFY(more->isLoading() || model.rows().size() == expected);
            QVERIFY(screen.loaded());
            QCOMPARE(model.rows().size(), expected);
        }
        QCOMPARE(model.pageCount(), 3);
        QTRY_VERIFY(!more->isVisible());
        // Newest activity first across the pages, each job once.
        QSet<QString> ids;
        for (qsizetype i = 0; i < model.rows().size(); ++i) {
            ids.insert(model.rows().at(i).id);
            // Equal times are allowed, since two jobs may share their last activity.
            if (i > 0)
                QVERIFY(model.rows().at(i - 1).lastActivity >= model.rows().at(i).lastActivity);
        }
        // As many different ids as rows: no job was repeated where one page meets the next.
        QCOMPARE(ids.size(), 1200);

        QString plate;
        for (const JobSummary &row : model.rows()) {
            if (!row.vehicle.plate.isEmpty()) {
                plate = row.vehicle.plate;
                break;
            }
        }
        // An inner part in lower case, such as b123 from AB123CD, shows that the search matches in
        // the middle of a plate and ignores case.
        const QString part = plate.mid(1, 4).toLower();
        QTest::keyClicks(screen.page->plateEdit(), part);
        QTest::keyClick(screen.page->plateEdit(), Qt::Key_Return);
        QCOMPARE(screen.services.navigation.current().toString(), u"/jobs?plate="_s + part);
        QVERIFY(screen.loaded());
        // An empty result would let the loop below pass without checking anything, and 1,200 rows
        // would mean the search had not narrowed the list.
        QVERIFY(!model.rows().isEmpty() && model.rows().size() < 1200);
        for (const JobSummary &row : model.rows())
            QVERIFY2(row.vehicle.plate.contains(part, Qt::CaseInsensitive),
                     qPrintable(row.vehicle.plate));
        QCOMPARE(screen.page->countLabel()->text(),
                 u"%1 jobs found"_s.arg(model.rows().size()));
        QVERIFY(screen.page->showAllButton()->isVisible());
        QVERIFY(!more->isVisible());
    }

    void failedLoadShowsNoticeAndEmptyState()
    {
        // Posted before the Screen is built, because the first load begins with the page.
        QCOMPARE(m_control
                     ->post(u"/_dev/faults"_s,
                            {{u"method"_s, u"GET"_s},
                             {u"path"_s, u"/api/jobs"_s},
                             {u"status"_s, 404},
                             {u"count"_s, 5}})
                     .status,
                 201);
        Screen screen(m_server, u"en"_s, kWide);
        QVERIFY(screen.loaded());
        QTRY_VERIFY(screen.page->errorBox()->isVisible());
        QCOMPARE(screen.page->errorBox()->text(), u"The operation could not be completed."_s);
        // A failure with no rows shows the notice and the empty state together, in place of the
        // table.
        QVERIFY(screen.page->emptyState()->isVisible());
        QVERIFY(!screen.page->table()->isVisible());
        shoot(screen, u"failed-en-wide"_s);
    }

    // Every text of a row as the server wrote it, tags and all, in either form: the rows are
    // painted as plain text and no tool tip reads them as markup. The label is one the client
    // has no word for, so its badge shows the server's own text.
    void serverTextShownLiterally_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide table") << kWide;
        QTest::newRow("narrow list") << kNarrow;
    }
    void serverTextShownLiterally()
    {
        QFETCH(QSize, size);
        const QString m = orvtest::kMarkup;
        const QJsonObject vehicle{{u"brand"_s, m + u"Fiat"_s},
                                  {u"model"_s, m + u"Panda"_s},
                                  {u"engine"_s, m + u"1.2"_s},
                                  {u"ecu"_s, m + u"IAW 5SF"_s},
                                  {u"plate"_s, m + u"AB123CD"_s}};
        const QJsonObject job{{u"id"_s, u"J1"_s},
                              {u"version"_s, 1},
                              {u"reference"_s, m + u"ORV-1"_s},
                              {u"label"_s, m + u"Etichetta"_s},
                              {u"vehicle"_s, vehicle},
                              {u"createdAt"_s, u"2026-12-01T08:00:00Z"_s},
                              {u"lastActivity"_s, u"2026-12-01T09:00:00Z"_s},
                              {u"unread"_s, true}};
        // With status 200 and a body, the server answers the list request with this made-up job,
        // so the marked-up texts take the same path through the client as real ones.
        QCOMPARE(m_control
                     ->post(u"/_dev/faults"_s, {{u"method"_s, u"GET"_s},
                                                {u"path"_s, u"/api/jobs"_s},
                                                {u"status"_s, 200},
                                                {u"body"_s, QJsonArray{job}},
                                                {u"count"_s, 5}})
                     .status,
                 201);
        Screen screen(m_server, u"en"_s, size);
        QVERIFY(screen.loaded());
        QTRY_COMPARE(screen.model().rows().size(), 1);
        QAbstractItemView *view = size == kNarrow
                                      ? static_cast<QAbstractItemView *>(screen.page->list())
                                      : static_cast<QAbstractItemView *>(screen.page->table());
        QTRY_VERIFY(view->isVisible());
        const QStringList rendered = orvtest::markupRendered(&screen.window);
        QVERIFY2(rendered.isEmpty(), qPrintable(rendered.join(u'\n')));
        // Reference, vehicle, ECU, plate (the table's own column) and the label each reached the
        // rows with their tags.
        int cells = 0;
        orvtest::visitItemTexts(view, [&](const QString &text, int role) {
            // Adds one for each text that still holds the tags. Tool tips are left out, as they
            // would repeat a cell's text and raise the count.
            cells += role != Qt::ToolTipRole && text.contains(m);
        });
        QVERIFY2(cells >= (size == kNarrow ? 3 : 4), qPrintable(QString::number(cells)));
        // Guards the check above that nothing was rendered: that would also hold if the tags had
        // been lost on the way and no text carried them.
        QVERIFY(orvtest::markupShownLiterally(&screen.window) > 0);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("sizeName");
        // Two languages by three sizes make six rows, and each saves four pictures, 24 in all,
        // with names such as list-it-wide.png.
        for (const QString &lang : {u"it"_s, u"en"_s}) {
            QTest::addRow("%s wide", qPrintable(lang)) << lang << kWide << u"wide"_s;
            QTest::addRow("%s medium", qPrintable(lang)) << lang << kMedium << u"medium"_s;
            QTest::addRow("%s narrow", qPrintable(lang)) << lang << kNarrow << u"narrow"_s;
        }
    }
    void screenshots()
    {
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        QFETCH(QString, sizeName);
        const QString suffix = u"-"_s + lang + u"-"_s + sizeName;
        {
            // Nothing yet: the empty state with its way to a first request.
            Screen screen(m_server, lang, size);
            QVERIFY(screen.loaded());
            QTRY_VERIFY(screen.page->emptyState()->isVisible());
            shoot(screen, u"empty"_s + suffix);
        }
        // Has to follow the empty-state picture, which needs an account without jobs. Each block
        // has its own Screen, so no filter or unread mark carries over to the next.
        generate(14, 3);
        {
            Screen screen(m_server, lang, size);
            QVERIFY(screen.loaded());
            // Two jobs with news: one flagged by the server, one from the live set.
            screen.live.setUnread({screen.model().rows().at(0).id, screen.model().rows().at(3).id});
            shoot(screen, u"list"_s + suffix);
        }
        {
            Screen screen(m_server, lang, size, u"/jobs?open=1&unread=1"_s);
            QVERIFY(screen.loaded());
            screen.live.setUnread({screen.model().loaded().at(1).id});
            // The from date is one day after the to date, so the picture shows the screen after a
            // search with a reversed range.
            screen.model().setFromText(u"2025-06-02"_s);
            screen.model().setToText(u"2025-06-01"_s);
            screen.model().search();
            shoot(screen, u"filtered"_s + suffix);
        }
        {
            Screen screen(m_server, lang, size);
            // The first page on its way: placeholder rows.
            QVERIFY(screen.model().isLoadingFirstPage());
            shoot(screen, u"loading"_s + suffix);
            // Lets the fetch finish before the Screen is destroyed.
            QVERIFY(screen.loaded());
        }
    }
};

// Builds a widget application, which the windows, key presses and grabs need.
QTEST_MAIN(TstJobsPage)
#include "tst_jobspage.moc"
