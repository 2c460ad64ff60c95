/*
 * Qt Test suite that clicks a real NotificationMenu and reads back what it draws, with real data
 * from a local server process and a fake hub standing in for the push connection. A test first
 * seeds events or unread jobs through a control client, then builds a Setup, which signs in and
 * wires cache, provider, navigation and window together. Calling start() then loads the data and
 * open() shows the panel. The server process is shared by the whole run, so its state is reset
 * before each test function and data row.
 */
#include "core/i18n/i18nprovider.h"
#include "core/query/querycache.h"
#include "core/time/manualclock.h"
#include "realtime/feed/hublink.h"
#include "realtime/feed/realtimeprovider.h"
#include "realtime/menu/notificationmenu.h"
#include "shell/layout/popuppanel.h"
#include "shell/navigation.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/theme.h"
#include "tests/realtime/fakehub.h"
#include "tests/shell/uitest.h"
#include "tests/support/clientfixture.h"
#include "tests/support/plaintext.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace orv;

using orvtest::FakeHub;

namespace {

constexpr qint64 kMinute = 60'000;

// Counts back from the system clock, not from the ManualClock in Setup, and writes UTC with
// milliseconds. With 3 * kMinute the result is the moment 180,000 ms ago.
QString isoAgo(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() - ms, Qt::UTC)
        .toString(Qt::ISODateWithMs);
}

} // namespace

// The header's notification menu over a realtime service reading the local server's stream (the
// hub is a fake one, so the test decides when the connection is live).
class NotificationMenuTest : public QObject {
    Q_OBJECT

private:
    // One process serves the whole run. The control client is built from it in initTestCase(),
    // once the server has started, and being declared second it is destroyed first.
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_control;

    // A signed-in client with its menu in a window. Members are built in declaration order and
    // destroyed in reverse, so the window, which owns the menu as its parent, goes before the
    // provider, navigation and translations that the menu was given. Keep the window declared
    // after them.
    struct Setup {
        Setup(const ServerProcess &server, ServerClient &control, const QString &lang,
              bool hubFails = false)
            : client(server)
            // Started three hours back, so that the events the tests date in the last hours
            // count as events of this run.
            , clock(std::make_shared<ManualClock>(QDateTime::currentMSecsSinceEpoch()
                                                  - 180 * kMinute))
            , cache(clock)
            , i18n(client.state.prefs())
            , provider(client.api, cache, client.state.eventState(), *clock, [this, hubFails] {
                // The provider receives ownership of the hub through the returned pointer, while
                // the raw pointer stays here so a test can call drop() and back(). The failure
                // flag is set before the hub is handed over, so the provider never holds one that
                // has not yet been told to fail.
                auto made = std::make_unique<FakeHub>();
                made->fail = hubFails;
                hub = made.get();
                return made;
            })
        {
            // The control client performs the sign-in and the tokens are then given to the client
            // under test, so both act as the seeded account that setUnread() and the event helpers
            // write to.
            const QJsonObject tokens = control.signIn(seeded::kCredits, seeded::kCreditsPassword);
            client.signIn(tokens);
            // The server sends the id as a JSON integer, but setUser() in start() is given text,
            // hence the conversion.
            userId = QString::number(
                control.get(u"/api/me"_s, accessOf(tokens)).object().value(u"id"_s).toInteger());
            i18n.setLang(lang);
            // A known starting place, so a test can tell a click that navigated from one that did
            // nothing.
            navigation.go(u"/dashboard"_s);
            window.resize(720, 640);
            menu = new NotificationMenu(provider, i18n, navigation, &window);
            // The width has to be settled before move() uses it to keep a 16 pixel gap at the
            // right edge: in the 720 wide window, a menu 40 wide would land at x = 664.
            menu->adjustSize();
            menu->move(window.width() - menu->width() - 16, 12);
            window.show();
        }

        // Starts the service and waits for its first read and the unread jobs.
        void start()
        {
            // Setting the user is what sets the service going. The two waits cover the feed and
            // the unread jobs but not the hub connection, so tests that need a live hub wait for
            // connected() themselves.
            provider.setUser(userId);
            QTRY_VERIFY(!provider.isReading());
            QTRY_VERIFY(!cache.isFetching({u"unread-jobs"_s}));
        }

