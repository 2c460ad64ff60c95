/*
 * Builds the labels, icons and cards the detail tabs are put together from, each made under the
 * given parent. framedText() is composed from label() and a raised card, so a change to label()
 * shows there too.
 */
#include "jobs/detail/tabparts.h"

#include "shell/ui/card.h"
#include "shell/ui/icon.h"
#include "shell/ui/wraplabel.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace orv::tabparts {

QLabel *label(QWidget *parent, const QString &text, theme::TextStyle style, const QString &name)
{
    auto *label = new ui::WrapLabel(parent);
    // QLabel's default format guesses, and would render text that looks like markup as rich text;
    // plain text shows it as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    if (!name.isEmpty())
        label->setObjectName(name);
    theme::applyTextStyle(label, style);
    return label;
}

QLabel *icon(QWidget *parent, const QString &name, QRgb colour, int size)
{
    auto *label = new QLabel(parent);
    // Without a parent there is no pixel ratio to ask for, so 1.0 is used.
    label->setPixmap(ui::Icon::pixmap(name, size, QColor::fromRgba(colour),
                                      parent ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(size, size);
    return label;
}

QWidget *card(QWidget *parent, const QString &name, QVBoxLayout *&body)
{
    auto *card = new ui::Card(parent);
    card->setObjectName(name);
    // The layout belongs to the card; `body` only lends it to the caller for adding content.
    body = new QVBoxLayout(card);
    body->setContentsMargins(ui::Card::kPadding, ui::Card::kPadding, ui::Card::kPadding,
                             ui::Card::kPadding);
    body->setSpacing(theme::kSpace3);
    return card;
}

QWidget *framedText(QWidget *parent, const QString &caption, const QString &text,
                    const QString &name)
{
    auto *box = new ui::Card(parent);
    box->setSurface(ui::Card::Surface::Raised);
    box->setObjectName(name);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(theme::kSpace3, theme::kSpace3, theme::kSpace3, theme::kSpace3);
    column->setSpacing(theme::kSpace1);
    column->addWidget(label(box, caption, theme::TextStyle::Caption));
    // The inner label is named after the box: "note" gives "note-text".
    QLabel *body = label(box, text, theme::TextStyle::Body, name + QStringLiteral("-text"));
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(body);
    return box;
}

} // namespace orv::tabparts
