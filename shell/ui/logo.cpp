/*
 * Paints two brand widgets by hand with QPainter, taking colours, gradient and font from the
 * theme. LogoMark keeps a timer that does nothing but request repaints; paintEvent works out the
 * opacity from the time since setPulsing started it, so a late or dropped frame does not slow the
 * pulse. Wordmark measures and paints with the font from wordFont, which keeps the size it asks
 * for in step with what it draws.
 */
#include "shell/ui/logo.h"

#include "shell/ui/theme.h"

#include <QtCore/QDateTime>
#include <QtCore/QtMath>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

using namespace Qt::StringLiterals;

namespace orv::ui {

namespace {

constexpr QStringView kFirstWord = u"ORVANTA";
// The leading space belongs to this word, so the gap is counted by text() and drawn along with it.
constexpr QStringView kSecondWord = u" GLOBAL";

} // namespace

LogoMark::LogoMark(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setObjectName(u"logo-mark"_s);
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    // Twenty-five frames a second are plenty for a slow breath.
    m_pulse.setInterval(40);
    connect(&m_pulse, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void LogoMark::setPulsing(bool pulsing)
{
    // A repeated call with the same state must not reset m_pulseStart, or the pulse would jump
    // back to full opacity.
    if (pulsing == m_pulse.isActive())
        return;
    if (pulsing) {
        m_pulseStart = QDateTime::currentMSecsSinceEpoch();
        m_pulse.start();
    } else {
        m_pulse.stop();
    }
    // After a stop no timer tick follows, so this repaint brings the mark back to full opacity.
    update();
}

void LogoMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_pulse.isActive()) {
        const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - m_pulseStart;
        const qreal phase = qreal(elapsed % kPulsePeriodMs) / kPulsePeriodMs;
        // The cosine runs the opacity between 1.0 and 0.55: at 0 ms it is 1.0, at 450 ms 0.775, at
        // 900 ms 0.55, and at 1800 ms it is back at 1.0 without a jump.
        p.setOpacity(0.55 + 0.45 * (0.5 + 0.5 * qCos(phase * 2 * M_PI)));
    }
    const qreal s = m_size;
    const QRectF box(0, 0, s, s);
    const QLinearGradient gradient = theme::primaryGradient(0, s);

    // The same proportions as the application icon (a 64-unit square).
    const qreal unit = s / 64.0;
    const QPointF centre = box.center();
    p.setPen(QPen(QBrush(gradient), 5 * unit));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 17 * unit, 17 * unit);

    p.save();
    // setOpacity replaces the current value, so the pulse's opacity is multiplied in; restore()
    // then gives the centre dot the undimmed one.
    p.setOpacity(p.opacity() * 0.55);
    p.setPen(QPen(QBrush(gradient), 3 * unit, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(centre.x(), 9 * unit), QPointF(centre.x(), 55 * unit));
    p.drawLine(QPointF(9 * unit, centre.y()), QPointF(55 * unit, centre.y()));
    p.restore();

    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(centre, 5 * unit, 5 * unit);
}

Wordmark::Wordmark(int pixelSize, QWidget *parent)
    : QWidget(parent)
    , m_pixelSize(pixelSize)
{
    setObjectName(u"wordmark"_s);
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString Wordmark::text()
{
    return kFirstWord.toString() + kSecondWord.toString();
}

QFont Wordmark::wordFont() const
{
    QFont f = theme::font(m_pixelSize, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, m_pixelSize * 0.08);
    return f;
}

QSize Wordmark::sizeHint() const
{
    const QFontMetrics metrics(wordFont());
    return {metrics.horizontalAdvance(text()) + 2, metrics.height()};
}

void Wordmark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(wordFont());
    const QFontMetrics metrics(wordFont());
    // Centres the line vertically: with a height of 30, a line height of 20 and an ascent of 16,
    // the baseline is at 5 + 16 = 21.
    const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    p.setPen(theme::colour(theme::kTextPrimary));
    p.drawText(QPoint(0, baseline), kFirstWord.toString());
    p.setPen(theme::colour(theme::kAccent));
    p.drawText(QPoint(metrics.horizontalAdvance(kFirstWord.toString()), baseline),
               kSecondWord.toString());
}

} // namespace orv::ui
