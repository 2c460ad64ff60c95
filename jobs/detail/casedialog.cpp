/*
 * Builds the widgets of a cancel, modify or revision request and keeps them in step with a
 * CaseDraft that holds the request's state. The constructor makes the widgets once, with the
 * vehicle and function sections only for a modify request. User input goes to the draft or to one
 * of its pickers; the draft answers with changed(), and render() copies the state back to the
 * widgets. Where that copying could set off an input signal, the signal is blocked or one that
 * fires only for user edits is used. The draft's sent() finishes the modal, and the modal's
 * closed() ends the dialog object.
 */
#include "jobs/detail/casedialog.h"

#include "core/i18n/formatting.h"
#include "core/i18n/i18nprovider.h"
#include "core/query/queryhandle.h"
#include "core/session/sessionprovider.h"
#include "jobs/detail/casedraft.h"
#include "jobs/detail/tabparts.h"
#include "jobs/records/jobrequests.h"
#include "requests/vehicles/immoselection.h"
#include "requests/widgets/vehiclefields.h"
#include "requests/widgets/vehicletypetabs.h"
#include "shell/feedback/feedbackprovider.h"
#include "shell/shellcontext.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/checkbox.h"
#include "shell/ui/field.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/listfield.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/loadingpanel.h"
#include "shell/ui/modal.h"
#include "shell/ui/statusbadge.h"
#include "shell/ui/taborder.h"
#include "shell/ui/toggle.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// The position in this array is shared: the labels in buildPicker(), m_manualEdits and the level
// passed to manualEdit() use the same index, so 0 is the brand and 3 the ECU. A change of order
// must be made in all of them.
constexpr std::array<CascadeLevel, 4> kLevels{CascadeLevel::Brand, CascadeLevel::Model,
                                              CascadeLevel::Engine, CascadeLevel::Ecu};

// Joins the parts that are filled in, so a vehicle with only brand "A" and ECU "B" reads "A · B"
// without gaps. With all four empty the result is an empty string.
QString vehicleLine(const jobs::JobVehicle &vehicle)
{
    QStringList parts;
    for (const QString &part : {vehicle.brand, vehicle.model, vehicle.engine, vehicle.ecu}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(u" · "_s);
}

} // namespace

