/*
 * Joins a vehicle cascade, a vehicle file query and a wizard engine in one page widget. The
 * query's file goes into the cascade, the cascade's choices are written to the engine's draft, and
 * a draft changed elsewhere is handed back to the cascade, with a comparison that ends the loop.
 * The vehicle card is redrawn from the state of the cascade and the query, while the steps and the
 * summary are computed on demand through callbacks given to the wizard page. The signals are
 * connected after the page exists, and a first sync by hand follows.
 */
#include "requests/flows/tuningpage.h"

#include "core/i18n/i18nprovider.h"
#include "core/query/queryhandle.h"
#include "core/session/sessionprovider.h"
#include "core/storage/localstate.h"
#include "requests/vehicles/vehiclecascade.h"
#include "requests/vehicles/vehiclequeries.h"
#include "requests/widgets/stepcard.h"
#include "requests/widgets/vehiclefields.h"
#include "requests/widgets/vehicletypetabs.h"
#include "requests/widgets/wizardpage.h"
#include "requests/wizard/wizardengine.h"
#include "shell/shellcontext.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/loadingpanel.h"
#include "shell/ui/theme.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// The values are matched by position, so their order must follow the members of WizardServices.
// Each call makes a new backend.
WizardServices servicesOf(ScreenContext &context)
{
    return {
        context.cache,      context.state.drafts(),
        context.i18n,       context.feedback,
        context.navigation, std::make_shared<ServerWizardBackend>(context.api, context.transfer)};
}

// An unset type gives an empty string, so the step and the summary line carry no value.
QString typeLabel(const I18nProvider &i18n, std::optional<VehicleType> type)
{
    return type ? i18n.t(u"type."_s + vehicleTypeKey(*type)) : QString();
}

} // namespace