        void open()
        {
            // The bell toggles, so this must be called with the panel closed; on an open panel the
            // click would close it and the check would fail.
            QTest::mouseClick(menu->button(), Qt::LeftButton);
            QVERIFY(menu->panel()->isOpen());
        }

        // The rows of the open panel, top to bottom.
        [[nodiscard]] QList<QWidget *> rows() const
        {
            // Follows the order of the layout inside the scroll area. Items that hold no widget,
            // such as spacers, are skipped, so the indexes used by the tests count widgets only.
            QList<QWidget *> result;
            QLayout *layout = menu->panel()->findChild<QScrollArea *>()->widget()->layout();
            for (int i = 0; i < layout->count(); ++i) {
                if (QWidget *row = layout->itemAt(i)->widget())
                    result << row;
            }
            return result;
        }
        [[nodiscard]] QStringList rowNames() const
        {
            QStringList names;
            for (QWidget *row : rows())
                names << row->objectName();
            return names;
        }
        // Every row is drawn, whole, inside the panel (not only laid out).
        [[nodiscard]] bool rowsShownWhole() const
        {
            // Pending layout and show events are handled first, since the positions read below
            // would otherwise be stale. A row fails when it is hidden, squashed below its size
            // hint or reaching outside the panel. An empty list passes, so callers check the row
            // count as well.
            QApplication::processEvents();
            PopupPanel *panel = menu->panel();
            for (QWidget *row : rows()) {
                const QRect box(row->mapTo(panel, QPoint(0, 0)), row->size());
                if (!row->isVisible() || row->height() < row->sizeHint().height()
                    || !panel->rect().contains(box))
                    return false;
            }
            return true;
        }
        [[nodiscard]] QLabel *status() const
        {
            return menu->panel()->findChild<QLabel *>(u"hub-status"_s);
        }

        // The order here matters: the clock comes before the cache and provider that use it, and
        // hub before the provider, so that its null initialiser cannot run after the factory has
        // stored a pointer in it.
        orvtest::Client client;
        std::shared_ptr<ManualClock> clock;
        QueryCache cache;
        I18nProvider i18n;
        Navigation navigation;
        FakeHub *hub = nullptr;
        RealtimeProvider provider;
        QString userId;
        QWidget window;
        NotificationMenu *menu = nullptr;
    };

    // Replaces the account's unread list with J-1 up to J-count; zero sends an empty array, which
    // clears it. A client that has already started sees the change only after its unread-jobs
    // cache entry is invalidated.
    void setUnread(int count)
    {
        QJsonArray jobs;
        for (int i = 1; i <= count; ++i)
            jobs.append(u"J-%1"_s.arg(i));
        const HttpResult result = m_control->send(
            {"PUT"_ba,
             u"/_dev/unread-jobs"_s,
             QJsonDocument(QJsonObject{{u"email"_s, seeded::kCredits}, {u"jobs"_s, jobs}}).toJson(),
             {}});
        QCOMPARE(result.status, 204);
    }

    // One event of each sort the menu draws differently, oldest first: a labelled job event, a
    // wallet top-up without a job, a job event of a kind without a label, and the newest one.
    void appendMixedEvents()
    {
        // The order in the array decides the numbering: the message becomes event-1 and the
        // delivery event-4, which is how the tests recognise their rows.
        const QJsonArray events{
            QJsonObject{{u"email"_s, seeded::kCredits},
                        {u"kind"_s, u"message"_s},
                        {u"jobId"_s, u"J-1"_s},
                        {u"at"_s, isoAgo(120 * kMinute)}},
            QJsonObject{{u"email"_s, seeded::kCredits},
                        {u"kind"_s, u"manual-topup"_s},
                        {u"at"_s, isoAgo(45 * kMinute)}},
            QJsonObject{{u"email"_s, seeded::kCredits},
                        {u"kind"_s, u"firmware-note"_s},
                        {u"jobId"_s, u"J-3"_s},
                        {u"at"_s, isoAgo(10 * kMinute)}},
            QJsonObject{{u"email"_s, seeded::kCredits},
                        {u"kind"_s, u"deliver"_s},
                        {u"jobId"_s, u"J-2"_s},
                        {u"at"_s, isoAgo(3 * kMinute)}},
        };
        const HttpResult result =
            m_control->send({"POST"_ba,
                             u"/_dev/events"_s,
                             QJsonDocument(events).toJson(QJsonDocument::Compact),
                             {}});
        QCOMPARE(result.status, 201);
    }

