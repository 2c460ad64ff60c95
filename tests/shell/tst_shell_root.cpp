/*
 * Opens a shell window against a local server process and checks which area, address and screen it
 * ends on as a visitor signs in, signs out or loses the connection. Each test builds a Setup,
 * which makes the services, puts the start address in the history and creates the window only on
 * open(). The server is shared by the whole run and reset before each test. After navigating,
 * tests poll for the new screen, because it is built on a later turn of the event loop.
 */
#include "core/time/manualclock.h"
#include "shell/feedback/confirmdialog.h"
#include "shell/feedback/feedbackprovider.h"
#include "shell/feedback/toaststack.h"
#include "shell/layout/mainlayout.h"
#include "shell/screens/notfoundpage.h"
#include "shell/screens/offlinescreen.h"
#include "shell/screens/splashscreen.h"
#include "shell/services/liveupdates.h"
#include "shell/shellroot.h"
#include "shell/ui/button.h"
#include "shell/ui/modal.h"
#include "tests/shell/uitest.h"
#include "tests/support/idle.h"
#include "tests/support/shellfixture.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;
using namespace orv;
using Area = ShellRoot::Area;

// The shell's areas, the address table and its guards, with the session of a local server.
class ShellRootTest : public QObject {
    Q_OBJECT

private:
    // One server process serves the whole run; m_control is a client apart from the shell's own.
    // Being declared later, it is destroyed before the server it talks to.
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_control;

    struct Setup {
        explicit Setup(const ServerProcess &server, const QString &start = u"/"_s,
                       std::shared_ptr<Clock> clock = {}, bool startSession = true)
            : services(server, u"en"_s, std::move(clock), startSession)
            , context(services.context())
        {
            // replace() instead of go() leaves a single history entry, which the historySize()
            // checks count on. It runs before the shell exists, so the guards first meet the start
            // address when open() builds it.
            services.navigation.replace(start);
        }

        void open()
        {
            root = std::make_unique<ShellRoot>(context);
            root->resize(1360, 880);
            root->show();
        }

        // Runs the sign-in to its end before returning, so callers can compare the area right
        // away. The language goes back to English last, so texts compared later do not depend on
        // what signing in did to it.
        void signIn()
        {
            const auto done = orvtest::settle(
                services.session.signIn(seeded::kCredits, seeded::kCreditsPassword, false));
            QVERIFY(!done.failed());
            services.i18n.setLang(u"en"_s);
        }

        [[nodiscard]] QString address() const { return services.navigation.current().toString(); }
        [[nodiscard]] QString screenName() const
        {
            QWidget *screen = root->currentScreen();
            return screen ? screen->objectName() : QString();
        }

        // The order matters: the context comes from the services and the window from the context,
        // and destruction runs backwards, so the window goes first.
        orvtest::ShellServices services;
        ShellContext context;
        std::unique_ptr<ShellRoot> root;
    };

private Q_SLOTS:
    void initTestCase()
    {
        orv::test::prepareUi();
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
    }

