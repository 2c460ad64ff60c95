#include "shell/shellroot.h"

#include "core/i18n/i18nprovider.h"
#include "core/session/sessionprovider.h"
#include "shell/feedback/confirmdialog.h"
#include "shell/feedback/toaststack.h"
#include "shell/layout/mainlayout.h"
#include "shell/layout/navitems.h"
#include "shell/navigation.h"
#include "shell/screens/notfoundpage.h"
#include "shell/screens/offlinescreen.h"
#include "shell/screens/splashscreen.h"
#include "shell/services/liveupdates.h"
#include "shell/shellcontext.h"
#include "shell/signin/accountarea.h"
#include "shell/ui/loadingpanel.h"

#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtWidgets/QStackedLayout>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// The name a screen without a factory goes by in its placeholder: the label of the navigation
// item it belongs to (/jobs/42 belongs to Jobs); none for the not-found screen.
QString placeholderKey(const Route &route, const QString &path, WalletKind walletKind)
{
    if (route.screen == Screen::NotFound)
        return {};
    for (const NavItem &item : workItems() + accountItems(walletKind)) {
        if (isActivePath(item.path, path))
            return item.labelKey;
    }
    return {};
}

} // namespace

ShellRoot::ShellRoot(ShellContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_stack(new QStackedLayout(this))
    , m_splash(new SplashScreen(this))
    , m_offline(new OfflineScreen(context, this))
    , m_live(std::make_unique<LiveUpdatesRelay>())
    , m_screenContext(std::make_unique<ScreenContext>(ScreenContext{context, *m_live}))
{
    setObjectName(u"shell"_s);
    m_stack->addWidget(m_splash);
    m_stack->addWidget(m_offline);
    m_toasts = new ToastStack(context.feedback, context.i18n, this);
    m_confirm = new ConfirmDialog(context.feedback, context.i18n, this);

    // The content speaks the interface language (number and date widgets, spelling, assistive
    // tools read it from here).
    const auto applyLocale = [this] { setLocale(QLocale(m_context.i18n.lang())); };
    applyLocale();
    connect(&context.i18n, &I18nProvider::languageChanged, this, applyLocale);

    connect(&m_context.session, &SessionProvider::changed, this, &ShellRoot::refresh);
    connect(&m_context.navigation, &Navigation::changed, this, [this] {
        ++m_navigationSerial;
        refresh();
    });
    refresh();
}

ShellRoot::~ShellRoot()
{
    // The signed-in services may still refer to the layout.
    m_live->setSource(nullptr);
    m_areaServices = {};
}

void ShellRoot::setScreenFactory(Screen screen, ScreenFactory factory)
{
    m_factories.insert(int(screen), std::move(factory));
}

void ShellRoot::setSignedInHook(AreaHook hook)
{
    m_hook = std::move(hook);
    if (m_main && !m_areaServices.owner && m_hook)
        startAreaServices();
}

void ShellRoot::startAreaServices()
{
    if (m_hook)
        m_areaServices = m_hook(m_context, *m_main);
    m_live->setSource(m_areaServices.live);
}

QWidget *ShellRoot::currentScreen() const
{
    return m_main ? m_main->content() : nullptr;
}

void ShellRoot::refresh()
{
    using Status = SessionProvider::Status;
    const Status status = m_context.session.status();
    if (status == Status::Loading) {
        showArea(Area::Splash);
        return;
    }
    if (status == Status::Offline) {
        showArea(Area::Offline);
        return;
    }

    const bool signedIn = status == Status::Authenticated;
    Navigation &navigation = m_context.navigation;
    const Address current = navigation.current();
    const Route route = resolveRoute(current.path);
    // Every redirect replaces the history entry and comes back here through `changed`.
    if (route.area == Route::Area::Account) {
        if (signedIn) {
            navigation.replace(nextAfterSignIn(current));
            return;
        }
        showAccountScreen(route.screen);
        return;
    }
    if (!signedIn) {
        navigation.replace(signInFor(current));
        return;
    }
    if (route.isRedirect()) {
        navigation.replace(route.redirect);
        return;
    }
    showSignedInScreen(route);
}

void ShellRoot::showArea(Area area)
{
    // The area being left is removed only once the new one is current: a stacked layout that
    // loses its current page shows its neighbour in its place and hands it the focus, which put
    // the offline screen up for an instant at every sign-in and sign-out.
    QList<QWidget *> leaving;
    if (area != Area::SignedIn && m_main) {
        leaving << m_main;
        m_live->setSource(nullptr);
        m_areaServices = {};
        m_main = nullptr;
        m_signedInPath.clear();
        ++m_buildSerial;
    }
    if (area != Area::Account && m_account) {
        leaving << m_account;
        m_account = nullptr;
    }
    switch (area) {
    case Area::Splash:
        m_stack->setCurrentWidget(m_splash);
        break;
    case Area::Offline:
        m_stack->setCurrentWidget(m_offline);
        break;
    case Area::Account:
        if (!m_account) {
            m_account = new AccountArea(m_context, this);
            m_stack->addWidget(m_account);
            m_accountBuiltFor = 0;
        }
        m_stack->setCurrentWidget(m_account);
        break;
    case Area::SignedIn:
        if (!m_main) {
            m_main = new MainLayout(m_context, this);
            m_stack->addWidget(m_main);
            m_signedInPath.clear();
            startAreaServices();
        }
        m_stack->setCurrentWidget(m_main);
        break;
    case Area::None:
        break;
    }
    for (QWidget *widget : std::as_const(leaving)) {
        m_stack->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    const bool changed = m_area != area;
    m_area = area;
    m_toasts->raise();
    if (changed)
        Q_EMIT screenChanged();
}

void ShellRoot::showAccountScreen(Screen screen)
{
    const bool fresh = m_area != Area::Account;
    showArea(Area::Account);
    // Only a navigation builds the form again; other session changes leave it as typed.
    if (fresh || m_accountBuiltFor != m_navigationSerial) {
        m_accountBuiltFor = m_navigationSerial;
        m_account->showScreen(screen);
        Q_EMIT screenChanged();
    }
}

void ShellRoot::showSignedInScreen(const Route &route)
{
    showArea(Area::SignedIn);
    const QString path = m_context.navigation.current().path;
    if (path == m_signedInPath)
        return;
    m_signedInPath = path;
    m_main->setContent(new ui::LoadingPanel(m_context.i18n.t(u"common.loading"_s)));
    const quint64 serial = ++m_buildSerial;
    // Built on the next turn of the event loop, so the loading panel is drawn meanwhile.
    QTimer::singleShot(0, this, [this, serial, route] { buildScreen(serial, route); });
    Q_EMIT screenChanged();
}

void ShellRoot::buildScreen(quint64 serial, const Route &route)
{
    if (serial != m_buildSerial || !m_main)
        return;
    QWidget *screen = nullptr;
    if (const auto factory = m_factories.constFind(int(route.screen));
        factory != m_factories.cend())
        screen = (*factory)(*m_screenContext, route);
    if (!screen) {
        const std::optional<Me> me = m_context.session.me();
        const WalletKind walletKind = me ? me->walletKind : WalletKind::Credits;
        screen = new NotFoundPage(m_context, placeholderKey(route, m_signedInPath, walletKind));
    }
    m_main->setContent(screen);
    Q_EMIT screenChanged();
}

} // namespace orv
