#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace orv {

// Hands an address to the system's default handler (normally the web browser). Only HTTPS, or
// plain HTTP to this machine (localhost, 127.0.0.1, [::1]), is accepted; anything else, a
// relative address included, is refused with the message "URL non valido" and nothing opens.
// Returns that message on refusal. `opener` replaces the system handler in tests.
[[nodiscard]] std::optional<QString>
openExternalAddress(const QString &address, const std::function<bool(const QUrl &)> &opener = {});

} // namespace orv
