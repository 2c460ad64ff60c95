/*
 * Builds the inputs for a request's details, lays them out in one or two columns and reports what
 * the user changes, one field at a time. The inputs are made once in the constructor; later calls
 * only fill, hide and place them again. User edits end in `store`, which updates `m_details` and
 * emits, texts passing through `filterDetailInput` first. Values from outside come through
 * `setDetails`, which raises `m_applying` so that inputs that also signal changes made by the
 * program stay silent. The tool has two frames, a list and a text field, and `toolIsList` decides
 * which of them the other methods see.
 */
#include "requests/widgets/detailsstep.h"

#include "core/i18n/i18nprovider.h"
#include "requests/widgets/stepcard.h"
#include "shell/shellcontext.h"
#include "shell/ui/field.h"
#include "shell/ui/listfield.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/segmentedcontrol.h"
#include "shell/ui/theme.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QResizeEvent>
#include <QtGui/QTextBlock>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// A text input as tall as a list field, so the two line up side by side.
constexpr int kInputHeight = 40;
constexpr int kNotesLines = 3;

QFont monospaced()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(theme::kFontBody);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

// The options of a list field: the choices, and the stored value when no choice has it (chosen
// from an earlier catalogue, or typed while the tool was a text field), so it stays visible.
QList<ListOption> optionsWith(const QStringList &choices, const QString &value)
{
    QStringList values = choices;
    if (!value.isEmpty() && !values.contains(value))
        values.append(value);
    // With the choices A and B and the stored value C the list offers A, B, C; with the stored
    // value B, or none, it stays A, B.
    return plainOptions(values);
}

} // namespace