// The draft is made first, as everything below reads its kind or connects to its signals. For a
// modify request its constructor already starts the catalogue read, before changed() is connected
// here; nothing is lost, because render() takes the whole state from the draft each time.
CaseDialog::CaseDialog(ScreenContext &context, std::shared_ptr<JobDetailBackend> backend,
                       const jobs::Job &job, const QString &kind, QWidget *host)
    : QObject(host)
    , m_context(context)
    , m_draft(std::make_unique<CaseDraft>(context.cache, context.api, std::move(backend), job, kind,
                                          context.session.config().categories))
    , m_texts(new ui::LiveTexts(context.i18n, this))
{
    const bool modify = m_draft->isModify();
    m_modal = new ui::Modal(host, modify ? ui::Modal::Width::Large : ui::Modal::Width::Medium);
    m_modal->setObjectName(u"case-dialog"_s);
    m_texts->bind(m_modal, u"title"_s, [this] {
        m_modal->setTitle(m_context.i18n.event(jobs::caseEventKind(m_draft->kind())));
        m_modal->closeButton()->setLabel(m_context.i18n.t(u"common.close"_s));
    });
    QVBoxLayout *column = m_modal->bodyLayout();
    column->setSpacing(theme::kSpace4);

    m_reason = new QPlainTextEdit(m_modal->body());
    m_reason->setObjectName(u"case-reason"_s);
    // Tab leaves the box instead of typing a tab character, so the keyboard can reach the rest of
    // the dialog.
    m_reason->setTabChangesFocus(true);
    const int rows = 4;
    // Room for four lines plus the document margin above and below and 8 pixels more: with a line
    // spacing of 16 and a margin of 4 that is 64 + 8 + 8 = 80.
    m_reason->setFixedHeight(m_reason->fontMetrics().lineSpacing() * rows
                             + 2 * int(m_reason->document()->documentMargin()) + 8);
    auto *reasonField = new ui::Field(QString(), m_reason, m_modal->body());
    reasonField->setRequired(true);
    m_texts->bind(reasonField, u"label"_s, [this, reasonField] {
        reasonField->setLabel(m_context.i18n.t(u"job.reason"_s));
    });
    column->addWidget(reasonField);
    // The text flows one way, from the edit to the draft. render() does not write the reason back,
    // so the caret stays where the user is typing.
    connect(m_reason, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_reason->toPlainText();
        if (text.size() > CaseDraft::kMaxReason) {
            // Pasting past the limit keeps the first 2,000 characters, like a line edit would.
            const QSignalBlocker block(m_reason);
            // Setting the text would emit textChanged and enter this handler again, hence the
            // blocker above. The draft still gets the cut text from the call at the end of the
            // handler.
            m_reason->setPlainText(text.left(CaseDraft::kMaxReason));
            // setPlainText() puts the cursor at the start; after a cut the user expects to go on
            // from the end.
            m_reason->moveCursor(QTextCursor::End);
        }
        m_draft->setReason(m_reason->toPlainText());
    });
    m_modal->setInitialFocus(m_reason);

    // Placed here so that the section sits between the reason and the error box. For other kinds
    // the modify widgets stay null, which is why render() asks isModify() before it touches them.
    if (modify)
        buildModify(column);

    m_error = new ui::AlertBox(ui::AlertBox::Tone::Error, {}, m_modal->body());
    m_error->setObjectName(u"case-error"_s);
    column->addWidget(m_error);

    auto *cancel = new ui::Button(QString(), ui::Button::Variant::Secondary);
    cancel->setObjectName(u"case-cancel"_s);
    m_texts->text(cancel, u"common.cancel"_s);
    m_send = new ui::Button(QString(), kind == u"cancel" ? ui::Button::Variant::Danger
                                                         : ui::Button::Variant::Primary);
    m_send->setObjectName(u"case-send"_s);
    m_send->setIconName(u"send"_s);
    m_texts->text(m_send, u"job.caseSubmit"_s);
    m_modal->addFooterWidget(cancel);
    m_modal->addFooterWidget(m_send);
    connect(cancel, &QAbstractButton::clicked, m_modal, &ui::Modal::dismiss);
    // The draft decides whether the click counts: it asks for confirmation first and ignores the
    // call while that question is open or the request cannot be sent.
    connect(m_send, &QAbstractButton::clicked, this,
            [this] { m_draft->send(m_context.feedback, m_context.i18n); });
    connect(m_draft.get(), &CaseDraft::sent, m_modal, &ui::Modal::finish);
    connect(m_draft.get(), &CaseDraft::changed, this, &CaseDialog::render);
    // Listeners hear closed() while the dialog still exists. Deletion waits for the event loop
    // because this code runs inside a signal of the modal.
    connect(m_modal, &ui::Modal::closed, this, [this] {
        Q_EMIT closed();
        deleteLater();
    });
    // Registered last, because render() uses the error box, the send button and the modify widgets
    // without checking for null. Forgetting the shown offers makes renderOperations() build the
    // rows again: their badges and prices are translated when a row is made and have no binding of
    // their own.
    m_texts->bind(this, u"render"_s, [this] {
        m_shownOffers.clear();
        render();
    });
}

// The modal may be gone before the dialog; the QPointer is then null and there is nothing left to
// delete.
CaseDialog::~CaseDialog()
{
    if (m_modal)
        m_modal->deleteLater();
}

void CaseDialog::open()
{
    m_modal->open();
}

