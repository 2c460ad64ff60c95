#pragma once

#include "shell/ui/theme.h"

#include <QtWidgets/QWidget>

namespace orv::ui {

// A horizontal hairline in the border colour, for separating groups in menus, drawers and
// form footers.
[[nodiscard]] inline QWidget *makeRule(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, theme::colour(theme::kBorder));
    line->setPalette(pal);
    return line;
}

} // namespace orv::ui
