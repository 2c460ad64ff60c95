/*
 * Paints a rounded placeholder bar with a light band moving across it. The animation runs from 0
 * to 1, each change asks for a repaint, and the paint code turns the current value into the band's
 * position. Showing the widget starts the animation and hiding it stops it.
 */
#include "shell/ui/skeleton.h"

#include "shell/ui/theme.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace orv::ui {

Skeleton::Skeleton(int height, QWidget *parent)
    : QWidget(parent)
    , m_radius(qMin(height / 2, theme::kRadiusSmall))
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    m_sheen.setStartValue(0.0);
    m_sheen.setEndValue(1.0);
    m_sheen.setDuration(kSheenMs);
    // -1 loops until stop() is called, which hideEvent does.
    m_sheen.setLoopCount(-1);
    connect(&m_sheen, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Skeleton::setRadius(int radius)
{
    m_radius = radius;
    update();
}

QSize Skeleton::sizeHint() const
{
    return {120, height()};
}

void Skeleton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, theme::colour(theme::kSkeleton));

    // A band a little wider than a third of the shape sweeps from beyond the left edge to beyond
    // the right one.
    const qreal band = qMax<qreal>(80, width() * 0.4);
    const qreal t = m_sheen.currentValue().toReal();
    // At a width of 300 the band is 120 and its centre runs from -120 to 420. The gradient reaches
    // 60 to either side, so at both ends it lies outside the shape and the loop restarts without a
    // visible jump.
    const qreal centre = -band + t * (width() + 2 * band);
    QLinearGradient sheen(centre - band / 2, 0, centre + band / 2, 0);
    sheen.setColorAt(0, theme::withAlpha(theme::kSkeletonSheen, 0));
    sheen.setColorAt(0.5, theme::colour(theme::kSkeletonSheen));
    sheen.setColorAt(1, theme::withAlpha(theme::kSkeletonSheen, 0));
    painter.fillPath(shape, sheen);
}

void Skeleton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_sheen.start();
}

void Skeleton::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_sheen.stop();
}

} // namespace orv::ui
