#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace orv {

// The block a second copy hands to the first one: the sender's working directory, then for
// every argument (program path first) one NUL byte followed by the argument, all UTF-8.
inline constexpr quint32 kHandOverNulSeparated = 1543;
// The older form: the same texts separated by "|".
inline constexpr quint32 kHandOverBarSeparated = 1542;

[[nodiscard]] QByteArray encodeHandOver(const QString &workingDirectory,
                                        const QStringList &arguments);
// The texts of a received block (directory first), or nothing for a code we do not know.
[[nodiscard]] std::optional<QStringList> decodeHandOver(quint32 code, const QByteArray &block);

} // namespace orv
