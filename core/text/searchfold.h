#pragma once

#include <QtCore/QString>

namespace orv {

// The form that searchable lists compare: canonical decomposition (NFD), combining marks
// removed, lower case. "Citroën" -> "citroen"; compatibility characters stay as they are.
// Pure and thread-safe.
[[nodiscard]] QString searchFold(const QString &text);

} // namespace orv