    // Events are processed before grabbing so the picture shows the latest state. The path is
    // relative to the working directory, and an existing picture of the same name is overwritten.
    static void shoot(QWidget *widget, const QString &name)
    {
        QCoreApplication::processEvents();
        QDir().mkpath(u"screenshots/realtime"_s);
        QVERIFY(widget->grab().save(u"screenshots/realtime/"_s + name + u".png"_s));
    }

private Q_SLOTS:
    // The server must be running before the control client is made from it, and a server that
    // fails to start reports its own error text here.
    void initTestCase()
    {
        orv::test::prepareUi();
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
    }
    // Runs before each test function and each data row. Tests rely on it for an empty feed, no
    // unread jobs and event numbers that begin again at 1.
    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    void unreadJobsOnTheBellAndInThePanel()
    {
        // 120 is past the two digits the badge has room for, so it must read 99+, while the row's
        // accessible name still gives the full number.
        setUnread(120);
        Setup s(m_server, *m_control, u"it"_s);
        QCOMPARE(s.menu->button()->iconName(), u"bell"_s);
        QVERIFY(!s.menu->button()->isBadgeVisible());
        s.start();
        QCOMPARE(s.provider.unreadJobs().size(), 120);
        QCOMPARE(s.menu->button()->iconName(), u"bell-ringing"_s);
        QCOMPARE(s.menu->button()->badgeText(), u"99+"_s);
        QCOMPARE(s.menu->button()->label(), u"Notifiche"_s);

        s.open();
        // With unread jobs the panel is not empty, even without events.
        QCOMPARE(s.rowNames(), QStringList{u"unread-jobs"_s});
        QCOMPARE(s.rows().constFirst()->accessibleName(), u"120 lavori con novità da leggere"_s);
        QTest::mouseClick(s.rows().constFirst(), Qt::LeftButton);
        QVERIFY(!s.menu->panel()->isOpen());
        QCOMPARE(s.navigation.current().toString(), u"/jobs?unread=1"_s);

        // Once they are read, the bell goes quiet.
        setUnread(0);
        // The server was changed behind the client's back, so the cached list has to be marked
        // stale before the bell can follow. The new read is asynchronous, hence the retrying
        // comparison.
        s.cache.invalidate({u"unread-jobs"_s});
        QTRY_COMPARE(s.menu->button()->iconName(), u"bell"_s);
        QVERIFY(!s.menu->button()->isBadgeVisible());
    }

