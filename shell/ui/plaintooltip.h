#pragma once

#include <QtCore/QString>

namespace orv::ui {

// A tool tip that shows `text` literally. Qt guesses whether a tool tip is markup, so a name
// from the server holding tags would render; escaped inside a paragraph that keeps its spaces
// and line breaks, it reads exactly as sent.
[[nodiscard]] inline QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped()
           + QStringLiteral("</p>");
}

} // namespace orv::ui
