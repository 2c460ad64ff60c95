#pragma once

#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace orv::ui {
class Card;
class CardHeader;
} // namespace orv::ui

namespace orv::account {

// A card of the account screens: the card surface, its header (icon, title, subtitle) and a
// column for the content under it, padded as every card is.
struct SectionCard {
    ui::Card *card = nullptr;
    ui::CardHeader *header = nullptr;
    QVBoxLayout *content = nullptr;
};

// `iconName`: a ui::Icon name, or empty for none. `objectName` names the card for tests.
[[nodiscard]] SectionCard makeSectionCard(const QString &objectName, const QString &iconName,
                                          QWidget *parent);

} // namespace orv::account
