/*
 * Draws a turning arc and moves it with a timer. Each tick advances the angle and asks for a
 * repaint, which hands the angle to the static paint function; that one keeps no state, so a
 * caller can use it with an angle of its own. The timer runs between the show and hide events, and
 * the angle is kept while it is stopped.
 */
#include "shell/ui/spinner.h"

#include "shell/ui/theme.h"

#include <QtGui/QPainter>

namespace orv::ui {

Spinner::Spinner(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_colour(theme::colour(theme::kAccent))
{
    setFixedSize(size, size);
    setFocusPolicy(Qt::NoFocus);
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Wraps at a full turn: 348 + 12 becomes 0.
        m_angle = (m_angle + kStepDegrees) % 360;
        update();
    });
}

void Spinner::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

QSize Spinner::sizeHint() const
{
    return {m_size, m_size};
}

void Spinner::paint(QPainter &painter, const QRectF &rect, int angle, const QColor &colour)
{
    const qreal pen = qMax(1.5, rect.width() / 9.0);
    // A stroke is centred on its path, so half the pen is taken off each side to keep it inside
    // the rectangle.
    const QRectF ring = rect.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    QColor faint = colour;
    faint.setAlphaF(colour.alphaF() * 0.22);
    painter.setPen(QPen(faint, pen));
    painter.drawEllipse(ring);
    painter.setPen(QPen(colour, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt angles run counter-clockwise in 1/16 degree; turn clockwise.
    painter.drawArc(ring, (90 - angle) * 16, -100 * 16);
    painter.restore();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int side = qMin(width(), height());
    const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    paint(painter, square, m_angle, m_colour);
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

} // namespace orv::ui
