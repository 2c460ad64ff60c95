/*
 * Walks a widget tree in the order its layouts show it, collects the widgets that Tab can stop at,
 * and then links neighbours in Qt's focus chain. Layout items come first and remaining children
 * after them, at each level. The walk needs both, so one set of visited widgets is passed along to
 * keep a widget from being listed twice.
 */
#include "shell/ui/taborder.h"

#include <QtCore/QSet>
#include <QtWidgets/QLayout>

namespace orv::ui {

namespace {

bool isTabStop(const QWidget *widget)
{
    // A widget with a focus proxy hands its focus on, so it is no stop itself.
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

void visitWidget(QWidget *widget, QList<QWidget *> &stops, QSet<QWidget *> &seen);

void visitLayout(QLayout *layout, QList<QWidget *> &stops, QSet<QWidget *> &seen)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget())
            visitWidget(widget, stops, seen);
        else if (QLayout *inner = item->layout())
            visitLayout(inner, stops, seen);
    }
}

// What `widget` holds: first what its layout shows, in layout order, then children outside any
// layout (overlays, a scroll area's content) in the order they were made.
void visitContents(QWidget *widget, QList<QWidget *> &stops, QSet<QWidget *> &seen)
{
    if (QLayout *layout = widget->layout())
        visitLayout(layout, stops, seen);
    for (QObject *child : widget->children()) {
        if (auto *inner = qobject_cast<QWidget *>(child))
            visitWidget(inner, stops, seen);
    }
}

void visitWidget(QWidget *widget, QList<QWidget *> &stops, QSet<QWidget *> &seen)
{
    // Widgets in a layout are met again as children of their parent; the first meeting decides
    // their place. Windows, such as dialogs that have a parent here, keep their own Tab order.
    if (seen.contains(widget) || widget->isWindow())
        return;
    seen.insert(widget);
    if (isTabStop(widget))
        stops.append(widget);
    visitContents(widget, stops, seen);
}

} // namespace

void orderTabByLayout(QWidget *root)
{
    QList<QWidget *> stops;
    QSet<QWidget *> seen{root};
    visitContents(root, stops, seen);
    // Links pairs in turn: A to B, then B to C. With fewer than two stops nothing changes.
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
}

} // namespace orv::ui
