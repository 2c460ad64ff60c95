#pragma once

#include <QtWidgets/QWidget>

namespace orv::ui {

// Shows or hides `widget` as QWidget::setVisible does, except that showing a child that is going
// to show with its parent anyway (one not hidden, under a parent not shown yet) does nothing.
// QWidget::setVisible(true) lays the child's contents out at once, even under a hidden parent and
// at a size it will not keep; a screen that sets up what shows before it is first shown would
// pay for that layout pass, and for the text it shapes, once per such child.
inline void setShown(QWidget *widget, bool shown)
{
    if (shown && !widget->isHidden() && !widget->isWindow() && widget->parentWidget()
        && !widget->parentWidget()->isVisible())
        return;
    widget->setVisible(shown);
}

} // namespace orv::ui
