/*
 * Plain label that wraps: both constructors end in the one enabling word wrap.
 */
#include "shell/ui/wraplabel.h"

namespace orv::ui {

WrapLabel::WrapLabel(QWidget *parent)
    : WrapLabel(QString(), parent)
{
}

WrapLabel::WrapLabel(const QString &text, QWidget *parent)
    : PlainLabel(text, parent)
{
    setWordWrap(true);
}

} // namespace orv::ui
