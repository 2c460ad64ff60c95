#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtDBus/QDBusConnection>

#include <qcoro/qcorotask.h>

#include <memory>

class QSystemTrayIcon;

namespace orv {

// System notifications outside the window, with the permission answers the interface works with.
//
// Permission texts: "granted", "default", "denied" (request only), "unsupported".
//   - Linux: notifications go to the desktop's notification service on the session bus
//     (org.freedesktop.Notifications). There is no per-application permission there, so the
//     permission is "granted" whenever that service answers and "unsupported" when it is missing
//     (or anything else fails).
//   - Windows: a tray balloon of the application; granted from the start without asking.
//
// None of the tasks throws. A notifier may be destroyed while tasks are running: they keep only
// what they copied at their start. UI thread only.
class SystemNotifier final {
public:
    // `bus` is the connection that reaches the notification service (the session bus normally).
    explicit SystemNotifier(QDBusConnection bus = QDBusConnection::sessionBus());
    ~SystemNotifier();
    SystemNotifier(const SystemNotifier &) = delete;
    SystemNotifier &operator=(const SystemNotifier &) = delete;

    // "granted" or "default" from the platform's answer; any failure gives "unsupported".
    // Never "denied".
    [[nodiscard]] QCoro::Task<QString> permission() const;

    // Asks for permission and gives the answer ("granted", "denied", "default"); any failure gives
    // "unsupported".
    [[nodiscard]] QCoro::Task<QString> requestPermission() const;

    // Raises a notification with exactly `title` and `body` when permission is granted; otherwise
    // does nothing. Completes once the notification was handed over or dropped; never fails.
    QCoro::Task<> send(QString title, QString body);

private:
    QDBusConnection m_bus;
#ifdef Q_OS_WIN
    std::unique_ptr<QSystemTrayIcon> m_tray;
#endif
};

// A platform's answer to a permission request as one of the permission texts: the prompt states
// ("prompt", "prompt-with-rationale") are "default", an unknown answer is "unsupported".
[[nodiscard]] QString permissionFromAnswer(QStringView answer);

} // namespace orv
