#pragma once

#include "shell/ui/theme.h"

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>

// The records behind every list and table of the signed-in screens. Plain values with no widget
// in sight, so a screen's headless model fills them and its tests read them back.
namespace orv::ui {

// One row as a list or table shows it. Every text may come from the server: it is painted as
// plain text, on one line, elided to the space it gets.
struct ListRow {
    // What `rowActivated` reports; unique within one list.
    QString id;
    // Bold first line.
    QString title;
    // Muted second line; none when empty.
    QString subtitle;
    // Short right-aligned text: a date, an amount.
    QString meta;
    // A pill in `badgeTone` (a state label); none when empty.
    QString badge;
    theme::Tone badgeTone = theme::Tone::Slate;
    // A dot in the accent colour before the row: something new the user has not opened.
    bool unread = false;
    // A name of ui::Icon drawn before the texts; none when empty.
    QString iconName;
    // The tool tip; none when empty.
    QString hoverText;
    // What a screen reader says for the row; when empty it is built from the title, subtitle,
    // badge and the model's unread label.
    QString accessibleName;
    // A disabled row is painted dimmed, skipped by the keyboard and never activated.
    bool enabled = true;
    // The texts of the table form's ListColumn::Content::Cell columns, by ListColumn::cell.
    QStringList cells;

    friend bool operator==(const ListRow &, const ListRow &) = default;
};

// One column of the table form.
struct ListColumn {
    enum class Content {
        Title, // icon, unread dot, title and subtitle
        Cell,  // ListRow::cells[cell]
        Meta,  // ListRow::meta, right-aligned
        Badge, // ListRow::badge as a pill
    };

    // The header label, in the current language.
    QString header;
    Content content = Content::Cell;
    int cell = 0;
    // Width in pixels; 0 lets the column take what the others leave.
    int width = 0;

    friend bool operator==(const ListColumn &, const ListColumn &) = default;
};

} // namespace orv::ui

Q_DECLARE_METATYPE(orv::ui::ListRow)
