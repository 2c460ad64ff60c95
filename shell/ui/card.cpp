#include "shell/ui/card.h"

#include "shell/ui/theme.h"

#include <QtGui/QPainter>

namespace orv::ui {

Card::Card(QWidget *parent)
    : QFrame(parent)
    , m_radius(theme::kRadiusLarge)
{
}

void Card::setSurface(Surface surface)
{
    m_surface = surface;
    update();
}

void Card::setRadius(int radius)
{
    m_radius = radius;
    update();
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(
        theme::colour(m_surface == Surface::Raised ? theme::kBorderStrong : theme::kBorder), 1));
    painter.setBrush(
        theme::colour(m_surface == Surface::Raised ? theme::kSurfaceRaised : theme::kSurface));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

} // namespace orv::ui
