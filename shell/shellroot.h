#pragma once

#include "shell/routes.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QStackedLayout;

namespace orv {

struct ShellContext;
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
// shows as a placeholder. While the signed-in area exists, the object made by the signed-in hook
// lives beside it (the realtime service); it is destroyed before the area when the area is left.
// UI thread only; the context outlives it.
class ShellRoot final : public QWidget {
    Q_OBJECT
public:
    using ScreenFactory = std::function<QWidget *(ShellContext &, const Route &)>;
    using AreaHook = std::function<std::unique_ptr<QObject>(ShellContext &, MainLayout &)>;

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
    void leaveSignedInArea();

    ShellContext &m_context;
    QStackedLayout *m_stack;
    SplashScreen *m_splash;
    OfflineScreen *m_offline;
    AccountArea *m_account = nullptr;
    MainLayout *m_main = nullptr;
    std::unique_ptr<QObject> m_areaServices;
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
