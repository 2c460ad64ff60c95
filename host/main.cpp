#include "account/dashboard/dashboardpage.h"
#include "account/history/invoicespage.h"
#include "account/history/transactionspage.h"
#include "account/profile/profilepage.h"
#include "account/settings/settingspage.h"
#include "account/wallet/walletpage.h"
#include "core/async/detached.h"
#include "core/storage/keychainvault.h"
#include "core/storage/localstate.h"
#include "host/appidentity.h"
#include "host/clientservices.h"
#include "host/fatal.h"
#include "host/hostcontext.h"
#include "host/mainwindow.h"
#include "host/singleinstance.h"
#include "jobs/detail/jobdetailpage.h"
#include "jobs/list/jobspage.h"
#include "realtime/feed/realtimeprovider.h"
#include "realtime/realtimesession.h"
#include "requests/flows/cascadeflowpage.h"
#include "requests/flows/immopage.h"
#include "shell/shellroot.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    orv::installFatalMessageHandler();
    orv::applyIdentity();

    QApplication app(argc, argv);

    // "--server URL" points the client at another server (the demo's local one, a workshop's
    // own installation). An address the server field would refuse ends the program here with
    // a one-line reason: quietly using the built-in server instead would send the user's
    // password somewhere they did not ask for.
    std::optional<QString> server;
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype at = arguments.indexOf(u"--server"_s); at > 0) {
        const QString given = arguments.value(at + 1);
        server = orv::acceptedServerAddress(given);
        if (!server) {
            const QByteArray line =
                "orvanta-global: --server \"" + given.simplified().toUtf8()
                + "\" refused: give an https:// address (plain http:// only to localhost, "
                  "127.0.0.1 or [::1])\n";
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
            return 2;
        }
    }

    if (const auto failure = orv::buildHostContext())
        orv::exitFatally(*failure);

    // Before any window exists: a later copy hands over to the running one and ends here.
    orv::SingleInstanceGuard guard(QString::fromUtf8(orv::identity::kIdentifier));
    if (guard.claim(QDir::currentPath(), QCoreApplication::arguments())
        == orv::SingleInstanceGuard::Claim::HandedOver) {
        return 0;
    }

    orv::LocalState state(orv::userDataFolder(),
                          std::make_unique<orv::KeychainVault>(
                              QString::fromUtf8(orv::identity::kIdentifier), u"tokens"_s),
                          orv::PreferenceStore::systemLanguageTag());

    if (server && *server != state.prefs().get().server) {
        orv::PreferencesPatch patch;
        patch.server = *server;
        state.prefs().set(patch);
    }

    // Made before the window, so the screens in it go before the services they use.
    orv::ClientServices services(state);
    orv::MainWindow window;
    QObject::connect(&guard, &orv::SingleInstanceGuard::handedOver, &window,
                     &orv::MainWindow::bringToFront);

    // Measurement hook for the start-up benchmark: end as soon as the first frame is painted.
    if (qEnvironmentVariableIsSet("ORVANTA_EXIT_AFTER_FIRST_PAINT"))
        QObject::connect(&window, &orv::MainWindow::firstPainted, &app, &QCoreApplication::quit);

    window.show();

    // The services start in their fixed order; the shell replaces the splash once the tokens are
    // loaded and the session has started.
    const auto realtime = [](orv::ShellContext &context, orv::MainLayout &layout) {
        auto session = std::make_unique<orv::RealtimeSession>(context, layout);
        orv::LiveUpdates *live = &session->provider();
        return orv::ShellRoot::AreaServices{std::move(session), live};
    };
    orv::runDetached([](orv::ClientServices &services, orv::MainWindow &window,
                        orv::ShellRoot::AreaHook realtime) -> QCoro::Task<void> {
        co_await services.start();
        auto *shell = new orv::ShellRoot(services.context(), &window);
        shell->setSignedInHook(std::move(realtime));
        shell->setScreenFactory(
            orv::Screen::Tuning, [](orv::ScreenContext &context, const orv::Route &) -> QWidget * {
                return new orv::CascadeFlowPage(context, orv::DraftFlow::Tuning);
            });
        shell->setScreenFactory(orv::Screen::Heavy,
                                [](orv::ScreenContext &context, const orv::Route &) -> QWidget * {
                                    return new orv::CascadeFlowPage(context, orv::DraftFlow::Heavy);
                                });
        shell->setScreenFactory(orv::Screen::Immo,
                                [](orv::ScreenContext &context, const orv::Route &) -> QWidget * {
                                    return new orv::ImmoPage(context);
                                });
        shell->setScreenFactory(orv::Screen::Jobs,
                                [](orv::ScreenContext &context, const orv::Route &) -> QWidget * {
                                    return new orv::jobs::JobsPage(context);
                                });
        shell->setScreenFactory(
            orv::Screen::JobDetail,
            [](orv::ScreenContext &context, const orv::Route &route) -> QWidget * {
                return new orv::JobDetailPage(context, route.id);
            });
        shell->setScreenFactory(orv::Screen::Dashboard,
                                [](orv::ScreenContext &context, const orv::Route &) -> QWidget * {
                                    return new orv::account::DashboardPage(context);
                                });
        shell->setScreenFactory(orv::Screen::Profile,
                                [](orv::ScreenContext &context, const orv::Route &) -> QWidget * {
                                    return new orv::account::ProfilePage(context);
                                });
        shell->setScreenFactory(orv::Screen::Settings,
                                [](orv::ScreenContext &context, const orv::Route &) -> QWidget * {
                                    return new orv::account::SettingsPage(context);
                                });
        shell->setScreenFactory(orv::Screen::Wallet,
                                [](orv::ScreenContext &context, const orv::Route &) -> QWidget * {
                                    return new orv::WalletPage(context);
                                });
        shell->setScreenFactory(orv::Screen::Transactions,
                                [](orv::ScreenContext &context, const orv::Route &) -> QWidget * {
                                    return new orv::TransactionsPage(context);
                                });
        shell->setScreenFactory(orv::Screen::Invoices,
                                [](orv::ScreenContext &context, const orv::Route &) -> QWidget * {
                                    return new orv::InvoicesPage(context);
                                });
        window.setCentralWidget(shell);
        // Measurement hook for the start-up benchmark: end once a screen the user can work with
        // (sign-in or the signed-in area) is up and has been painted. The screen may be up
        // before the window is even exposed (a start with nothing to wait for): then the
        // window's first paint is the one that shows it, and painting it again would only add
        // a second frame to the figure.
        if (qEnvironmentVariableIsSet("ORVANTA_EXIT_WHEN_INTERACTIVE")) {
            const auto quitWhenInteractive = [shell, &window](bool shownByThisFrame) {
                const orv::ShellRoot::Area area = shell->area();
                const QWindow *handle = window.windowHandle();
                if ((area == orv::ShellRoot::Area::Account
                     || area == orv::ShellRoot::Area::SignedIn)
                    && handle && handle->isExposed()) {
                    if (!shownByThisFrame)
                        shell->repaint();
                    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                }
            };
            QObject::connect(shell, &orv::ShellRoot::screenChanged, shell,
                             [quitWhenInteractive] { quitWhenInteractive(false); });
            // A screen up by the time the first frame was handed over was in that frame: had it
            // come after, while the window was exposed, screenChanged has already ended the run.
            QObject::connect(&window, &orv::MainWindow::firstPainted, shell,
                             [quitWhenInteractive] { quitWhenInteractive(true); });
            quitWhenInteractive(false);
        }
        // Test hook for unattended runs (the soak run): sign in once with this account, without
        // "keep me signed in", as if typed on the sign-in screen. A refused sign-in ends the
        // program with status 3, so a script never measures a client sitting on the sign-in
        // screen.
        if (const QString email = qEnvironmentVariable("ORVANTA_SIGN_IN_EMAIL");
            !email.isEmpty()
            && services.context().session.status() == orv::SessionProvider::Status::Anonymous) {
            orv::runDetached(services.context().session.signIn(
                                 email, qEnvironmentVariable("ORVANTA_SIGN_IN_PASSWORD"), false),
                             [](std::exception_ptr) {
                                 static const char line[] =
                                     "orvanta-global: ORVANTA_SIGN_IN_EMAIL: sign-in refused\n";
                                 std::fwrite(line, 1, sizeof line - 1, stderr);
                                 QCoreApplication::exit(3);
                             });
        }
    }(services, window, realtime));
    return app.exec();
}
