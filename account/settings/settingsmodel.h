#pragma once

#include "shell/services/liveupdates.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include <functional>

namespace orv {

struct ScreenContext;

namespace account {

// The settings screen without its widgets: the language (switched here at once, then stored
// with the account), system notifications with their permission, the sound and its test, the
// server address, and whether the live connection is up.
//
// Screen state is the permission as last learned ("default" until the question asked on
// opening answers) and the server text; everything else is read from the preferences, so the
// screen follows a change made anywhere. `changed` fires whenever anything it shows may have
// changed. UI thread only; the context outlives it.
class SettingsModel final : public QObject {
    Q_OBJECT

public:
    // The program's version, as the executable carries it.
    static constexpr QStringView kVersion = u"0.4.0";

    // What saving the server text came to.
    enum class ServerOutcome { Invalid, Unchanged, Declined, Changed };

    explicit SettingsModel(ScreenContext &context, QObject *parent = nullptr);
    ~SettingsModel() override;

    [[nodiscard]] QString language() const;
    [[nodiscard]] QString permission() const { return m_permission; }
    // Ticked only while the preference is on and the system lets the program notify.
    [[nodiscard]] bool notificationsTicked() const;
    [[nodiscard]] bool notificationsAvailable() const;
    [[nodiscard]] bool permissionDenied() const { return m_permission == u"denied"; }
    [[nodiscard]] bool sound() const;
    [[nodiscard]] bool connected() const;
    [[nodiscard]] const QString &serverText() const { return m_serverText; }

    // Switches the interface at once, then stores the language with the account; a failed store
    // raises an error toast and keeps the language chosen here.
    void setLanguage(const QString &lang);
    // Ticking asks for the permission first when the system has not granted it; a refusal
    // leaves the preference as it was. Ends once the preference is set (or refused).
    [[nodiscard]] QCoro::Task<void> setNotifications(bool on);
    void setSound(bool on);
    // The tone (when the sound is on), a system notification (when permitted) and a toast.
    void test();

    void setServerText(const QString &text);
    // Trims the text and drops trailing "/"; an acceptable address other than the current one is
    // taken after a confirmation: sign-out, an empty cache, then the new server (whose sign-in
    // screen follows). The screen may be gone by the time it ends.
    [[nodiscard]] QCoro::Task<ServerOutcome> saveServer();

Q_SIGNALS:
    void changed();

private:
    ScreenContext &m_context;
    QString m_permission = QStringLiteral("default");
    QString m_serverText;
    std::function<void()> m_unsubscribe;
};

} // namespace account
} // namespace orv
