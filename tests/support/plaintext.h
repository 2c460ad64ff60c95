#pragma once

// Text from the server must read exactly as sent: a name, a note or a message holding tags is
// shown with its tags, never rendered as markup or turned into a link.

#include "tests/support/keyboardwalk.h"

#include <QtCore/QStringList>
#include <QtGui/QTextDocument>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QWidget>

namespace orvtest {

// Calls `visit(text, role)` for each text the model behind `view` holds in its top-level cells:
// the display text and the custom roles delegates paint from (a list row keeps its subtitle and
// cells there), plus the tool tip.
template<typename Visit>
void visitItemTexts(const QAbstractItemView *view, Visit visit)
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return;
    QList<int> roles{Qt::DisplayRole, Qt::ToolTipRole};
    for (int role = Qt::UserRole; role < Qt::UserRole + 32; ++role)
        roles << role;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            for (const int role : std::as_const(roles)) {
                const QVariant value = model->data(index, role);
                if (value.typeId() == QMetaType::QString)
                    visit(value.toString(), role);
                else if (value.typeId() == QMetaType::QStringList)
                    visit(value.toStringList().join(u'\n'), role);
            }
        }
    }
}

// Markup as a hostile server would send it in any text: bold, a link and a picture.
inline const QString kMarkup =
    QStringLiteral("<b>M</b><a href='https://x.invalid'>L</a><img src='x'>");

// The widgets under `root` that would render `marker` as markup: labels holding it in a format
// other than plain text, links opened from a label that holds it, tool tips Qt would read as
// markup (a widget's own, or one an item view shows from its model), and rich text views holding
// it as source. `root` itself counts too. Item views paint their cells as plain text.
inline QStringList markupRendered(QWidget *root, const QString &marker = kMarkup)
{
    QStringList found;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *widget : std::as_const(all)) {
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (label->text().contains(marker) && label->textFormat() != Qt::PlainText)
                found << describeWidget(label) + QStringLiteral(": label format");
        }
        if (auto *edit = qobject_cast<QTextEdit *>(widget)) {
            if (edit->toHtml().contains(marker))
                found << describeWidget(edit) + QStringLiteral(": rich text source");
        }
        const QString tip = widget->toolTip();
        if (tip.contains(marker) && Qt::mightBeRichText(tip))
            found << describeWidget(widget) + QStringLiteral(": tool tip");
        if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            bool richTip = false;
            visitItemTexts(view, [&](const QString &text, int role) {
                richTip |=
                    role == Qt::ToolTipRole && text.contains(marker) && Qt::mightBeRichText(text);
            });
            if (richTip)
                found << describeWidget(view) + QStringLiteral(": item tool tip");
        }
    }
    return found;
}

// How many widgets (and texts of item views) under `root` show `marker` literally: a check that the hostile text reached
// the screen at all, so that `markupRendered` being empty means something.
inline int markupShownLiterally(QWidget *root, const QString &marker = kMarkup)
{
    int shown = 0;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *widget : std::as_const(all)) {
        if (auto *label = qobject_cast<QLabel *>(widget))
            shown += label->text().contains(marker) && label->textFormat() == Qt::PlainText;
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            shown += button->text().contains(marker);
        else if (auto *line = qobject_cast<QLineEdit *>(widget))
            shown += line->text().contains(marker);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
            shown += plain->toPlainText().contains(marker);
        else if (auto *rich = qobject_cast<QTextEdit *>(widget))
            shown += rich->toPlainText().contains(marker);
        else if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            int cells = 0;
            visitItemTexts(view, [&](const QString &text, int role) {
                cells += role != Qt::ToolTipRole && text.contains(marker);
            });
            shown += cells;
        }
    }
    return shown;
}

} // namespace orvtest
