/*
 * Turns a QTableView into a whole-row list whose column layout comes from the model. Keys, cursor
 * moves and the empty state go to the behaviour object, cell painting to the delegate, which also
 * holds the hovered row. applyColumns lays the columns out again after a new model, a model reset
 * or a change in m_hidden, because the header loses its settings when it rebuilds its sections.
 * The focus ring and hover repaints work on full row rectangles in viewport coordinates, beyond
 * what single cells cover.
 */
#include "shell/ui/listtable.h"

#include "shell/ui/focusring.h"
#include "shell/ui/listbehaviour.h"
#include "shell/ui/listdelegate.h"
#include "shell/ui/listmodel.h"
#include "shell/ui/theme.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHeaderView>

using namespace Qt::StringLiterals;

namespace orv::ui {

namespace {

constexpr int kHeaderHeight = 40;

// Column labels in the caption style on the view's surface, with a hairline under them; the
// sections are neither clickable nor movable.
class ListHeader final : public QHeaderView {
public:
    explicit ListHeader(QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
        , m_font(theme::font(theme::kFontCaption, QFont::DemiBold))
    {
        setSectionsClickable(false);
        setSectionsMovable(false);
        setHighlightSections(false);
    }

    // Keeps the width the base class computes and pins the height to 40 pixels, whatever the
    // caption font measures.
    QSize sizeHint() const override { return {QHeaderView::sizeHint().width(), kHeaderHeight}; }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // The painter belongs to the caller, so the font and pen set here are put back before
        // returning.
        painter->save();
        painter->fillRect(rect, theme::colour(theme::kSurface));
        // QRect::bottom() is the last pixel row inside the rectangle: a section 40 high starting
        // at y 0 gives 39, so the hairline stays within the section.
        painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1),
                          theme::colour(theme::kBorderStrong));
        const QString text =
            ListDelegate::oneLine(model()->headerData(logicalIndex, orientation()).toString());
        // An alignment the model leaves unset converts to 0, so only the vertical centring added
        // below remains.
        const auto align = Qt::Alignment(
            model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole).toInt());
        const QRect label = rect.adjusted(theme::kSpace3, 0, -theme::kSpace3, 0);
        painter->setFont(m_font);
        painter->setPen(theme::colour(theme::kTextMuted));
        painter->drawText(label, int(align | Qt::AlignVCenter),
                          QFontMetrics(m_font).elidedText(text, Qt::ElideRight, label.width()));
        painter->restore();
    }

private:
    QFont m_font;
};

} // namespace

ListTable::ListTable(QWidget *parent)
    : QTableView(parent)
    , m_delegate(new ListDelegate(ListDelegate::Form::Cell, this))
    , m_behaviour(new ListBehaviour(this, [this](const QString &id) { Q_EMIT rowActivated(id); }))
{
    setObjectName(u"list-table"_s);
    // Must come before the horizontalHeader() calls below, which would otherwise configure the
    // stock header that this one replaces.
    setHorizontalHeader(new ListHeader(this));
    setItemDelegate(m_delegate);
    verticalHeader()->hide();
    // Fixed, equal rows: the header then never asks the model for row sizes.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The same delegate height serves as the page divisor in moveCursor, so row layout and paging
    // agree.
    verticalHeader()->setDefaultSectionSize(m_delegate->rowHeight());
    horizontalHeader()->setMinimumSectionSize(theme::kSpace8);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Tab leaves the table instead of walking its cells.
    setTabKeyNavigation(false);
    setMouseTracking(true);
    // WA_Hover makes Qt deliver the hover events that viewportEvent turns into a hovered row.
    viewport()->setAttribute(Qt::WA_Hover);
    QPalette p = palette();
    p.setColor(QPalette::Base, theme::colour(theme::kSurface));
    setPalette(p);
}

void ListTable::setModel(QAbstractItemModel *model)
{
    // Without this, resets of the earlier model would still run applyColumns, and setting the same
    // model twice would leave two connections.
    disconnect(m_resetConnection);
    QTableView::setModel(model);
    m_behaviour->setModel(qobject_cast<ListModel *>(model));
    // The header forgets hidden sections and sizes on a reset; connected after the header's own
    // handler, so this runs once it has rebuilt its sections.
    if (model)
        m_resetConnection =
            connect(model, &QAbstractItemModel::modelReset, this, &ListTable::applyColumns);
    applyColumns();
}

ListModel *ListTable::listModel() const
{
    return m_behaviour->model();
}

