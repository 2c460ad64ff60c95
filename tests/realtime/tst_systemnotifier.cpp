/*
 * Checks the desktop notifier over a real session bus, with a fake notification server living in
 * the same process. A test that needs a server builds a FakeService, which holds the well-known
 * name for as long as it lives, so the scope of that object decides whether the notifier can find
 * one. Calls from the notifier cross the bus, land in the fake's Notify slot and are compared
 * through its list of shown notifications. QCoro::waitFor runs an event loop until each coroutine
 * ends, which lets the fake answer on the same thread. The last test needs no server and checks
 * only how answer words map to permission words.
 */
#include "realtime/notify/systemnotifier.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtTest/QTest>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kService = u"org.freedesktop.Notifications"_s;

// A desktop notification service that records what it is asked to show.
class FakeNotifications final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString summary;
        QString body;
        QStringList actions;
    };
    QList<Shown> shown;

public Q_SLOTS:
    // The parameter types and their order form the D-Bus signature by which an incoming call finds
    // this slot, so the unused parameters have to stay.
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expireTimeout)
    {
        Q_UNUSED(appName)
        Q_UNUSED(replacesId)
        Q_UNUSED(appIcon)
        Q_UNUSED(hints)
        Q_UNUSED(expireTimeout)
        shown.append({summary, body, actions});
        // The new entry is already in the list, so ids count from 1: the first call returns 1, the
        // second 2.
        return uint(shown.size());
    }
    QStringList GetCapabilities() { return {u"body"_s}; }
    // QtDBus sends the return value as the first output and the reference parameters after it, so
    // the caller receives name, vendor, version and protocol version in that order.
    QString GetServerInformation(QString &vendor, QString &version, QString &protocolVersion)
    {
        vendor = u"test"_s;
        version = u"1"_s;
        protocolVersion = u"1.2"_s;
        return u"fake"_s;
    }
    void CloseNotification(uint id) { Q_UNUSED(id) }
};

// The fake, on its own connection to the session bus so that calls to it really cross the bus.
class FakeService final {
public:
    FakeService()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"fake"_s))
    {
        // The object is exported before the name is claimed, so a caller that sees the name can
        // already reach the object.
        m_bus.registerObject(u"/org/freedesktop/Notifications"_s, &server,
                             QDBusConnection::ExportAllSlots);
        // False when the name could not be claimed, for instance because another connection holds
        // it; tests check registered() before relying on the fake.
        m_registered = m_bus.registerService(kService);
    }
    // Undoes the constructor in reverse: the name goes first, then the object. Dropping the
    // connection name lets the next FakeService open a fresh connection under it.
    ~FakeService()
    {
        m_bus.unregisterService(kService);
        m_bus.unregisterObject(u"/org/freedesktop/Notifications"_s);
        QDBusConnection::disconnectFromBus(u"fake"_s);
    }
    FakeService(const FakeService &) = delete;
    FakeService &operator=(const FakeService &) = delete;

    [[nodiscard]] bool registered() const { return m_registered; }

    // Declared before the connection, so it is destroyed after it.
    FakeNotifications server;

private:
    QDBusConnection m_bus;
    bool m_registered = false;
};

} // namespace

