#pragma once

#include "core/text/listmatch.h"

#include <QtCore/QAbstractListModel>
#include <QtWidgets/QStyledItemDelegate>

namespace orv::ui {

// The rows a searchable list field shows: a thin view over the field's options and the indexes
// of the current matches, so a search over thousands of options only swaps an index list.
// The options are shared with the field, which keeps them alive while the model lives.
class ListFieldRows final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { HintRole = Qt::UserRole + 1, ChosenRole };

    explicit ListFieldRows(QObject *parent = nullptr);

    // Replaces everything the view shows; `chosen` is the value that carries the check mark.
    void show(const QList<ListOption> *options, QList<qsizetype> rows, const QString &chosen);
    [[nodiscard]] const ListOption *optionAt(int row) const;
    // The row of the option whose value is `value`, or -1 when it is not among the rows.
    [[nodiscard]] int rowOf(const QString &value) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const QList<ListOption> *m_options = nullptr;
    QList<qsizetype> m_rows;
    QString m_chosen;
};

// Draws one row: the label, the hint in the muted colour at the right, and a check mark on the
// chosen option. The highlighted row is the view's selected one.
class ListFieldRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 34;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace orv::ui