// Adds the vehicle part and then the functions, in the order they appear on screen. Visibility is
// not settled here but in render().
void CaseDialog::buildModify(QVBoxLayout *column)
{
    QWidget *body = m_modal->body();
    auto *vehicleCaption = tabparts::label(body, QString(), theme::TextStyle::Heading);
    m_texts->text(vehicleCaption, u"job.modifyVehicle"_s);
    column->addWidget(vehicleCaption);
    m_vehicleSwitch = new ui::Toggle(QString(), QString(), body);
    m_vehicleSwitch->setObjectName(u"case-new-vehicle"_s);
    m_texts->bind(m_vehicleSwitch, u"label"_s,
                  [this] { m_vehicleSwitch->setLabel(m_context.i18n.t(u"common.select"_s)); });
    column->addWidget(m_vehicleSwitch);
    // Only the draft is told. Its changed() signal then leads render() to swap the vehicle line
    // for the picker or back.
    connect(m_vehicleSwitch, &QAbstractButton::toggled, this,
            [this](bool on) { m_draft->setNewVehicle(on); });
    m_vehicleLine = tabparts::label(body, QString(), theme::TextStyle::Body, u"case-vehicle"_s);
    column->addWidget(m_vehicleLine);
    // Built even while the switch is off and simply kept hidden. Its data is not read until the
    // draft's setNewVehicle() first turns on.
    m_picker = buildPicker();
    column->addWidget(m_picker);

    auto *operationsCaption = tabparts::label(body, QString(), theme::TextStyle::Heading);
    m_texts->text(operationsCaption, u"job.modifyOperations"_s);
    column->addWidget(operationsCaption);
    m_operationsLoading = new ui::LoadingPanel(QString(), body);
    m_texts->bind(m_operationsLoading, u"text"_s,
                  [this] { m_operationsLoading->setText(m_context.i18n.t(u"common.loading"_s)); });
    column->addWidget(m_operationsLoading);
    m_operations = new QWidget(body);
    m_operations->setObjectName(u"case-operations"_s);
    m_operationList = new QVBoxLayout(m_operations);
    m_operationList->setContentsMargins(0, 0, 0, 0);
    m_operationList->setSpacing(theme::kSpace2);
    column->addWidget(m_operations);
}

