#pragma once

#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>

namespace orv::ui {

// Enter (or keypad Enter) without modifiers clicks a focused button, as Space already does; Qt
// buttons only react to Enter as a dialog's default button. True when the key was taken.
[[nodiscard]] inline bool clickOnEnter(QAbstractButton &button, QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (button.isEnabled())
        button.click();
    event->accept();
    return true;
}

} // namespace orv::ui
