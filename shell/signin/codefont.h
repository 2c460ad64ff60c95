#pragma once

#include "shell/ui/theme.h"

#include <QtGui/QFont>
#include <QtGui/QFontDatabase>

namespace orv {

// The monospaced face of mailed codes, so that look-alike characters stay apart.
[[nodiscard]] inline QFont codeFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(theme::kFontBody + 1);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    return font;
}

} // namespace orv
