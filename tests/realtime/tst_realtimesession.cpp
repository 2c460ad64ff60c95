// The realtime side of the signed-in area against the local server, with the real hub
// connection: an event appended on the server reaches the feed, a toast and the notification
// menu within a second, over each of the three transports.
#include "realtime/feed/realtimeprovider.h"
#include "realtime/menu/notificationmenu.h"
#include "realtime/realtimesession.h"
#include "shell/feedback/toaststack.h"
#include "shell/layout/mainlayout.h"
#include "shell/layout/popuppanel.h"
#include "shell/ui/iconbutton.h"
#include "tests/shell/uitest.h"
#include "tests/support/plaintext.h"
#include "tests/support/shellfixture.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// How long an appended event may take to reach the user.
constexpr int kArrivalMs = 1000;
// Connecting negotiates first and, on the fallbacks, is refused once or twice before.
constexpr int kConnectMs = 5000;

} // namespace

// Each test builds a Setup, calls start, and waits until the hub is connected and no read runs. An
// event appended after that point is a live one and not part of the first read.
class RealtimeSessionTest : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_control;

    // The session is declared last and so destroyed first, while the layout it refers to still
    // exists. The window deletes the layout and toasts as its children and is itself gone before
    // the services.
    struct Setup {
        Setup(const ServerProcess &server, const QString &lang)
            : services(server, lang)
            , context(services.context())
        {
            const auto signedIn = orvtest::settle(
                services.session.signIn(seeded::kCredits, seeded::kCreditsPassword, false));
            // QVERIFY would merely return from the constructor and leave `layout` null for the
            // test to use, so the process is ended instead.
            if (signedIn.failed())
                qFatal("sign-in failed");
            // Signing in switches to the account's language, so the one asked for is set again
            // afterwards.
            services.i18n.setLang(lang);
            services.navigation.go(u"/dashboard"_s);
            layout = new MainLayout(context, &window);
            toasts = new ToastStack(services.feedback, services.i18n, &window);
            window.resize(1360, 880);
            layout->resize(window.size());
            window.show();
        }

        // Separate from the constructor so that the window is complete first. `session` is null
        // until this runs, so provider() must not be called earlier.
        void start() { session = std::make_unique<RealtimeSession>(context, *layout); }
        [[nodiscard]] RealtimeProvider &provider() const { return session->provider(); }

        orvtest::ShellServices services;
        ShellContext context;
        QWidget window;
        MainLayout *layout = nullptr;
        ToastStack *toasts = nullptr;
        std::unique_ptr<RealtimeSession> session;
    };

    // Accepts any 2xx status by whole division: 204 / 100 is 2, while 302 / 100 is 3.
    void put(const QString &path, const QJsonObject &body)
    {
        const HttpResult result = m_control->send(
            {"PUT"_ba, path, QJsonDocument(body).toJson(QJsonDocument::Compact), {}});
        QVERIFY2(result.status / 100 == 2, result.body.constData());
    }

    // The server's own list, so a test can compare the client's connected flag with what the other
    // end sees.
    [[nodiscard]] QJsonArray hubConnections()
    {
        return m_control->get(u"/_dev/hub"_s).object().value(u"connections"_s).toArray();
    }

    // Returns the new event's sequence as text, the form the feed uses as its key. The answer must
    // hold at least one sequence, since first() may not be called on an empty array.
    [[nodiscard]] QString append(const QString &kind, const QString &jobId)
    {
        const HttpResult result = m_control->post(
            u"/_dev/events"_s,
            {{u"email"_s, seeded::kCredits}, {u"kind"_s, kind}, {u"jobId"_s, jobId}});
        return QString::number(result.object().value(u"sequences"_s).toArray().first().toInteger());
    }

