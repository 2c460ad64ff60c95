#pragma once

#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QStyledItemDelegate>

namespace orv::ui {

// Paints the rows of ui::ListModel from the theme, with no widget per row: in Row form (ListView)
// the whole row (unread dot, icon, bold title over a muted subtitle, meta and badge pill on the
// right); in Cell form (ListTable) the cell of each column by its ListColumn::Content. Stand-in
// rows of placeholder mode are painted as loading shapes. Every text is drawn as plain text on
// one line, cut to a bounded length and elided to its space. All rows have one height.
//
// Hover, selection and the current row come from the item state; in Cell form the view tells
// which row the mouse is over (`setHoveredRow`) so the whole row lights up, and draws the focus
// ring itself.
class ListDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Form { Row, Cell };

    static constexpr int kRowHeight = 64;
    static constexpr int kCellRowHeight = 56;
    // Longer server texts are cut before they are measured: nobody reads past this on one line.
    static constexpr int kMaxTextLength = 300;

    explicit ListDelegate(Form form, QObject *parent = nullptr);

    [[nodiscard]] Form form() const { return m_form; }
    [[nodiscard]] int rowHeight() const;

    void setHoveredRow(int row) { m_hoveredRow = row; }
    // Where the sheen over placeholder rows is, from 0 to 1 across `span` pixels of the
    // viewport; a negative phase for none.
    void setSheen(qreal phase, int span)
    {
        m_sheenPhase = phase;
        m_sheenSpan = span;
    }
    [[nodiscard]] int hoveredRow() const { return m_hoveredRow; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const override;

    // `text` as painted on one line: line breaks as spaces, at most kMaxTextLength characters.
    [[nodiscard]] static QString oneLine(const QString &text);

private:
    void paintBackground(QPainter *painter, const QStyleOptionViewItem &option, bool lit) const;
    // Unread dot, icon, title and subtitle in `rect`; returns nothing, clips to `rect`.
    void paintTitle(QPainter *painter, const QRect &rect, const QModelIndex &index,
                    bool enabled) const;
    void paintTrailing(QPainter *painter, const QRect &rect, const QModelIndex &index,
                       bool enabled) const;
    void paintBadge(QPainter *painter, const QRect &rect, const QModelIndex &index,
                    Qt::Alignment alignment, bool enabled) const;
    [[nodiscard]] int badgeWidth(const QString &text) const;
    void paintPlaceholder(QPainter *painter, const QRect &rect, int row, int content) const;

    Form m_form;
    QFont m_titleFont;
    QFont m_subtitleFont;
    QFont m_metaFont;
    QFont m_badgeFont;
    QFontMetrics m_titleMetrics;
    QFontMetrics m_subtitleMetrics;
    QFontMetrics m_metaMetrics;
    QFontMetrics m_badgeMetrics;
    int m_hoveredRow = -1;
    qreal m_sheenPhase = -1;
    int m_sheenSpan = 0;
};

} // namespace orv::ui