DetailsStep::DetailsStep(ShellContext &context, DraftFlow flow, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_flow(flow)
    , m_texts(new ui::LiveTexts(context.i18n, this))
    , m_card(new StepCard(3, this))
    , m_grid(new QGridLayout)
    , m_toolList(nullptr)
    , m_methodList(nullptr)
    , m_toolListFrame(nullptr)
    , m_notes(new QPlainTextEdit)
    , m_powerUnit(new ui::SegmentedControl)
    , m_powerRow(new QWidget(m_card->content()))
{
    setObjectName(u"details-step"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(theme::kSpace4);
    m_grid->setVerticalSpacing(theme::kSpace4);
    m_card->contentLayout()->addLayout(m_grid);

    // Made in reading order, which is the Tab order; the tool is either list or text, as the
    // catalogue decides: both are made, one is shown.
    m_toolList = addListField(u"tool"_s, u"details-tool-list"_s);
    // Taken out of the hash because the text field's frame goes in under the same key next; the
    // insert would otherwise replace the only pointer to the list's frame.
    m_toolListFrame = m_frames.take(u"tool"_s);
    addFrame(u"tool"_s, addLineEdit(u"tool"_s), u"details-tool-text"_s);
    m_methodList = addListField(u"method"_s, u"details-method"_s);
    for (const QString &field : {u"plate"_s, u"vin"_s, u"year"_s})
        addFrame(field, addLineEdit(field), u"details-"_s + field);
    for (QLineEdit *edit : {m_edits.value(u"plate"_s), m_edits.value(u"vin"_s)})
        edit->setFont(monospaced());
    m_edits.value(u"year"_s)->setInputMethodHints(Qt::ImhDigitsOnly);

    // The power and its unit share one cell: the unit is a choice beside the number.
    m_powerRow->setObjectName(u"details-power-row"_s);
    QLineEdit *power = addLineEdit(u"power"_s);
    power->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    addFrame(u"power"_s, power, u"details-power"_s);
    m_powerUnit->setObjectName(u"details-powerUnit"_s);
    m_powerUnit->addSegment(RequestDetails::kHp.toString(), u"hp"_s);
    m_powerUnit->addSegment(RequestDetails::kKw.toString(), u"kw"_s);
    // The index follows the order of the two segments above: 1 is kW, anything else hp. The guard
    // is needed because `setDetails` also moves the selection.
    connect(m_powerUnit, &ui::SegmentedControl::currentChanged, this, [this](int index) {
        if (!m_applying)
            store(u"powerUnit"_s,
                  (index == 1 ? RequestDetails::kKw : RequestDetails::kHp).toString());
    });
    m_texts->accessibleName(m_powerUnit, u"field.powerUnit"_s);
    m_texts->toolTip(m_powerUnit, u"field.powerUnit"_s);
    auto *powerRow = new QHBoxLayout(m_powerRow);
    powerRow->setContentsMargins(0, 0, 0, 0);
    powerRow->setSpacing(theme::kSpace2);
    powerRow->addWidget(m_frames.value(u"power"_s), 1);
    // `arrange` shows and hides the row as the cell of the power, not the frame inside it, so the
    // hidden state left by `addFrame` has to be undone here once.
    m_frames.value(u"power"_s)->show();
    powerRow->addWidget(m_powerUnit, 0, Qt::AlignBottom);

    addFrame(u"displacement"_s, addLineEdit(u"displacement"_s), u"details-displacement"_s);
    m_edits.value(u"displacement"_s)->setPlaceholderText(u"cc"_s);

    // Tab moves on to the next input instead of putting a tab character into the notes.
    m_notes->setTabChangesFocus(true);
    m_notes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The height is worked out once from the font at this moment: a line spacing of 16 gives 48
    // for the text, and the document margin and the frame are each added twice, for top and
    // bottom.
    const int lines = QFontMetrics(m_notes->font()).lineSpacing() * kNotesLines;
    const int margins = 2 * int(m_notes->document()->documentMargin()) + 2 * m_notes->frameWidth()
                        + m_notes->contentsMargins().top() + m_notes->contentsMargins().bottom();
    m_notes->setFixedHeight(lines + margins + theme::kSpace2);
    connect(m_notes, &QPlainTextEdit::textChanged, this, &DetailsStep::notesTyped);
    addFrame(u"notes"_s, m_notes, u"details-notes"_s);

    m_texts->bind(this, u"labels"_s, [this] { relabel(); });
    // Gives the method list its choices for an empty catalogue, before `setItems` is first called.
    // It has to come before `setDetails`, whose `refreshChoices` puts them into the list.
    m_methods = methodChoices({});
    setDetails({});
    arrange();
}

QLineEdit *DetailsStep::addLineEdit(const QString &field)
{
    auto *edit = new QLineEdit;
    edit->setMinimumHeight(kInputHeight);
    // `textEdited` fires for typing but not for `setText`, so neither `setDetails` nor the
    // correction in `typed` comes back through here.
    connect(edit, &QLineEdit::textEdited, this, [this, field, edit] { typed(field, edit); });
    m_edits.insert(field, edit);
    return edit;
}

ui::ListField *DetailsStep::addListField(const QString &field, const QString &objectName)
{
    auto *list = new ui::ListField(m_context.i18n);
    // The picked value is written into the list first and stored second. Should the same value be
    // reported again, `store` drops it, so the owner hears of it once.
    connect(list, &ui::ListField::valueChanged, this, [this, field, list](const QString &value) {
        list->setValue(value);
        store(field, value);
    });
    connect(list, &ui::ListField::cleared, this, [this, field, list] {
        list->setValue(QString());
        store(field, QString());
    });
    addFrame(field, list, objectName);
    return list;
}

// Wraps a control in its labelled frame and registers the frame by field name; a second call with
// the same name replaces the first entry. The frame starts hidden because it already has a parent
// but no place in the grid until `arrange` gives it one.
void DetailsStep::addFrame(const QString &field, QWidget *control, const QString &objectName)
{
    control->setObjectName(objectName);
    auto *frame = new ui::Field(QString(), control, m_card->content());
    frame->hide();
    frame->setObjectName(objectName + u"-field"_s);
    m_frames.insert(field, frame);
}

// The hash holds the tool's text frame, so the list's frame is returned separately while the
// catalogue offers tools.
ui::Field *DetailsStep::frame(const QString &field) const
{
    if (field == u"tool"_s && toolIsList())
        return m_toolListFrame;
    return m_frames.value(field);
}

QWidget *DetailsStep::control(const QString &field) const
{
    // The unit has no frame of its own: it sits in the row of the power and is found only by this
    // name.
    if (field == u"powerUnit"_s)
        return m_powerUnit;
    ui::Field *f = frame(field);
    return f ? f->control() : nullptr;
}

// Differs from `frame` for the power alone, whose frame shares a row with the unit; the grid must
// move that row as a whole.
QWidget *DetailsStep::cell(const QString &field) const
{
    if (field == u"power"_s)
        return m_powerRow;
    return frame(field);
}

void DetailsStep::relabel()
{
    const I18nProvider &i18n = m_context.i18n;
    m_card->setTitle(i18n.t(u"wiz.detailsTitle"_s));
    const QString requiredText = i18n.t(u"common.required"_s);
    QList<ui::Field *> frames = m_frames.values();
    // The tool list's frame is not in the hash, so it is added by hand here and labelled by hand
    // below.
    frames.append(m_toolListFrame);
    for (ui::Field *f : std::as_const(frames))
        f->setRequiredText(requiredText);
    // The hash key doubles as the end of the text key: the frame under "plate" is labelled with
    // "field.plate".
    for (auto it = m_frames.cbegin(); it != m_frames.cend(); ++it)
        it.value()->setLabel(i18n.t(u"field."_s + it.key()));
    m_toolListFrame->setLabel(i18n.t(u"field.tool"_s));
    m_frames.value(u"notes"_s)->setHint(i18n.t(u"field.notesHint"_s));
}

void DetailsStep::setDetails(const RequestDetails &details)
{
    m_applying = true;
    // Must be set before `refreshChoices`, which reads the tool and the method from it.
    m_details = details;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        const QString value = details.value(it.key());
        // An unchanged text keeps the cursor where the user left it.
        if (it.value()->text() != value)
            it.value()->setText(value);
    }
    if (m_notes->toPlainText() != details.notes)
        m_notes->setPlainText(details.notes);
    // Any unit other than kW shows as hp; `m_details` still keeps the value it was given.
    m_powerUnit->setCurrentIndex(details.powerUnit == RequestDetails::kKw ? 1 : 0);
    refreshChoices();
    m_applying = false;
}

void DetailsStep::setRequired(const QSet<QString> &required)
{
    m_required = required;
    // The required set decides which fields are shown as well as which are marked, so the grid is
    // built again.
    arrange();
}

void DetailsStep::setItems(const QList<CatalogItem> &items)
{
    const QStringList tools = toolChoices(items);
    const QStringList methods = methodChoices(items);
    // An unchanged catalogue leaves the lists alone, so their options are not set again for
    // nothing.
    if (tools == m_tools && methods == m_methods)
        return;
    // Read before `m_tools` changes. Only a switch between list and text field needs a new layout;
    // other changes just refill the lists.
    const bool wasList = toolIsList();
    m_tools = tools;
    m_methods = methods;
    refreshChoices();
    if (wasList != toolIsList())
        arrange();
}

// Options go in before the value, and they include the stored value even when the catalogue lacks
// it.
void DetailsStep::refreshChoices()
{
    m_toolList->setOptions(optionsWith(m_tools, m_details.tool));
    m_toolList->setValue(m_details.tool);
    m_methodList->setOptions(optionsWith(m_methods, m_details.method));
    m_methodList->setValue(m_details.method);
}

void DetailsStep::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool twoColumns = event->size().width() >= kTwoColumnWidth;
    // Rearranges only when the limit is crossed: going from 600 to 570 changes nothing, while 559
    // switches to one column.
    if (twoColumns != m_twoColumns) {
        m_twoColumns = twoColumns;
        arrange();
    }
}

