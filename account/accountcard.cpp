/*
 * Builds a framed section in which an outer column holds the header and, below it, an inner column
 * that is returned empty for the caller to fill.
 */
#include "account/accountcard.h"

#include "shell/ui/card.h"
#include "shell/ui/cardheader.h"
#include "shell/ui/theme.h"

#include <QtWidgets/QBoxLayout>

namespace orv::account {

SectionCard makeSectionCard(const QString &objectName, const QString &iconName, QWidget *parent)
{
    SectionCard section;
    section.card = new ui::Card(parent);
    section.card->setObjectName(objectName);
    auto *column = new QVBoxLayout(section.card);
    column->setContentsMargins(ui::Card::kPadding, ui::Card::kPadding, ui::Card::kPadding,
                               ui::Card::kPadding);
    column->setSpacing(theme::kSpace4);
    section.header = new ui::CardHeader({}, {}, section.card);
    if (!iconName.isEmpty())
        section.header->setIconName(iconName);
    column->addWidget(section.header);
    // Has no parent yet; addLayout() below hands it to the outer column, so widgets added later
    // become children of the card.
    section.content = new QVBoxLayout;
    section.content->setSpacing(theme::kSpace3);
    column->addLayout(section.content);
    return section;
}

} // namespace orv::account
