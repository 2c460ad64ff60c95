#pragma once

#include <QtCore/QString>

namespace orv {

// Writes the one-line fatal message ("error while running Orvanta Global: " + cause) to the
// error output and ends the process with status 101. Line breaks in the cause are folded.
[[noreturn]] void exitFatally(const QString &cause);

// Routes Qt's own messages: fatal ones (no window system, a platform plugin that cannot start)
// end the program through exitFatally; everything else is dropped, since the product logs
// nothing.
void installFatalMessageHandler();

} // namespace orv
