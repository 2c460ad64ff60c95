/*
 * Presents the current matches of a list field and paints them. The model keeps a pointer to the
 * field's options and a list of indexes into it, so each lookup goes from row to index to option
 * through optionAt or rowOf. The delegate reads label, hint and chosen state back through data and
 * lays them out from the right edge inwards.
 */
#include "shell/ui/listfieldrows.h"

#include "shell/ui/icon.h"
#include "shell/ui/theme.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

using namespace Qt::StringLiterals;

namespace orv::ui {

namespace {

constexpr int kCheckSize = 16;

} // namespace

ListFieldRows::ListFieldRows(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ListFieldRows::show(const QList<ListOption> *options, QList<qsizetype> rows,
                         const QString &chosen)
{
    beginResetModel();
    // The pointer is kept, not a copy. With rows {4, 9}, row 1 shows option 9, so indexes and
    // options must be replaced together.
    m_options = options;
    m_rows = std::move(rows);
    m_chosen = chosen;
    endResetModel();
}

const ListOption *ListFieldRows::optionAt(int row) const
{
    // Also covers a call before the first show and the -1 that stands for no highlighted row.
    if (m_options == nullptr || row < 0 || row >= m_rows.size())
        return nullptr;
    return &m_options->at(m_rows.at(row));
}

int ListFieldRows::rowOf(const QString &value) const
{
    // Looks through the matches alone. Before the first show there are no rows, so the null
    // m_options is not touched.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_options->at(m_rows.at(row)).value == value)
            return row;
    }
    return -1;
}

int ListFieldRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ListFieldRows::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, for which optionAt gives null and the view gets an empty value.
    const ListOption *option = optionAt(index.row());
    if (option == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return option->shownText();
    case HintRole:
        return option->hint;
    case ChosenRole:
        return !m_chosen.isNull() && option->value == m_chosen;
    default:
        return {};
    }
}

void ListFieldRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect.adjusted(theme::kSpace1, 1, -theme::kSpace1, -1);
    if (option.state.testFlag(QStyle::State_Selected)) {
        QPainterPath path;
        path.addRoundedRect(QRectF(row), theme::kRadiusSmall, theme::kRadiusSmall);
        painter->fillPath(path, theme::colour(theme::kSurfaceHover));
    }

    QRect text = row.adjusted(theme::kSpace3, 0, -theme::kSpace3, 0);
    const bool chosen = index.data(ListFieldRows::ChosenRole).toBool();
    if (chosen) {
        // A QRect includes its right edge, hence the + 1: with text.right() at 299 the mark covers
        // 284 to 299.
        const QRect check(text.right() - kCheckSize + 1, text.center().y() - kCheckSize / 2,
                          kCheckSize, kCheckSize);
        painter->drawPixmap(check,
                            Icon::pixmap(u"check"_s, kCheckSize, theme::colour(theme::kAccent),
                                         painter->device()->devicePixelRatioF()));
        text.setRight(check.left() - theme::kSpace2);
    }

    // The hint keeps its full width; the label gives way and is elided.
    const QString hint = index.data(ListFieldRows::HintRole).toString();
    if (!hint.isEmpty()) {
        const QFont hintFont = theme::font(theme::kFontSmall);
        const int hintWidth = QFontMetrics(hintFont).horizontalAdvance(hint);
        painter->setFont(hintFont);
        painter->setPen(theme::colour(theme::kTextMuted));
        painter->drawText(text, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, hint);
        // Takes the hint's width and a gap off the space left for the label.
        text.setRight(text.right() - hintWidth - theme::kSpace3);
    }

    const QFont labelFont = theme::font(theme::kFontBody, chosen ? QFont::DemiBold : QFont::Normal);
    painter->setFont(labelFont);
    painter->setPen(theme::colour(chosen ? theme::kAccent : theme::kTextPrimary));
    // Measured last and in the font it is drawn in, when the check mark and the hint have taken
    // their room.
    const QString label =
        QFontMetrics(labelFont).elidedText(index.data().toString(), Qt::ElideRight, text.width());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    painter->restore();
}

QSize ListFieldRowDelegate::sizeHint(const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    Q_UNUSED(index);
    // The field relies on one height for its uniform rows and for sizing the popup, so it must not
    // depend on the index.
    return {option.rect.width(), kRowHeight};
}

} // namespace orv::ui
