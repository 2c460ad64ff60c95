/*
 * Checks which of its faces a query view shows (loading, content, empty or failed) as a read
 * starts, succeeds, fails or is repeated. A setup object ties the view to a real query cache
 * through a handle, while a fake source leaves each read open until the test answers or fails it.
 * A test first builds the setup, then calls observe() to start the read, then settles it and
 * inspects the view. Language changes, the pairing with a list, and saved pictures are covered
 * too.
 */
#include "core/i18n/i18nprovider.h"
#include "core/query/queryhandle.h"
#include "core/storage/memorystore.h"
#include "core/storage/preferencestore.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/emptystate.h"
#include "shell/ui/listmodel.h"
#include "shell/ui/listview.h"
#include "shell/ui/loadingpanel.h"
#include "shell/ui/queryview.h"
#include "shell/ui/skeleton.h"
#include "tests/core/query/fakesource.h"
#include "tests/shell/uitest.h"
#include "tests/support/settle.h"

#include <QtCore/QDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include <memory>

using namespace Qt::StringLiterals;
using namespace orv;
using State = orv::ui::QueryView::State;

// Lets State travel in a QVariant, which the test data column and the spy arguments need. The
// macro has to stand at global scope and ahead of those uses.
Q_DECLARE_METATYPE(orv::ui::QueryView::State)

namespace {

const QueryKey kJobs{u"jobs"_s};
// With retries off, a single fail() ends the read. Otherwise the view could still be loading when
// a test expects the failed state.
const QueryOptions kNoRetry{.retry = RetryPolicy::none()};

// The source takes failures as exception pointers, so the error is wrapped without being thrown.
// Its message is Italian on purpose: languageChangeRedrawsTheTexts expects it word for word once
// the language is "it".
std::exception_ptr notFound()
{
    return std::make_exception_ptr(ApiError(u"not_found"_s, u"Lavoro non trovato"_s, 404));
}

// One screen's query view over a real cache whose reads the test answers.
struct Setup {
    Setup()
        : prefs(store, u"en"_s)
        , i18n(prefs)
        , source(*f.clock)
        , view(i18n)
    {
        content = new QLabel(u"the jobs"_s);
        empty = new ui::EmptyState(u"No jobs yet"_s);
        view.setContent(content);
        view.setEmptyState(empty);
        // Decides between Content and Empty for the string lists that most tests answer with.
        // withTheListKit installs its own test, as its rows are not strings.
        view.setEmptyTest([](const QVariant &data) { return data.toStringList().isEmpty(); });
        view.resize(700, 500);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            qFatal("the query view was not shown");
    }
    // Kept apart from the constructor so that a test can set the language, loading style or
    // content before the read starts. The setup owns the handle and the view gets a plain pointer
    // to it.
    void observe(QueryOptions options = kNoRetry)
    {
        handle = f.cache.observe(kJobs, source.function(), options);
        view.setHandle(handle.get());
    }

    // Declaration order is construction order, and each member uses earlier ones: preferences need
    // the store, texts need the preferences, the source needs the fixture's clock. On destruction
    // the view goes before the handle, and the handle before the cache.
    MemoryStore store;
    PreferenceStore prefs;
    I18nProvider i18n;
    Fixture f;
    FakeSource source;
    std::unique_ptr<QueryHandle> handle;
    ui::QueryView view;
    QLabel *content;
    ui::EmptyState *empty;
};

} // namespace

class QueryViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test::prepareUi(); }

    void showsWhatTheReadGave_data()
    {
        QTest::addColumn<int>("outcome"); // 0 running, 1 rows, 2 no rows, 3 failed
        QTest::addColumn<State>("state");
        QTest::newRow("running") << 0 << State::Loading;
        QTest::newRow("answered") << 1 << State::Content;
        QTest::newRow("answered with nothing") << 2 << State::Empty;
        QTest::newRow("failed") << 3 << State::Failed;
    }
    // Every case begins in Loading with a visible skeleton, then the switch settles the read or
    // leaves it running. No event loop turn comes between the answer and the checks, so the view
    // has to react at once.
    void showsWhatTheReadGave()
    {
        QFETCH(int, outcome);
        QFETCH(State, state);
        Setup s;
        s.observe();
        QCOMPARE(s.view.state(), State::Loading);
        QVERIFY(!s.view.findChildren<ui::Skeleton *>().isEmpty());
        QVERIFY(s.view.findChildren<ui::Skeleton *>().constFirst()->isVisible());
        switch (outcome) {
        case 1:
            s.source.answer(QStringList{u"job 1"_s});
            break;
        case 2:
            s.source.answer(QStringList{});
            break;
        case 3:
            s.source.fail(notFound());
            break;
        default:
            break;
        }
        QCOMPARE(s.view.state(), state);
        QCOMPARE(s.content->isVisible(), state == State::Content);
        QCOMPARE(s.empty->isVisible(), state == State::Empty);
        QCOMPARE(s.view.alertBox()->isVisible(), state == State::Failed);
        QCOMPARE(s.view.retryButton()->isVisible(), state == State::Failed);
        if (state == State::Failed) {
            QCOMPARE(s.view.alertBox()->tone(), ui::AlertBox::Tone::Error);
            QCOMPARE(s.view.alertBox()->text(), s.i18n.error(s.handle->errorInfo()));
            QVERIFY(!s.view.alertBox()->text().isEmpty());
            QCOMPARE(s.view.retryButton()->label(), u"Retry"_s);
        }
    }

    void spinnerWhenTheScreenAsks()
    {
        Setup s;
        // Chosen before observe(), so the view goes straight to the spinner; the last check
        // confirms that no skeleton was made along the way.
        s.view.setLoadingStyle(ui::QueryView::LoadingStyle::Spinner);
        s.observe();
        QVERIFY(s.view.loadingPanel());
        QVERIFY(s.view.loadingPanel()->isVisible());
        QCOMPARE(s.view.loadingPanel()->text(), s.i18n.t(u"common.loading"_s));
        QVERIFY(s.view.findChildren<ui::Skeleton *>().isEmpty());
    }

    void retryAfterAFailureShowsTheContent()
    {
        Setup s;
        s.observe();
        s.source.fail(notFound());
        QCOMPARE(s.view.state(), State::Failed);
        QCOMPARE(s.source.calls().size(), 1);

        // Created after the failure, so it counts just the two changes that follow the click: to
        // Loading, then to Content.
        QSignalSpy states(&s.view, &ui::QueryView::stateChanged);
        QTest::mouseClick(s.view.retryButton(), Qt::LeftButton);
        QCOMPARE(s.source.calls().size(), 2);
        QCOMPARE(s.view.state(), State::Loading);
        s.source.answer(QStringList{u"job 1"_s});
        QCOMPARE(s.view.state(), State::Content);
        QVERIFY(s.content->isVisible());
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.at(1).at(0).value<State>(), State::Content);
    }

    // A background read that fails does not take away what the user is looking at.
    void failedRefetchKeepsTheContent()
    {
        Setup s;
        s.observe();
        s.source.answer(QStringList{u"job 1"_s});
        QCOMPARE(s.view.state(), State::Content);
        // The pending result is kept so that settle() can confirm the read itself failed. Without
        // that, an unchanged view might only mean that the failure had not arrived yet.
        auto read = s.handle->refetch();
        s.source.fail(std::make_exception_ptr(ApiError(u"server"_s, {}, 503)));
        QVERIFY(orvtest::settle(std::move(read)).failed());
        // The handle reports the error while the view stays on Content, so the view cannot be
        // choosing its state from isError() alone.
        QVERIFY(s.handle->isError());
        QCOMPARE(s.view.state(), State::Content);
        QVERIFY(s.content->isVisible());

        // A handle destroyed under the view leaves it waiting, not pointing at freed memory.
        s.handle.reset();
        QCOMPARE(s.view.state(), State::Loading);
    }

    void languageChangeRedrawsTheTexts()
    {
        Setup s;
        s.observe();
        s.source.fail(notFound());
        const QString english = s.view.alertBox()->text();
        QCOMPARE(english, s.i18n.error(s.handle->errorInfo()));

        // No new read takes place here: the same stored error has to be put into words again for
        // the new language.
        s.i18n.setLang(u"it"_s);
        QCOMPARE(s.view.retryButton()->label(), u"Riprova"_s);
        QCOMPARE(s.view.alertBox()->text(), u"Lavoro non trovato"_s);
        QVERIFY(s.view.alertBox()->text() != english);

        // The style is switched while the view shows a failure, so the panel's text is checked
        // even though nothing is loading.
        s.view.setLoadingStyle(ui::QueryView::LoadingStyle::Spinner);
        s.i18n.setLang(u"en"_s);
        QCOMPARE(s.view.loadingPanel()->text(), u"Loading…"_s);
        QCOMPARE(s.view.alertBox()->text(), english);
    }

    // The way screens combine the two: the list is the content, "empty" is no rows.
    void withTheListKit()
    {
        Setup s;
        ui::ListModel model;
        auto *list = new ui::ListView;
        list->setModel(&model);
        s.view.setContent(list);
        QCOMPARE(s.view.content(), list);
        // The default test of the setup would turn these rows into an empty string list and report
        // Empty for any answer.
        s.view.setEmptyTest(
            [](const QVariant &data) { return data.value<QList<ui::ListRow>>().isEmpty(); });
        s.observe();
        // The handle exists only after observe(), so the connection cannot be made sooner. The
        // view picks its state by itself; this link is what fills the list. With the model as
        // context, the connection ends when the model is destroyed.
        QObject::connect(s.handle.get(), &QueryHandle::changed, &model,
                         [&] { model.setRows(s.handle->value<QList<ui::ListRow>>()); });

        QList<ui::ListRow> rows(3);
        for (int i = 0; i < rows.size(); ++i) {
            rows[i].id = QString::number(i);
            rows[i].title = u"Job %1"_s.arg(i);
        }
        s.source.answer(QVariant::fromValue(rows));
        QCOMPARE(s.view.state(), State::Content);
        QVERIFY(list->isVisible());
        QCOMPARE(model.rowCount(), 3);

        // A repeated read that succeeds with no rows moves the view from Content to Empty, unlike
        // a failed one, which leaves the content in place.
        auto read = s.handle->refetch();
        s.source.answer(QVariant::fromValue(QList<ui::ListRow>{}));
        QVERIFY(!orvtest::settle(std::move(read)).failed());
        QCOMPARE(s.view.state(), State::Empty);
        QVERIFY(!list->isVisible());
        QVERIFY(s.empty->isVisible());
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("lang");
        QTest::newRow("wide en") << 1100 << u"en"_s;
        QTest::newRow("narrow it") << 380 << u"it"_s;
    }
    // Saves the failed view, then the loading view. Width and language go into the file name, for
    // example query-view-error-1100-en.png, so the data rows do not overwrite each other.
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(QString, lang);
        Setup s;
        s.i18n.setLang(lang);
        s.view.setAutoFillBackground(true);
        s.view.setContentsMargins(theme::kSpace4, theme::kSpace4, theme::kSpace4, theme::kSpace4);
        s.observe();
        s.source.fail(notFound());
        s.view.resize(width, 240);
        QCoreApplication::processEvents();
        const QImage failed = s.view.grab().toImage();
        QDir().mkpath(u"screenshots"_s);
        QVERIFY(failed.save(u"screenshots/query-view-error-%1-%2.png"_s.arg(width).arg(lang)));

        // Retry starts a second read that is left unanswered, which holds the view in its loading
        // state for the second picture.
        QTest::mouseClick(s.view.retryButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(s.view.grab().toImage().save(
            u"screenshots/query-view-loading-%1-%2.png"_s.arg(width).arg(lang)));
        QCOMPARE(failed.width(), width);
    }
};

QTEST_MAIN(QueryViewTest)
#include "tst_shell_queryview.moc"
