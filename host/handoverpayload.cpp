/*
 * Packs a directory and its arguments into one byte block and splits a received block back into
 * texts.
 */
#include "host/handoverpayload.h"

namespace orv {

QByteArray encodeHandOver(const QString &workingDirectory, const QStringList &arguments)
{
    QByteArray block = workingDirectory.toUtf8();
    for (const QString &argument : arguments) {
        block.append('\0');
        block.append(argument.toUtf8());
    }
    return block;
}

std::optional<QStringList> decodeHandOver(quint32 code, const QByteArray &block)
{
    char separator = 0;
    if (code == kHandOverNulSeparated)
        separator = '\0';
    else if (code == kHandOverBarSeparated)
        separator = '|';
    else
        return std::nullopt;

    QStringList texts;
    // split keeps empty parts: "/tmp", NUL, "app", NUL gives "/tmp", "app" and "", while an empty
    // block gives one empty text.
    for (const QByteArray &part : block.split(separator))
        texts.append(QString::fromUtf8(part));
    return texts;
}

} // namespace orv
