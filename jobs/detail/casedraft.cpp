/*
 * Holds the state of a case request and decides when and how it is sent. Picker changes and
 * arriving vehicle data pass through updateVehicle(), which works out the vehicle to send and
 * reads the catalogue again when its brand or ECU changes. The catalogue sets what is offered, and
 * canSend() and body() both match the ticks against that offer. Each change ends in changed(),
 * from which a view redraws itself. send() asks for confirmation, checks again, posts the request
 * and reports either sent() or an error text.
 */
#include "jobs/detail/casedraft.h"

#include "core/async/detached.h"
#include "core/i18n/errorinfo.h"
#include "core/i18n/i18nprovider.h"
#include "core/query/querycache.h"
#include "core/query/queryhandle.h"
#include "jobs/detail/jobdetailbackend.h"
#include "jobs/jobqueries.h"
#include "jobs/records/jobrequests.h"
#include "requests/catalog/catalogqueries.h"
#include "requests/vehicles/immoselection.h"
#include "requests/vehicles/vehiclequeries.h"
#include "requests/vehicles/vehicletype.h"
#include "shell/feedback/feedbackprovider.h"

#include <QtCore/QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// Makes a missing value and one of blanks alike, so callers need a single isEmpty() test.
QString trimmed(const std::optional<QString> &value)
{
    return value ? value->trimmed() : QString();
}

} // namespace

// The vehicle is copied from m_job and not from the parameter, which has been moved from by then.
// This relies on m_job being declared before m_vehicle in the class.
CaseDraft::CaseDraft(QueryCache &cache, ApiClient &api, std::shared_ptr<JobDetailBackend> backend,
                     jobs::Job job, QString kind, QStringList serverCategories, QObject *parent)
    : QObject(parent)
    , m_cache(cache)
    , m_api(api)
    , m_backend(std::move(backend))
    , m_job(std::move(job))
    , m_kind(std::move(kind))
    , m_categories(std::move(serverCategories))
    , m_immo(std::make_unique<ImmoSelection>())
    , m_vehicle(m_job.vehicle)
{
    const bool quote = quotePriced();
    // Only a catalogue-priced job without a model gets the immobilizer menu; a quote-priced job
    // uses the cascade even when its model is empty.
    m_style = !quote && m_job.vehicle.model.isEmpty() ? PickerStyle::Immo : PickerStyle::Cascade;
    m_cascade = std::make_unique<VehicleCascade>(VehicleCascade::Options{
        quote ? heavyVehicleTypes() : lightVehicleTypes(), /*openBrandOnType=*/false});

    // Only the type is preset. A category that maps to no type falls back to truck for a
    // quote-priced job and to car otherwise.
    VehicleSelection start;
    start.type = typeOfCategory(m_job.vehicle.category)
                     .value_or(quote ? VehicleType::Truck : VehicleType::Car);
    m_cascade->setSelection(start);
    m_immo->setSelection(start);
    // Connected after the starting selection is set, so that setting it does not run
    // followPicker() during construction.
    connect(m_cascade.get(), &VehicleCascade::selectionStored, this, &CaseDraft::followPicker);
    connect(m_immo.get(), &ImmoSelection::selectionStored, this, &CaseDraft::followPicker);

    for (const Operation &operation : jobs::requestedFunctions(m_job))
        m_ticked.append(operation.id);
    if (isModify())
        readCatalog();
}

// Defined here because the unique_ptr members need the complete types, which the header only
// declares.
CaseDraft::~CaseDraft() = default;

// Compares after cutting, so typing beyond the limit changes nothing and emits nothing.
void CaseDraft::setReason(const QString &reason)
{
    const QString cut = reason.left(kMaxReason);
    if (cut == m_reason)
        return;
    m_reason = cut;
    Q_EMIT changed();
}

void CaseDraft::setNewVehicle(bool on)
{
    if (on == m_newVehicle || !isModify())
        return;
    m_newVehicle = on;
    // The read is created the first time the switch turns on and kept when it turns off. The
    // follow function is also called directly, to pick up data that was already there when the
    // signal was connected.
    if (on && m_style == PickerStyle::Immo && !m_immoMenu) {
        m_immoMenu = vehiclequeries::observeImmoMenu(m_cache, m_api);
        connect(m_immoMenu.get(), &QueryHandle::changed, this, &CaseDraft::followImmoMenu);
        followImmoMenu();
    } else if (on && m_style == PickerStyle::Cascade && !m_vehicles) {
        m_vehicles = vehiclequeries::observeVehicles(m_cache);
        connect(m_vehicles.get(), &QueryHandle::changed, this, &CaseDraft::followVehicles);
        followVehicles();
    }
    updateVehicle();
    Q_EMIT changed();
}

const VehicleSelection &CaseDraft::pickerSelection() const
{
    return m_style == PickerStyle::Immo ? m_immo->selection() : m_cascade->selection();
}

