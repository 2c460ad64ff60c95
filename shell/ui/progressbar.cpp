/*
 * Keeps one fraction in two forms: exact in m_fraction, which the painting reads, and as a whole
 * percentage in QProgressBar's value, which screen readers get. setFraction writes both, so
 * calling setValue alone would leave the drawn bar where it was.
 */
#include "shell/ui/progressbar.h"

#include "shell/ui/theme.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace orv::ui {

ProgressBar::ProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setFormat(u"%p%"_s);
    setTextVisible(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressBar::setFraction(double fraction)
{
    // A NaN would pass through clamp, since its comparisons are all false, and lround has no
    // defined result for it.
    if (std::isnan(fraction))
        fraction = 0.0;
    m_fraction = std::clamp(fraction, 0.0, 1.0);
    setValue(static_cast<int>(std::lround(m_fraction * 100.0)));
    // Going from 0.421 to 0.424 leaves the value at 42, so the repaint is not left to setValue.
    update();
}

QSize ProgressBar::sizeHint() const
{
    return {160, kHeight};
}

QSize ProgressBar::minimumSizeHint() const
{
    return {kHeight * 2, kHeight};
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, (height() - kHeight) / 2.0, width(), kHeight);
    const qreal r = kHeight / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::colour(theme::kSurfaceHover));
    painter.drawRoundedRect(track, r, r);
    if (m_fraction <= 0.0)
        return;
    // Clip to the track so that a sliver of progress keeps the track's round ends.
    QPainterPath clip;
    clip.addRoundedRect(track, r, r);
    painter.setClipPath(clip);
    // Never narrower than a full circle: 1% of a 160 px track would be 1.6 px and is drawn 8 px
    // wide.
    const qreal filled = qMax(track.width() * m_fraction, kHeight * 1.0);
    painter.setBrush(theme::primaryGradient(track.left(), track.width()));
    painter.drawRoundedRect(QRectF(track.left(), track.top(), filled, kHeight), r, r);
}

} // namespace orv::ui
