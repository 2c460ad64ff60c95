/*
 * Ends the process with one line on stderr; fatal messages from Qt take the same route as direct
 * callers.
 */
#include "host/fatal.h"

#include "host/appidentity.h"

#include <cstdio>
#include <cstdlib>

namespace orv {

namespace {

void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        exitFatally(message);
}

} // namespace

void exitFatally(const QString &cause)
{
    QString line = cause.simplified();
    const QByteArray text = QByteArray(identity::kFatalMessage) + ": " + line.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
    // _Exit runs no destructors or exit handlers and may leave stdio unflushed, so the fflush has
    // to come first.
    std::_Exit(identity::kFatalExitStatus);
}

void installFatalMessageHandler()
{
    qInstallMessageHandler(messageHandler);
}

} // namespace orv
