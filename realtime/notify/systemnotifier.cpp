#include "realtime/notify/systemnotifier.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>

#include <qcoro/qcorosignal.h>

#ifdef Q_OS_WIN
#include <QtWidgets/QApplication>
#include <QtWidgets/QSystemTrayIcon>
#endif

namespace orv {

using namespace Qt::StringLiterals;

namespace {

#ifndef Q_OS_WIN
const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
const QString kInterface = u"org.freedesktop.Notifications"_s;

// Sends `call` without blocking and waits for its answer. The message is built by hand rather
// than through a proxy object: a proxy introspects the service synchronously when it is created,
// which blocks the UI thread and can stall for the whole call timeout.
QCoro::Task<QDBusMessage> callAsync(QDBusConnection bus, QDBusMessage call)
{
    QDBusPendingCallWatcher watcher(bus.asyncCall(call));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_return watcher.reply();
}

// Whether the notification service is there to take notifications. Asking it for its
// capabilities also starts an activatable service that is not running yet.
QCoro::Task<bool> serviceAnswers(QDBusConnection bus)
{
    if (!bus.isConnected())
        co_return false;
    const QDBusMessage reply = co_await callAsync(
        bus, QDBusMessage::createMethodCall(kService, kPath, kInterface, u"GetCapabilities"_s));
    co_return reply.type() == QDBusMessage::ReplyMessage;
}
#endif

} // namespace

SystemNotifier::SystemNotifier(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

SystemNotifier::~SystemNotifier() = default;

QCoro::Task<QString> SystemNotifier::permission() const
{
#ifdef Q_OS_WIN
    co_return u"granted"_s;
#else
    co_return (co_await serviceAnswers(m_bus)) ? u"granted"_s : u"unsupported"_s;
#endif
}

QCoro::Task<QString> SystemNotifier::requestPermission() const
{
    // Neither platform asks the user: the request answers what the query knows.
    co_return permissionFromAnswer(co_await permission());
}

QCoro::Task<> SystemNotifier::send(QString title, QString body)
{
#ifdef Q_OS_WIN
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        co_return;
    // A balloon needs a visible tray icon of the application; it stays for the rest of the run.
    if (!m_tray) {
        m_tray = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
        m_tray->setToolTip(QCoreApplication::applicationName());
        m_tray->show();
    }
    m_tray->showMessage(title, body);
#else
    const QDBusConnection bus = m_bus;
    if (co_await permission() != u"granted"_s)
        co_return;
    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"Notify"_s);
    notify << QCoreApplication::applicationName() // app_name
           << 0u                                  // replaces_id: a new notification every time
           << QString()                           // app_icon
           << title << body << QStringList()      // actions: the notification carries none
           << QVariantMap()                       // hints
           << -1;                                 // expire_timeout: the server's default
    // The answer (the notification's id, or an error) is not needed: a notification that cannot
    // be shown is dropped.
    co_await callAsync(bus, notify);
#endif
}

QString permissionFromAnswer(QStringView answer)
{
    if (answer == u"granted" || answer == u"denied" || answer == u"default")
        return answer.toString();
    if (answer == u"prompt" || answer == u"prompt-with-rationale")
        return u"default"_s;
    return u"unsupported"_s;
}

} // namespace orv
