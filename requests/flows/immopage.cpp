/*
 * Runs the immobilizer request flow, where the vehicle is narrowed by type, brand and ECU from a
 * menu fetched from the server. The menu goes from the query handle into a selection object, which
 * feeds the tabs and the two list fields. User choices go to the selection, which has them stored
 * in the engine's draft, while a draft changed elsewhere is copied back. One render method decides
 * between the loading, failed, empty and ready views. The page also remembers which list it last
 * handled, so that an ordinary redraw does not open it again.
 */
#include "requests/flows/immopage.h"

#include "core/i18n/i18nprovider.h"
#include "core/query/queryhandle.h"
#include "core/session/sessionprovider.h"
#include "core/storage/localstate.h"
#include "requests/flows/flowservices.h"
#include "requests/vehicles/immoselection.h"
#include "requests/vehicles/vehiclequeries.h"
#include "requests/widgets/stepcard.h"
#include "requests/widgets/vehicletypetabs.h"
#include "requests/widgets/wizardpage.h"
#include "requests/wizard/wizardengine.h"
#include "shell/shellcontext.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/field.h"
#include "shell/ui/listfield.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/loadingpanel.h"
#include "shell/ui/shown.h"
#include "shell/ui/theme.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
using orv::flows::servicesOf;
using orv::flows::typeLabel;

