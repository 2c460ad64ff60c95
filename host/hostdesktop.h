#pragma once

#include "shell/services/desktop.h"

#include <memory>

namespace orv {

class SystemNotifier;
class ToneOutput;

// The desktop services of this machine: the tone on the default sound output, notifications
// through the system's notification service, addresses through the default handler. The sound
// output (with the module that carries the audio stack) and the notification connection are
// opened at their first use, so a start that never needs them does not pay for them. UI thread
// only.
class HostDesktop final : public Desktop {
public:
    HostDesktop();
    ~HostDesktop() override;

    void playTone() override;
    [[nodiscard]] QCoro::Task<QString> notificationPermission() override;
    [[nodiscard]] QCoro::Task<QString> requestNotificationPermission() override;
    QCoro::Task<void> notify(QString title, QString body) override;
    [[nodiscard]] std::optional<QString> openExternalAddress(const QString &address) override;

private:
    [[nodiscard]] SystemNotifier &notifier();

    std::unique_ptr<ToneOutput> m_tone;
    bool m_toneLoaded = false;
    std::unique_ptr<SystemNotifier> m_notifier;
};

} // namespace orv
