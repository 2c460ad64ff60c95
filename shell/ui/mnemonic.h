#pragma once

#include <QtCore/QString>

// Qt buttons read "&" in their text as the marker of a keyboard shortcut. Our labels come from
// the catalogue (and some from the server), where "&" is just a character ("Profile & billing"),
// so the elements escape it on the way in and undo the escaping when they draw.
namespace orv::ui {

// "A & B" -> "A && B": the text Qt keeps, so that no shortcut is taken from it.
[[nodiscard]] inline QString escapeMnemonic(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&&"));
    return escaped;
}

// The text as drawn: "&&" becomes "&", a single "&" disappears.
[[nodiscard]] inline QString stripMnemonic(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&') {
            if (i + 1 == text.size())
                break;
            // The character after a marker is drawn as itself; so "&&" draws one "&".
            ++i;
        }
        plain.append(text.at(i));
    }
    return plain;
}

} // namespace orv::ui