namespace orv {

ImmoPage::ImmoPage(ScreenContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_engine(std::make_unique<WizardEngine>(servicesOf(context), DraftFlow::Immo))
    , m_selection(std::make_unique<ImmoSelection>())
    , m_menu(vehiclequeries::observeImmoMenu(context.cache, context.api))
    , m_texts(new ui::LiveTexts(context.i18n, this))
{
    setObjectName(u"immo-page"_s);
    // Done before the page is built, so that a user already signed in is known to the engine from
    // the start.
    followSession();

    WizardPageSettings settings;
    settings.eyebrowKey = u"nav.immo"_s;
    settings.titleKey = u"wiz.immoTitle"_s;
    settings.subtitleKey = u"wiz.immoSubtitle"_s;
    settings.steps = [this] { return steps(); };
    settings.summary = [this] { return summaryLines(); };
    // The date is read from the selection rather than the query, so it belongs to the menu on
    // screen even after a refetch has failed.
    settings.generated = [this]() -> QString {
        const std::optional<ImmoMenu> &menu = m_selection->menu();
        return menu ? menu->importedAt() : QString();
    };
    settings.generatedLabelKey = u"wiz.immoUpdated"_s;
    // Creates the card, tabs and fields that the handlers connected below rely on, so it has to
    // come before them.
    settings.vehicleStep = buildVehicleStep();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_page = new WizardPage(context, *m_engine, std::move(settings), this);
    column->addWidget(m_page);

    connect(&context.session, &SessionProvider::changed, this, &ImmoPage::followSession);
    connect(m_menu.get(), &QueryHandle::changed, this, &ImmoPage::followMenu);
    connect(m_engine.get(), &WizardEngine::changed, this, &ImmoPage::followEngine);
    // The selection writes its choices and clean-ups into the draft; model and engine stay as
    // the draft holds them (the request sends them empty in this flow).
    connect(m_selection.get(), &ImmoSelection::selectionStored, this,
            [this] { m_engine->setVehicle(m_selection->selection()); });
    // The page is refreshed as well because its steps and summary read the selection.
    connect(m_selection.get(), &ImmoSelection::changed, this, [this] {
        renderVehicleStep();
        m_page->refresh();
    });
    // The field labels and placeholders are not bound to the live texts, and the card's title and
    // subtitle are translated while rendering, so both methods have to run after a language
    // change.
    connect(m_texts, &ui::LiveTexts::retranslated, this, [this] {
        relabel();
        renderVehicleStep();
    });
    // Reads what was there before the connections were made. The selection takes the draft's
    // vehicle first and the menu second, so the menu meets the vehicle the draft holds.
    followEngine();
    followMenu();
}

// The page is a child widget, and children are deleted by the QWidget base after the members are
// gone. Deleting it here keeps the engine and the selection alive for as long as the page uses
// them.
ImmoPage::~ImmoPage()
{
    // The widgets bound to the engine and the selection go first.
    delete m_page;
    m_page = nullptr;
}

void ImmoPage::followSession()
{
    // Without a user nothing is passed on, and the engine keeps the session it had.
    if (const std::optional<Me> me = m_context.session.me())
        m_engine->setSession(*me, m_context.session.config());
}

void ImmoPage::followMenu()
{
    std::optional<ImmoMenu> menu;
    if (m_menu->hasData())
        menu = m_menu->value<ImmoMenu>();
    // A refetch that fails keeps the menu already shown.
    if (menu || !m_selection->isLoaded())
        m_selection->setMenu(std::move(menu));
    // Drawn even when the menu was not replaced, since the loading and failed views depend on the
    // query's own state. The page is tested below because this method allows for being called
    // before it exists.
    renderVehicleStep();
    if (m_page)
        m_page->refresh();
}

// Choices made here arrive back as a draft equal to the selection, and the comparison stops them
// from being set a second time.
void ImmoPage::followEngine()
{
    // A reset or a new draft reaches the selection; its own choices come back through the draft.
    if (m_engine->draft().vehicle != m_selection->selection())
        m_selection->setSelection(m_engine->draft().vehicle);
}

// Builds the parts of all the views at once; renderVehicleStep later shows the ones that fit the
// state. The texts set through the live texts follow the language by themselves, the rest is left
// to relabel and renderVehicleStep.
QWidget *ImmoPage::buildVehicleStep()
{
    m_vehicleCard = new StepCard(1);
    QVBoxLayout *content = m_vehicleCard->contentLayout();
    m_loading = new ui::LoadingPanel({}, m_vehicleCard->content());
    m_texts->bind(m_loading, u"text"_s,
                  [this] { m_loading->setText(m_context.i18n.t(u"common.loading"_s)); });
    content->addWidget(m_loading);

    m_failed = new QWidget(m_vehicleCard->content());
    auto *failed = new QHBoxLayout(m_failed);
    failed->setContentsMargins(0, 0, 0, 0);
    failed->setSpacing(theme::kSpace3);
    auto *error = new ui::AlertBox(ui::AlertBox::Tone::Error, {}, m_failed);
    error->setObjectName(u"immo-error"_s);
    m_texts->bind(error, u"text"_s,
                  [this, error] { error->setText(m_context.i18n.t(u"wiz.dataError"_s)); });
    failed->addWidget(error, 1);
    auto *retry = new ui::Button({}, ui::Button::Variant::Secondary, m_failed);
    retry->setObjectName(u"immo-retry"_s);
    retry->setIconName(u"refresh"_s);
    m_texts->text(retry, u"common.retry"_s);
    // The returned value is dropped because the outcome arrives through the query's changed
    // signal, which leads to followMenu.
    connect(retry, &QAbstractButton::clicked, this, [this] { (void)m_menu->refetch(); });
    failed->addWidget(retry, 0, Qt::AlignVCenter);
    content->addWidget(m_failed);

    m_empty = new ui::AlertBox(ui::AlertBox::Tone::Warning, {}, m_vehicleCard->content());
    m_empty->setObjectName(u"immo-empty"_s);
    m_texts->bind(m_empty, u"text"_s,
                  [this] { m_empty->setText(m_context.i18n.t(u"wiz.immoEmpty"_s)); });
    content->addWidget(m_empty);

    m_tabs = new VehicleTypeTabs(m_context.i18n, m_vehicleCard->content());
    // The explicit call covers a click that leaves the selection unchanged and so causes no
    // redraw. If a redraw has already opened the list, the call ends at the isOpen test.
    connect(m_tabs, &VehicleTypeTabs::typeChosen, this, [this](VehicleType type) {
        m_selection->setType(type);
        openNamedList();
    });
    content->addWidget(m_tabs);

    m_fields = new QWidget(m_vehicleCard->content());
    m_fields->setObjectName(u"immo-fields"_s);
    auto *row = new QHBoxLayout(m_fields);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::kSpace4);
    // Returns the list field and hands its frame back through the reference, since relabel needs
    // both. The name goes into the object names: "brand" gives "vehicle-brand" and
    // "vehicle-brand-field".
    const auto makeField = [this, row](const QString &name, const QString &icon,
                                       ui::Field *&frame) {
        auto *field = new ui::ListField(m_context.i18n);
        field->setObjectName(u"vehicle-"_s + name);
        field->setIconName(icon);
        frame = new ui::Field(QString(), field, m_fields);
        frame->setObjectName(u"vehicle-"_s + name + u"-field"_s);
        frame->setRequired(true);
        row->addWidget(frame, 1, Qt::AlignTop);
        return field;
    };
    m_brand = makeField(u"brand"_s, u"factory"_s, m_brandFrame);
    m_ecu = makeField(u"ecu"_s, u"chip"_s, m_ecuFrame);
    connect(m_brand, &ui::ListField::valueChanged, this, [this](const QString &value) {
        m_selection->selectBrand(value);
        // The same brand chosen again leaves the selection as it was, yet the user expects the
        // ECU list again.
        openNamedList();
    });
    // Clearing a field stores no value at all rather than an empty text, which matters because
    // steps() tests whether a value is present.
    connect(m_brand, &ui::ListField::cleared, this,
            [this] { m_selection->selectBrand(std::nullopt); });
    connect(m_ecu, &ui::ListField::valueChanged, this,
            [this](const QString &value) { m_selection->selectEcu(value); });
    connect(m_ecu, &ui::ListField::cleared, this, [this] { m_selection->selectEcu(std::nullopt); });
    content->addWidget(m_fields);
    // The frames were created with empty labels, so they get their first texts here, once both
    // fields exist.
    relabel();
    return m_vehicleCard;
}

void ImmoPage::relabel()
{
    const I18nProvider &i18n = m_context.i18n;
    m_brandFrame->setLabel(i18n.t(u"wiz.brand"_s));
    m_ecuFrame->setLabel(i18n.t(u"wiz.ecu"_s));
    m_brand->setPlaceholder(i18n.t(u"wiz.selectBrand"_s));
    m_ecu->setPlaceholder(i18n.t(u"wiz.selectEcu"_s));
}

// Picks the view from the selection and the query. Not loaded and no error shows the loading
// panel; not loaded with an error and no fetch running shows the error and its retry button.
// Pressing retry starts a fetch, which turns the failed view back into the loading one. A loaded
// menu without types shows the warning, and tabs and fields appear once a type is set.
void ImmoPage::renderVehicleStep()
{
    if (!m_vehicleCard)
        return;
    const I18nProvider &i18n = m_context.i18n;
    const ImmoSelection &selection = *m_selection;
    const bool loaded = selection.isLoaded();
    const bool failed = !loaded && m_menu->isError() && !m_menu->isFetching();
    m_vehicleCard->setTitle(i18n.t(u"wiz.vehicleTitle"_s));
    QString subtitle;
    // The count is the number of brands for the current type, so the subtitle stays empty until
    // there is one.
    if (loaded && selection.type())
        subtitle = i18n.t(u"wiz.available"_s, {{u"n"_s, selection.brands().size()}});
    m_vehicleCard->setSubtitle(subtitle);
    ui::setShown(m_loading, !loaded && !failed);
    ui::setShown(m_failed, failed);
    ui::setShown(m_empty, loaded && selection.types().isEmpty());
    const bool ready = loaded && selection.type().has_value();
    ui::setShown(m_tabs, ready);
    ui::setShown(m_fields, ready);
    // Hidden tabs and fields keep their old contents; they are filled again as soon as a type is
    // available.
    if (!ready)
        return;
    m_tabs->setTypes(selection.types(), selection.counts());
    m_tabs->setCurrent(selection.type());
    m_brand->setOptions(selection.brandOptions());
    m_brand->setValue(selection.brand().value_or(QString()));
    m_ecu->setOptions(selection.ecuOptions());
    m_ecu->setValue(selection.ecu().value_or(QString()));
    // An ECU can be chosen only after a brand. This has to be settled before openNamedList runs,
    // because that method passes over a disabled field.
    m_ecu->setEnabled(selection.brand().has_value());
    // A list opens by itself when a choice or a type change named it, not again on a redraw for
    // another reason.
    if (selection.opened() != m_openedShown || selection.selection() != m_selectionShown)
        openNamedList();
}

void ImmoPage::openNamedList()
{
    // Recorded before the visibility test, so a request that comes while the fields are hidden
    // counts as handled. A later redraw with the same values then does not open a list
    // unexpectedly.
    m_openedShown = m_selection->opened();
    m_selectionShown = m_selection->selection();
    if (!m_openedShown || !m_fields->isVisible())
        return;
    // A level other than the ECU leads to the brand list, as this page has just these two.
    ui::ListField *field = *m_openedShown == CascadeLevel::Ecu ? m_ecu : m_brand;
    // Only a real choice opens: the field is enabled, empty and has several entries.
    if (field->isEnabled() && field->value().isEmpty() && field->options().size() > 1
        && !field->isOpen())
        field->open();
}

// Six steps, without model and engine, which this flow does not ask for. With a brand chosen but
// no ECU, the brand step is done and the ECU step is blank and open.
QList<WizardStep> ImmoPage::steps() const
{
    const I18nProvider &i18n = m_context.i18n;
    const qsizetype operations = m_engine->operations().size();
    const qsizetype files = m_engine->files().size();
    const std::optional<VehicleType> type = m_selection->type();
    const std::optional<QString> brand = m_selection->brand();
    const std::optional<QString> ecu = m_selection->ecu();
    return {
        {u"type"_s, i18n.t(u"step.type"_s), typeLabel(i18n, type), type.has_value()},
        {u"brand"_s, i18n.t(u"step.brand"_s), brand.value_or(QString()), brand.has_value()},
        {u"ecu"_s, i18n.t(u"step.ecu"_s), ecu.value_or(QString()), ecu.has_value()},
        {u"function"_s, i18n.t(u"step.function"_s),
         operations > 0 ? QString::number(operations) : QString(), operations > 0},
        {u"files"_s, i18n.t(u"step.files"_s), files > 0 ? QString::number(files) : QString(),
         files > 0},
        {u"summary"_s, i18n.t(u"step.summary"_s), {}, false},
    };
}

// Brand and ECU lines stay in the list with blank text until chosen, whereas the plate line is
// left out when it is empty or just spaces.
QList<SummaryLine> ImmoPage::summaryLines() const
{
    const I18nProvider &i18n = m_context.i18n;
    QList<SummaryLine> lines{
        {i18n.t(u"field.category"_s), typeLabel(i18n, m_selection->type())},
        {i18n.t(u"field.brand"_s), m_selection->brand().value_or(QString())},
        {i18n.t(u"field.ecu"_s), m_selection->ecu().value_or(QString())},
    };
    const QString plate = m_engine->draft().details.plate;
    if (!plate.trimmed().isEmpty())
        lines.append({i18n.t(u"field.plate"_s), plate});
    return lines;
}

} // namespace orv
