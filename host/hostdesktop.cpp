/*
 * Forwards desktop requests to a tone output and a system notifier, each created on first use and
 * then kept, and external addresses to a free function.
 */
#include "host/hostdesktop.h"

#include "host/bridge/externaladdress.h"
#include "realtime/notify/systemnotifier.h"
#include "realtime/notify/toneoutput.h"

#include <QtCore/QCoreApplication>

namespace orv {

HostDesktop::HostDesktop() = default;

HostDesktop::~HostDesktop() = default;

void HostDesktop::playTone()
{
    if (!m_toneLoaded) {
        // Set before the load, so a load that gives null is not tried again and later calls stay
        // silent.
        m_toneLoaded = true;
        m_tone = loadToneOutput(QCoreApplication::applicationDirPath());
    }
    if (m_tone)
        m_tone->play();
}

SystemNotifier &HostDesktop::notifier()
{
    if (!m_notifier)
        m_notifier = std::make_unique<SystemNotifier>();
    return *m_notifier;
}

QCoro::Task<QString> HostDesktop::notificationPermission()
{
    co_return co_await notifier().permission();
}

QCoro::Task<QString> HostDesktop::requestNotificationPermission()
{
    co_return co_await notifier().requestPermission();
}

QCoro::Task<void> HostDesktop::notify(QString title, QString body)
{
    co_await notifier().send(std::move(title), std::move(body));
}

std::optional<QString> HostDesktop::openExternalAddress(const QString &address)
{
    // The qualifier picks the free function; without it the name would find this member and
    // recurse.
    return orv::openExternalAddress(address);
}

} // namespace orv
