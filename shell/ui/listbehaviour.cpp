/*
 * Adds shared list behaviour to an item view from outside, without subclassing it. Clicks and
 * Enter both end in activate(), which checks the row and hands its id to the callback. Changes of
 * the model all end in refresh(), which derives the sheen, the empty state and the focus policy
 * from the model as it is now, so it can run any number of times. keyPress() and move() act only
 * when called; the event filter sees to resizing and to focus arriving.
 */
#include "shell/ui/listbehaviour.h"

#include "shell/ui/emptystate.h"
#include "shell/ui/listdelegate.h"
#include "shell/ui/listmodel.h"
#include "shell/ui/skeleton.h"

#include <QtGui/QKeyEvent>

namespace orv::ui {

ListBehaviour::ListBehaviour(QAbstractItemView *view, std::function<void(const QString &)> activate)
    : QObject(view)
    , m_view(view)
    , m_activate(std::move(activate))
    , m_focusPolicy(view->focusPolicy())
{
    connect(view, &QAbstractItemView::clicked, this, &ListBehaviour::activate);
    view->installEventFilter(this);
    m_sheen.setStartValue(0.0);
    m_sheen.setEndValue(1.0);
    m_sheen.setDuration(Skeleton::kSheenMs);
    m_sheen.setLoopCount(-1);
    connect(&m_sheen, &QVariantAnimation::valueChanged, this, [this](const QVariant &phase) {
        // The delegate is looked up on each tick, so the view may change it at any time; one of
        // another type is passed over.
        if (auto *delegate = qobject_cast<ListDelegate *>(m_view->itemDelegate()))
            delegate->setSheen(phase.toReal(), m_view->viewport()->width());
        if (m_view->isVisible())
            m_view->viewport()->update();
    });
}

void ListBehaviour::setModel(ListModel *model)
{
    // Only the connections to the earlier model are dropped; those for clicks and the sheen last
    // as long as this object.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_model = model;
    if (model) {
        const auto update = [this] { refresh(); };
        // QPointer is already null when destroyed() is emitted, so that refresh() sees no model:
        // it stops the sheen and hides the empty state.
        m_connections << connect(model, &QAbstractItemModel::modelReset, this, update)
                      << connect(model, &QAbstractItemModel::rowsInserted, this, update)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, update)
                      << connect(model, &QAbstractItemModel::layoutChanged, this, update)
                      << connect(model, &QObject::destroyed, this, update);
    }
    refresh();
}

void ListBehaviour::setEmptyState(EmptyState *state)
{
    // Setting the same state again must not delete it.
    if (m_empty && m_empty != state)
        delete m_empty.data();
    m_empty = state;
    if (state) {
        state->setParent(m_view);
        state->setGeometry(m_view->rect());
    }
    refresh();
}

bool ListBehaviour::isShowingEmptyState() const
{
    // isHidden() rather than isVisible(): the answer holds even while the view's own window is not
    // shown yet.
    return m_empty && !m_empty->isHidden();
}

void ListBehaviour::refresh()
{
    const bool placeholder = m_model && m_model->isPlaceholder();
    if (placeholder && m_sheen.state() != QAbstractAnimation::Running) {
        m_sheen.start();
    } else if (!placeholder && m_sheen.state() == QAbstractAnimation::Running) {
        m_sheen.stop();
        // Stopping leaves the last phase in the delegate; a negative one turns the band off.
        if (auto *delegate = qobject_cast<ListDelegate *>(m_view->itemDelegate()))
            delegate->setSheen(-1, 0);
    }

    // No model does not count as empty, so a view without a ListModel keeps its focus policy and
    // shows no empty state.
    const bool empty = m_model && m_model->rowCount() == 0;
    if (m_empty) {
        m_empty->setVisible(empty);
        if (empty)
            m_empty->raise();
    }
    // An empty list is no place for the keyboard to stop: Tab goes on to the empty state's
    // action, or past it.
    if (empty && m_empty) {
        // Saved only while it is a real policy. A second refresh of a list that is still empty
        // would otherwise store NoFocus, and the view could not get its policy back.
        if (m_view->focusPolicy() != Qt::NoFocus)
            m_focusPolicy = m_view->focusPolicy();
        m_view->setFocusPolicy(Qt::NoFocus);
    } else if (m_view->focusPolicy() == Qt::NoFocus) {
        m_view->setFocusPolicy(m_focusPolicy);
    }
}

bool ListBehaviour::isActivatable(int row) const
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return false;
    return m_model->flags(m_model->index(row, 0)).testFlag(Qt::ItemIsEnabled);
}

void ListBehaviour::activate(const QModelIndex &index) const
{
    if (index.isValid() && isActivatable(index.row()))
        m_activate(m_model->row(index.row()).id);
}

bool ListBehaviour::keyPress(QKeyEvent *event) const
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // The key counts as taken even when there is no current row or it cannot be opened.
    activate(m_view->currentIndex());
    event->accept();
    return true;
}

QModelIndex ListBehaviour::move(Move action, int pageRows, int column) const
{
    const QModelIndex current = m_view->currentIndex();
    if (!m_model)
        return current;
    const int count = m_model->rowCount();
    // Walks from `from` in steps of `step` to the first row that can be opened, or gives -1 at
    // either end. A start outside the list gives -1 at once, which covers the empty list.
    const auto seek = [this, count](int from, int step) {
        for (int row = from; row >= 0 && row < count; row += step) {
            if (isActivatable(row))
                return row;
        }
        return -1;
    };
    const int at = current.isValid() ? current.row() : -1;
    const int page = qMax(1, pageRows);
    int row = -1;
    switch (action) {
    case Move::Up:
    case Move::Previous:
        row = at < 0 ? seek(0, 1) : seek(at - 1, -1);
        break;
    case Move::Down:
    case Move::Next:
        row = seek(at + 1, 1);
        break;
    case Move::Home:
        row = seek(0, 1);
        break;
    case Move::End:
        row = seek(count - 1, -1);
        break;
    case Move::PageUp: {
        const int target = qMax(0, at - page);
        // Past the target first, then back towards the start. From row 12 with a page of 5 the
        // target is 7; if rows 0 to 7 are all disabled, the search turns and takes the first
        // enabled row below.
        row = seek(target, -1);
        if (row < 0)
            row = seek(target, 1);
        break;
    }
    case Move::PageDown: {
        const int target = qMin(count - 1, qMax(0, at + page));
        row = seek(target, 1);
        if (row < 0)
            row = seek(target, -1);
        break;
    }
    case Move::Left:
    case Move::Right:
        break;
    }
    // With nowhere to go the current index comes back unchanged, in its own column.
    return row < 0 ? current : m_view->model()->index(row, column);
}

bool ListBehaviour::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize && m_empty)
        m_empty->setGeometry(m_view->rect());
    // Arriving by keyboard on a list without a current row: the first row that can be opened
    // becomes current, so Enter works at once and the ring shows where the keyboard is.
    if (watched == m_view && event->type() == QEvent::FocusIn && m_view->selectionModel()
        && !m_view->currentIndex().isValid()
        && static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason) {
        const QModelIndex first = move(Move::Home, 1, 0);
        if (first.isValid())
            m_view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orv::ui
