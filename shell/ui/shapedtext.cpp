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
    const bool sameText = m_made && text == m_text && font == m_font;
    const bool fits = room < 0 || m_fullWidth <= room;
    // A whole text that still fits stays as it is whatever the room: texts can be shaped before
    // their room is known (while the window waits for the server) and drawn in it later.
    if (sameText && ((!m_cut && fits) || (m_cut && room == m_room && mode == m_mode)))
        return;
    if (!sameText) {
        m_made = true;
        m_text = text;
        m_font = font;
        m_whole = prepared(text, font);
        m_fullWidth = m_whole.size().width();
    }
    m_room = room;
    m_mode = mode;
    // Most texts fit: shaped once, measured from the shaping, cut only when they do not.
    m_cut = room >= 0 && m_fullWidth > room;
    m_shaped = m_cut ? prepared(QFontMetrics(font).elidedText(text, mode, room), font) : m_whole;
}

void ShapedText::draw(QPainter &painter, const QRectF &rect, bool right) const
{
    const QSizeF size = m_shaped.size();
    painter.drawStaticText(QPointF(right ? rect.right() - size.width() : rect.left(),
                                   rect.top() + (rect.height() - size.height()) / 2),
                           m_shaped);
}

} // namespace orv::ui
