#include "core/async/detached.h"
#include "core/storage/keychainvault.h"
#include "core/storage/localstate.h"
#include "host/appidentity.h"
#include "host/clientservices.h"
#include "host/fatal.h"
#include "host/hostcontext.h"
#include "host/mainwindow.h"
#include "host/singleinstance.h"
#include "realtime/feed/realtimeprovider.h"
#include "realtime/realtimesession.h"
#include "shell/shellroot.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    orv::installFatalMessageHandler();
    orv::applyIdentity();

    QApplication app(argc, argv);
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

    // "--server URL" points the client at another server (the demo's local one, a workshop's
    // own installation); an address the server field would refuse is ignored.
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype serverArgument = arguments.indexOf(u"--server"_s);
    if (serverArgument > 0 && serverArgument + 1 < arguments.size()) {
        if (const auto server = orv::acceptedServerAddress(arguments.at(serverArgument + 1));
            server && *server != state.prefs().get().server) {
            orv::PreferencesPatch patch;
            patch.server = *server;
            state.prefs().set(patch);
        }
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
        window.setCentralWidget(shell);
        // Measurement hook for the start-up benchmark: end once a screen the user can work with
        // (sign-in or the signed-in area) is up and has been painted.
        if (qEnvironmentVariableIsSet("ORVANTA_EXIT_WHEN_INTERACTIVE")) {
            const auto quitWhenInteractive = [shell] {
                const orv::ShellRoot::Area area = shell->area();
                if (area == orv::ShellRoot::Area::Account || area == orv::ShellRoot::Area::SignedIn) {
                    shell->repaint();
                    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                }
            };
            QObject::connect(shell, &orv::ShellRoot::screenChanged, shell, quitWhenInteractive);
            quitWhenInteractive();
        }
    }(services, window, realtime));
    return app.exec();
}
