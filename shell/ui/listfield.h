#pragma once

#include "core/text/listmatch.h"

#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QListView;

namespace orv {
class I18nProvider;
}

namespace orv::ui {

class IconButton;
class ListFieldRows;
class LiveTexts;

// A searchable select (the vehicle and detail steps, any long list of choices): closed, it shows
// the icon and the label of the chosen option (or the placeholder); open, a popup under it holds
// a search box with the number of matches and the list of at most ListMatcher::kRowLimit
// matching rows. The placeholder, the search box, the empty text and the clear control's label
// come from the catalogue and follow the language until the owner sets its own.
//
// All texts, the option labels and hints included, are shown as plain text. The field never
// changes its value by itself: a choice emits valueChanged and the clear control ("Remove")
// emits cleared; the owner decides and calls setValue. Main thread only; the popup is a child
// window owned by the field, built when the list first opens (a screen holds many fields and
// opens few of them).
//
// Keys on the closed field: Down, Enter and Space open the list; a printable character opens it
// searching for that character. While open: Up/Down move the highlight by one row, Page Up/Page
// Down by eight, Enter chooses, Escape and Tab close without a change.
class ListField final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPageRows = 8;

    explicit ListField(I18nProvider &i18n, QWidget *parent = nullptr);

    // Makes a new matcher; the value stays as it is even when no option has it any more.
    void setOptions(const QList<ListOption> &options);
    [[nodiscard]] const QList<ListOption> &options() const { return m_options; }
    // Shows `value` as chosen, without emitting anything. A null string means none.
    void setValue(const QString &value);
    [[nodiscard]] QString value() const { return m_value; }
    // Whether an option has the current value.
    [[nodiscard]] bool hasSelection() const;

    void setPlaceholder(const QString &text);
    void setIconName(const QString &name);
    void setEmptyText(const QString &text);
    void setSearchPlaceholder(const QString &text);
    // The clear control's accessible name and tooltip.
    void setClearLabel(const QString &text);
    void setClearable(bool clearable);
    [[nodiscard]] bool isClearable() const { return m_clearable; }
    // Opens the list by itself while the field is enabled, has no value and more than one option.
    void setAutoOpen(bool autoOpen);
    [[nodiscard]] bool autoOpens() const { return m_autoOpen; }

    [[nodiscard]] bool isOpen() const;
    // Opens the list with `text` as the search text; typing highlights the first row, otherwise
    // the row of the current value is highlighted. Does nothing on a disabled field.
    void open(const QString &text = {}, bool byTyping = false);
    // Closes the list without a change; the search text is cleared.
    void close();

    // The closed field's text (the chosen label or the placeholder), the highlighted row (-1 when
    // none), the shown rows and the match count, as the user sees them.
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] int highlightedRow() const;
    [[nodiscard]] int rowCount() const;
    [[nodiscard]] qsizetype matchCount() const { return m_matchCount; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user chose an option (also when it is the current one).
    void valueChanged(const QString &value);
    // The user pressed the clear control.
    void cleared();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Builds the popup the first time it is needed.
    void ensurePopup();
    void showSearchPlaceholder();
    void refreshClosed();
    void search(const QString &text);
    void moveHighlight(int by);
    void highlight(int row);
    void chooseRow(int row);
    void placePopup();
    void checkAutoOpen();
    [[nodiscard]] const ListOption *chosenOption() const;

    LiveTexts *m_texts;
    QList<ListOption> m_options;
    ListMatcher m_matcher;
    QString m_value;
    QString m_placeholder;
    QString m_emptyText;
    QString m_searchPlaceholder;
    bool m_clearable = true;
    bool m_autoOpen = false;
    qsizetype m_matchCount = 0;

    QLabel *m_icon;
    QLabel *m_text;
    QLabel *m_chevron;
    IconButton *m_clear;

    // Null until the list first opens.
    QFrame *m_popup = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_count = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
    ListFieldRows *m_rows;
};

} // namespace orv::ui
