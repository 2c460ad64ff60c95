/*
 * Places child items in rows that wrap at the available width. One private pass, arrange, both
 * measures and places: heightForWidth runs it dry to learn how tall a width makes the rows, and
 * setGeometry runs it again on the real rectangle. Sharing the pass keeps the reported height in
 * step with the rows placed later. The layout owns its items.
 */
#pragma once

#include "shell/ui/theme.h"

#include <QtCore/QList>
#include <QtWidgets/QLayout>

namespace orv::test {

// Lays its items out left to right and wraps to a new line when the width runs out.
class FlowLayout final : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = theme::kSpace2)
        : QLayout(parent)
        , m_spacing(spacing)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~FlowLayout() override
    {
        // takeAt returns null once the list is empty, which ends the loop.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return static_cast<int>(m_items.size()); }
    // Null for an index out of range, which is how Qt code walking a layout finds the end.
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        // QList::takeAt must not be given an index out of range, so the bounds are tested first.
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    // The largest single item, not a whole row: any narrower and that item would not fit even
    // alone.
    QSize minimumSize() const override
    {
        QSize size;
        for (const QLayoutItem *item : m_items)
            size = size.expandedTo(item->minimumSize());
        return size;
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // Returns the height used. With spacing 8, width 210 and three items of 100 by 30, two fit
    // (108 + 100 = 208), the third wraps, and the height is 30 + 8 + 30 = 68.
    int arrange(const QRect &rect, bool place) const
    {
        // Items of a line share its height and sit centred in it.
        int y = rect.y();
        qsizetype first = 0;
        while (first < m_items.size()) {
            int x = rect.x();
            int line = 0;
            qsizetype last = first;
            for (; last < m_items.size(); ++last) {
                const QSize hint = m_items.at(last)->sizeHint();
                // The first item of a line is taken even when it is too wide; otherwise first
                // would never advance and the outer loop would not end. QRect::right() is one less
                // than x + width, hence the + 1.
                if (last > first && x + hint.width() > rect.right() + 1)
                    break;
                x += hint.width() + m_spacing;
                line = qMax(line, hint.height());
            }
            x = rect.x();
            for (qsizetype i = first; place && i < last; ++i) {
                const QSize hint = m_items.at(i)->sizeHint();
                m_items.at(i)->setGeometry(QRect(QPoint(x, y + (line - hint.height()) / 2), hint));
                x += hint.width() + m_spacing;
            }
            y += line + m_spacing;
            first = last;
        }
        // The last line added a spacing that nothing follows, so it comes off again. An empty
        // layout has none to take off.
        return m_items.isEmpty() ? 0 : y - m_spacing - rect.y();
    }

    QList<QLayoutItem *> m_items;
    int m_spacing;
};

} // namespace orv::test
