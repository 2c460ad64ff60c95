#pragma once

#include "shell/ui/theme.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QWidget>

// The keyboard focus mark shared by the elements that paint themselves.
namespace orv::ui {

// True while `widget` has the focus and the user moved it there with the keyboard (a mouse click
// focuses a button too, but then the ring would only be noise).
[[nodiscard]] inline bool showsFocusRing(const QWidget *widget)
{
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

// A 2 px ring just inside `rect`, with corners of `radius`.
inline void paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme::colour(theme::kFocusRing), 2));
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    painter.restore();
}

} // namespace orv::ui
