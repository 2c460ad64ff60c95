#pragma once

#include <QtWidgets/QWidget>

namespace orv::ui {

// Puts the Tab order of everything inside `root` in the order its layouts show it: a widget
// made after the rest (a row added when new data arrives) joins the focus chain at the end of
// the window, so without this Tab would visit it after every other control of the page.
void orderTabByLayout(QWidget *root);

} // namespace orv::ui