// Builds one of two pickers. The draft fixes the style in its constructor and does not change it
// later, so the widgets of the other style stay null for the life of the dialog, and
// renderPicker() must branch on the same pickerStyle().
QWidget *CaseDialog::buildPicker()
{
    I18nProvider &i18n = m_context.i18n;
    auto *picker = new QWidget(m_modal->body());
    picker->setObjectName(u"case-picker"_s);
    auto *column = new QVBoxLayout(picker);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace3);
    m_pickerLoading = new ui::LoadingPanel(QString(), picker);
    m_texts->bind(m_pickerLoading, u"text"_s,
                  [this] { m_pickerLoading->setText(m_context.i18n.t(u"common.loading"_s)); });
    column->addWidget(m_pickerLoading);
    m_typeTabs = new VehicleTypeTabs(i18n, picker);
    column->addWidget(m_typeTabs);

    if (m_draft->pickerStyle() == CaseDraft::PickerStyle::Immo) {
        m_immoEmpty = new ui::AlertBox(ui::AlertBox::Tone::Warning, {}, picker);
        m_texts->bind(m_immoEmpty, u"text"_s,
                      [this] { m_immoEmpty->setText(m_context.i18n.t(u"wiz.immoEmpty"_s)); });
        column->addWidget(m_immoEmpty);
        // The choice is stored in the draft's selection, whose selectionStored signal comes back
        // through the draft's changed() to render().
        connect(m_typeTabs, &VehicleTypeTabs::typeChosen, this,
                [this](VehicleType type) { m_draft->immo().setType(type); });
        m_immoFields = new QWidget(picker);
        auto *row = new QHBoxLayout(m_immoFields);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(theme::kSpace4);
        // Makes a list field inside a labelled frame and returns the inner field. Both fields are
        // marked required because selectionComplete() asks for brand and ECU in this style.
        const auto makeField = [this, row, &i18n](const QString &name, const QString &icon,
                                                  const QString &label) {
            auto *field = new ui::ListField(i18n);
            field->setObjectName(u"case-"_s + name);
            field->setIconName(icon);
            auto *frame = new ui::Field(QString(), field, m_immoFields);
            frame->setRequired(true);
            m_texts->bind(frame, u"label"_s,
                          [this, frame, label] { frame->setLabel(m_context.i18n.t(label)); });
            row->addWidget(frame, 1, Qt::AlignTop);
            return field;
        };
        m_immoBrand = makeField(u"brand"_s, u"factory"_s, u"wiz.brand"_s);
        m_immoEcu = makeField(u"ecu"_s, u"chip"_s, u"wiz.ecu"_s);
        // One binding sets both placeholders, so it must come after both fields have been made.
        m_texts->bind(m_immoBrand, u"placeholder"_s, [this] {
            m_immoBrand->setPlaceholder(m_context.i18n.t(u"wiz.selectBrand"_s));
            m_immoEcu->setPlaceholder(m_context.i18n.t(u"wiz.selectEcu"_s));
        });
        connect(m_immoBrand, &ui::ListField::valueChanged, this,
                [this](const QString &value) { m_draft->immo().selectBrand(value); });
        // Clearing is passed on as "no brand" rather than as an empty string; renderPicker()
        // relies on that when it enables the ECU field by brand().has_value().
        connect(m_immoBrand, &ui::ListField::cleared, this,
                [this] { m_draft->immo().selectBrand(std::nullopt); });
        connect(m_immoEcu, &ui::ListField::valueChanged, this,
                [this](const QString &value) { m_draft->immo().selectEcu(value); });
        connect(m_immoEcu, &ui::ListField::cleared, this,
                [this] { m_draft->immo().selectEcu(std::nullopt); });
        column->addWidget(m_immoFields);
        return picker;
    }

    // The lambdas below hold this reference. The draft creates its cascade once and never replaces
    // it, so the reference stays valid as long as the draft does.
    VehicleCascade &cascade = m_draft->cascade();
    connect(m_typeTabs, &VehicleTypeTabs::typeChosen, this,
            [&cascade](VehicleType type) { cascade.setType(type); });
    // Typing a vehicle by hand is offered for quote-priced jobs only. Otherwise m_manualSwitch
    // stays null, and renderPicker() uses that as its test.
    if (m_draft->quotePriced()) {
        m_manualSwitch = new ui::Toggle(QString(), QString(), picker);
        m_manualSwitch->setObjectName(u"case-manual"_s);
        m_texts->bind(m_manualSwitch, u"label"_s,
                      [this] { m_manualSwitch->setLabel(m_context.i18n.t(u"heavy.manual"_s)); });
        connect(m_manualSwitch, &QAbstractButton::toggled, this,
                [&cascade](bool on) { cascade.setManual(on); });
        column->addWidget(m_manualSwitch);
        m_manualFields = new QWidget(picker);
        auto *grid = new QGridLayout(m_manualFields);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(theme::kSpace4);
        grid->setVerticalSpacing(theme::kSpace3);
        const std::array<QString, 4> labels{u"wiz.brand"_s, u"wiz.model"_s, u"wiz.engine"_s,
                                            u"wiz.ecu"_s};
        for (size_t index = 0; index < kLevels.size(); ++index) {
            auto *edit = new QLineEdit(m_manualFields);
            edit->setObjectName(u"case-manual-"_s + QString::number(index));
            edit->setMaxLength(int(CaseDraft::kMaxManualText));
            auto *frame = new ui::Field(QString(), edit, m_manualFields);
            // The engine may be left blank when typing by hand. This mirrors selectionComplete(),
            // which skips the engine for a manual selection; the two must agree.
            frame->setRequired(kLevels.at(index) != CascadeLevel::Engine);
            const QString label = labels.at(index);
            m_texts->bind(frame, u"label"_s,
                          [this, frame, label] { frame->setLabel(m_context.i18n.t(label)); });
            // Fills two columns row by row: index 0 goes to row 0, column 0, index 1 to row 0,
            // column 1, index 2 to row 1, column 0 and index 3 to row 1, column 1.
            grid->addWidget(frame, int(index / 2), int(index % 2));
            const CascadeLevel level = kLevels.at(index);
            // textEdited fires for the user's typing but not for setText(), so the values
            // renderPicker() writes do not travel back to the cascade.
            connect(edit, &QLineEdit::textEdited, this,
                    [&cascade, level](const QString &text) { cascade.setManualText(level, text); });
            m_manualEdits.at(index) = edit;
        }
        column->addWidget(m_manualFields);
    }
    m_fields = new VehicleFields(cascade, i18n, picker);
    column->addWidget(m_fields);
    return picker;
}

