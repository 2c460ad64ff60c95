#include "core/storage/keychainvault.h"
#include "core/storage/localstate.h"
#include "host/appidentity.h"
#include "host/fatal.h"
#include "host/hostcontext.h"
#include "host/mainwindow.h"
#include "host/singleinstance.h"

#include <QtCore/QDir>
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

    orv::MainWindow window;
    QObject::connect(&guard, &orv::SingleInstanceGuard::handedOver, &window,
                     &orv::MainWindow::bringToFront);

    // Measurement hook for the start-up benchmark: end as soon as the first frame is painted.
    if (qEnvironmentVariableIsSet("ORVANTA_EXIT_AFTER_FIRST_PAINT"))
        QObject::connect(&window, &orv::MainWindow::firstPainted, &app, &QCoreApplication::quit);

    window.show();
    return app.exec();
}
