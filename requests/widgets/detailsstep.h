#pragma once

#include "core/storage/draftstore.h"
#include "requests/catalog/catalogrecords.h"
#include "requests/wizard/requestdetails.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QGridLayout;
class QLineEdit;
class QPlainTextEdit;

namespace orv {

struct ShellContext;
class StepCard;

namespace ui {
class Field;
class ListField;
class LiveTexts;
class SegmentedControl;
} // namespace ui

// Step 3 of the request wizard: the reading and vehicle details. The fields of the flow (plus
// those the server requires) in their fixed order, each labelled, with the required mark on the
// required ones; two columns on a wide step, one on a narrow one, the notes over the full width.
//
// The reading tool is a searchable list of the catalogue's active tools, or a text field when the
// catalogue has none; the method is always a list. Plate and VIN are monospaced and turn to upper
// case as typed, the year keeps digits only, the power digits, "." and ","; every text field
// stops at its limit. The cursor stays where the user typed. Clearing a list stores an empty
// text. Values are otherwise kept as typed.
//
// Every edit by the user emits `detailsEdited` with the changed member only; `setDetails` and the
// other setters never emit. Texts follow the interface language. Main thread only; `context`
// outlives the step.
class DetailsStep final : public QWidget {
    Q_OBJECT

public:
    // Below this width of the step the fields go one per row.
    static constexpr int kTwoColumnWidth = 560;

    DetailsStep(ShellContext &context, DraftFlow flow, QWidget *parent = nullptr);

    // Shows `details` as they are, without emitting anything.
    void setDetails(const RequestDetails &details);
    // The details as shown (those given, with the user's edits since).
    [[nodiscard]] const RequestDetails &details() const { return m_details; }
    // The names of the fields the server requires (first letters lower case).
    void setRequired(const QSet<QString> &required);
    // The general catalogue's items: the tools and methods offered.
    void setItems(const QList<CatalogItem> &items);

    // The fields shown, in order.
    [[nodiscard]] QStringList shownFields() const { return m_shown; }
    // The labelled frame of a field, whichever is shown; nullptr for an unknown name.
    [[nodiscard]] ui::Field *frame(const QString &field) const;
    // The input of a field as shown (for the tool: the list or the text field).
    [[nodiscard]] QWidget *control(const QString &field) const;
    [[nodiscard]] ui::SegmentedControl *powerUnitControl() const { return m_powerUnit; }
    [[nodiscard]] StepCard *card() const { return m_card; }
    [[nodiscard]] bool isTwoColumns() const { return m_twoColumns; }

Q_SIGNALS:
    // The user changed these members (by name, as in the draft's `details`).
    void detailsEdited(const QJsonObject &changedFields);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLineEdit *addLineEdit(const QString &field);
    ui::ListField *addListField(const QString &field, const QString &objectName);
    void addFrame(const QString &field, QWidget *control, const QString &objectName);
    void relabel();
    void arrange();
    void refreshChoices();
    void typed(const QString &field, QLineEdit *edit);
    void notesTyped();
    void store(const QString &field, const QString &value);
    [[nodiscard]] bool toolIsList() const { return !m_tools.isEmpty(); }
    // The widget placed in the grid for a field.
    [[nodiscard]] QWidget *cell(const QString &field) const;

    ShellContext &m_context;
    DraftFlow m_flow;
    ui::LiveTexts *m_texts;
    StepCard *m_card;
    QGridLayout *m_grid;
    RequestDetails m_details;
    QSet<QString> m_required;
    QStringList m_tools;
    QStringList m_methods;
    QStringList m_shown;

    QHash<QString, ui::Field *> m_frames;
    QHash<QString, QLineEdit *> m_edits;
    ui::ListField *m_toolList;
    ui::ListField *m_methodList;
    ui::Field *m_toolListFrame;
    QPlainTextEdit *m_notes;
    ui::SegmentedControl *m_powerUnit;
    QWidget *m_powerRow;
    bool m_twoColumns = true;
    // While the step itself writes into its inputs: no edit of the user.
    bool m_applying = false;
};

} // namespace orv
