#pragma once

#include "shell/ui/emptystate.h"
#include "shell/ui/listmodel.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantAnimation>
#include <QtWidgets/QAbstractItemView>

#include <functional>

namespace orv::ui {

// The rules ListView and ListTable share, kept once: activation, row-wise keyboard movement
// that skips disabled rows, the sheen over placeholder rows (running only while the model shows
// them), and the empty state shown over the view while the model has no rows.
// Owned by its view (a child QObject); UI thread only.
class ListBehaviour final : public QObject {
    Q_OBJECT

public:
    // `activate` is called with the id of a row the user opened (click, Enter or Return).
    ListBehaviour(QAbstractItemView *view, std::function<void(const QString &)> activate);

    // QAbstractItemView::CursorAction, which the item views keep protected; same values.
    enum class Move { Up, Down, Left, Right, Home, End, PageUp, PageDown, Next, Previous };

    // Follows `model` (nullptr when the view's model is not a ListModel).
    void setModel(ListModel *model);
    [[nodiscard]] ListModel *model() const { return m_model; }

    // Takes ownership of `state` (deleting an earlier one); nullptr for none.
    void setEmptyState(EmptyState *state);
    [[nodiscard]] EmptyState *emptyState() const { return m_empty; }
    [[nodiscard]] bool isShowingEmptyState() const;

    // Opens the row of `index` when it is an enabled, real row.
    void activate(const QModelIndex &index) const;
    // Enter and Return open the current row; true when the key was taken.
    bool keyPress(QKeyEvent *event) const;
    // Where the keyboard moves the current row: up and down over enabled rows only, Home and End
    // to the first and last enabled ones, a page of `pageRows` at a time. Left and right stay.
    // The result keeps `column`.
    [[nodiscard]] QModelIndex move(Move action, int pageRows, int column) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    [[nodiscard]] bool isActivatable(int row) const;

    QAbstractItemView *m_view;
    std::function<void(const QString &)> m_activate;
    QPointer<ListModel> m_model;
    QPointer<EmptyState> m_empty;
    QList<QMetaObject::Connection> m_connections;
    Qt::FocusPolicy m_focusPolicy;
    QVariantAnimation m_sheen;
};

} // namespace orv::ui
