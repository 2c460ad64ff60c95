#pragma once

#include <QtCore/QObject>

#include <memory>

namespace orv {

struct ShellContext;
class EventNotifier;
class MainLayout;
class NotificationMenu;
class RealtimeProvider;

// Everything realtime that lives beside the signed-in area: the realtime service following the
// session's user, the notifier it hands recent events to (tone, toast or system notification),
// the notification menu in the header and the jobs marker. The tone and system notifications go
// through the context's desktop services. Window focus and the network coming
// back ask for a read. Made when the signed-in area appears and destroyed before it goes.
class RealtimeSession final : public QObject {
    Q_OBJECT
public:
    RealtimeSession(ShellContext &context, MainLayout &layout);
    ~RealtimeSession() override;

    [[nodiscard]] RealtimeProvider &provider() { return *m_provider; }
    [[nodiscard]] NotificationMenu *menu() const { return m_menu; }

private:
    void followUser();

    ShellContext &m_context;
    MainLayout &m_layout;
    std::unique_ptr<RealtimeProvider> m_provider;
    std::unique_ptr<EventNotifier> m_notifier;
    NotificationMenu *m_menu;
};

} // namespace orv
