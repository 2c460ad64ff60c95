#pragma once

// Text from the server must read exactly as sent: a name, a note or a message holding tags is
// shown with its tags, never rendered as markup or turned into a link.

#include "tests/support/keyboardwalk.h"

#include <QtCore/QStringList>
#include <QtGui/QTextDocument>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QWidget>

namespace orvtest {

// Markup as a hostile server would send it in any text: bold, a link and a picture.
inline const QString kMarkup =
    QStringLiteral("<b>M</b><a href='https://x.invalid'>L</a><img src='x'>");

// The widgets under `root` that would render `marker` as markup: labels holding it in a format
// other than plain text, links opened from a label that holds it, tool tips Qt would read as
// markup, and rich text views holding it as source. `root` itself counts too.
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
    }
    return found;
}

// How many widgets under `root` show `marker` literally: a check that the hostile text reached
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
    }
    return shown;
}

} // namespace orvtest
