/*
 * Serves rows to a table or list view from one of three sources: a complete list, a function that
 * makes a row when it is first needed, or a number of placeholder rows without content. setRows,
 * setRowSource and setPlaceholder each switch the source inside a model reset and clear what the
 * others left, so just one is in force. Reads go through rowAt, which hides whether a row was
 * given or made, but it must not be reached while placeholders are shown, since no row stands
 * behind them.
 */
#include "shell/ui/listmodel.h"

using namespace Qt::StringLiterals;

namespace orv::ui {

ListModel::ListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void ListModel::setRows(QList<ListRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_made.clear();
    m_make = {};
    m_sourceCount = 0;
    // Counted from m_rows, as the parameter has been moved from by now.
    m_madeCount = int(m_rows.size());
    m_placeholderRows = 0;
    endResetModel();
}

void ListModel::setRowSource(int count, RowMaker make)
{
    beginResetModel();
    m_rows.clear();
    m_made.clear();
    m_make = std::move(make);
    m_sourceCount = qMax(0, count);
    m_madeCount = 0;
    m_placeholderRows = 0;
    endResetModel();
}

// Expects a row in range. The reference points into m_rows or m_made, so it must not be kept
// across a call that may change either, such as rowAt for another row or rows().
const ListRow &ListModel::rowAt(int row) const
{
    // With a source, m_rows stays empty until rows() fills it completely; from then on this branch
    // answers and m_make is no longer called.
    if (!m_make || row < m_rows.size())
        return m_rows.at(row);
    auto found = m_made.find(row);
    if (found == m_made.end()) {
        found = m_made.insert(row, m_make(row));
        ++m_madeCount;
    }
    return *found;
}

const QList<ListRow> &ListModel::rows() const
{
    // Completes a source on demand. With 500 rows of which 20 have been made, the loop takes those
    // 20 from m_made and makes the other 480; later calls return the full list at once.
    if (m_make && m_rows.size() < m_sourceCount) {
        QList<ListRow> all;
        all.reserve(m_sourceCount);
        for (int i = 0; i < m_sourceCount; ++i)
            all.append(rowAt(i));
        m_rows = std::move(all);
        m_made.clear();
    }
    return m_rows;
}

ListRow ListModel::row(int row) const
{
    // Placeholders count in rowCount but have no row to return, so they give an empty row, as does
    // a row out of range.
    return row >= 0 && row < rowCount() && m_placeholderRows == 0 ? rowAt(row) : ListRow{};
}

int ListModel::indexOf(const QString &id) const
{
    // Searching by id needs the full list, so on a row source this makes all the rows not made
    // yet. The first match wins, and placeholders give -1.
    const QList<ListRow> &all = rows();
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).id == id)
            return i;
    }
    return -1;
}

void ListModel::setPlaceholder(int count)
{
    beginResetModel();
    m_rows.clear();
    m_made.clear();
    m_make = {};
    m_sourceCount = 0;
    m_madeCount = 0;
    m_placeholderRows = qMax(0, count);
    endResetModel();
}

void ListModel::setColumns(QList<ListColumn> columns)
{
    // With an unchanged number of columns the view is only told to redraw, which keeps its
    // selection. Another number changes the model's shape and needs the reset below, and so does
    // an empty list, which has no last section to name.
    if (columns.size() == m_columns.size() && !columns.isEmpty()) {
        m_columns = std::move(columns);
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

ListColumn ListModel::column(int column) const
{
    if (column >= 0 && column < m_columns.size())
        return m_columns.at(column);
    // Without columns the one column is the whole row.
    ListColumn whole;
    whole.content = ListColumn::Content::Title;
    return whole;
}

void ListModel::setUnreadLabel(const QString &label)
{
    m_unreadLabel = label;
    // The label is part of the accessible text alone, so just that role is announced as changed.
    if (rowCount() > 0 && m_placeholderRows == 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::AccessibleTextRole});
}

// The row's own name wins. Otherwise the filled parts are joined: title "Report", no subtitle,
// badge "New" and an unread label "unread" give "Report, New, unread".
QString ListModel::accessibleName(const ListRow &row) const
{
    if (!row.accessibleName.isEmpty())
        return row.accessibleName;
    QStringList parts;
    for (const QString &part : {row.title, row.subtitle, row.badge}) {
        if (!part.isEmpty())
            parts << part;
    }
    if (row.unread && !m_unreadLabel.isEmpty())
        parts << m_unreadLabel;
    return parts.join(u", "_s);
}

int ListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    if (m_placeholderRows > 0)
        return m_placeholderRows;
    // The source's count is known up front, so the view can size itself without a row being made.
    return m_make ? m_sourceCount : int(m_rows.size());
}

int ListModel::columnCount(const QModelIndex &parent) const
{
    // Never less than one, so that rows still show when no columns are set.
    return parent.isValid() ? 0 : qMax(1, int(m_columns.size()));
}

QVariant ListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    // Answered before the placeholder test and before rowAt, so placeholder rows have it too and
    // asking makes no row.
    if (role == ContentRole)
        return int(column(index.column()).content);
    // Has to come before rowAt, as there are no rows to read here.
    if (m_placeholderRows > 0)
        return role == PlaceholderRole ? QVariant(true) : QVariant();

    const ListRow &row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        const ListColumn c = column(index.column());
        switch (c.content) {
        case ListColumn::Content::Title:
            return row.title;
        case ListColumn::Content::Cell:
            // value() gives an empty text when the row has no such cell.
            return row.cells.value(c.cell);
        case ListColumn::Content::Meta:
            return row.meta;
        case ListColumn::Content::Badge:
            return row.badge;
        }
        return {};
    }
    case Qt::ToolTipRole:
        return row.hoverText.isEmpty() ? QVariant() : QVariant(row.hoverText);
    case Qt::AccessibleTextRole:
        return accessibleName(row);
    case IdRole:
        return row.id;
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case MetaRole:
        return row.meta;
    case BadgeRole:
        return row.badge;
    case BadgeToneRole:
        return int(row.badgeTone);
    case UnreadRole:
        return row.unread;
    case IconNameRole:
        return row.iconName;
    case EnabledRole:
        return row.enabled;
    case CellsRole:
        return row.cells;
    case PlaceholderRole:
        return false;
    default:
        return {};
    }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Without columns there is no header text either, although columnCount says one.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_columns.at(section).header;
    if (role == Qt::TextAlignmentRole) {
        // Headers over Meta columns are aligned right, the others left.
        const bool right = m_columns.at(section).content == ListColumn::Content::Meta;
        return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

Qt::ItemFlags ListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || m_placeholderRows > 0 || index.row() >= rowCount())
        return Qt::NoItemFlags;
    // On a row source this makes the row, since the flag is part of it. A row that is not enabled
    // gets no flags at all, so it can be neither highlighted nor chosen.
    if (!rowAt(index.row()).enabled)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace orv::ui