// Members are initialised in the order the header declares them; m_texts must exist before
// buildVehicleStep, called in the body, binds texts to it.
TuningPage::TuningPage(ScreenContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_engine(std::make_unique<WizardEngine>(servicesOf(context), DraftFlow::Tuning))
    , m_cascade(std::make_unique<VehicleCascade>(VehicleCascade::Options{
          .allowedTypes = {VehicleType::Car, VehicleType::Bike}, .openBrandOnType = true}))
    , m_vehicles(vehiclequeries::observeVehicles(context.cache))
    , m_texts(new ui::LiveTexts(context.i18n, this))
{
    setObjectName(u"tuning-page"_s);
    followSession();

    WizardPageSettings settings;
    settings.eyebrowKey = u"nav.tuning"_s;
    settings.titleKey = u"wiz.tuningTitle"_s;
    settings.subtitleKey = u"wiz.tuningSubtitle"_s;
    // The callbacks capture this and read the cascade, engine and query at the time of the call,
    // so no copy of the steps or lines has to be kept up to date.
    settings.steps = [this] { return steps(); };
    settings.summary = [this] { return summaryLines(); };
    // The query can have no data yet, and its data can be a null pointer; both give an empty
    // string.
    settings.generated = [this]() -> QString {
        if (!m_vehicles->hasData())
            return {};
        const auto file = m_vehicles->value<std::shared_ptr<const VehicleFile>>();
        return file ? file->generated() : QString();
    };
    settings.vehicleStep = buildVehicleStep();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_page = new WizardPage(context, *m_engine, std::move(settings), this);
    column->addWidget(m_page);

    // Connected after m_page is set, because the handler for the cascade's changes uses the page
    // without a null check.
    connect(&context.session, &SessionProvider::changed, this, &TuningPage::followSession);
    connect(m_vehicles.get(), &QueryHandle::changed, this, &TuningPage::followFile);
    connect(m_engine.get(), &WizardEngine::changed, this, &TuningPage::followEngine);
    // The cascade writes the choices it makes (and its clean-ups) into the draft.
    connect(m_cascade.get(), &VehicleCascade::selectionStored, this,
            [this] { m_engine->setVehicle(m_cascade->selection()); });
    connect(m_cascade.get(), &VehicleCascade::changed, this, [this] {
        renderVehicleStep();
        m_page->refresh();
    });
    connect(m_texts, &ui::LiveTexts::retranslated, this, &TuningPage::renderVehicleStep);
    // Nothing announces the state that was there before the connections, so it is fetched here.
    // The draft's selection enters the cascade before the file does, and followFile ends by
    // drawing the card and refreshing the page.
    followEngine();
    followFile();
}

// The unique_ptr members are destroyed after this body but before QWidget deletes its children, so
// without the explicit delete the page would outlive the engine it refers to.
TuningPage::~TuningPage()
{
    // The widgets bound to the engine and the cascade go first.
    delete m_page;
    m_page = nullptr;
}

void TuningPage::followSession()
{
    // While me() is empty nothing is passed on and the engine keeps the session it was last given.
    if (const std::optional<Me> me = m_context.session.me())
        m_engine->setSession(*me, m_context.session.config());
}

void TuningPage::followFile()
{
    std::shared_ptr<const VehicleFile> file;
    if (m_vehicles->hasData())
        file = m_vehicles->value<std::shared_ptr<const VehicleFile>>();
    // A null file is handed over only while the cascade has none loaded. Once a file is loaded, a
    // query without data leaves it, and the choices made from it, in place.
    if (file.get() != nullptr || !m_cascade->isLoaded())
        m_cascade->setFile(file);
    renderVehicleStep();
    if (m_page)
        m_page->refresh();
}

// When the change began in the cascade, draft and cascade already hold the same selection and the
// comparison stops the round trip.
void TuningPage::followEngine()
{
    // A reset or a new draft reaches the cascade; its own choices come back through the draft.
    if (m_engine->draft().vehicle != m_cascade->selection())
        m_cascade->setSelection(m_engine->draft().vehicle);
}

// Stacks the loading panel, the failure row, the tabs and the fields in one card;
// renderVehicleStep decides which of them are visible. The widgets start without text because the
// bindings in m_texts supply it.
QWidget *TuningPage::buildVehicleStep()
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
    m_texts->bind(error, u"text"_s,
                  [this, error] { error->setText(m_context.i18n.t(u"wiz.dataError"_s)); });
    failed->addWidget(error, 1);
    auto *retry = new ui::Button({}, ui::Button::Variant::Secondary, m_failed);
    retry->setIconName(u"refresh"_s);
    m_texts->text(retry, u"common.retry"_s);
    // The result is dropped here; the outcome arrives through QueryHandle::changed, which runs
    // followFile.
    connect(retry, &QAbstractButton::clicked, this, [this] { (void)m_vehicles->refetch(); });
    failed->addWidget(retry, 0, Qt::AlignVCenter);
    content->addWidget(m_failed);

    m_tabs = new VehicleTypeTabs(m_context.i18n, m_vehicleCard->content());
    // A tab only tells the cascade; the draft gets the type through selectionStored.
    connect(m_tabs, &VehicleTypeTabs::typeChosen, this,
            [this](VehicleType type) { m_cascade->setType(type); });
    content->addWidget(m_tabs);
    m_fields = new VehicleFields(*m_cascade, m_context.i18n, m_vehicleCard->content());
    content->addWidget(m_fields);
    return m_vehicleCard;
}