    // Both languages expect the unlabelled kind firmware-note as it stands, and the event dated
    // 120 minutes back in hours instead of minutes.
    void eventsNewestFirst_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("it") << u"it"_s
                            << QStringList{u"Consegna pubblicata, 3 minuti fa"_s,
                                           u"firmware-note, 10 minuti fa"_s,
                                           u"Ricarica manuale, 45 minuti fa"_s,
                                           u"Nuovo messaggio, 2 ore fa"_s};
        QTest::newRow("en") << u"en"_s
                            << QStringList{u"Delivery published, 3 minutes ago"_s,
                                           u"firmware-note, 10 minutes ago"_s,
                                           u"Manual top-up, 45 minutes ago"_s,
                                           u"New message, 2 hours ago"_s};
    }

    void eventsNewestFirst()
    {
        QFETCH(QString, lang);
        QFETCH(QStringList, names);
        appendMixedEvents();
        Setup s(m_server, *m_control, lang);
        s.start();
        QCOMPARE(s.provider.feed().size(), 4);
        s.open();
        QCOMPARE(s.rowNames(),
                 (QStringList{u"event-4"_s, u"event-3"_s, u"event-2"_s, u"event-1"_s}));
        QStringList shown;
        for (QWidget *row : s.rows())
            shown << row->accessibleName();
        QCOMPARE(shown, names);
        QVERIFY(s.rowsShownWhole());
        QVERIFY(!s.menu->panel()->findChild<QLabel *>(u"no-notifications"_s));

        // The top-up concerns no job: its row cannot be chosen.
        QWidget *topUp = s.rows().at(2);
        // Row 2 is event-2, the top-up. Clicking it must leave both the panel and the location as
        // they were.
        QVERIFY(!topUp->isEnabled());
        QTest::mouseClick(topUp, Qt::LeftButton);
        QVERIFY(s.menu->panel()->isOpen());
        QCOMPARE(s.navigation.current().toString(), u"/dashboard"_s);

        // Row 1 is event-3, whose job is J-3, so the location also proves that the click used that
        // row's own job.
        QTest::mouseClick(s.rows().at(1), Qt::LeftButton);
        QVERIFY(!s.menu->panel()->isOpen());
        QCOMPARE(s.navigation.current().toString(), u"/jobs/J-3"_s);
    }

    void newEventsShowWhileOpen()
    {
        Setup s(m_server, *m_control, u"en"_s);
        s.start();
        s.open();
        appendMixedEvents();
        // Asks for a read at once, so the test does not depend on a push or on the periodic
        // refresh.
        s.provider.sync();
        QTRY_COMPARE(s.rowNames().size(), 4);
        QCOMPARE(s.rowNames().constFirst(), u"event-4"_s);
        QVERIFY(s.rowsShownWhole());
        // Rebuilt for another reason while open, it keeps them.
        setUnread(3);
        s.cache.invalidate({u"unread-jobs"_s});
        // Four events plus the unread-jobs row make five.
        QTRY_COMPARE(s.rowNames().size(), 5);
        QVERIFY(s.rowsShownWhole());
    }

    // The feed's 40 rows do not stretch the panel down the window: the list scrolls.
    void longFeedScrolls()
    {
        // 45 events are more than the feed keeps, so this also checks that the surplus is cut off
        // at kFeedSize.
        QJsonArray events;
        for (int i = 0; i < 45; ++i)
            events.append(QJsonObject{
                {u"email"_s, seeded::kCredits}, {u"kind"_s, u"message"_s}, {u"jobId"_s, u"J-1"_s}});
        QCOMPARE(m_control
                     ->send({"POST"_ba,
                             u"/_dev/events"_s,
                             QJsonDocument(events).toJson(QJsonDocument::Compact),
                             {}})
                     .status,
                 201);
        Setup s(m_server, *m_control, u"en"_s);
        s.start();
        s.open();
        QCOMPARE(s.rowNames().size(), int(RealtimeProvider::kFeedSize));
        auto *list = s.menu->panel()->findChild<QScrollArea *>();
        // The list stops at 420 pixels; a scroll range above zero shows that its content is taller
        // than that, and the panel still fits the 640 high window.
        QCOMPARE(list->height(), 420);
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
        QVERIFY(s.menu->panel()->height() < s.window.height());
    }

    void nothingNew_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::newRow("it") << u"it"_s
                            << u"Nessuna novità. Le notifiche dei tuoi lavori appariranno qui."_s;
        QTest::newRow("en") << u"en"_s
                            << u"Nothing new. Updates about your jobs will appear here."_s;
    }

    void nothingNew()
    {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        Setup s(m_server, *m_control, lang);
        s.start();
        s.open();
        QCOMPARE(s.rowNames(), QStringList{u"no-notifications"_s});
        // The empty message is an ordinary widget in the list's layout, which is why rows()
        // returns it as the single row.
        auto *empty = qobject_cast<QLabel *>(s.rows().constFirst());
        QCOMPARE(empty->text(), text);
        QCOMPARE(empty->textFormat(), Qt::PlainText);
    }

    // An event's kind the client has no words for is shown as the server wrote it, tags and
    // all: the rows paint their text plainly and nothing in the panel reads it as markup.
    void serverTextShownLiterally_data()
    {
        // The data rows hold only what differs, with tags in the job id as well as the kind; the
        // test adds the account and the time.
        QTest::addColumn<QJsonObject>("event");
        const QString kind = orvtest::kMarkup + u"firmware-note"_s;
        QTest::newRow("job event")
            << QJsonObject{{u"kind"_s, kind}, {u"jobId"_s, orvtest::kMarkup + u"J-1"_s}};
        QTest::newRow("event without a job") << QJsonObject{{u"kind"_s, kind}};
    }
    void serverTextShownLiterally()
    {
        QFETCH(QJsonObject, event);
        event.insert(u"email"_s, seeded::kCredits);
        event.insert(u"at"_s, isoAgo(5 * kMinute));
        QCOMPARE(m_control
                     ->send({"POST"_ba,
                             u"/_dev/events"_s,
                             QJsonDocument(QJsonArray{event}).toJson(QJsonDocument::Compact),
                             {}})
                     .status,
                 201);
        Setup s(m_server, *m_control, u"en"_s);
        s.start();
        s.open();
        QTRY_COMPARE(s.rowNames(), QStringList{u"event-1"_s});
        // The row paints what it names: the kind reached it with its tags.
        QVERIFY2(s.rows().constFirst()->accessibleName().startsWith(orvtest::kMarkup),
                 qPrintable(s.rows().constFirst()->accessibleName()));
        // The panel is searched in its own right, so the result does not hinge on it being a child
        // of the window. The casts give the list one element type.
        for (QWidget *root :
             {static_cast<QWidget *>(&s.window), static_cast<QWidget *>(s.menu->panel())}) {
            const QStringList rendered = orvtest::markupRendered(root);
            QVERIFY2(rendered.isEmpty(), qPrintable(rendered.join(u'\n')));
        }
    }

    void liveOrSyncFollowsTheConnection()
    {
        Setup s(m_server, *m_control, u"it"_s);
        s.start();
        // start() does not wait for the hub, so the connection is awaited before the mark is read.
        QTRY_VERIFY(s.provider.connected());
        s.open();
        QVERIFY(s.status()->text().endsWith(u"Live"_s));
        QCOMPARE(s.status()->toolTip(), u"Aggiornamenti in tempo reale attivi"_s);
        QCOMPARE(s.status()->palette().color(QPalette::WindowText), theme::colour(theme::kSuccess));

        // The mark follows the connection while the panel is open, in the current language.
        s.hub->drop();
        QVERIFY(s.status()->text().endsWith(u"Sync"_s));
        QCOMPARE(s.status()->toolTip(), u"Aggiornamento periodico attivo"_s);
        QCOMPARE(s.status()->palette().color(QPalette::WindowText),
                 theme::colour(theme::kTextMuted));
        s.i18n.setLang(u"en"_s);
        QVERIFY(s.status()->text().endsWith(u"Sync"_s));
        QCOMPARE(s.status()->toolTip(), u"Periodic refresh active"_s);
        s.hub->back();
        QCOMPARE(s.status()->toolTip(), u"Real-time updates active"_s);
    }

    void syncWhenTheHubCannotStart()
    {
        // With a hub that fails, start() must still get through its waits: the feed and unread
        // jobs load without a live connection.
        Setup s(m_server, *m_control, u"en"_s, true);
        s.start();
        s.open();
        QVERIFY(!s.provider.connected());
        QVERIFY(s.status()->text().endsWith(u"Sync"_s));
        QCOMPARE(s.status()->toolTip(), u"Periodic refresh active"_s);
    }

    void escapeAndOutsidePressClose()
    {
        Setup s(m_server, *m_control, u"it"_s);
        // Keys and clicks are sent to the window itself here, so it has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        s.start();
        PopupPanel *panel = s.menu->panel();

        s.open();
        QTest::keyClick(&s.window, Qt::Key_Escape);
        QVERIFY(!panel->isOpen());

        s.open();
        // A point near the bottom left, (20, 620) in this window, away from the menu in the top
        // right corner.
        QTest::mouseClick(&s.window, Qt::LeftButton, {}, QPoint(20, s.window.height() - 20));
        QVERIFY(!panel->isOpen());

        // A press inside the panel keeps it; the bell toggles it.
        s.open();
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() / 2, 10));
        QVERIFY(panel->isOpen());
        QTest::mouseClick(s.menu->button(), Qt::LeftButton);
        QVERIFY(!panel->isOpen());
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("it") << u"it"_s;
        QTest::newRow("en") << u"en"_s;
    }

    // Takes three pictures per language: the closed bell, the open panel while live, and the same
    // panel after the hub drops. The language in the file name keeps the two data rows from
    // overwriting each other.
    void screenshots()
    {
        QFETCH(QString, lang);
        setUnread(120);
        appendMixedEvents();
        Setup s(m_server, *m_control, lang);
        s.start();
        QTRY_VERIFY(s.provider.connected());
        shoot(&s.window, u"notification-bell-"_s + lang);
        s.open();
        shoot(&s.window, u"notification-panel-"_s + lang);
        s.hub->drop();
        shoot(&s.window, u"notification-panel-sync-"_s + lang);
    }

    void screenshotEmpty()
    {
        Setup s(m_server, *m_control, u"it"_s);
        s.start();
        s.open();
        shoot(&s.window, u"notification-panel-empty-it"_s);
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(NotificationMenuTest)
#include "tst_notificationmenu.moc"
