#pragma once

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtGui/QStaticText>

class QPainter;

namespace orv::ui {

// One line of plain text shaped once and kept for the paints that follow: QPainter::drawText
// shapes its text again at every paint, which for a custom-painted row or strip is most of
// what a repaint costs. Shaped again only when the text, the font or the room changes. Never
// read as markup. Main thread only.
class ShapedText final {
public:
    // Lays out `text` in `font`; where `room` is given and the text is wider, it is cut with an
    // ellipsis where `mode` says, as QFontMetrics::elidedText cuts it. Cheap when nothing changed.
    void set(const QString &text, const QFont &font, int room = -1,
             Qt::TextElideMode mode = Qt::ElideRight);
    [[nodiscard]] qreal width() const { return m_shaped.size().width(); }
    // Draws the line vertically centred in `rect`, against its left or right edge; the painter
    // must hold the font given to set().
    void draw(QPainter &painter, const QRectF &rect, bool right = false) const;

private:
    QString m_text;
    QFont m_font;
    int m_room = -1;
    Qt::TextElideMode m_mode = Qt::ElideRight;
    bool m_made = false;
    bool m_cut = false;
    qreal m_fullWidth = 0;
    QStaticText m_whole;
    // The whole text, or the cut one when it does not fit.
    QStaticText m_shaped;
};

} // namespace orv::ui