private Q_SLOTS:
    void initTestCase()
    {
        orv::test::prepareUi();
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
    }
    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    // Each row switches off one more transport, which leaves the next fallback: WebSockets, then
    // Server-Sent Events, then long polling.
    void eventReachesTheUser_data()
    {
        QTest::addColumn<QJsonObject>("switchedOff");
        QTest::addColumn<QString>("transport");
        QTest::newRow("WebSockets") << QJsonObject() << u"WebSockets"_s;
        QTest::newRow("Server-Sent Events")
            << QJsonObject{{u"webSockets"_s, false}} << u"ServerSentEvents"_s;
        QTest::newRow("long polling")
            << QJsonObject{{u"webSockets"_s, false}, {u"serverSentEvents"_s, false}}
            << u"LongPolling"_s;
    }

    void eventReachesTheUser()
    {
        QFETCH(QJsonObject, switchedOff);
        QFETCH(QString, transport);
        // Must come before start(), because the transport is settled while connecting.
        if (!switchedOff.isEmpty())
            put(u"/_dev/hub"_s, switchedOff);
        Setup s(m_server, u"en"_s);
        s.start();
        QTRY_VERIFY_WITH_TIMEOUT(s.provider().connected(), kConnectMs);
        const QJsonArray connections = hubConnections();
        // A single entry shows that the refused attempts on a fallback left no connection behind.
        QCOMPARE(connections.size(), 1);
        QCOMPARE(connections.first()[u"transport"_s].toString(), transport);
        // Connecting starts a read of its own. Waiting for it keeps the event below from arriving
        // through that read.
        QTRY_VERIFY(!s.provider().isReading());
        QVERIFY(s.provider().feed().isEmpty());
        QVERIFY(!s.layout->jobsMarker());

        // The event also leaves job J-5 unread: the read's invalidation brings that to the bell
        // and the jobs link.
        put(u"/_dev/unread-jobs"_s,
            {{u"email"_s, seeded::kCredits}, {u"jobs"_s, QJsonArray{u"J-5"_s}}});
        // Appended after the unread jobs are stored: the event triggers their reload, which in the
        // other order could still fetch the old set.
        const QString key = append(u"deliver"_s, u"J-5"_s);
        // The limit of one second is far below the 30 s polling timer, so the hub has to be what
        // brings the event.
        QTRY_VERIFY_WITH_TIMEOUT(!s.provider().feed().isEmpty(), kArrivalMs);
        QCOMPARE(s.provider().feed().constFirst().key, key);
        QCOMPARE(s.provider().feed().constFirst().jobId, u"J-5"_s);

        QCOMPARE(s.services.feedback.toasts().size(), 1);
        const Toast toast = s.services.feedback.toasts().constFirst();
        QCOMPARE(toast.title, u"Delivery published"_s);
        QCOMPARE(toast.action->label, u"Open job"_s);
        // The lines above check the toast's data; this looks for the label that the stack built
        // from it.
        auto *title = s.toasts->findChild<QLabel *>(u"toast-title"_s);
        QVERIFY(title);
        QCOMPARE(title->text(), u"Delivery published"_s);

        QTRY_VERIFY(s.layout->jobsMarker());
        NotificationMenu *menu = s.session->menu();
        QCOMPARE(menu->button()->badgeText(), u"1"_s);
        QTest::mouseClick(menu->button(), Qt::LeftButton);
        QVERIFY(menu->panel()->isOpen());
        QVERIFY(menu->panel()->findChild<QWidget *>(u"event-"_s + key));
        QVERIFY(menu->panel()->findChild<QWidget *>(u"unread-jobs"_s));
        QVERIFY(menu->panel()->findChild<QLabel *>(u"hub-status"_s)->text().endsWith(u"Live"_s));

        // Signing out ends the connection.
        QVERIFY(!orvtest::settle(s.services.session.signOut()).failed());
        QVERIFY(!s.provider().connected());
        // The client's flag falls at once, but the server learns of the closed connection later,
        // so its list is polled.
        QTRY_COMPARE_WITH_TIMEOUT(hubConnections().size(), 0, kConnectMs);
    }

    // An event of a kind the client has no words for arrives live: the toast and the menu's row
    // show the server's text as sent, tags and all, and nothing in the window reads it as markup.
    void serverTextShownLiterally_data()
    {
        // Covers both forms of an event: with a job id that itself carries markup, and with none.
        QTest::addColumn<QString>("jobId");
        QTest::newRow("job event") << orvtest::kMarkup + u"J-5"_s;
        QTest::newRow("event without a job") << QString();
    }
    void serverTextShownLiterally()
    {
        QFETCH(QString, jobId);
        Setup s(m_server, u"en"_s);
        s.start();
        QTRY_VERIFY_WITH_TIMEOUT(s.provider().connected(), kConnectMs);
        QTRY_VERIFY(!s.provider().isReading());
        const QString key = append(orvtest::kMarkup + u"firmware-note"_s, jobId);
        QTRY_VERIFY_WITH_TIMEOUT(!s.provider().feed().isEmpty(), kArrivalMs);
        auto *title = s.toasts->findChild<QLabel *>(u"toast-title"_s);
        QVERIFY(title);
        QCOMPARE(title->text(), orvtest::kMarkup + u"firmware-note"_s);

        NotificationMenu *menu = s.session->menu();
        QTest::mouseClick(menu->button(), Qt::LeftButton);
        QVERIFY(menu->panel()->isOpen());
        auto *row = menu->panel()->findChild<QWidget *>(u"event-"_s + key);
        QVERIFY(row);
        // The row paints what it names.
        QVERIFY(row->accessibleName().startsWith(orvtest::kMarkup));
        // Guards the loop below: if no literal markup were found at all, an empty list of rendered
        // markup would prove nothing.
        QVERIFY(orvtest::markupShownLiterally(&s.window) > 0);
        // The panel is searched as a root of its own besides the window. The cast gives both
        // entries one type, which the braced list needs.
        for (QWidget *root : {&s.window, static_cast<QWidget *>(menu->panel())}) {
            const QStringList rendered = orvtest::markupRendered(root);
            QVERIFY2(rendered.isEmpty(), qPrintable(rendered.join(u'\n')));
        }
    }

    // A minimised window gets no toast; the event still enters the feed.
    void minimisedWindowGetsNoToast()
    {
        Setup s(m_server, u"it"_s);
        s.start();
        QTRY_VERIFY_WITH_TIMEOUT(s.provider().connected(), kConnectMs);
        QTRY_VERIFY(!s.provider().isReading());
        s.window.showMinimized();
        // The change of window state is delivered through the event loop, so the event is appended
        // only once it has taken effect.
        QTRY_VERIFY(s.window.isMinimized());
        const QString key = append(u"message"_s, u"J-6"_s);
        // Waiting for the feed comes first: before the event has arrived, the check for no toasts
        // would pass without testing anything.
        QTRY_VERIFY_WITH_TIMEOUT(!s.provider().feed().isEmpty(), kArrivalMs);
        QCOMPARE(s.provider().feed().constFirst().key, key);
        QVERIFY(s.services.feedback.toasts().isEmpty());
    }
};

// The widgets need the full QApplication that this macro creates.
QTEST_MAIN(RealtimeSessionTest)
#include "tst_realtimesession.moc"