// Runs after each change of the draft and may run at any time after construction, so it sets every
// state outright instead of relying on what was shown before.
void CaseDialog::render()
{
    const CaseDraft &draft = *m_draft;
    if (draft.isModify()) {
        m_vehicleLine->setText(vehicleLine(draft.vehicle()));
        m_vehicleLine->setVisible(!draft.newVehicle());
        m_picker->setVisible(draft.newVehicle());
        // A hidden picker is not refreshed. Turning the switch on emits changed(), so it is
        // brought up to date before the user works with it.
        if (draft.newVehicle())
            renderPicker();
        renderOperations();
    }
    m_error->setText(draft.error());
    m_error->setVisible(!draft.error().isEmpty());
    // canSend() is false while a request runs, so the button is disabled for as long as it shows
    // the loading state.
    m_send->setEnabled(draft.canSend());
    m_send->setLoading(draft.isBusy());
    m_reason->setReadOnly(draft.isBusy());
    // Type tabs and function boxes come and go with the data; Tab follows what is shown.
    ui::orderTabByLayout(m_modal->body());
}

// Shows the state of the picker's data and selection. Both styles begin with the loading panel,
// which gives way to the fields once the data has arrived.
void CaseDialog::renderPicker()
{
    const CaseDraft &draft = *m_draft;
    if (draft.pickerStyle() == CaseDraft::PickerStyle::Immo) {
        const ImmoSelection &immo = draft.immo();
        const bool loaded = immo.isLoaded();
        m_pickerLoading->setVisible(!loaded);
        // A menu that has loaded without any vehicle type gets a warning; one that has not loaded
        // yet shows only the loading panel.
        m_immoEmpty->setVisible(loaded && immo.types().isEmpty());
        const bool ready = loaded && immo.type().has_value();
        m_typeTabs->setVisible(ready);
        m_immoFields->setVisible(ready);
        if (!ready)
            return;
        m_typeTabs->setTypes(immo.types(), immo.counts());
        m_typeTabs->setCurrent(immo.type());
        m_immoBrand->setOptions(immo.brandOptions());
        m_immoBrand->setValue(immo.brand().value_or(QString()));
        m_immoEcu->setOptions(immo.ecuOptions());
        m_immoEcu->setValue(immo.ecu().value_or(QString()));
        // An ECU can be picked only after a brand.
        m_immoEcu->setEnabled(immo.brand().has_value());
        return;
    }
    const VehicleCascade &cascade = draft.cascade();
    const bool loaded = cascade.isLoaded();
    m_pickerLoading->setVisible(!loaded);
    m_typeTabs->setVisible(loaded);
    m_typeTabs->setTypes(cascade.types(), cascade.counts());
    m_typeTabs->setCurrent(cascade.type());
    const bool manual = cascade.manual();
    if (m_manualSwitch) {
        // Without the blocker, setChecked() would report the cascade's own state back to it as if
        // the user had flipped the switch.
        const QSignalBlocker block(m_manualSwitch);
        m_manualSwitch->setChecked(manual);
        m_manualFields->setVisible(manual);
        for (size_t index = 0; index < kLevels.size(); ++index) {
            QLineEdit *edit = m_manualEdits.at(index);
            const QString value = cascade.current(kLevels.at(index)).value_or(QString());
            // setText() moves the cursor to the end, so it is called only when the text differs.
            // Someone correcting a letter in the middle of a word keeps their place.
            if (edit->text() != value)
                edit->setText(value);
        }
    }
    // The list fields and the hand-typed fields exclude each other, and the list fields also need
    // a vehicle type to be chosen.
    m_fields->setVisible(loaded && !manual && cascade.type().has_value());
}