// Rebuilds the grid from nothing: takes every cell out and hides it, then places and shows those
// of the current fields. Field values are not touched.
void DetailsStep::arrange()
{
    m_shown = detailFields(m_flow, m_required);
    QList<QWidget *> cells{m_toolListFrame};
    // For the tool both frames must go, whichever is in use, as the other one may be left from
    // before the catalogue changed; `cell` would give only the current one.
    for (const QString &field : detailFieldOrder())
        cells.append(field == u"tool"_s ? m_frames.value(field) : cell(field));
    for (QWidget *w : std::as_const(cells)) {
        m_grid->removeWidget(w);
        w->hide();
    }

    const int columns = m_twoColumns ? 2 : 1;
    int row = 0;
    int column = 0;
    for (const QString &field : std::as_const(m_shown)) {
        QWidget *w = cell(field);
        // The notes take the whole width, on a row of their own.
        const bool wide = field == u"notes"_s;
        // In two columns, tool, method, plate and notes land at row 0 column 0, row 0 column 1,
        // row 1 column 0 and row 2. The half-filled row 1 is closed first, so the notes never
        // share it.
        if (wide && column != 0) {
            ++row;
            column = 0;
        }
        m_grid->addWidget(w, row, column, 1, wide ? columns : 1, Qt::AlignTop);
        w->show();
        frame(field)->setRequired(m_required.contains(field));
        if (wide || ++column == columns) {
            ++row;
            column = 0;
        }
    }
    // A grid keeps the stretch of an empty column, so the second one is set back to 0 for a single
    // column; otherwise it would still claim half the width.
    for (int c = 0; c < 2; ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
}

void DetailsStep::typed(const QString &field, QLineEdit *edit)
{
    const QString text = edit->text();
    const QString kept = filterDetailInput(field, text);
    // `setText` moves the cursor to the end, so its place is worked out first by filtering only
    // the text before it. For a year typed as "20a24" with the cursor after the "a", "20a" becomes
    // "20" and the cursor goes to 2 in "2024".
    if (kept != text) {
        // The cursor stays after what the user typed, counted in what is kept of it.
        const qsizetype at = std::min(
            filterDetailInput(field, text.left(edit->cursorPosition())).size(), kept.size());
        edit->setText(kept);
        edit->setCursorPosition(int(at));
    }
    store(field, kept);
}

void DetailsStep::notesTyped()
{
    // `textChanged` also fires when the program sets the text, unlike `textEdited` of the line
    // inputs, so the flag has to tell the two apart.
    if (m_applying)
        return;
    const QString text = m_notes->toPlainText();
    const QString kept = filterDetailInput(u"notes", text);
    if (kept != text) {
        // Read before the text is replaced, which resets the cursor, and limited to the new
        // length, since a position beyond the end of the document is not valid.
        const int at = std::min(m_notes->textCursor().position(), int(kept.size()));
        m_applying = true;
        m_notes->setPlainText(kept);
        m_applying = false;
        QTextCursor cursor = m_notes->textCursor();
        cursor.setPosition(at);
        m_notes->setTextCursor(cursor);
    }
    store(u"notes"_s, kept);
}

void DetailsStep::store(const QString &field, const QString &value)
{
    // An edit that leaves the value as it was emits nothing, for example a letter typed into the
    // year and filtered out again.
    if (m_details.value(field) == value)
        return;
    m_details.setValue(field, value);
    Q_EMIT detailsEdited(QJsonObject{{field, value}});
}

} // namespace orv
