#include "shell/ui/shapedtext.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QTransform>

namespace orv::ui {

namespace {

QStaticText prepared(const QString &text, const QFont &font)
{
    QStaticText shaped(text);
    shaped.setTextFormat(Qt::PlainText);
    shaped.setPerformanceHint(QStaticText::AggressiveCaching);
    shaped.prepare(QTransform(), font);
    return shaped;
}

} // namespace

void ShapedText::set(const QString &text, const QFont &font, int room, Qt::TextElideMode mode)
{
    if (m_made && room == m_room && mode == m_mode && text == m_text && font == m_font)
        return;
    m_made = true;
    m_text = text;
    m_font = font;
    m_room = room;
    m_mode = mode;
    // Most texts fit: shaped once, measured from the shaping, cut only when they do not.
    m_shaped = prepared(text, font);
    if (room >= 0 && m_shaped.size().width() > room)
        m_shaped = prepared(QFontMetrics(font).elidedText(text, mode, room), font);
}

void ShapedText::draw(QPainter &painter, const QRectF &rect, bool right) const
{
    const QSizeF size = m_shaped.size();
    painter.drawStaticText(QPointF(right ? rect.right() - size.width() : rect.left(),
                                   rect.top() + (rect.height() - size.height()) / 2),
                           m_shaped);
}

} // namespace orv::ui
