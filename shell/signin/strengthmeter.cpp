/*
 * Draws a score as a row of rounded bars. setScore() stores the clamped value and requests a
 * repaint; paintEvent() then asks barColour() for each bar, which takes the shared lit colour from
 * litColour().
 */
#include "shell/signin/strengthmeter.h"

#include "shell/ui/theme.h"

#include <QtGui/QPainter>

namespace orv {

namespace {

constexpr int kBarHeight = 4;
constexpr int kGap = 6;

} // namespace

StrengthMeter::StrengthMeter(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

void StrengthMeter::setScore(int score)
{
    // Clamping comes before the comparison, so a 7 after a 4 counts as unchanged and causes no
    // repaint.
    score = qBound(0, score, kBars);
    if (score == m_score)
        return;
    m_score = score;
    update();
}

QColor StrengthMeter::litColour(int score)
{
    if (score >= kBars)
        return theme::colour(theme::kSuccess);
    if (score >= 2)
        return theme::colour(theme::kAccent);
    return theme::colour(theme::kWarning);
}

QColor StrengthMeter::barColour(int index, int score)
{
    return index < score ? litColour(score) : theme::colour(theme::kBorderStrong);
}

QSize StrengthMeter::sizeHint() const
{
    return {160, kBarHeight};
}

void StrengthMeter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Three gaps separate four bars: at a width of 160 this is (160 - 18) / 4 = 35.5, with bars
    // starting at 0, 41.5, 83 and 124.5, and the last ending exactly at 160. Dividing as integers
    // would give 35 and leave two pixels unused at the right.
    const qreal barWidth = (width() - kGap * (kBars - 1)) / qreal(kBars);
    const qreal top = (height() - kBarHeight) / 2.0;
    for (int i = 0; i < kBars; ++i) {
        painter.setBrush(barColour(i, m_score));
        painter.drawRoundedRect(QRectF(i * (barWidth + kGap), top, barWidth, kBarHeight),
                                kBarHeight / 2.0, kBarHeight / 2.0);
    }
}

} // namespace orv
