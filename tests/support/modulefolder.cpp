// Linked into every test of code that may open the hub's WebSocket (see orv_add_test): the
// WebSocket module is loaded from the build's program folder (ORV_TEST_BIN_DIR), where the
// program and the local server are, not from the test's own folder.
#include "realtime/signalr/websocketchannel.h"

#include <QtCore/QCoreApplication>

namespace {

void loadModulesFromTheProgramFolder()
{
    const QString folder = qEnvironmentVariable("ORV_TEST_BIN_DIR");
    if (!folder.isEmpty())
        orv::signalr::setWebSocketModuleFolder(folder);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(loadModulesFromTheProgramFolder)
