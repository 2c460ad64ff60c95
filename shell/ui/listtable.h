#pragma once

#include <QtCore/QSet>
#include <QtWidgets/QTableView>

namespace orv::ui {

class EmptyState;
class ListBehaviour;
class ListDelegate;
class ListModel;

// The table form of ui::ListView for wide windows: the same ListModel rows, one column per
// ListColumn the screen gave the model (header labels, widths), cells painted by ListDelegate in
// its Cell form (the title column with its unread dot and icon, badge columns as pills).
//
// Rows are selected whole; hover and the focus ring cover the whole row. Keyboard, activation,
// disabled rows and the empty state follow the same rules as ListView. Columns hidden with
// `setColumnShown(column, false)` stay hidden across new rows and new columns (a column left out
// on medium widths).
class ListTable final : public QTableView {
    Q_OBJECT

public:
    explicit ListTable(QWidget *parent = nullptr);

    // The model should be a ui::ListModel; the table does not own it.
    void setModel(QAbstractItemModel *model) override;
    [[nodiscard]] ListModel *listModel() const;
    [[nodiscard]] ListDelegate *listDelegate() const { return m_delegate; }

    void setColumnShown(int column, bool shown);
    [[nodiscard]] bool isColumnShown(int column) const { return !m_hidden.contains(column); }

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
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void applyColumns();
    void setHoveredRow(int row);
    [[nodiscard]] int firstShownColumn() const;

    ListDelegate *m_delegate;
    ListBehaviour *m_behaviour;
    QSet<int> m_hidden;
    QMetaObject::Connection m_resetConnection;
};

} // namespace orv::ui
