/*
 * Implements a card-shaped button that paints its own surface and takes its size from the layout
 * set on it. Hover events trigger repaints, and paintEvent() then reads the current pointer,
 * pressed and focus state, so no hover flag is stored. Clicks go through QAbstractButton, whether
 * from mouse or keyboard.
 */
#include "account/dashboard/tilebutton.h"

#include "shell/ui/focusring.h"
#include "shell/ui/theme.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLayout>

namespace orv::account {

TileButton::TileButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt send the HoverEnter and HoverLeave events that event() turns into repaints.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TileButton::setFlat(bool flat)
{
    m_flat = flat;
    update();
}

QSize TileButton::sizeHint() const
{
    // Without a layout there is no content to measure, so a fixed size keeps the tile visible.
    return layout() ? layout()->sizeHint() : QSize(120, 60);
}

QSize TileButton::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize(60, 40);
}

void TileButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-pixel border on whole pixels: a 100-pixel-wide tile gets
    // a frame from 0.5 to 99.5, which stays sharp and unclipped.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool hovered = underMouse() || isDown();
    const int radius = m_flat ? theme::kRadiusMedium : theme::kRadiusLarge;
    if (m_flat) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(hovered ? theme::colour(theme::kSurfaceHover) : QColor(Qt::transparent));
    } else {
        painter.setPen(QPen(theme::colour(hovered ? theme::kBorderHover : theme::kBorder), 1));
        painter.setBrush(theme::colour(hovered ? theme::kSurfaceRaised : theme::kSurface));
    }
    painter.drawRoundedRect(frame, radius, radius);
    if (ui::showsFocusRing(this))
        ui::paintFocusRing(painter, rect(), radius);
}

void TileButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click() emits the same signals as a mouse click; returning keeps the base class from
        // handling the key as well.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool TileButton::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

} // namespace orv::account
