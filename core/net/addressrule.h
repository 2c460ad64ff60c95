#pragma once

#include <QtCore/QUrl>

namespace orv {

// The one address rule of the client: HTTPS anywhere, plain HTTP only to this machine
// (localhost, 127.0.0.1, [::1]). Used for the server address, every request, the hub and every
// address handed to the system browser.
[[nodiscard]] bool isSecureOrLocal(const QUrl &url);

} // namespace orv