// Works in two steps: rows are rebuilt if the offered ids or their order changed, then every box,
// new or kept, takes its state from the draft. While a catalogue for another vehicle has no data
// yet the offer is empty and the rows disappear; the ticks live in the draft and return with the
// ids.
void CaseDialog::renderOperations()
{
    const CaseDraft &draft = *m_draft;
    m_operationsLoading->setVisible(draft.catalogLoading());
    const QList<Operation> offers = draft.offered();
    QStringList ids;
    for (const Operation &operation : offers)
        ids << operation.id.text();
    // The boxes are made again only when the offer changes, so ticking keeps the focus.
    if (ids != m_shownOffers) {
        m_shownOffers = ids;
        // Deleting the parent removes the whole row with its badge and price. It is done at once
        // and not with deleteLater(), since operationBoxes() would otherwise still find the old
        // boxes in the loop below.
        for (ui::CheckBox *box : operationBoxes())
            delete box->parentWidget();
        const I18nProvider &i18n = m_context.i18n;
        const QHash<OperationId, WorkMode> modes = draft.modes();
        for (const Operation &operation : offers) {
            auto *row = new QWidget(m_operations);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(theme::kSpace2);
            auto *box = new ui::CheckBox(operation.name, row);
            box->setObjectName(u"case-operation"_s);
            // Ties the box to its function as text; the last loop turns it back into an id to ask
            // the draft for the tick.
            box->setProperty("operationId", operation.id.text());
            line->addWidget(box, 1);
            // A function without an entry in the catalogue's modes gets no badge.
            if (const auto mode = modes.constFind(operation.id); mode != modes.cend()) {
                const bool realtime = *mode == WorkMode::Realtime;
                line->addWidget(
                    new ui::StatusBadge(i18n.t(realtime ? u"mode.realtime"_s : u"mode.remote"_s),
                                        realtime ? theme::Tone::Cyan : theme::Tone::Violet, row));
            }
            // A quote-priced job is priced by its quote, so no price stands beside the functions.
            if (!draft.quotePriced()) {
                QLabel *price = tabparts::label(
                    row, formatAmount(operation.units, draft.catalogWalletKind(), i18n.language()),
                    theme::TextStyle::Secondary);
                price->setWordWrap(false);
                line->addWidget(price);
            }
            // Copied because the lambda outlives the local list of offers that `operation` refers
            // to.
            const OperationId id = operation.id;
            connect(box, &QAbstractButton::toggled, this,
                    [this, id](bool on) { m_draft->setTicked(id, on); });
            m_operationList->addWidget(row);
        }
    }
    for (ui::CheckBox *box : operationBoxes()) {
        // Keeps a state set from the draft from being sent back to it as a click.
        const QSignalBlocker block(box);
        box->setChecked(
            draft.isTicked(OperationId::fromText(box->property("operationId").toString())));
        box->setEnabled(!draft.isBusy());
    }
}

// Finds the boxes by object name at any depth, since each sits inside a row widget. The list is
// empty for requests that are not modify, which have no functions section.
QList<ui::CheckBox *> CaseDialog::operationBoxes() const
{
    if (!m_operations)
        return {};
    return m_operations->findChildren<ui::CheckBox *>(u"case-operation"_s);
}

} // namespace orv
