#pragma once

#include <QtCore/QString>

#include <optional>

namespace orv {

// Sets the application's identity (names used by QStandardPaths and the window system).
// Call before the QApplication is created.
void applyIdentity();

// Builds what the window needs from the embedded resources: registers the typeface and sets the
// application's font, palette and icon. Returns the cause when something is missing, which ends
// the program as a fatal start-up failure.
[[nodiscard]] std::optional<QString> buildHostContext();

// The per-user folder of the persistent store.
[[nodiscard]] QString userDataFolder();

} // namespace orv
