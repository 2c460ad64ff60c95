#include "realtime/signalr/websocketchannel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLibrary>

#include <optional>

namespace orv::signalr {

namespace {

struct ModuleState {
    std::optional<QString> folder;
    // Resolved once the module loaded; a failed load is tried again at the next channel.
    MakeWebSocketChannel make = nullptr;
};

ModuleState &moduleState()
{
    static ModuleState state;
    return state;
}

} // namespace

QString webSocketModuleFolder()
{
    const ModuleState &state = moduleState();
    return state.folder ? *state.folder : QCoreApplication::applicationDirPath();
}

void setWebSocketModuleFolder(const QString &folder)
{
    ModuleState &state = moduleState();
    state.folder = folder;
    state.make = nullptr;
}

std::unique_ptr<WebSocketChannel> makeWebSocketChannel(WebSocketListener &listener,
                                                       qint64 maxMessageBytes)
{
    ModuleState &state = moduleState();
    if (!state.make) {
        // Never unloaded: the channels' code must stay mapped for as long as any socket lives,
        // and a closed socket outlives its channel until its closing handshake is done.
        QLibrary library(
            QDir(webSocketModuleFolder()).filePath(QString::fromLatin1(kWebSocketModuleName)));
        if (!library.load())
            return nullptr;
        state.make = reinterpret_cast<MakeWebSocketChannel>(library.resolve(kWebSocketModuleEntry));
        if (!state.make)
            return nullptr;
    }
    return std::unique_ptr<WebSocketChannel>(state.make(&listener, maxMessageBytes));
}

} // namespace orv::signalr
