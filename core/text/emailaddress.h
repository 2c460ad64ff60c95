#pragma once

#include <QtCore/QString>

namespace orv {

// Whether `text`, without surrounding blanks, is a syntactically valid e-mail address: a local
// part of the characters mail systems accept unquoted, "@", and a host name of dot-separated
// labels (letters, digits, inner hyphens, at most 63 each). The check a browser's e-mail input
// makes, so an address the server accepts is never refused here.
[[nodiscard]] bool isValidEmail(const QString &text);

} // namespace orv
