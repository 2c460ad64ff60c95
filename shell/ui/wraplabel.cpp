#include "shell/ui/wraplabel.h"

#include <QtCore/QEvent>

namespace orv::ui {

WrapLabel::WrapLabel(QWidget *parent)
    : WrapLabel(QString(), parent)
{
}

WrapLabel::WrapLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

int WrapLabel::heightForWidth(int width) const
{
    // The text is the only input that changes without an event; fonts, margins and styles
    // arrive through changeEvent.
    if (text() != m_measuredText) {
        m_measuredText = text();
        m_entries[0] = m_entries[1] = {};
    }
    for (const Entry &entry : m_entries) {
        if (entry.width == width)
            return entry.height;
    }
    const int height = QLabel::heightForWidth(width);
    m_entries[m_next] = {width, height};
    m_next = 1 - m_next;
    return height;
}

void WrapLabel::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
        m_entries[0] = m_entries[1] = {};
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

} // namespace orv::ui