// Runs against the private session bus of the test runner; the tests own the notification
// service's name, so they hold the "notifications" lock. Elsewhere they skip, unless
// ORV_REQUIRE_KEYRING says the session bus must be there.
class SystemNotifierTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The variable is tested first, so no connection is attempted where no bus address is
        // given.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
            || !QDBusConnection::sessionBus().isConnected()) {
            if (qEnvironmentVariableIsSet("ORV_REQUIRE_KEYRING"))
                QFAIL("no session bus in the test session");
            // A skip in initTestCase skips the whole class, including answers(), which itself uses
            // no bus.
            QSKIP("no session bus");
        }
        // A foreign owner of the name would keep the fakes from registering and would answer in
        // the tests that expect no service.
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kService));
    }

    void sendShowsExactlyTitleAndBody_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("plain") << u"Orvanta Global"_s << u"File ready"_s;
        QTest::newRow("accents") << u"Orvanta Global"_s << u"Lavoro completato · è pronto"_s;
        // Tags and the entity must arrive character for character; escaping or stripping them on
        // the way would fail this row.
        QTest::newRow("markup is not interpreted") << u"<b>A & B</b>"_s << u"<i>x</i> &amp; y"_s;
        // QString compares null and empty as equal, so it does not matter which of the two comes
        // back from the bus.
        QTest::newRow("empty body") << u"Title"_s << QString();
        QTest::newRow("line break") << u"Two"_s << u"first\nsecond"_s;
    }
    void sendShowsExactlyTitleAndBody()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        FakeService fake;
        QVERIFY(fake.registered());
        orv::SystemNotifier notifier;
        QCoro::waitFor(notifier.send(title, body));
        QCOMPARE(fake.server.shown.size(), 1);
        QCOMPARE(fake.server.shown[0].summary, title);
        QCOMPARE(fake.server.shown[0].body, body);
        QVERIFY(fake.server.shown[0].actions.isEmpty());
    }

    void grantedWhileTheServiceExists()
    {
        FakeService fake;
        QVERIFY(fake.registered());
        orv::SystemNotifier notifier;
        QCOMPARE(QCoro::waitFor(notifier.permission()), u"granted"_s);
        QCOMPARE(QCoro::waitFor(notifier.requestPermission()), u"granted"_s);
        // Asking does not show anything.
        QVERIFY(fake.server.shown.isEmpty());
    }

    // No fake is alive here, as those of earlier tests gave up the name in their destructors.
    void unsupportedWithoutTheService()
    {
        orv::SystemNotifier notifier;
        QCOMPARE(QCoro::waitFor(notifier.permission()), u"unsupported"_s);
        QCOMPARE(QCoro::waitFor(notifier.requestPermission()), u"unsupported"_s);
        // Sending completes quietly.
        QCoro::waitFor(notifier.send(u"Title"_s, u"Body"_s));
    }

    void unsupportedWithoutABus()
    {
        // A QDBusConnection made from a name that was never connected is a disconnected one, so
        // the notifier gets no bus at all.
        orv::SystemNotifier notifier(QDBusConnection(u"orv-never-connected"_s));
        QCOMPARE(QCoro::waitFor(notifier.permission()), u"unsupported"_s);
        QCOMPARE(QCoro::waitFor(notifier.requestPermission()), u"unsupported"_s);
        QCoro::waitFor(notifier.send(u"Title"_s, u"Body"_s));
    }

    // Only a service registered before the send is used; one that appears later gets nothing
    // from an earlier send.
    void sendWithoutPermissionShowsNothingLater()
    {
        orv::SystemNotifier notifier;
        QCoro::waitFor(notifier.send(u"Title"_s, u"Body"_s));
        FakeService fake;
        QVERIFY(fake.registered());
        // "granted" proves that the notifier can see the fake, so the empty list below is not due
        // to an unreachable service.
        QCOMPARE(QCoro::waitFor(notifier.permission()), u"granted"_s);
        QVERIFY(fake.server.shown.isEmpty());
    }

    // Both prompt answers fold into "default", while an unknown or empty answer counts as
    // "unsupported", not as "denied".
    void answers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("permission");
        QTest::newRow("granted") << u"granted"_s << u"granted"_s;
        QTest::newRow("denied") << u"denied"_s << u"denied"_s;
        QTest::newRow("default") << u"default"_s << u"default"_s;
        QTest::newRow("prompt") << u"prompt"_s << u"default"_s;
        QTest::newRow("prompt with rationale") << u"prompt-with-rationale"_s << u"default"_s;
        QTest::newRow("unsupported") << u"unsupported"_s << u"unsupported"_s;
        QTest::newRow("unknown") << u"maybe"_s << u"unsupported"_s;
        QTest::newRow("empty") << QString() << u"unsupported"_s;
    }
    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, permission);
        QCOMPARE(orv::permissionFromAnswer(answer), permission);
    }
};

QTEST_GUILESS_MAIN(SystemNotifierTest)
#include "tst_systemnotifier.moc"
