/*
 * Shows the rows of a ListModel in a QListView with one height for all items. The view gets the
 * model through a one-column proxy, while the behaviour object receives the ListModel itself.
 * Keys, cursor moves and the empty state go to that object, and painting to the delegate.
 * Activation comes back through the callback given to the behaviour and leaves as rowActivated.
 */
#include "shell/ui/listview.h"

#include "shell/ui/listbehaviour.h"
#include "shell/ui/listdelegate.h"
#include "shell/ui/listmodel.h"
#include "shell/ui/theme.h"

#include <QtCore/QIdentityProxyModel>
#include <QtGui/QKeyEvent>

using namespace Qt::StringLiterals;

namespace orv::ui {

// The first column of a model, nothing else: item views' accessibility counts a list's items
// over all of its model's columns.
class OneColumnModel final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override
    {
        // A source with four columns reports 1, and one with none still reports 0.
        return qMin(1, QIdentityProxyModel::columnCount(parent));
    }
};

ListView::ListView(QWidget *parent)
    : QListView(parent)
    , m_delegate(new ListDelegate(ListDelegate::Form::Row, this))
    , m_behaviour(new ListBehaviour(this, [this](const QString &id) { Q_EMIT rowActivated(id); }))
    , m_oneColumn(new OneColumnModel(this))
{
    setObjectName(u"list-view"_s);
    setItemDelegate(m_delegate);
    // One height for every row: the view then never measures rows one by one.
    setUniformItemSizes(true);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    QPalette p = palette();
    p.setColor(QPalette::Base, theme::colour(theme::kSurface));
    setPalette(p);
}

void ListView::setModel(QAbstractItemModel *model)
{
    auto *list = qobject_cast<ListModel *>(model);
    // When another ListModel replaces the first, the view already holds this proxy, so the reset
    // sent by setSourceModel is what brings in the new rows. A model of another type empties the
    // proxy and goes to the view directly.
    m_oneColumn->setSourceModel(list);
    QListView::setModel(list ? m_oneColumn : model);
    m_behaviour->setModel(list);
}

ListModel *ListView::listModel() const
{
    return m_behaviour->model();
}

void ListView::setEmptyState(EmptyState *state)
{
    m_behaviour->setEmptyState(state);
}

EmptyState *ListView::emptyState() const
{
    return m_behaviour->emptyState();
}

bool ListView::isShowingEmptyState() const
{
    return m_behaviour->isShowingEmptyState();
}

void ListView::keyPressEvent(QKeyEvent *event)
{
    if (!m_behaviour->keyPress(event))
        QListView::keyPressEvent(event);
}

QModelIndex ListView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    // The actions are converted by number below and in ListTable, so a mismatch in one of these
    // values stops the build.
    static_assert(int(ListBehaviour::Move::Up) == MoveUp
                  && int(ListBehaviour::Move::Right) == MoveRight
                  && int(ListBehaviour::Move::Home) == MoveHome
                  && int(ListBehaviour::Move::PageDown) == MovePageDown
                  && int(ListBehaviour::Move::Previous) == MovePrevious);
    // Whole rows per page: 500 pixels at 50 a row gives 10. Column 0 is the only one the proxy
    // exposes.
    return m_behaviour->move(ListBehaviour::Move(action),
                             viewport()->height() / m_delegate->rowHeight(), 0);
}

} // namespace orv::ui