    // Qt Test runs this before each test function and each data row; any status but 204 fails the
    // test before its body starts.
    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    // Each row gives the address opened while signed out, the sign-in address it must turn into,
    // and where signing in then leads. The dashboard is the default target, so / and /dashboard
    // carry no next.
    void signedOutAddresses_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("signIn");
        QTest::addColumn<QString>("afterSignIn");
        QTest::newRow("job") << u"/jobs/42"_s << u"/signin?next=%2Fjobs%2F42"_s << u"/jobs/42"_s;
        QTest::newRow("root") << u"/"_s << u"/signin"_s << u"/dashboard"_s;
        QTest::newRow("dashboard") << u"/dashboard"_s << u"/signin"_s << u"/dashboard"_s;
        QTest::newRow("unknown") << u"/nothing"_s << u"/signin?next=%2Fnothing"_s << u"/nothing"_s;
        // The next value survives the sign-in, but the address table then redirects /supported to
        // /dashboard, so the visitor ends there.
        QTest::newRow("supported")
            << u"/supported"_s << u"/signin?next=%2Fsupported"_s << u"/dashboard"_s;
        // The value decodes to //elsewhere, which in a URL names another host, so it is dropped
        // for /dashboard. The sign-in address itself stays as it was opened.
        QTest::newRow("next elsewhere") << u"/signin?next=%2F%2Felsewhere"_s
                                        << u"/signin?next=%2F%2Felsewhere"_s << u"/dashboard"_s;
        QTest::newRow("query carried")
            << u"/jobs?unread=1"_s << u"/signin?next=%2Fjobs%3Funread%3D1"_s << u"/jobs?unread=1"_s;
    }

    void signedOutAddresses()
    {
        QFETCH(QString, start);
        QFETCH(QString, signIn);
        QFETCH(QString, afterSignIn);
        Setup s(m_server, start);
        s.open();
        QCOMPARE(s.root->area(), Area::Account);
        QCOMPARE(s.address(), signIn);
        // Redirects replace the entry: there is nothing to go back to.
        QCOMPARE(s.services.navigation.historySize(), 1);

        s.signIn();
        QCOMPARE(s.root->area(), Area::SignedIn);
        QCOMPARE(s.address(), afterSignIn);
        QCOMPARE(s.services.navigation.historySize(), 1);
        QVERIFY(s.root->mainLayout()->isVisible());
    }

    void screensAreBuiltOnDemand()
    {
        Setup s(m_server, u"/nothing"_s);
        s.open();
        s.signIn();
        // The loading panel first, the screen on the next turn of the event loop.
        QCOMPARE(s.screenName(), u"loading"_s);
        QTRY_COMPARE(s.screenName(), u"not-found"_s);
        auto *page = qobject_cast<NotFoundPage *>(s.root->currentScreen());
        QCOMPARE(page->findChild<QLabel *>(u"headline"_s)->text(), u"404"_s);
        QCOMPARE(page->findChild<QLabel *>(u"title"_s)->text(), u"Page not found"_s);
        QVERIFY(s.root->mainLayout()->findChild<QWidget *>(u"header"_s)->isVisible());

        QTest::mouseClick(page->findChild<ui::Button *>(u"home"_s), Qt::LeftButton);
        QCOMPARE(s.address(), u"/dashboard"_s);
        QTRY_COMPARE(s.screenName(), u"placeholder"_s);

        // A registered screen replaces the placeholder.
        s.root->setScreenFactory(Screen::JobDetail, [](ScreenContext &, const Route &route) {
            // The object name carries the route's id, so finding job-7 shows both that this
            // factory ran and that the address gave it 7.
            auto *screen = new QLabel(route.id);
            screen->setObjectName(u"job-"_s + route.id);
            return screen;
        });
        s.services.navigation.go(u"/jobs/7"_s);
        QTRY_COMPARE(s.screenName(), u"job-7"_s);
        // Only the query changed: the screen stays.
        QWidget *screen = s.root->currentScreen();
        // Both addresses give the id 7, so a rebuilt screen would have the same name; comparing
        // the pointer tells the two apart.
        s.services.navigation.go(u"/jobs/7?tab=Chat"_s);
        QCOMPARE(s.root->currentScreen(), screen);
    }

    // Once signed in, /signin and /signup must lead to the dashboard, even with a next of
    // //elsewhere. /supported gets there by its redirect in the address table.
    void signedInAccountAddressLeaves()
    {
        Setup s(m_server, u"/"_s);
        s.open();
        s.signIn();
        s.services.navigation.go(u"/signin?next=%2F%2Felsewhere"_s);
        QCOMPARE(s.address(), u"/dashboard"_s);
        s.services.navigation.go(u"/signup"_s);
        QCOMPARE(s.address(), u"/dashboard"_s);
        s.services.navigation.go(u"/supported"_s);
        QCOMPARE(s.address(), u"/dashboard"_s);
    }

    // The window's content carries the interface language as its locale, and the screens get
    // the realtime service through a relay that outlives the area's services.
    void contentLocaleAndLiveRelay()
    {
        Setup s(m_server, u"/"_s);
        s.open();
        QCOMPARE(s.root->locale().language(), QLocale::English);
        s.services.i18n.setLang(u"it"_s);
        QCOMPARE(s.root->locale().language(), QLocale::Italian);
        QCOMPARE(s.root->findChild<QWidget *>(u"signin-page"_s)->locale().language(),
                 QLocale::Italian);

        LiveUpdates *seen = nullptr;
        s.root->setScreenFactory(Screen::Jobs, [&seen](ScreenContext &context, const Route &) {
            seen = &context.live;
            return new QWidget;
        });
        s.signIn();
        s.services.navigation.go(u"/jobs"_s);
        QTRY_VERIFY(seen);
        // This test sets no signed-in hook, so no realtime service comes from one; the relay must
        // still answer, as not connected and with no unread jobs.
        QVERIFY(!seen->connected());
        QVERIFY(seen->unreadJobs().isEmpty());
    }

    void signingOutReturnsThroughTheGuard()
    {
        int hookObjects = 0;
        Setup s(m_server, u"/"_s);
        s.open();
        // A QPointer turns null when its object is deleted, so it tells whether the area let go of
        // its services without owning them.
        QPointer<QObject> services;
        s.root->setSignedInHook([&](ShellContext &, MainLayout &) {
            ++hookObjects;
            auto object = std::make_unique<QObject>();
            services = object.get();
            return ShellRoot::AreaServices{std::move(object), nullptr};
        });
        s.signIn();
        QCOMPARE(hookObjects, 1);
        QVERIFY(services);
        s.services.navigation.go(u"/jobs/42"_s);
        QVERIFY(!orvtest::settle(s.services.session.signOut()).failed());
        QCOMPARE(s.root->area(), Area::Account);
        QCOMPARE(s.address(), u"/signin?next=%2Fjobs%2F42"_s);
        // The signed-in services went with the area.
        QVERIFY(!services);
        QVERIFY(!s.root->mainLayout());
    }

    // Pictures of the shell's own screens for a person to look at (screenshots/shell/).
    void screenshots_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("it wide") << u"it"_s << 1360 << 880;
        QTest::newRow("en wide") << u"en"_s << 1360 << 880;
        QTest::newRow("it narrow") << u"it"_s << 420 << 800;
        QTest::newRow("en narrow") << u"en"_s << 420 << 800;
    }

    void screenshots()
    {
        QFETCH(QString, lang);
        QFETCH(int, width);
        QFETCH(int, height);
        QDir().mkpath(u"screenshots/shell"_s);
        const QString suffix = u"-%1-%2.png"_s.arg(lang).arg(width);
        const auto save = [](QWidget *widget, const QString &file) {
            QCoreApplication::processEvents();
            QVERIFY(widget->grab().save(u"screenshots/shell/"_s + file));
        };

        Setup s(m_server, u"/nothing"_s);
        s.services.i18n.setLang(lang);
        {
            SplashScreen splash;
            splash.resize(width, height);
            splash.show();
            save(&splash, u"splash"_s + suffix);
            OfflineScreen offline(s.context);
            offline.resize(width, height);
            offline.show();
            save(&offline, u"offline"_s + suffix);
        }
        s.open();
        // open() sets 1360 by 880, so the row's size has to come after it; the language is set
        // again below because signIn() turns it to English.
        s.root->resize(width, height);
        s.signIn();
        s.services.i18n.setLang(lang);
        QTRY_COMPARE(s.screenName(), u"not-found"_s);
        save(s.root.get(), u"not-found"_s + suffix);

        s.services.navigation.go(u"/tuning"_s);
        QTRY_COMPARE(s.screenName(), u"placeholder"_s);
        s.services.feedback.success(u"Impostazioni salvate."_s);
        s.services.feedback.error(u"Upload non completato (500)."_s, u"read.bin"_s);
        s.services.feedback.info(u"Consegna pubblicata"_s, {},
                                 ToastAction{u"Apri lavoro"_s, [] {}});
        save(s.root.get(), u"toasts"_s + suffix);
        QVERIFY(s.root->toasts()->isVisible());
        QVERIFY2(s.root->rect().contains(s.root->toasts()->geometry()),
                 qPrintable(u"%1,%2 %3x%4"_s.arg(s.root->toasts()->x())
                                .arg(s.root->toasts()->y())
                                .arg(s.root->toasts()->width())
                                .arg(s.root->toasts()->height())));

        // The lambda stays in a named variable because a coroutine's captures live in the lambda
        // object, which must outlive the task. The call runs at once up to its first wait, which
        // asks for the dialog.
        auto ask = [&s]() -> QCoro::Task<void> {
            co_await s.services.feedback.confirm(
                ConfirmRequest{{}, u"Accettare il preventivo di 120 crediti?"_s, {}, true});
        };
        auto task = ask();
        // Shot once the dialog is open and has moved the focus into itself.
        const auto focused = [&s] {
            // The modal may be null until the dialog has opened. isAncestorOf() is false for the
            // widget itself, hence the separate comparison with modal.
            const ui::Modal *modal = s.root->confirmDialog()->modal();
            QWidget *focus = QApplication::focusWidget();
            return modal && modal->isOpen() && focus
                   && (focus == modal || modal->isAncestorOf(focus));
        };
        QTRY_VERIFY(focused());
        save(s.root.get(), u"confirm"_s + suffix);
        s.services.feedback.answer(false);
        // The answer reaches the waiting task through the event loop; let it end here.
        QTRY_VERIFY(task.isReady());
    }

    // Follows a start without a connection from the splash to the offline screen and, after Retry,
    // to the address first asked for. The manual clock lets the retry delays pass without real
    // waiting.
    void splashThenOfflineThenRetry()
    {
        auto clock = std::make_shared<ManualClock>();
        Setup s(m_server, u"/jobs"_s, clock, false);
        s.services.client.signIn(m_control->signIn(seeded::kCredits, seeded::kCreditsPassword));
        // Every read of /me loses its connection (Qt resends once, and the cache retries twice).
        QCOMPARE(m_control
                     ->post(u"/_dev/faults"_s, QJsonObject{{u"method"_s, u"GET"_s},
                                                           {u"path"_s, u"/api/me"_s},
                                                           {u"drop"_s, true},
                                                           {u"count"_s, 9}})
                     .status,
                 201);
        // Started only once the faults are set. Three reads with one resend each make 6 requests,
        // fewer than the 9 to be dropped, so none gets through before the shell gives up.
        s.services.session.start();
        s.open();
        QCOMPARE(s.root->area(), Area::Splash);
        // Each read runs to its failure before the clock moves on to the next retry.
        for (int i = 0; i < 20 && s.root->area() == Area::Splash; ++i) {
            QVERIFY(orvtest::waitUntilIdle([&s] { return s.services.client.network.pending(); }));
            // Moves towards the next retry in steps of 1000, at most 20 of them, so a shell stuck
            // on the splash fails the comparison below instead of looping for ever.
            clock->advance(1000);
        }
        QTRY_COMPARE(s.root->area(), Area::Offline);
        OfflineScreen *offline = s.root->offlineScreen();
        QCOMPARE(offline->text(), u"Server unreachable. Check your connection and retry."_s);
        QCOMPARE(offline->retryButton()->label(), u"Retry"_s);
        QCOMPARE(offline->signOutButton()->label(), u"Sign out"_s);

        // Clears the faults left over from the count, which could otherwise drop the read that
        // Retry starts.
        QCOMPARE(m_control->send({"DELETE"_ba, u"/_dev/faults"_s, {}, {}}).status, 204);
        QTest::mouseClick(offline->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(s.root->area(), Area::SignedIn);
        QCOMPARE(s.address(), u"/jobs"_s);
    }
};

QTEST_MAIN(ShellRootTest)
#include "tst_shell_root.moc"