void TuningPage::renderVehicleStep()
{
    if (!m_vehicleCard)
        return;
    const I18nProvider &i18n = m_context.i18n;
    const bool loaded = m_cascade->isLoaded();
    // A loaded file outranks a later error, so the fields stay usable. During a retry isFetching
    // is true, which swaps the failure row for the loading panel.
    const bool failed = !loaded && m_vehicles->isError() && !m_vehicles->isFetching();
    m_vehicleCard->setTitle(i18n.t(u"wiz.vehicleTitle"_s));
    QString subtitle;
    if (loaded && m_cascade->type()) {
        // Types and counts run in parallel: with car and bike counted 40 and 12, bike has index 1
        // and n is 12. A type that is not listed counts 0.
        const qsizetype index = m_cascade->types().indexOf(*m_cascade->type());
        const qsizetype count = index >= 0 ? m_cascade->counts().value(index) : 0;
        subtitle = i18n.t(u"wiz.available"_s, {{u"n"_s, count}});
    }
    m_vehicleCard->setSubtitle(subtitle);
    m_loading->setVisible(!loaded && !failed);
    m_failed->setVisible(failed);
    // A loaded file without a chosen type shows neither tabs nor fields, and no loading or failure
    // row either.
    const bool ready = loaded && m_cascade->type().has_value();
    m_tabs->setVisible(ready);
    m_fields->setVisible(ready);
    if (ready) {
        m_tabs->setTypes(m_cascade->types(), m_cascade->counts());
        m_tabs->setCurrent(m_cascade->type());
    }
}

QList<WizardStep> TuningPage::steps() const
{
    const I18nProvider &i18n = m_context.i18n;
    // An unset level becomes an empty string, so one isEmpty test decides whether the step is
    // done.
    const auto current = [this](CascadeLevel level) {
        return m_cascade->current(level).value_or(QString());
    };
    // A count of zero is shown as no value instead of "0"; 3 operations give "3" and a finished
    // step.
    const qsizetype operations = m_engine->operations().size();
    const qsizetype files = m_engine->files().size();
    const std::optional<VehicleType> type = m_cascade->type();
    return {
        {u"type"_s, i18n.t(u"step.type"_s), typeLabel(i18n, type), type.has_value()},
        {u"brand"_s, i18n.t(u"step.brand"_s), current(CascadeLevel::Brand),
         !current(CascadeLevel::Brand).isEmpty()},
        {u"model"_s, i18n.t(u"step.model"_s), current(CascadeLevel::Model),
         !current(CascadeLevel::Model).isEmpty()},
        {u"engine"_s, i18n.t(u"step.engine"_s), current(CascadeLevel::Engine),
         !current(CascadeLevel::Engine).isEmpty()},
        {u"ecu"_s, i18n.t(u"step.ecu"_s), current(CascadeLevel::Ecu),
         !current(CascadeLevel::Ecu).isEmpty()},
        {u"functions"_s, i18n.t(u"step.functions"_s),
         operations > 0 ? QString::number(operations) : QString(), operations > 0},
        {u"files"_s, i18n.t(u"step.files"_s), files > 0 ? QString::number(files) : QString(),
         files > 0},
        {u"summary"_s, i18n.t(u"step.summary"_s), {}, false},
    };
}

QList<SummaryLine> TuningPage::summaryLines() const
{
    const I18nProvider &i18n = m_context.i18n;
    const auto current = [this](CascadeLevel level) {
        return m_cascade->current(level).value_or(QString());
    };
    // These five lines are present even when their value is still empty; only the plate line
    // depends on its content.
    QList<SummaryLine> lines{
        {i18n.t(u"field.category"_s), typeLabel(i18n, m_cascade->type())},
        {i18n.t(u"field.brand"_s), current(CascadeLevel::Brand)},
        {i18n.t(u"field.model"_s), current(CascadeLevel::Model)},
        {i18n.t(u"field.engine"_s), current(CascadeLevel::Engine)},
        {i18n.t(u"field.ecu"_s), current(CascadeLevel::Ecu)},
    };
    // Trimming serves the test alone: a plate of spaces adds no line, while any other plate is
    // listed exactly as entered.
    const QString plate = m_engine->draft().details.plate;
    if (!plate.trimmed().isEmpty())
        lines.append({i18n.t(u"field.plate"_s), plate});
    return lines;
}

} // namespace orv
