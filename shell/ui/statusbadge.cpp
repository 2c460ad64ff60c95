/*
 * Paints a pill in the tone's colours and lets the base label draw the text on top. The tone
 * reaches the text through the palette and the pill through toneColours at paint time. The dot has
 * no layout of its own: a wider left margin makes room for it, and the size hint counts that
 * margin.
 */
#include "shell/ui/statusbadge.h"

#include <QtGui/QPainter>

namespace orv::ui {

namespace {

constexpr int kHeight = 22;
constexpr int kPadding = 9;
constexpr int kDotSize = 6;
constexpr int kDotGap = 6;

} // namespace

StatusBadge::StatusBadge(const QString &text, theme::Tone tone, QWidget *parent)
    : PlainLabel(parent)
    , m_tone(tone)
{
    setTextFormat(Qt::PlainText);
    setFont(theme::font(theme::kFontCaption, QFont::DemiBold));
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(text);
    setTone(tone);
    applyMargins();
}

void StatusBadge::setTone(theme::Tone tone)
{
    m_tone = tone;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, theme::toneColours(tone).foreground);
    setPalette(p);
    update();
}

void StatusBadge::setDot(bool dot)
{
    m_dot = dot;
    applyMargins();
    // The margin has just changed the size hint, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void StatusBadge::applyMargins()
{
    // The left margin is 9 without the dot and 9 + 6 + 6 = 21 with it.
    setContentsMargins(kPadding + (m_dot ? kDotSize + kDotGap : 0), 0, kPadding, 0);
}

QSize StatusBadge::sizeHint() const
{
    const QMargins m = contentsMargins();
    return {QFontMetrics(font()).horizontalAdvance(text()) + 2 + m.left() + m.right(), kHeight};
}

QSize StatusBadge::minimumSizeHint() const
{
    return sizeHint();
}

void StatusBadge::paintEvent(QPaintEvent *event)
{
    {
        // The inner scope ends this painter before the base class paints, since a widget can have
        // one active painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const theme::ToneColours colours = theme::toneColours(m_tone);
        const QRectF pill = QRectF(0, (height() - kHeight) / 2.0, width(), kHeight);
        painter.setPen(QPen(colours.border, 1));
        painter.setBrush(colours.background);
        // The half pixel puts the 1 px border on pixel centres, which keeps it sharp.
        painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), kHeight / 2.0, kHeight / 2.0);
        if (m_dot) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colours.foreground);
            painter.drawEllipse(
                QRectF(kPadding, pill.center().y() - kDotSize / 2.0, kDotSize, kDotSize));
        }
    }
    PlainLabel::paintEvent(event);
}

} // namespace orv::ui
