/*
 * Runs the tuning and heavy-vehicle request flows on one page, with a wizard engine holding the
 * draft and a cascade holding the vehicle choice. A choice stored by the cascade goes into the
 * engine's draft, and a draft changed elsewhere is pushed back into the cascade. The vehicle file
 * comes from a query handle and is passed to the cascade, after which the vehicle step is drawn
 * and the page refreshed. The page gets its step list and summary through callbacks that read the
 * current state. The constructor creates the widgets before connecting signals, because the
 * handlers use them.
 */
#include "requests/flows/cascadeflowpage.h"

#include "core/i18n/i18nprovider.h"
#include "core/query/queryhandle.h"
#include "core/session/sessionprovider.h"
#include "core/storage/localstate.h"
#include "requests/vehicles/vehiclecascade.h"
#include "requests/vehicles/vehiclequeries.h"
#include "requests/widgets/cascadevehiclestep.h"
#include "requests/widgets/wizardpage.h"
#include "requests/wizard/wizardengine.h"
#include "shell/shellcontext.h"
#include "shell/ui/icon.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/theme.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// The values fill WizardServices by position, so their order matters. The backend is created anew
// by this call and held through a shared pointer.
WizardServices servicesOf(ScreenContext &context)
{
    return {
        context.cache,      context.state.drafts(),
        context.i18n,       context.feedback,
        context.navigation, std::make_shared<ServerWizardBackend>(context.api, context.transfer)};
}

// Without a type the result is empty, which leaves the type step and the category line of the
// summary blank.
QString typeLabel(const I18nProvider &i18n, std::optional<VehicleType> type)
{
    return type ? i18n.t(u"type."_s + vehicleTypeKey(*type)) : QString();
}

// The heavy-vehicle banner: the illustration and the pencil before the text, on a tinted card.
class Banner final : public QWidget {
public:
    explicit Banner(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"heavy-banner"_s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset keeps the one-pixel outline inside the widget. In a 200 by 60
        // banner the path runs from 0.5 to 199.5 across, and the pen, half a pixel to either side,
        // covers 0 to 200. On the bare rectangle the outer half of the line would be clipped.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::kRadiusLarge,
                            theme::kRadiusLarge);
        // The tint goes down before the outline, so it does not cover the inner half of the line.
        painter.fillPath(path, theme::withAlpha(theme::kAccentBlue, 28));
        painter.setPen(QPen(theme::withAlpha(theme::kAccent, 90), 1));
        painter.drawPath(path);
    }
};

} // namespace

