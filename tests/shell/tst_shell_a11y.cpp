/*
 * Runs the shell against a local server process and checks its keyboard handling and its spoken
 * names and descriptions. A Harness holds the services and the window of one test;
 * screenBuilders() lists how to bring it to each screen, and hear() records what the widgets say
 * so that two languages can be compared. initTestCase() has to start the server and set g_control
 * before a builder runs, and init() resets the server's data before a row. Data for the signed-in
 * area, such as unread jobs, is prepared before signing in. The remaining tests drive menus, forms
 * and sign-out directly.
 */
#include "core/session/sessionprovider.h"
#include "realtime/menu/notificationmenu.h"
#include "realtime/realtimesession.h"
#include "shell/layout/accountmenu.h"
#include "shell/layout/balancelink.h"
#include "shell/layout/drawer.h"
#include "shell/layout/mainlayout.h"
#include "shell/layout/navbutton.h"
#include "shell/layout/popuppanel.h"
#include "shell/screens/offlinescreen.h"
#include "shell/screens/splashscreen.h"
#include "shell/shellroot.h"
#include "shell/signin/accountarea.h"
#include "shell/signin/accountpage.h"
#include "shell/signin/linkbutton.h"
#include "shell/signin/serverfield.h"
#include "shell/signin/strengthmeter.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/checkbox.h"
#include "shell/ui/field.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/toggle.h"
#include "tests/shell/uitest.h"
#include "tests/support/keyboardwalk.h"
#include "tests/support/shellfixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QAccessible>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>

#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace orv;
using Area = ShellRoot::Area;

namespace {

// One window of the application as the shell builds it against the local server: the shell
// root with the realtime services of the signed-in area, as the program wires them.
struct Harness {
    // The members are initialised in the order of their declaration, so the services exist when
    // the context is taken from them.
    Harness(const ServerProcess &server, const QString &language)
        : lang(language)
        , services(server, language)
        , context(services.context())
    {
    }

