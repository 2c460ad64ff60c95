#pragma once

#include <QtWidgets/QListView>

namespace orv::ui {

class EmptyState;
class ListBehaviour;
class OneColumnModel;
class ListDelegate;
class ListModel;

// The list of the signed-in screens: the rows of a ui::ListModel painted by ui::ListDelegate, all
// of one height, so ten thousand rows lay out as fast as ten. No widget is made per row.
//
// Keyboard: one Tab stop (give it an accessible name with setAccessibleName); Up and Down move
// over enabled rows, Home and End, Page Up and Page Down; Enter or Return opens the current row.
// A click opens a row too. Disabled rows and placeholder rows are never opened. The focus ring
// marks the current row while the keyboard is in use.
//
// Empty: while the model has no rows (and is not showing placeholders) the empty state given to
// `setEmptyState` covers the view, and the view is no Tab stop.
class ListView final : public QListView {
    Q_OBJECT

public:
    explicit ListView(QWidget *parent = nullptr);

    // The model should be a ui::ListModel; the view does not own it. The view shows it through a
    // proxy of its first column (model()), so that a model shared with a ListTable does not
    // present its table columns to screen readers as extra list items.
    void setModel(QAbstractItemModel *model) override;
    [[nodiscard]] ListModel *listModel() const;
    [[nodiscard]] ListDelegate *listDelegate() const { return m_delegate; }

    // Takes ownership of `state`; nullptr for none.
    void setEmptyState(EmptyState *state);
    [[nodiscard]] EmptyState *emptyState() const;
    [[nodiscard]] bool isShowingEmptyState() const;

Q_SIGNALS:
    // The user opened the row with this id.
    void rowActivated(const QString &rowId);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    ListDelegate *m_delegate;
    ListBehaviour *m_behaviour;
    OneColumnModel *m_oneColumn;
};

} // namespace orv::ui