CascadeFlowPage::CascadeFlowPage(ScreenContext &context, DraftFlow flow, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_flow(flow)
    , m_engine(std::make_unique<WizardEngine>(servicesOf(context), flow))
    , m_cascade(std::make_unique<VehicleCascade>(VehicleCascade::Options{
          .allowedTypes = flow == DraftFlow::Heavy ? heavyVehicleTypes() : lightVehicleTypes(),
          .openBrandOnType = flow != DraftFlow::Heavy}))
    , m_vehicles(vehiclequeries::observeVehicles(context.cache))
    , m_texts(new ui::LiveTexts(context.i18n, this))
{
    setObjectName(heavy() ? u"heavy-page"_s : u"tuning-page"_s);
    // Gives the engine the user and configuration, when they are known, before the page is built
    // on it.
    followSession();

    m_vehicleStep =
        new CascadeVehicleStep(*m_cascade, *m_vehicles, context.i18n, {.manualEntry = heavy()});
    WizardPageSettings settings;
    settings.eyebrowKey = heavy() ? u"nav.heavy"_s : u"nav.tuning"_s;
    settings.titleKey = heavy() ? u"heavy.title"_s : u"wiz.tuningTitle"_s;
    settings.subtitleKey = heavy() ? u"heavy.subtitle"_s : u"wiz.tuningSubtitle"_s;
    settings.steps = [this] { return steps(); };
    settings.summary = [this] { return summaryLines(); };
    // Empty until the vehicle file has arrived, and also when the query holds a null file.
    settings.generated = [this]() -> QString {
        if (!m_vehicles->hasData())
            return {};
        const auto file = m_vehicles->value<std::shared_ptr<const VehicleFile>>();
        return file ? file->generated() : QString();
    };
    settings.vehicleStep = m_vehicleStep;
    if (heavy())
        settings.intro = buildBanner();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The settings are moved into the page and must not be read afterwards; the vehicle step stays
    // reachable through its own member.
    m_page = new WizardPage(context, *m_engine, std::move(settings), this);
    column->addWidget(m_page);

    connect(&context.session, &SessionProvider::changed, this, &CascadeFlowPage::followSession);
    connect(m_vehicles.get(), &QueryHandle::changed, this, &CascadeFlowPage::followFile);
    connect(m_engine.get(), &WizardEngine::changed, this, &CascadeFlowPage::followEngine);
    // The cascade writes the choices it makes (and its clean-ups) into the draft.
    connect(m_cascade.get(), &VehicleCascade::selectionStored, this,
            [this] { m_engine->setVehicle(m_cascade->selection()); });
    // This handler uses the step and the page without testing them, so it may be connected only
    // once both exist.
    connect(m_cascade.get(), &VehicleCascade::changed, this, [this] {
        m_vehicleStep->render();
        m_page->refresh();
    });
    connect(m_texts, &ui::LiveTexts::retranslated, m_vehicleStep, &CascadeVehicleStep::render);
    // The connections report later changes only, so a draft or file that is already there is read
    // once here. The draft goes first: in the reverse order the file would reach a cascade that
    // does not yet hold the draft's vehicle.
    followEngine();
    followFile();
}

// C++ destroys the members before the QWidget base deletes its children. Left to the base, the
// page would outlive the engine it was given by reference.
CascadeFlowPage::~CascadeFlowPage()
{
    // The widgets bound to the engine and the cascade go first.
    delete m_page;
    m_page = nullptr;
}

bool CascadeFlowPage::heavy() const
{
    return m_flow == DraftFlow::Heavy;
}

VehicleTypeTabs *CascadeFlowPage::typeTabs() const
{
    return m_vehicleStep->typeTabs();
}

VehicleFields *CascadeFlowPage::vehicleFields() const
{
    return m_vehicleStep->fields();
}

QWidget *CascadeFlowPage::buildBanner()
{
    auto *banner = new Banner(this);
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(theme::kSpace5, theme::kSpace4, theme::kSpace5, theme::kSpace4);
    row->setSpacing(theme::kSpace4);
    auto *art = new QLabel(banner);
    // Drawn once, for the pixel ratio this widget has while the banner is being built. The label's
    // fixed size matches the icon's.
    art->setPixmap(
        ui::Icon::pixmap(u"heavy-fleet"_s, 72, theme::colour(theme::kAccent), devicePixelRatioF()));
    art->setFixedSize(72, 72);
    row->addWidget(art);
    auto *pencil = new QLabel(banner);
    pencil->setPixmap(
        ui::Icon::pixmap(u"pencil"_s, 18, theme::colour(theme::kAccent), devicePixelRatioF()));
    pencil->setFixedSize(18, 18);
    row->addWidget(pencil, 0, Qt::AlignVCenter);
    auto *text = new QLabel(banner);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    theme::applyTextStyle(text, theme::TextStyle::Secondary);
    m_texts->text(text, u"heavy.banner"_s);
    // The stretch gives the text the width left by the two fixed-size icons, and it wraps within
    // that.
    row->addWidget(text, 1);
    return banner;
}

void CascadeFlowPage::followSession()
{
    // With no user known the engine is left as it was, keeping any session it received earlier.
    if (const std::optional<Me> me = m_context.session.me())
        m_engine->setSession(*me, m_context.session.config());
}

void CascadeFlowPage::followFile()
{
    std::shared_ptr<const VehicleFile> file;
    if (m_vehicles->hasData())
        file = m_vehicles->value<std::shared_ptr<const VehicleFile>>();
    // Once the cascade has a file, a null one is dropped, so a query that loses its data does not
    // empty the lists. Before that, null is passed on too.
    if (file.get() != nullptr || !m_cascade->isLoaded())
        m_cascade->setFile(file);
    if (m_vehicleStep)
        m_vehicleStep->render();
    if (m_page)
        m_page->refresh();
}

// The comparison ends the round trip: a choice goes from the cascade to the draft, the engine
// reports a change, and this method finds both sides equal and stops.
void CascadeFlowPage::followEngine()
{
    // A reset or a new draft reaches the cascade; its own choices come back through the draft.
    if (m_engine->draft().vehicle != m_cascade->selection())
        m_cascade->setSelection(m_engine->draft().vehicle);
}

// Builds eight steps for tuning and seven for heavy vehicles. The last field of an entry tells
// whether the step is done.
QList<WizardStep> CascadeFlowPage::steps() const
{
    const I18nProvider &i18n = m_context.i18n;
    const auto current = [this](CascadeLevel level) {
        // A missing level and one holding nothing but spaces both become empty text, so neither
        // counts as done.
        return m_cascade->current(level).value_or(QString()).trimmed();
    };
    const qsizetype operations = m_engine->operations().size();
    const qsizetype files = m_engine->files().size();
    const std::optional<VehicleType> type = m_cascade->type();
    QList<WizardStep> steps{
        {u"type"_s, i18n.t(u"step.type"_s), typeLabel(i18n, type), type.has_value()},
        {u"brand"_s, i18n.t(u"step.brand"_s), current(CascadeLevel::Brand),
         !current(CascadeLevel::Brand).isEmpty()},
        {u"model"_s, i18n.t(u"step.model"_s), current(CascadeLevel::Model),
         !current(CascadeLevel::Model).isEmpty()},
    };
    // The engine may be missing from a hand-typed heavy vehicle: that flow has no engine step.
    if (!heavy())
        steps.append({u"engine"_s, i18n.t(u"step.engine"_s), current(CascadeLevel::Engine),
                      !current(CascadeLevel::Engine).isEmpty()});
    steps.append({u"ecu"_s, i18n.t(u"step.ecu"_s), current(CascadeLevel::Ecu),
                  !current(CascadeLevel::Ecu).isEmpty()});
    // Three operations show as "3" and mark the step done; with none the value is blank rather
    // than "0". The files step works the same way.
    steps.append({u"functions"_s, i18n.t(u"step.functions"_s),
                  operations > 0 ? QString::number(operations) : QString(), operations > 0});
    steps.append({u"files"_s, i18n.t(u"step.files"_s),
                  files > 0 ? QString::number(files) : QString(), files > 0});
    // The closing step has no value and is not marked done; its id stays the same in both flows
    // while its label differs.
    steps.append({u"summary"_s, i18n.t(heavy() ? u"step.quote"_s : u"step.summary"_s), {}, false});
    return steps;
}

QList<SummaryLine> CascadeFlowPage::summaryLines() const
{
    const I18nProvider &i18n = m_context.i18n;
    const auto current = [this](CascadeLevel level) {
        return m_cascade->current(level).value_or(QString()).trimmed();
    };
    // Unlike the steps, these lines include the engine in both flows, with blank text when it is
    // missing.
    QList<SummaryLine> lines{
        {i18n.t(u"field.category"_s), typeLabel(i18n, m_cascade->type())},
        {i18n.t(u"field.brand"_s), current(CascadeLevel::Brand)},
        {i18n.t(u"field.model"_s), current(CascadeLevel::Model)},
        {i18n.t(u"field.engine"_s), current(CascadeLevel::Engine)},
        {i18n.t(u"field.ecu"_s), current(CascadeLevel::Ecu)},
    };
    // Spaces alone add no line. Otherwise the plate appears as the draft holds it, because
    // trimming serves the test only.
    const QString plate = m_engine->draft().details.plate;
    if (!plate.trimmed().isEmpty())
        lines.append({i18n.t(u"field.plate"_s), plate});
    return lines;
}

} // namespace orv
