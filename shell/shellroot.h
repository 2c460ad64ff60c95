#pragma once

#include "shell/routes.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QStackedLayout;

namespace orv {

struct ScreenContext;
struct ShellContext;
class LiveUpdates;
class LiveUpdatesRelay;
class AccountArea;
class ConfirmDialog;
class MainLayout;
class OfflineScreen;
class SplashScreen;
class ToastStack;

// The window's content: chooses the splash, offline, account or signed-in area from the
// session's status at every change, applies the address table with its two guards, and builds
// the addressed screen on demand (a loading panel shows meanwhile). Toasts and the confirmation
// dialog are drawn over every area.
//
// Screens of the signed-in area come from factories registered per screen; a screen without one
// shows as a placeholder; each is given the services and the area's realtime service
// (ScreenContext). While the signed-in area exists, the services made by the signed-in hook live
// beside it; they are destroyed before the area when the area is left.
// UI thread only; the context outlives it.
class ShellRoot final : public QWidget {
    Q_OBJECT
public:
    using ScreenFactory = std::function<QWidget *(ScreenContext &, const Route &)>;
    // What the signed-in hook makes: an owner of the area's services and the realtime service
    // among them (null: screens see nothing live).
    struct AreaServices {
        std::unique_ptr<QObject> owner;
        LiveUpdates *live = nullptr;
    };
    using AreaHook = std::function<AreaServices(ShellContext &, MainLayout &)>;

    enum class Area { None, Splash, Offline, Account, SignedIn };

    explicit ShellRoot(ShellContext &context, QWidget *parent = nullptr);
    ~ShellRoot() override;

    void setScreenFactory(Screen screen, ScreenFactory factory);
    void setSignedInHook(AreaHook hook);

    [[nodiscard]] Area area() const { return m_area; }
    [[nodiscard]] MainLayout *mainLayout() const { return m_main; }
    [[nodiscard]] AccountArea *accountArea() const { return m_account; }
    [[nodiscard]] OfflineScreen *offlineScreen() const { return m_offline; }
    [[nodiscard]] SplashScreen *splashScreen() const { return m_splash; }
    [[nodiscard]] ToastStack *toasts() const { return m_toasts; }
    [[nodiscard]] ConfirmDialog *confirmDialog() const { return m_confirm; }
    // The screen shown in the signed-in area (the loading panel while it is prepared).
    [[nodiscard]] QWidget *currentScreen() const;

Q_SIGNALS:
    // The area or the screen in it changed.
    void screenChanged();

private:
    void refresh();
    void showArea(Area area);
    void showAccountScreen(Screen screen);
    void showSignedInScreen(const Route &route);
    void buildScreen(quint64 serial, const Route &route);
    void startAreaServices();

    ShellContext &m_context;
    QStackedLayout *m_stack;
    SplashScreen *m_splash;
    OfflineScreen *m_offline;
    AccountArea *m_account = nullptr;
    MainLayout *m_main = nullptr;
    AreaServices m_areaServices;
    // Screens keep these two for their whole life, which may end after the area's services.
    std::unique_ptr<LiveUpdatesRelay> m_live;
    std::unique_ptr<ScreenContext> m_screenContext;
    ToastStack *m_toasts;
    ConfirmDialog *m_confirm;
    QHash<int, ScreenFactory> m_factories;
    AreaHook m_hook;
    Area m_area = Area::None;
    // Counts navigations, so a screen is built again only when the user went somewhere.
    quint64 m_navigationSerial = 0;
    quint64 m_accountBuiltFor = 0;
    QString m_signedInPath;
    quint64 m_buildSerial = 0;
};

} // namespace orv