// Blank text counts as missing. In the cascade, type, brand "A", model "B" and ECU "C" without an
// engine are complete when typed by hand but incomplete when picked from the lists.
bool CaseDraft::selectionComplete() const
{
    const VehicleSelection &selection = pickerSelection();
    if (!selection.type || trimmed(selection.brand).isEmpty() || trimmed(selection.ecu).isEmpty())
        return false;
    if (m_style == PickerStyle::Immo)
        return true;
    return !trimmed(selection.model).isEmpty()
           && (selection.manual || !trimmed(selection.engine).isEmpty());
}

void CaseDraft::followPicker()
{
    updateVehicle();
    Q_EMIT changed();
}

void CaseDraft::followVehicles()
{
    std::shared_ptr<const VehicleFile> file;
    if (m_vehicles->hasData())
        file = m_vehicles->value<std::shared_ptr<const VehicleFile>>();
    // An empty result is passed on only while nothing is loaded yet. Once the picker has a file, a
    // later read without data leaves it and the user's pick in place.
    if (file || !m_cascade->isLoaded())
        m_cascade->setFile(std::move(file));
    updateVehicle();
    Q_EMIT changed();
}

void CaseDraft::followImmoMenu()
{
    std::optional<ImmoMenu> menu;
    if (m_immoMenu->hasData())
        menu = m_immoMenu->value<ImmoMenu>();
    // The same rule as for the vehicle file: a menu that is loaded is not replaced by nothing.
    if (menu || !m_immo->isLoaded())
        m_immo->setMenu(std::move(menu));
    updateVehicle();
    Q_EMIT changed();
}

void CaseDraft::updateVehicle()
{
    // Starts from the job's vehicle each time, so a switch turned off or an unfinished pick brings
    // it back, and fields that the picker does not cover keep the job's values.
    jobs::JobVehicle vehicle = m_job.vehicle;
    if (m_newVehicle && selectionComplete()) {
        const VehicleSelection &selection = pickerSelection();
        vehicle.category = categoryOfType(*selection.type, m_categories);
        vehicle.brand = trimmed(selection.brand);
        vehicle.model = trimmed(selection.model);
        vehicle.engine = trimmed(selection.engine);
        vehicle.ecu = trimmed(selection.ecu);
    }
    // Compared before m_vehicle is overwritten. Model and engine do not count, because the
    // catalogue is filtered by brand and ECU alone.
    const bool newEcu = vehicle.brand != m_vehicle.brand || vehicle.ecu != m_vehicle.ecu;
    m_vehicle = std::move(vehicle);
    if (newEcu && isModify())
        readCatalog();
}

void CaseDraft::readCatalog()
{
    // A quote-priced job is priced by its quote, not by the vehicle's ECU.
    const QString query =
        quotePriced() ? QString() : catalogqueries::ecuFilter(m_vehicle.brand, m_vehicle.ecu);
    // The test for m_catalog lets the first read through even when the query is empty. For a
    // quote-priced job the query stays empty, so later calls stop here.
    if (m_catalog && query == m_catalogQuery)
        return;
    m_catalogQuery = query;
    if (!m_catalog) {
        m_catalog = std::make_unique<QueryHandle>(m_cache);
        connect(m_catalog.get(), &QueryHandle::changed, this, &CaseDraft::changed);
    }
    QueryKey key = jobqueries::jobCatalog(m_job.id);
    // The query is part of the key, so each brand and ECU has its own cache entry.
    key.append(query);
    // Captures copies and not `this`, so the read does not depend on the draft. The captures
    // belong to the lambda object and not to the coroutine, so they are used before the co_await.
    m_catalog->setQuery(key,
                        [backend = m_backend, id = m_job.id, query]() -> QCoro::Task<QVariant> {
                            QCoro::Task<Catalog> read = backend->jobCatalog(id, query);
                            Catalog catalog = co_await std::move(read);
                            co_return QVariant::fromValue(std::move(catalog));
                        });
}

// True only for a read with no data to show yet; catalogFetching() is also true while existing
// data is being refreshed.
bool CaseDraft::catalogLoading() const
{
    return m_catalog && !m_catalog->hasData() && m_catalog->isFetching();
}

bool CaseDraft::catalogFetching() const
{
    return m_catalog && m_catalog->isFetching();
}

QList<Operation> CaseDraft::offered() const
{
    QList<Operation> operations;
    // A catalogue read for another vehicle is never shown as this one's: QueryHandle answers
    // only for its own key, and a failed read leaves nothing.
    if (!m_catalog || !m_catalog->hasData() || m_catalog->isError())
        return operations;
    for (const Operation &operation : m_catalog->value<Catalog>().operations) {
        if (operation.active)
            operations.append(operation);
    }
    return operations;
}

