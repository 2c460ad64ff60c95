#include "realtime/notify/toneoutput.h"

#include <QtCore/QDir>
#include <QtCore/QLibrary>

namespace orv {

std::unique_ptr<ToneOutput> loadToneOutput(const QString &folder)
{
    // Never unloaded: the player's code must stay mapped for as long as the player exists.
    QLibrary library(QDir(folder).filePath(QString::fromLatin1(kToneModuleName)));
    if (!library.load())
        return nullptr;
    using Make = ToneOutput *(*)();
    const auto make = reinterpret_cast<Make>(library.resolve(kToneModuleEntry));
    if (!make)
        return nullptr;
    return std::unique_ptr<ToneOutput>(make());
}

} // namespace orv