    // The windows go first, while the services they use are alive; work they cancelled (the
    // hub's connection attempt) resumes from the event loop to end, so it is turned once.
    ~Harness()
    {
        single.reset();
        root.reset();
        // Two calls are needed: a general call can leave deferred deletions in the queue, and the
        // second one asks for that event type explicitly. Objects released with deleteLater() are
        // thus gone before the services are.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Harness(const Harness &) = delete;
    Harness &operator=(const Harness &) = delete;

    void open(const QString &address, QSize size = {1360, 880})
    {
        // The address is in place before the root is built, so the window starts on the wanted
        // screen.
        services.navigation.replace(address);
        root = std::make_unique<ShellRoot>(context);
        // Installed before the window is shown. The root calls it with the layout of the signed-in
        // area, and the RealtimeSession made here passes into the returned services, so it is
        // owned there and not by the Harness.
        root->setSignedInHook([](ShellContext &c, MainLayout &layout) {
            auto realtime = std::make_unique<RealtimeSession>(c, layout);
            return ShellRoot::AreaServices{std::move(realtime), nullptr};
        });
        root->resize(size);
        root->show();
        root->activateWindow();
        // The helpers stop the program with qFatal() when a precondition fails. A QVERIFY would
        // return from the helper alone, and the test would go on with a window that is not ready.
        if (!QTest::qWaitForWindowActive(root.get()))
            qFatal("the window did not become active");
    }

    void signIn()
    {
        // settle() turns the asynchronous sign-in into a finished result, so the caller can build
        // the window right afterwards.
        const auto done = orvtest::settle(
            services.session.signIn(seeded::kCredits, seeded::kCreditsPassword, false));
        if (done.failed())
            qFatal("sign-in failed");
        // The user's stored language was applied at sign-in; the test picks its own.
        services.i18n.setLang(lang);
    }

    // The screen at `address` of the signed-in area, built and shown.
    void openSignedIn(const QString &address, QSize size = {1360, 880})
    {
        // Signing in comes first, so that the root finds a session when it is built.
        signIn();
        open(address, size);
        // Reaching the area is not enough: a placeholder named "loading" may stand there first,
        // and a walk over it would examine the wrong widgets.
        if (!QTest::qWaitFor([this] {
                return root->area() == Area::SignedIn && root->currentScreen()
                       && root->currentScreen()->objectName() != u"loading"_s;
            }))
            qFatal("the signed-in screen did not come");
    }

    [[nodiscard]] MainLayout *main() const { return root->mainLayout(); }

    void waitForUnreadJobs()
    {
        // The marker appears some time after the sign-in. The jobs have to be marked on the server
        // beforehand, otherwise the wait runs out and ends the program.
        if (!QTest::qWaitFor([this] { return main()->jobsMarker(); }))
            qFatal("the unread jobs did not come");
    }

    QString lang;
    orvtest::ShellServices services;
    ShellContext context;
    // Stays null for the screens that are built on their own.
    std::unique_ptr<ShellRoot> root;
    // Screens built outside the shell root (offline, splash).
    std::unique_ptr<QWidget> single;

    // A screen built on its own takes precedence; with neither of the two built the result is
    // null.
    [[nodiscard]] QWidget *top() const { return single ? single.get() : root.get(); }
};

// How each screen is built for the walk. A new screen joins by adding a line here.
struct ScreenBuilder {
    // Used as the name of the data row, so it should be unique and short enough to select on the
    // command line.
    const char *name;
    std::function<void(Harness &)> build;
};

// The local server's control API, for builders that prepare its data.
ServerClient *g_control = nullptr;

// Declared here because a builder below calls it, while its definition follows further down.
void markUnreadJobs(ServerClient &control);

// Built once and returned by reference. The data function passes a position in this list to the
// test, so both must see the same order.
const std::vector<ScreenBuilder> &screenBuilders()
{
    static const std::vector<ScreenBuilder> builders = {
        {"sign-in", [](Harness &h) { h.open(u"/signin"_s); }},
        {"register", [](Harness &h) { h.open(u"/signup"_s); }},
        {"verify", [](Harness &h) { h.open(u"/verify"_s); }},
        {"recover", [](Harness &h) { h.open(u"/recover"_s); }},
        {"reset", [](Harness &h) { h.open(u"/reset?email=a%40b.it"_s); }},
        {"main layout", [](Harness &h) { h.openSignedIn(u"/dashboard"_s); }},
        {"account menu open",
         [](Harness &h) {
             h.openSignedIn(u"/dashboard"_s);
             h.main()->accountMenu()->click();
         }},
        {"notification menu open",
         [](Harness &h) {
             // The order counts: jobs are marked, the user signs in, the marker arrives, and then
             // the menu is opened with its rows in place.
             markUnreadJobs(*g_control);
             h.openSignedIn(u"/jobs"_s);
             h.waitForUnreadJobs();
             h.main()->findChild<NotificationMenu *>()->button()->click();
         }},
        {"drawer on a narrow window",
         [](Harness &h) {
             // Opened at a width of 420, the narrow layout the drawer is meant for.
             h.openSignedIn(u"/wallet"_s, {420, 800});
             h.main()->drawer()->open();
         }},
        {"not found", [](Harness &h) { h.openSignedIn(u"/nothing"_s); }},
        {"offline",
         [](Harness &h) {
             // Built without a ShellRoot or a sign-in: h.root stays null, so main() and the
             // functions that rely on it must not be used for this screen.
             h.single = std::make_unique<OfflineScreen>(h.context);
             h.single->resize(1024, 700);
             h.single->show();
         }},
        {"splash",
         [](Harness &h) {
             h.single = std::make_unique<SplashScreen>();
             h.single->resize(1024, 700);
             h.single->show();
         }},
    };
    return builders;
}

// The flat texts of a catalogue.
QHash<QString, QString> catalogue(const QString &lang)
{
    QFile file(QString::fromUtf8(ORV_TEST_I18N_DIR) + u'/' + lang + u".json"_s);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no catalogue");
    QHash<QString, QString> texts;
    const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        // Values that are not plain strings, such as nested objects, are left out and so take no
        // part in the comparisons.
        if (it.value().isString())
            texts.insert(it.key(), it.value().toString());
    }
    return texts;
}

// The Italian texts that read differently in English: a name or description that is one of them
// must change with the language.
QSet<QString> translatedTexts()
{
    const QHash<QString, QString> it = catalogue(u"it"_s);
    const QHash<QString, QString> en = catalogue(u"en"_s);
    QSet<QString> texts;
    for (auto i = it.cbegin(); i != it.cend(); ++i) {
        // The pair "Chiudi" and "Close" puts "Chiudi" into the set, while a text spelled alike in
        // both languages is dropped. A key missing in English yields an empty string, so its
        // Italian text is included too.
        if (en.value(i.key()) != i.value())
            texts.insert(i.value());
    }
    return texts;
}

// The English texts that read differently in Italian: heard in Italian, they were never
// translated.
QSet<QString> englishOnlyTexts()
{
    const QHash<QString, QString> it = catalogue(u"it"_s);
    const QHash<QString, QString> en = catalogue(u"en"_s);
    // Kept in a variable because both iterators of the set below must come from the same list; two
    // calls of values() would give two lists.
    const QList<QString> italian = it.values();
    const QSet<QString> italianTexts(italian.cbegin(), italian.cend());
    QSet<QString> texts;
    for (auto i = en.cbegin(); i != en.cend(); ++i) {
        // The second condition looks across keys: an English text that is also a correct Italian
        // text under some other key must not be reported as untranslated.
        if (it.value(i.key()) != i.value() && !italianTexts.contains(i.value()))
            texts.insert(i.value());
    }
    return texts;
}

// The two texts a widget offers through the accessibility interface; empty where it has none.
struct Spoken {
    QString name;
    QString description;
};

// Every widget under `top`, with what assistive tools hear of it.
QHash<QWidget *, Spoken> hear(QWidget *top)
{
    // The widget's address is the key, which lets a later recording be matched with this one
    // widget by widget.
    QHash<QWidget *, Spoken> heard;
    QList<QWidget *> all = top->findChildren<QWidget *>();
    // findChildren() returns descendants only, so the window itself is added by hand.
    all.prepend(top);
    for (QWidget *widget : std::as_const(all))
        heard.insert(widget, {orvtest::spokenText(widget, QAccessible::Name),
                              orvtest::spokenText(widget, QAccessible::Description)});
    return heard;
}

// Gives the seeded user two jobs with unread updates, so the notification menu has rows.
void markUnreadJobs(ServerClient &control)
{
    // The server identifies the user by email address, which must be the one that signIn() uses.
    const QJsonObject body{{u"email"_s, seeded::kCredits},
                           {u"jobs"_s, QJsonArray{u"J-1"_s, u"J-2"_s}}};
    const HttpResult result =
        control.send({"PUT"_ba, u"/_dev/unread-jobs"_s, QJsonDocument(body).toJson(), {}});
    if (result.status != 204)
        qFatal("the unread jobs were not set");
}

// The widget of the layout's header that has the focus, by object name.
QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    // Without a focus widget the name is empty, which lets the callers compare it without a null
    // check.
    return focus ? focus->objectName() : QString();
}

} // namespace