void ListTable::setColumnShown(int column, bool shown)
{
    // m_hidden records the wish by column number and may name a column the model does not have
    // yet; applyColumns consults it once that column exists.
    if (shown)
        m_hidden.remove(column);
    else
        m_hidden.insert(column);
    applyColumns();
}

// Widths 0, 120 and 80 make the first column stretch and fix the other two. Widths 200 and 120
// leave none to stretch, so the last section is told to fill the rest. Without a ListModel it
// returns early, and m_hidden keeps its entries for the next one.
void ListTable::applyColumns()
{
    ListModel *model = listModel();
    if (!model)
        return;
    QHeaderView *header = horizontalHeader();
    bool anyStretch = false;
    // Only what differs: every change of the header lays its sections out again.
    for (int c = 0; c < model->columnCount(); ++c) {
        const int width = model->column(c).width;
        anyStretch = anyStretch || width == 0;
        const auto mode = width > 0 ? QHeaderView::Fixed : QHeaderView::Stretch;
        if (header->sectionResizeMode(c) != mode)
            header->setSectionResizeMode(c, mode);
        if (width > 0 && header->sectionSize(c) != width)
            header->resizeSection(c, width);
        if (isColumnHidden(c) != m_hidden.contains(c))
            setColumnHidden(c, m_hidden.contains(c));
    }
    // The two flags should be opposites, so equal values mean the header needs switching.
    if (header->stretchLastSection() == anyStretch)
        header->setStretchLastSection(!anyStretch);
}

void ListTable::setEmptyState(EmptyState *state)
{
    m_behaviour->setEmptyState(state);
}

EmptyState *ListTable::emptyState() const
{
    return m_behaviour->emptyState();
}

bool ListTable::isShowingEmptyState() const
{
    return m_behaviour->isShowingEmptyState();
}

int ListTable::firstShownColumn() const
{
    const int count = model() ? model()->columnCount() : 0;
    for (int c = 0; c < count; ++c) {
        if (!isColumnHidden(c))
            return c;
    }
    // With no model, or with all columns hidden, moveCursor still gets a column number to pass on.
    return 0;
}

void ListTable::keyPressEvent(QKeyEvent *event)
{
    if (!m_behaviour->keyPress(event))
        QTableView::keyPressEvent(event);
}

QModelIndex ListTable::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const QModelIndex current = currentIndex();
    // Keeps the current column so that moving up or down does not jump sideways, unless that
    // column has been hidden since. The page size below counts whole rows: a viewport 500 high
    // with rows of 48 gives 10.
    const int column = current.isValid() && !isColumnHidden(current.column()) ? current.column()
                                                                              : firstShownColumn();
    // The same values (checked in ListView).
    return m_behaviour->move(ListBehaviour::Move(action),
                             viewport()->height() / m_delegate->rowHeight(), column);
}

void ListTable::paintEvent(QPaintEvent *event)
{
    // Cells first, then the ring, or the cell backgrounds would cover it.
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !showsFocusRing(this))
        return;
    QPainter painter(viewport());
    // The position is relative to the viewport, so the ring scrolls with its row. Pulling it in by
    // one pixel on each side turns 800 by 48 into 798 by 46.
    const QRect row(0, rowViewportPosition(current.row()), viewport()->width(),
                    rowHeight(current.row()));
    paintFocusRing(painter, QRectF(row.adjusted(1, 1, -1, -1)), theme::kRadiusSmall);
}

bool ListTable::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        // rowAt gives -1 below the last row, which clears the hover just as leaving the viewport
        // does.
        setHoveredRow(rowAt(static_cast<QHoverEvent *>(event)->position().toPoint().y()));
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        setHoveredRow(-1);
        break;
    default:
        break;
    }
    return QTableView::viewportEvent(event);
}

// Going from row 3 to row 5 repaints those two rows alone; -1 stands for no row and is skipped. An
// unchanged row returns early, so mouse moves within one row request no repaint here.
void ListTable::setHoveredRow(int row)
{
    const int previous = m_delegate->hoveredRow();
    if (row == previous)
        return;
    m_delegate->setHoveredRow(row);
    for (const int r : {previous, row}) {
        if (r >= 0)
            viewport()->update(QRect(0, rowViewportPosition(r), viewport()->width(), rowHeight(r)));
    }
}

// The ring spans the whole row, beyond the cells Qt repaints for a new current index.
void ListTable::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    viewport()->update();
}

// A focus change can alter whether paintEvent draws the ring, and the ring spans more than the
// current cell, so the whole viewport is redrawn.
void ListTable::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
}

void ListTable::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

} // namespace orv::ui
