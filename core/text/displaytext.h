#pragma once

#include <QtCore/QString>

namespace orv {

// The most characters of a server text put into one line of the interface (a toast, a menu row,
// a list cell). Laying out megabytes of text freezes the window; nobody reads past this anyway.
inline constexpr qsizetype kMaxShownChars = 300;

// `text` cut to at most `max` characters (with "…" in place of the rest), never splitting a
// surrogate pair. Shorter texts come back unchanged.
[[nodiscard]] inline QString cutForDisplay(const QString &text, qsizetype max = kMaxShownChars)
{
    if (text.size() <= max || max < 2)
        return text;
    qsizetype keep = max - 1;
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QChar(0x2026);
}

} // namespace orv