// Keyboard use and what assistive tools see of the shell: every screen walked for names in both
// languages, the popups, toasts and forms driven by keys.
class ShellA11yTest : public QObject {
    Q_OBJECT

private:
    // Outlives the client below, since members are destroyed in reverse order.
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_control;

private Q_SLOTS:
    void initTestCase()
    {
        orv::test::prepareUi();
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
        // A borrowed pointer for the builders, which are free functions without access to the test
        // object. m_control keeps the ownership.
        g_control = m_control.get();
    }

    // Unread jobs and other changes made by one row must not reach the next; any answer other than
    // 204 fails the row before it starts.
    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    void everyControlIsNamedInBothLanguages_data()
    {
        // The row carries a position in screenBuilders(), since the builder functions themselves
        // are no column type known to QTest.
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < screenBuilders().size(); ++i)
            QTest::newRow(screenBuilders()[i].name) << int(i);
    }

    void everyControlIsNamedInBothLanguages()
    {
        QFETCH(int, index);
        // Static, so the catalogues are read and compared once and then shared by the rows that
        // follow.
        static const QSet<QString> translated = translatedTexts();
        Harness h(m_server, u"it"_s);
        screenBuilders()[size_t(index)].build(h);
        // Lets work queued while the screen was built finish, so the names are read from its
        // settled state.
        QCoreApplication::processEvents();

        const QStringList unnamedIt = orvtest::unnamedControls(h.top());
        QVERIFY2(unnamedIt.isEmpty(), qPrintable(u"unnamed (it): "_s + unnamedIt.join(u", "_s)));
        // Has to be recorded before the language changes, because the last part of the test
        // compares against it.
        const QHash<QWidget *, Spoken> before = hear(h.top());
        static const QSet<QString> english = englishOnlyTexts();
        QStringList untranslated;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // The sets are searched for the whole text. A name put together from several texts, or
            // with a number in it, therefore does not count as a match.
            if (english.contains(it->name) || english.contains(it->description))
                untranslated << orvtest::describeWidget(it.key()) + u" \""_s + it->name
                                    + u"\" / \""_s + it->description + u'"';
        }
        QVERIFY2(untranslated.isEmpty(),
                 qPrintable(u"English in Italian: "_s + untranslated.join(u", "_s)));

        // The language changes while the window is open and nothing is rebuilt by the test, so the
        // widgets have to replace their texts themselves.
        h.services.i18n.setLang(u"en"_s);
        QCoreApplication::processEvents();
        const QStringList unnamedEn = orvtest::unnamedControls(h.top());
        QVERIFY2(unnamedEn.isEmpty(), qPrintable(u"unnamed (en): "_s + unnamedEn.join(u", "_s)));

        // Hidden widgets count too: a screen reader meets them as soon as they show.
        QStringList stale;
        const QHash<QWidget *, Spoken> after = hear(h.top());
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // A widget can be replaced when the language changes. Its old address serves as a
            // lookup key here and is used as a widget only once it is known to be still there.
            if (!after.contains(it.key()))
                continue;
            const Spoken &now = after.value(it.key());
            // A button named "Chiudi" before must not be "Chiudi" now. Names outside the set, such
            // as a user's name or a text spelled alike in both languages, may stay as they are.
            if (translated.contains(it->name) && now.name == it->name)
                stale << orvtest::describeWidget(it.key()) + u" name \""_s + it->name + u'"';
            if (translated.contains(it->description) && now.description == it->description)
                stale << orvtest::describeWidget(it.key()) + u" description \""_s + it->description
                             + u'"';
        }
        QVERIFY2(stale.isEmpty(), qPrintable(u"kept the Italian: "_s + stale.join(u", "_s)));
    }

    // Opens the account menu with Enter and moves through its entries using nothing but keys,
    // ending with a sign-out request.
    void accountMenuEntriesAreAllReachable()
    {
        Harness h(m_server, u"en"_s);
        h.openSignedIn(u"/dashboard"_s);
        AccountMenu *menu = h.main()->accountMenu();
        PopupPanel *panel = menu->panel();
        QSignalSpy signOut(menu, &AccountMenu::signOutRequested);
        menu->setFocus(Qt::TabFocusReason);
        QTest::keyClick(menu, Qt::Key_Return);
        QVERIFY(panel->isOpen());
        const QList<QWidget *> entries = menu->entries();
        QCOMPARE(entries.constLast(), menu->signOutButton());
        // Opening puts the focus on the first entry, which is where the Tab walk below starts.
        QCOMPARE(QApplication::focusWidget(), entries.constFirst());

        // Tab visits every entry in the order shown, Sign out last.
        for (qsizetype i = 1; i < entries.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), entries.at(i));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QCOMPARE(QApplication::focusWidget(), entries.constFirst());
        // The arrows wrap around: Up on the first entry leads to Sign out, and Down from there
        // returns to the first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), menu->signOutButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), entries.constFirst());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(QApplication::focusWidget(), menu->signOutButton());
        // Enter on the entry requests the sign-out exactly once and also closes the panel.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(signOut.count(), 1);
        QVERIFY(!panel->isOpen());
    }

    void popupsCloseWhenTheFocusLeaves_data()
    {
        QTest::addColumn<bool>("notifications");
        QTest::addColumn<int>("key");
        QTest::newRow("account, Tab past the end") << false << int(Qt::Key_Tab);
        QTest::newRow("account, Shift+Tab before the start") << false << int(Qt::Key_Backtab);
        QTest::newRow("notifications, Tab past the end") << true << int(Qt::Key_Tab);
        QTest::newRow("notifications, Shift+Tab before the start") << true << int(Qt::Key_Backtab);
        // Key 0 stands for no key at all: the focus is then moved from code.
        QTest::newRow("account, focus moved elsewhere") << false << 0;
        QTest::newRow("notifications, focus moved elsewhere") << true << 0;
    }

    void popupsCloseWhenTheFocusLeaves()
    {
        QFETCH(bool, notifications);
        QFETCH(int, key);
        // Marked before the sign-in, so that the notification panel has entries to leave from.
        markUnreadJobs(*m_control);
        Harness h(m_server, u"en"_s);
        h.openSignedIn(u"/dashboard"_s);
        h.waitForUnreadJobs();
        // The account menu is its own opener, while the notification menu has a separate button;
        // the rest of the test works with either pair.
        QAbstractButton *opener = h.main()->accountMenu();
        PopupPanel *panel = h.main()->accountMenu()->panel();
        if (notifications) {
            auto *menu = h.main()->findChild<NotificationMenu *>();
            opener = menu->button();
            panel = menu->panel();
        }
        opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(opener, Qt::Key_Return);
        QVERIFY(panel->isOpen());
        // Checked first because the test is about the focus leaving; it has to be inside the panel
        // for that.
        QVERIFY(panel->isAncestorOf(QApplication::focusWidget()));

        if (key == 0) {
            // A move to another control closes the panel, but the closing must not pull the focus
            // back to the opener.
            h.main()->walletButton()->setFocus(Qt::OtherFocusReason);
            QVERIFY(!panel->isOpen());
            // The focus stays where it was put.
            QCOMPARE(QApplication::focusWidget(), h.main()->walletButton());
            return;
        }
        const QList<QWidget *> entries = panel->entries();
        QVERIFY(!entries.isEmpty());
        // Tab leaves after the last entry and Shift+Tab before the first, so the key is pressed at
        // the matching edge.
        QWidget *edge = key == Qt::Key_Tab ? entries.constLast() : entries.constFirst();
        edge->setFocus(Qt::TabFocusReason);
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier set, and the simulated key
        // has the same form.
        QTest::keyClick(edge, Qt::Key(key),
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QVERIFY(!panel->isOpen());
        // Leaving by keyboard returns the focus to the opener, unlike a focus placed elsewhere on
        // purpose, as above.
        QCOMPARE(QApplication::focusWidget(), opener);
    }

    // Collects the object names met while tabbing from the brand to the account menu and compares
    // the two ends of that list.
    void headerTabOrderFollowsTheEye()
    {
        Harness h(m_server, u"en"_s);
        h.openSignedIn(u"/dashboard"_s);
        QWidget *brand = h.main()->findChild<QWidget *>(u"brand"_s);
        brand->setFocus(Qt::TabFocusReason);
        QStringList order{focusName()};
        // Limited to 20 presses, so a walk that misses the account menu ends in a failed
        // comparison and not in an endless loop.
        for (int i = 0; i < 20 && focusName() != u"account-menu"_s; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << focusName();
        }
        // Guards the lines below, which read the second element and the last four.
        QVERIFY2(order.size() >= 4, qPrintable(order.join(u", "_s)));
        QCOMPARE(order.mid(order.size() - 4), QStringList({u"balance"_s, u"wallet-button"_s,
                                                           u"notifications"_s, u"account-menu"_s}));
        // The second stop must be a navigation entry. How many of them follow is left open,
        // because the end of the list is compared on its own.
        QVERIFY2(order.constFirst() == u"brand"_s && order.at(1).startsWith(u"nav-"_s),
                 qPrintable(order.join(u", "_s)));
        // The content area is no Tab stop of its own.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != h.main()->scrollArea());
        QCOMPARE(h.main()->scrollArea()->focusPolicy(), Qt::NoFocus);
    }

    void offlineScreenNeverShowsForAPlannedChange()
    {
        Harness h(m_server, u"en"_s);
        h.open(u"/signin"_s);
        OfflineScreen *offline = h.root->offlineScreen();
        int shown = 0;
        QWidget *focusedOffline = nullptr;
        // Focus landing inside the offline screen is recorded as it happens, because a later look
        // at the focus would miss a brief visit.
        const auto watch =
            connect(qApp, &QApplication::focusChanged, this, [&](QWidget *, QWidget *now) {
                if (now && offline->isAncestorOf(now))
                    focusedOffline = now;
            });
        struct ShowCounter : QObject {
            int *count;
            explicit ShowCounter(int *c)
                : count(c)
            {
            }
            bool eventFilter(QObject *, QEvent *event) override
            {
                // Counts the events instead of testing visibility at the end, so a screen that
                // appears and vanishes again is noticed. Returning false lets the event go on to
                // the widget.
                if (event->type() == QEvent::Show)
                    ++*count;
                return false;
            }
        } counter(&shown);
        // Installed after open(), so the count covers the sign-in and sign-out that follow and not
        // the start of the window.
        offline->installEventFilter(&counter);

        // The window is already open here, so the change of area has to come from the root
        // reacting to the session.
        h.signIn();
        QTRY_COMPARE(h.root->area(), Area::SignedIn);
        const auto out = orvtest::settle(h.services.session.signOut());
        QVERIFY(!out.failed());
        QTRY_COMPARE(h.root->area(), Area::Account);
        QCoreApplication::processEvents();
        // The lambda refers to local variables. The Harness was declared before them and is
        // destroyed after them, so a focus change during its teardown would otherwise reach
        // variables that are gone.
        disconnect(watch);
        QCOMPARE(shown, 0);
        QVERIFY2(!focusedOffline, qPrintable(orvtest::describeWidget(focusedOffline)));
        QVERIFY(!offline->isVisible());
    }

    void nothingOfTheUserStaysAfterSignOut()
    {
        Harness h(m_server, u"en"_s);
        h.openSignedIn(u"/dashboard"_s);
        // A copy, taken while the session is signed in, because the details are needed for the
        // search after it has ended.
        const Me me = *h.services.session.me();
        // The menus have been open once, so they hold the user's details.
        h.main()->accountMenu()->click();
        h.main()->accountMenu()->panel()->close();
        const auto out = orvtest::settle(h.services.session.signOut());
        QVERIFY(!out.failed());
        QTRY_COMPARE(h.root->area(), Area::Account);
        const auto leftovers = [&] {
            QStringList found;
            // Starts at the root and includes hidden widgets, since a menu that is merely closed
            // could still hold the details.
            for (QWidget *widget : h.root->findChildren<QWidget *>()) {
                QStringList texts{widget->accessibleName(), widget->toolTip()};
                if (auto *label = qobject_cast<QLabel *>(widget))
                    texts << label->text();
                if (auto *edit = qobject_cast<QLineEdit *>(widget))
                    texts << edit->text();
                for (const QString &text : std::as_const(texts)) {
                    // Finds the name or address inside longer texts too. Both must be non-empty,
                    // because an empty string is contained in any text.
                    if (text.contains(me.email) || text.contains(me.name))
                        found << orvtest::describeWidget(widget);
                }
            }
            return found;
        };
        // Asked again until the list is empty or time runs out, which leaves room for widgets that
        // are deleted a little after the area changes.
        QTRY_VERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(u", "_s)));
    }

    void enterPressesEveryKindOfButton_data()
    {
        QTest::addColumn<QString>("kind");
        // Each name selects a branch in the test, and the last one is served by the final else. A
        // name without a branch of its own would also get an AccountMenu.
        for (const char *kind : {"button", "icon button", "check box", "toggle", "navigation",
                                 "link", "balance", "account menu"})
            QTest::newRow(kind) << QString::fromUtf8(kind);
    }

    void enterPressesEveryKindOfButton()
    {
        QFETCH(QString, kind);
        QWidget window;
        QAbstractButton *button = nullptr;
        if (kind == u"button")
            button = new ui::Button(u"Save"_s, ui::Button::Variant::Secondary, &window);
        else if (kind == u"icon button")
            button = new ui::IconButton(u"close"_s, u"Close"_s, &window);
        else if (kind == u"check box")
            button = new ui::CheckBox(u"Keep"_s, &window);
        else if (kind == u"toggle")
            button = new ui::Toggle(u"Sound"_s, {}, &window);
        else if (kind == u"navigation")
            button = new NavButton(NavButton::Kind::Row, NavItem{}, &window);
        else if (kind == u"link")
            button = new LinkButton(u"Forgot?"_s, &window);
        else if (kind == u"balance")
            button = new BalanceLink(&window);
        else
            button = new AccountMenu(&window);
        window.show();
        button->setFocus(Qt::TabFocusReason);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        const bool checkedBefore = button->isChecked();
        // Sent to the button itself, so the window does not have to be the active one.
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);
        // The Enter key of the number pad has a key code of its own, separate from Return, and
        // must work as well.
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(clicked.count(), 2);
        // Two presses have already toggled the state twice and restored it, so a third one must
        // leave it reversed: unchecked, checked, unchecked, checked.
        if (button->isCheckable()) {
            QTest::keyClick(button, Qt::Key_Return);
            QCOMPARE(button->isChecked(), !checkedBefore);
        }
    }

    // Takes the sign-in form through a refused password, a missing email and a change of language,
    // comparing what the email field says at each stage.
    void formsTellAssistiveToolsTheirState()
    {
        Harness h(m_server, u"en"_s);
        h.open(u"/signin"_s);
        AccountPage *page = h.root->accountArea()->page();
        auto *email = page->findChild<QLineEdit *>(u"email"_s);
        // The line edit sits directly inside its Field; if that nesting changes, the cast gives
        // null and the next check stops the test.
        auto *field = qobject_cast<ui::Field *>(email->parentWidget());
        QVERIFY(field);
        // The buddy link ties the visible label to the input, which then carries the spoken name
        // "Email".
        QCOMPARE(field->labelWidget()->buddy(), email);
        QCOMPARE(orvtest::spokenText(email, QAccessible::Name), u"Email"_s);
        QCOMPARE(orvtest::spokenText(email, QAccessible::Description), u"required"_s);

        // A wrong password: the error banner.
        QTest::keyClicks(email, seeded::kCredits);
        auto *password = page->findChild<QLineEdit *>(u"password"_s);
        QTest::keyClicks(password, u"not the password"_s);
        QTest::keyClick(password, Qt::Key_Return);
        // The refusal comes from the server, so the banner is waited for.
        QTRY_VERIFY(page->errorBox()->isVisible());

        // A problem of a field is the new error: the banner of the attempt before goes.
        email->clear();
        QTest::keyClick(password, Qt::Key_Return);
        // Checked without waiting: an empty email is noticed in the form itself, as part of
        // handling the key.
        QVERIFY(!page->errorBox()->isVisible());
        QCOMPARE(QApplication::focusWidget(), email);
        QVERIFY(!field->error().isEmpty());
        // The description joins two parts, the "required" note and the current error, so both are
        // heard when the focus arrives.
        QCOMPARE(orvtest::spokenText(email, QAccessible::Description),
                 u"required. "_s + field->error());
        QVERIFY(email->property("invalid").toBool());

        // error() is read again after the switch, so the expected text follows the language. The
        // banner is hidden at this point, yet its close button must be translated too.
        h.services.i18n.setLang(u"it"_s);
        QCOMPARE(orvtest::spokenText(email, QAccessible::Description),
                 u"obbligatorio. "_s + field->error());
        QCOMPARE(page->errorBox()->closeButton()->accessibleName(), u"Chiudi"_s);
        h.services.i18n.setLang(u"en"_s);
        QCOMPARE(page->errorBox()->closeButton()->accessibleName(), u"Close"_s);
    }

    // Follows the meter's spoken name while a password grows, and then through a change of
    // language.
    void strengthMeterHasWords()
    {
        Harness h(m_server, u"en"_s);
        h.open(u"/signup"_s);
        AccountPage *page = h.root->accountArea()->page();
        auto *meter = page->findChild<StrengthMeter *>();
        QVERIFY(meter);
        auto *password = page->findChild<QLineEdit *>(u"password"_s);
        QCOMPARE(orvtest::spokenText(meter, QAccessible::Name), u"Password strength: very weak"_s);
        QTest::keyClicks(password, u"abcdefghijkl"_s);
        QCOMPARE(orvtest::spokenText(meter, QAccessible::Name), u"Password strength: weak"_s);
        // Typed after the existing text, giving "abcdefghijklMNOP1!": 18 characters with small and
        // capital letters, a digit and a sign, which the meter scores with 4.
        QTest::keyClicks(password, u"MNOP1!"_s);
        QCOMPARE(meter->score(), 4);
        QCOMPARE(orvtest::spokenText(meter, QAccessible::Name), u"Password strength: strong"_s);
        // Nothing is typed after this, so the meter has to word its present score anew when the
        // language changes.
        h.services.i18n.setLang(u"it"_s);
        QCOMPARE(orvtest::spokenText(meter, QAccessible::Name),
                 u"Robustezza della password: forte"_s);
    }

    // Submits the form from the server field twice: once with the address left as it is, and once
    // with one that is refused.
    void enterInTheServerFieldSignsIn()
    {
        Harness h(m_server, u"en"_s);
        h.open(u"/signin"_s);
        AccountPage *page = h.root->accountArea()->page();
        QTest::keyClicks(page->findChild<QLineEdit *>(u"email"_s), seeded::kCredits);
        QTest::keyClicks(page->findChild<QLineEdit *>(u"password"_s), seeded::kCreditsPassword);
        QLineEdit *server = page->serverField()->lineEdit();
        // The focus is moved without a click on the submit button, so the sign-in below can only
        // come from Return in this field.
        server->setFocus(Qt::TabFocusReason);
        QTest::keyClick(server, Qt::Key_Return);
        QTRY_COMPARE(h.root->area(), Area::SignedIn);

        // A refused address shows its error and sends nothing.
        const auto out = orvtest::settle(h.services.session.signOut());
        QVERIFY(!out.failed());
        QTRY_COMPARE(h.root->area(), Area::Account);
        // The page and its fields are looked up again after the round trip; the pointers from
        // before the sign-in are not carried over.
        page = h.root->accountArea()->page();
        QTest::keyClicks(page->findChild<QLineEdit *>(u"email"_s), seeded::kCredits);
        QTest::keyClicks(page->findChild<QLineEdit *>(u"password"_s), seeded::kCreditsPassword);
        server = page->serverField()->lineEdit();
        // Read before the address is typed, to show afterwards that a refused one was not stored.
        const QString stored = h.services.client.state.prefs().get().server;
        // setText() replaces the whole content, whereas simulated keys would be added to the
        // address already there.
        server->setText(u"ftp://nowhere"_s);
        QTest::keyClick(server, Qt::Key_Return);
        // Checked right after the key, without waiting: the address is refused on the spot, and a
        // submit button showing progress would mean that a request had started.
        QVERIFY(page->serverField()->isInvalid());
        QVERIFY(!page->submitButton()->isLoading());
        QCOMPARE(h.services.client.state.prefs().get().server, stored);
        QCOMPARE(h.root->area(), Area::Account);
    }

    // Pictures of the focus rings drawn by hand: the account button, a notification row and a
    // check box, each with the keyboard focus.
    void focusRingScreenshots()
    {
        // Has to come before the sign-in, as the picture of the notification menu needs a row to
        // put the focus on.
        markUnreadJobs(*m_control);
        Harness h(m_server, u"en"_s);
        h.openSignedIn(u"/dashboard"_s);
        h.waitForUnreadJobs();
        QDir().mkpath(u"screenshots/shell"_s);
        QWidget *window = h.root.get();
        h.main()->accountMenu()->setFocus(Qt::TabFocusReason);
        // Qt sets this attribute when the focus moves by keyboard, and styles consult it before
        // drawing a focus ring. The focus was set from code here, so it is switched on by hand
        // before the picture is taken.
        window->setAttribute(Qt::WA_KeyboardFocusChange);
        QWidget *header = h.main()->findChild<QWidget *>(u"header"_s);
        QVERIFY(header->grab().save(u"screenshots/shell/focus-account-button.png"_s));

        auto *menu = h.main()->findChild<NotificationMenu *>();
        menu->button()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(menu->button(), Qt::Key_Return);
        QVERIFY(menu->panel()->isOpen());
        // Set once more after the menu was opened, directly before the next picture.
        window->setAttribute(Qt::WA_KeyboardFocusChange);
        QCoreApplication::processEvents();
        QVERIFY(window->grab().save(u"screenshots/shell/focus-notification-row.png"_s));
        // Closed before another window is opened and activated for the check box.
        menu->panel()->close();

        QWidget box;
        box.resize(360, 60);
        // Gives the small window a filled background, so the ring is seen against the normal
        // surface.
        box.setAutoFillBackground(true);
        auto *check = new ui::CheckBox(u"Keep me signed in on this device"_s, &box);
        check->move(16, 16);
        // No layout manages this window, so the check box is placed and sized by hand.
        check->resize(check->sizeHint());
        box.show();
        box.activateWindow();
        // hasFocus() below is true only in the active window, hence the wait before the focus is
        // set.
        QVERIFY(QTest::qWaitForWindowActive(&box));
        check->setFocus(Qt::TabFocusReason);
        QVERIFY(check->hasFocus());
        box.setAttribute(Qt::WA_KeyboardFocusChange);
        QVERIFY(box.grab().save(u"screenshots/shell/focus-check-box.png"_s));
    }
};

QTEST_MAIN(ShellA11yTest)
#include "tst_shell_a11y.moc"
