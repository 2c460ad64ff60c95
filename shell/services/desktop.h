#pragma once

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orv {

// The desktop's own services as the screens use them: the notification tone, system
// notifications with their permission, and the system browser. The host implements it over the
// sound output, the notification service and the default address handler; tests give a
// recording one. None of the tasks throws. UI thread only.
class Desktop {
public:
    Desktop() = default;
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;
    virtual ~Desktop() = default;

    // Plays the notification tone once (silently nothing when no sound output exists).
    virtual void playTone() = 0;
    // "granted", "default" or "unsupported".
    [[nodiscard]] virtual QCoro::Task<QString> notificationPermission() = 0;
    // Asks for permission: "granted", "denied", "default" or "unsupported".
    [[nodiscard]] virtual QCoro::Task<QString> requestNotificationPermission() = 0;
    // Raises a system notification when permitted; otherwise nothing.
    virtual QCoro::Task<void> notify(QString title, QString body) = 0;
    // Opens `address` in the system browser. Only HTTPS, or plain HTTP to this machine, is
    // opened; anything else is refused with the message to show, and nothing opens.
    [[nodiscard]] virtual std::optional<QString> openExternalAddress(const QString &address) = 0;
};

} // namespace orv
