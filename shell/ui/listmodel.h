#pragma once

#include "shell/ui/listrow.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QHash>

#include <functional>

namespace orv::ui {

// The item model behind ui::ListView and ui::ListTable: a list of ListRow, one row each, and the
// columns of the table form (one unnamed column when the screen gives none). Widget-free, so a
// screen's headless model may own one.
//
// `setRows` replaces everything with one model reset, however many rows there are.
// `setRowSource` does the same with rows made on first use (by the views as they paint, by the
// screen reader as it asks): a list of thousands then costs only the rows on screen. Placeholder
// mode stands in `count` rows that views paint as loading shapes; they are neither selectable
// nor activatable, and the next `setRows` (or `setPlaceholder(0)`) ends it.
//
// Roles: Qt::DisplayRole is the title (in a Cell column its text, in a Meta or Badge column that
// text), Qt::ToolTipRole the hover text, Qt::AccessibleTextRole the accessible name (given or
// built), and one role per other field below. UI thread only.
class ListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        MetaRole,
        BadgeRole,
        BadgeToneRole, // int of theme::Tone
        UnreadRole,
        IconNameRole,
        EnabledRole,
        CellsRole,
        PlaceholderRole, // true on the stand-in rows of placeholder mode
        ContentRole,     // int of the column's ListColumn::Content
    };

    explicit ListModel(QObject *parent = nullptr);

    void setRows(QList<ListRow> rows);
    // `count` rows, row `i` made by `make(i)` when first needed and kept until the next reset.
    // `make` must give the same row for the same index until then.
    using RowMaker = std::function<ListRow(int)>;
    void setRowSource(int count, RowMaker make);
    // Every row (made now if it was not yet).
    [[nodiscard]] const QList<ListRow> &rows() const;
    // How many rows were made so far (all of them after setRows).
    [[nodiscard]] int madeRows() const { return m_madeCount; }
    // The row at `row`; an empty record outside the list.
    [[nodiscard]] ListRow row(int row) const;
    // The row number of `id`, or -1.
    [[nodiscard]] int indexOf(const QString &id) const;

    // Enters placeholder mode with `count` rows (0 leaves it with an empty list).
    void setPlaceholder(int count);
    [[nodiscard]] bool isPlaceholder() const { return m_placeholderRows > 0; }

    // Same number of columns: only the headers change (a language switch keeps the rows and the
    // selection). Another number: a reset.
    void setColumns(QList<ListColumn> columns);
    [[nodiscard]] const QList<ListColumn> &columns() const { return m_columns; }
    [[nodiscard]] ListColumn column(int column) const;

    // The word for an unread row in built accessible names ("unread"), in the current language.
    void setUnreadLabel(const QString &label);
    [[nodiscard]] QString unreadLabel() const { return m_unreadLabel; }
    // The accessible name of `row`: its own, or its texts joined with ", ".
    [[nodiscard]] QString accessibleName(const ListRow &row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index,
                                int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    [[nodiscard]] const ListRow &rowAt(int row) const;

    // The rows given, or while a row source is set, every row once all were asked for.
    mutable QList<ListRow> m_rows;
    // While a row source is set: its rows made so far, by index.
    mutable QHash<int, ListRow> m_made;
    mutable int m_madeCount = 0;
    int m_sourceCount = 0;
    RowMaker m_make;
    QList<ListColumn> m_columns;
    QString m_unreadLabel;
    int m_placeholderRows = 0;
};

} // namespace orv::ui