QHash<OperationId, WorkMode> CaseDraft::modes() const
{
    if (!m_catalog || !m_catalog->hasData())
        return {};
    return m_catalog->value<Catalog>().modes;
}

// The job's own wallet kind stands in until a catalogue names one.
WalletKind CaseDraft::catalogWalletKind() const
{
    if (!m_catalog || !m_catalog->hasData())
        return m_job.walletKind;
    const Catalog catalog = m_catalog->value<Catalog>();
    return catalog.hasWalletKind ? catalog.walletKind : m_job.walletKind;
}

void CaseDraft::setTicked(const OperationId &id, bool ticked)
{
    // Returning when nothing changes also keeps an id from being listed twice.
    if (ticked == m_ticked.contains(id))
        return;
    if (ticked)
        m_ticked.append(id);
    else
        m_ticked.removeAll(id);
    Q_EMIT changed();
}

bool CaseDraft::canSend() const
{
    if (m_busy || m_reason.trimmed().isEmpty())
        return false;
    if (!isModify())
        return true;
    // With "new vehicle" on, an unfinished pick would silently send the old vehicle: the user
    // asked for a change, so the request waits until the pick is complete.
    if (catalogFetching() || (m_newVehicle && !selectionComplete()))
        return false;
    // One offered tick is enough. With ticks 3 and 7 and offers 7 and 9 the request can go, and
    // body() sends only 7.
    const QList<Operation> offers = offered();
    return std::any_of(m_ticked.cbegin(), m_ticked.cend(), [&offers](const OperationId &id) {
        return std::any_of(offers.cbegin(), offers.cend(),
                           [&id](const Operation &operation) { return operation.id == id; });
    });
}

QJsonObject CaseDraft::body() const
{
    QJsonObject body{{u"kind"_s, m_kind}, {u"reason"_s, m_reason.trimmed()}};
    // Other kinds carry both keys as explicit nulls.
    if (!isModify()) {
        body.insert(u"vehicle"_s, QJsonValue::Null);
        body.insert(u"operations"_s, QJsonValue::Null);
        return body;
    }
    const QList<Operation> offers = offered();
    QList<OperationId> sent;
    for (const OperationId &id : m_ticked) {
        const auto offer =
            std::find_if(offers.cbegin(), offers.cend(),
                         [&id](const Operation &operation) { return operation.id == id; });
        // The catalogue's own id goes back: it is the form the server named it in.
        if (offer != offers.cend())
            sent.append(offer->id);
    }
    body.insert(u"vehicle"_s, m_vehicle.toJson());
    body.insert(u"operations"_s, operationIdsToJson(sent));
    return body;
}

void CaseDraft::send(FeedbackProvider &feedback, I18nProvider &i18n)
{
    // m_busy is set only after the user agrees, so m_confirming is what stops a second click from
    // opening a second question.
    if (m_confirming || !canSend())
        return;
    ConfirmRequest request;
    request.title = i18n.event(jobs::caseEventKind(m_kind));
    request.message = i18n.t(u"job.caseConfirm"_s);
    request.confirm = i18n.t(u"common.confirm"_s);
    request.danger = m_kind == u"cancel";
    m_confirming = true;
    runDetached(feedback.confirm(std::move(request)), this, [this, &feedback, &i18n](bool yes) {
        m_confirming = false;
        // Checked again because the state may have changed while the question was open, for
        // instance through a catalogue refresh.
        if (!yes || !canSend())
            return;
        m_busy = true;
        m_error.clear();
        Q_EMIT changed();
        QCoro::Task<void> post = m_backend->openCase(m_job.id, body());
        // The coroutine takes its data as parameters, which live in its frame; captures would
        // vanish with the temporary lambda at the first suspension.
        runDetached(
            [](QCoro::Task<void> post, QueryCache &cache, FeedbackProvider &feedback,
               QString notice, QString id) -> QCoro::Task<void> {
                // A refusal throws here, so the notice and the new read of the job are skipped and
                // the failure handler runs.
                co_await std::move(post);
                feedback.success(notice);
                // The case went through; the dialog closes once the job shows it. The read may
                // fail: that does not undo the request, and whenIdle never throws.
                cache.invalidate(jobqueries::job(id));
                co_await cache.whenIdle(jobqueries::job(id));
            }(std::move(post), m_cache, feedback, i18n.t(u"job.caseSent"_s), m_job.id),
            this,
            [this] {
                // m_busy has stayed set through the wait for the job, which kept the request from
                // being sent twice.
                m_busy = false;
                Q_EMIT changed();
                Q_EMIT sent();
            },
            [this, &i18n](std::exception_ptr failure) {
                // Reason, ticks and pick are untouched, so the user can correct them and send
                // again.
                m_busy = false;
                m_error = i18n.error(ErrorInfo::from(failure));
                Q_EMIT changed();
            });
    });
}

} // namespace orv
