/*
 * Keeps the draft, the files and the catalogues of one request flow, and works out the offer, the
 * price and what still blocks sending. An edit changes the draft or the file list and calls
 * derive, which recomputes the rest and emits changed. submit takes a snapshot, uploads the files
 * one by one, checks the price and creates the job. Until setSession has given a user, edits are
 * not stored and submit does nothing. The submission coroutines test a QPointer after each wait,
 * because the engine may be destroyed meanwhile.
 */
#include "requests/wizard/wizardengine.h"

#include "core/api/apierror.h"
#include "core/i18n/i18nprovider.h"
#include "core/query/querycache.h"
#include "core/query/queryhandle.h"
#include "core/storage/draftstore.h"
#include "jobs/jobqueries.h"
#include "requests/catalog/catalogqueries.h"
#include "shell/feedback/feedbackprovider.h"
#include "shell/navigation.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

const QString kQuoteQuery = u"/quote"_s;

// No value and a text of blanks both come out empty, so callers need a single isEmpty test.
QString trimmed(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

// The parts of the vehicle record that the vehicle step itself asks for.
bool isSelectionField(const QString &name)
{
    static const QStringList kSelection{u"category"_s, u"brand"_s, u"model"_s, u"engine"_s,
                                        u"ecu"_s};
    return kSelection.contains(name);
}

} // namespace

QString VehicleRecord::value(const QString &name) const
{
    // An unknown name gives an empty text, so a required field this record does not know counts as
    // missing.
    for (const auto &[field, text] : fields) {
        if (field == name)
            return text;
    }
    return {};
}

QJsonObject VehicleRecord::toJson() const
{
    // Empty fields are written too; the server gets every name.
    QJsonObject json;
    for (const auto &[field, text] : fields)
        json.insert(field, text);
    return json;
}

WizardEngine::WizardEngine(WizardServices services, DraftFlow flow, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_flow(flow)
    , m_draft(WizardDraft::fresh())
{
    QueryCache &cache = m_services.cache;
    m_generalQuery = std::make_unique<QueryHandle>(cache);
    m_ecuQuery = std::make_unique<QueryHandle>(cache);
    m_quoteQuery = std::make_unique<QueryHandle>(cache);
    m_priceQuery = std::make_unique<QueryHandle>(cache);
    // These catalogues feed the offer, so the copies are read again before deriving. The price
    // feeds nothing further, so its handle only passes the signal on.
    for (QueryHandle *handle : {m_generalQuery.get(), m_ecuQuery.get(), m_quoteQuery.get()})
        connect(handle, &QueryHandle::changed, this, [this] {
            readCatalogs();
            derive();
        });
    connect(m_priceQuery.get(), &QueryHandle::changed, this, &WizardEngine::changed);
    connect(&m_services.i18n, &I18nProvider::languageChanged, this, &WizardEngine::changed);

    // The loaders capture the backend and not the engine: a read may still be running when the
    // engine is gone.
    const std::shared_ptr<WizardBackend> backend = m_services.backend;
    m_generalQuery->setQuery(
        catalogqueries::general(),
        [backend]() -> QCoro::Task<QVariant> {
            QCoro::Task<Catalog> read = backend->catalog({});
            Catalog catalog = co_await std::move(read);
            co_return QVariant::fromValue(std::move(catalog));
        },
        QueryOptions{.staleTimeMs = catalogqueries::kCatalogFreshMs});
    // Only this flow reads the quote catalogue; in the others that handle never gets a query.
    if (m_flow == DraftFlow::Heavy) {
        m_quoteQuery->setQuery(
            catalogqueries::quote(),
            [backend]() -> QCoro::Task<QVariant> {
                QCoro::Task<Catalog> read = backend->catalog(kQuoteQuery);
                Catalog catalog = co_await std::move(read);
                co_return QVariant::fromValue(std::move(catalog));
            },
            QueryOptions{.staleTimeMs = catalogqueries::kCatalogFreshMs});
    }
    // Gives a complete state from the start, even if no query has reported anything yet.
    readCatalogs();
    derive();
}

WizardEngine::~WizardEngine()
{
    // A running upload stops with the screen, but only once the engine is gone: aborting now
    // would resume the submission inside this destructor.
    if (AbortSignal *abort = m_abort) {
        // Left as a child, the signal would be deleted along with the engine, before the queued
        // call could run.
        abort->setParent(nullptr);
        QMetaObject::invokeMethod(
            abort,
            [abort] {
                abort->abort();
                abort->deleteLater();
            },
            Qt::QueuedConnection);
    }
}

void WizardEngine::setSession(const Me &me, const ClientConfig &config)
{
    // A repeated call for the same user only refreshes the user record and the settings; the draft
    // and the files stay.
    const bool newUser = !m_me || m_me->id != me.id;
    m_me = me;
    m_config = config;
    if (newUser)
        loadDraft();
    derive();
}

void WizardEngine::loadDraft()
{
    m_loaded = true;
    const std::optional<QJsonObject> stored = m_services.drafts.get(m_flow, m_me->id);
    m_draft = stored ? WizardDraft::fromJson(*stored) : WizardDraft::fresh();
    // Files are not part of the stored draft, and these were chosen under the previous user.
    m_files.clear();
    clearProblem();
}

void WizardEngine::save()
{
    // Without a user there is no place to store under. Edits made before then live in memory only,
    // and loadDraft replaces them.
    if (m_me)
        m_services.drafts.set(m_flow, m_me->id, m_draft.toJson());
}

void WizardEngine::update(const QJsonObject &fields)
{
    // Works on top-level members: {"brand": null} clears the brand and leaves the rest, key
    // included. A "details" member replaces the whole details record; use setDetails to change
    // single fields.
    QJsonObject json = m_draft.toJson();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        json.insert(it.key(), it.value());
    m_draft = WizardDraft::fromJson(json);
    // The new price is asked first; the durable write of the draft happens while it travels.
    derive();
    save();
}

void WizardEngine::setVehicle(const VehicleSelection &vehicle)
{
    // Setting the same vehicle again costs no recomputation, write or signal.
    if (m_draft.vehicle == vehicle)
        return;
    m_draft.vehicle = vehicle;
    // The new price is asked first; the durable write of the draft happens while it travels.
    derive();
    save();
}

void WizardEngine::setDetails(const QJsonObject &fields)
{
    // The given names are laid over the current details, so {"plate": "AB123"} changes the plate
    // alone. A value that is not text puts its field back to the default.
    QJsonObject json = m_draft.details.toJson();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        json.insert(it.key(), it.value());
    const RequestDetails details = RequestDetails::fromJson(json);
    if (details == m_draft.details)
        return;
    m_draft.details = details;
    // The new price is asked first; the durable write of the draft happens while it travels.
    derive();
    save();
}

void WizardEngine::reset()
{
    // The stored draft is removed, not overwritten. The new one, with its new key and the old
    // vehicle type, is first stored at the next edit.
    if (m_me)
        m_services.drafts.clear(m_flow, m_me->id);
    WizardDraft next = WizardDraft::fresh();
    next.vehicle.type = m_draft.vehicle.type;
    m_draft = std::move(next);
    m_files.clear();
    clearProblem();
    derive();
}

void WizardEngine::seed(DraftStore &drafts, DraftFlow flow, const QString &userId,
                        const QJsonObject &fields)
{
    // Works on the store alone: an engine that has already loaded this user's draft does not see
    // the change and would overwrite it at its next save.
    const std::optional<QJsonObject> stored = drafts.get(flow, userId);
    QJsonObject json = (stored ? WizardDraft::fromJson(*stored) : WizardDraft::fresh()).toJson();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        json.insert(it.key(), it.value());
    // The second pass through WizardDraft drops unknown names and wrong types before they are
    // stored.
    drafts.set(flow, userId, WizardDraft::fromJson(json).toJson());
}

QList<RejectedFile> WizardEngine::addFiles(const QList<LocalFile> &chosen)
{
    // The list is fixed while a submission runs, so the choice is ignored and no refusal is
    // reported.
    if (m_phase != WizardPhase::Idle)
        return {};
    // The qualifier is needed because the member function of the same name hides the free one.
    AddedFiles result = orv::addFiles(chosen, m_files);
    if (!result.added.isEmpty()) {
        m_files.append(result.added);
        derive();
    }
    return result.rejected;
}

void WizardEngine::removeFile(const QString &key)
{
    if (m_phase != WizardPhase::Idle)
        return;
    // Files have no part in the offer; derive is called here for its signal.
    if (m_files.removeIf([&key](const FileEntry &entry) { return entry.key == key; }) > 0)
        derive();
}

void WizardEngine::toggleOperation(const OperationId &id)
{
    // A tick set again goes to the end: from 1, 2, 3, toggling 1 twice gives 2, 3, 1.
    if (!m_draft.operations.removeOne(id))
        m_draft.operations.append(id);
    // The new price is asked first; the durable write of the draft happens while it travels.
    derive();
    save();
}

bool WizardEngine::catalogLoading() const
{
    // A refetch behind a catalogue already on hand does not count as loading.
    return !m_general && m_generalQuery->isFetching();
}

void WizardEngine::readCatalogs()
{
    // When the handle has no usable data the copy is emptied, so a catalogue of an earlier ECU
    // cannot linger.
    const auto read = [](const QueryHandle &handle, std::optional<Catalog> &into) {
        if (handle.hasData() && handle.data().canConvert<Catalog>())
            into = handle.value<Catalog>();
        else
            into.reset();
    };
    read(*m_generalQuery, m_general);
    read(*m_ecuQuery, m_ecu);
    read(*m_quoteQuery, m_quote);
}

void WizardEngine::derive()
{
    // Setting a query may report a change at once, which lands here again: finish this pass,
    // then run once more with what it reported.
    if (m_deriving) {
        m_deriveAgain = true;
        return;
    }
    m_deriving = true;
    do {
        // Cleared before the pass, so a report that arrives during it is not lost. Several reports
        // in one pass lead to one more pass.
        m_deriveAgain = false;
        derivePass();
    } while (m_deriveAgain);
    m_deriving = false;
    Q_EMIT changed();
}

void WizardEngine::derivePass()
{
    const VehicleSelection &vehicle = m_draft.vehicle;
    // The heavy flow has no ECU filter, so its price never waits for an ECU catalogue.
    m_ecuFilter = m_flow == DraftFlow::Heavy
                      ? QString()
                      : catalogqueries::ecuFilter(trimmed(vehicle.brand), trimmed(vehicle.ecu));
    m_category = requestCategory(vehicle.type, m_config);
    m_immediate = isImmediate(m_flow, m_category, m_config);
    // Must come before the inputs are filled: it can replace m_ecu, and the inputs point into
    // these members.
    updateQueries();

    OfferInputs inputs;
    inputs.flow = m_flow;
    inputs.ecuFilter = m_ecuFilter;
    inputs.general = {m_general ? &*m_general : nullptr, !m_general && m_generalQuery->isLoading()};
    inputs.ecu = {m_ecu ? &*m_ecu : nullptr, !m_ecu && m_ecuQuery->isLoading()};
    inputs.quote = {m_quote ? &*m_quote : nullptr, !m_quote && m_quoteQuery->isLoading()};
    inputs.immoPrefix = m_config.immoPrefix;
    // The draft keeps the ticks as the user set them; the price and the request use
    // m_offer.selected instead.
    inputs.ticked = m_draft.operations;
    m_offer = effectiveOffer(inputs);

    // The price follows the offer: a new selection, filter, wallet kind or tier is a new key.
    const bool priced =
        m_immediate && !m_offer.selected.isEmpty() && m_general && (m_ecuFilter.isEmpty() || m_ecu);
    const QueryKey key = priceKey();
    // The query is set only when something differs: setting it on each pass could report a change
    // each time and keep derive looping. It stays disabled until the general catalogue is there
    // and, with an ECU filter, the ECU catalogue too, because the selection can still change until
    // then.
    if (m_priceQuery->key() != key || m_priceQuery->options().enabled != priced) {
        const std::shared_ptr<WizardBackend> backend = m_services.backend;
        m_priceQuery->setQuery(
            key,
            [backend, ids = m_offer.selected, filter = m_ecuFilter]() -> QCoro::Task<QVariant> {
                QCoro::Task<PriceQuote> read = backend->price(ids, filter);
                PriceQuote quote = co_await std::move(read);
                co_return QVariant::fromValue(std::move(quote));
            },
            QueryOptions{.staleTimeMs = catalogqueries::kPriceFreshMs,
                         .enabled = priced,
                         .keepPreviousData = true});
    }
}

void WizardEngine::updateQueries()
{
    if (m_flow == DraftFlow::Heavy)
        return;
    const QueryKey key = catalogqueries::ecu(m_ecuFilter);
    const bool enabled = !m_ecuFilter.isEmpty();
    // Also true on most passes, since edits to other fields leave the filter alone.
    if (m_ecuQuery->key() == key && m_ecuQuery->options().enabled == enabled)
        return;
    const std::shared_ptr<WizardBackend> backend = m_services.backend;
    m_ecuQuery->setQuery(
        key,
        [backend, filter = m_ecuFilter]() -> QCoro::Task<QVariant> {
            QCoro::Task<Catalog> read = backend->catalog(filter);
            Catalog catalog = co_await std::move(read);
            co_return QVariant::fromValue(std::move(catalog));
        },
        QueryOptions{.staleTimeMs = catalogqueries::kCatalogFreshMs, .enabled = enabled});
    // The handle now stands for another filter, so m_ecu must be replaced before the offer is
    // worked out.
    readCatalogs();
}

QueryKey WizardEngine::priceKey() const
{
    // The fallback values only fill the key: without the general catalogue the price query is
    // disabled.
    const WalletKind kind = m_general ? m_general->walletKind : WalletKind::Credits;
    return catalogqueries::price(m_offer.selected, m_ecuFilter, kind,
                                 m_general ? m_general->pricingTierId : QString());
}

std::optional<PriceQuote> WizardEngine::shownQuote() const
{
    // The handle may still hold a price after the last operation is unticked; it must not be shown
    // then.
    if (!m_immediate || m_offer.selected.isEmpty() || !m_priceQuery->hasData())
        return std::nullopt;
    const QVariant data = m_priceQuery->data();
    if (!data.canConvert<PriceQuote>())
        return std::nullopt;
    return data.value<PriceQuote>();
}

bool WizardEngine::priceFetching() const
{
    return m_immediate && !m_offer.selected.isEmpty() && m_priceQuery->isFetching();
}

WalletKind WizardEngine::summaryKind() const
{
    // The kind the price was calculated in wins over the catalogue's, and that over the user's
    // own.
    if (const std::optional<PriceQuote> quote = shownQuote())
        return quote->price.walletKind;
    return operationKind();
}

WalletKind WizardEngine::operationKind() const
{
    if (m_general && m_general->hasWalletKind)
        return m_general->walletKind;
    return m_me ? m_me->walletKind : WalletKind::Credits;
}

bool WizardEngine::lowBalance() const
{
    const std::optional<PriceQuote> quote = shownQuote();
    // Amounts in different wallet kinds cannot be compared, so no warning is given.
    if (!quote || !m_me || quote->price.walletKind != m_me->walletKind)
        return false;
    // Not every server grants an overdraft; without one the balance alone counts.
    const qint64 overdraft = m_me->raw.value("overdraftUnits"_L1).toInteger(0);
    // With a balance of 50 and an overdraft of 20, a price of 70 still fits and 71 is low. A
    // negative overdraft counts as 0.
    return quote->price.units > m_me->balanceUnits + std::max<qint64>(overdraft, 0);
}

VehicleRecord WizardEngine::vehicle() const
{
    const VehicleSelection &selection = m_draft.vehicle;
    const RequestDetails &details = m_draft.details;
    // This flow sends model and engine empty even if the draft still holds some. Selection texts
    // are trimmed, while details go out as entered.
    const bool immo = m_flow == DraftFlow::Immo;
    return {{
        {u"category"_s, m_category.value_or(QString())},
        {u"brand"_s, trimmed(selection.brand)},
        {u"model"_s, immo ? QString() : trimmed(selection.model)},
        {u"engine"_s, immo ? QString() : trimmed(selection.engine)},
        {u"ecu"_s, trimmed(selection.ecu)},
        {u"year"_s, details.year},
        {u"displacement"_s, details.displacement},
        {u"power"_s, details.power},
        {u"powerUnit"_s, details.powerUnit},
        {u"tool"_s, details.tool},
        {u"method"_s, details.method},
        {u"plate"_s, details.plate},
        {u"vin"_s, details.vin},
        {u"notes"_s, details.notes},
    }};
}

QStringList WizardEngine::unreachable() const
{
    QStringList fields;
    if (m_flow != DraftFlow::Immo)
        return fields;
    // This flow never fills in model or engine, so a server that requires one makes the request
    // impossible. These names are kept out of missing(), and canSubmit checks them separately.
    for (const QString &name : m_offer.required) {
        if ((name == "model"_L1 || name == "engine"_L1) && !fields.contains(name))
            fields.append(name);
    }
    return fields;
}

bool WizardEngine::vehicleComplete() const
{
    const VehicleSelection &selection = m_draft.vehicle;
    if (!selection.type || trimmed(selection.brand).isEmpty() || trimmed(selection.ecu).isEmpty())
        return false;
    if (m_flow == DraftFlow::Immo)
        return true;
    if (trimmed(selection.model).isEmpty())
        return false;
    // A heavy vehicle entered by hand may leave the engine empty; any other needs one.
    return (m_flow == DraftFlow::Heavy && selection.manual) || !trimmed(selection.engine).isEmpty();
}

QStringList WizardEngine::missing() const
{
    QStringList keys;
    if (!vehicleComplete())
        keys.append(u"wiz.vehicle"_s);
    const VehicleRecord record = vehicle();
    const QStringList blocked = unreachable();
    for (const QString &name : m_offer.required) {
        // Selection fields are covered by the single "wiz.vehicle" entry above.
        if (isSelectionField(name) || blocked.contains(name))
            continue;
        const QString key = u"field."_s + name;
        // Trimmed for the test only: a plate of two spaces is reported as "field.plate". A name
        // required twice is listed once.
        if (record.value(name).trimmed().isEmpty() && !keys.contains(key))
            keys.append(key);
    }
    if (m_offer.selected.isEmpty())
        keys.append(u"wiz.missingOperations"_s);
    if (m_files.isEmpty())
        keys.append(u"wiz.missingFiles"_s);
    return keys;
}

double WizardEngine::submitProgress() const
{
    if (m_phase == WizardPhase::Creating)
        return 1.0;
    double done = 0;
    // Files weigh the same whatever their size: with four files, two uploaded and one at 0.5, the
    // result is 2.5 / 4 = 0.625.
    for (const FileEntry &entry : m_files)
        done += entry.uploaded ? 1.0 : entry.progress;
    return done / std::max<qsizetype>(m_files.size(), 1);
}

bool WizardEngine::canSubmit() const
{
    // A low balance does not block sending here.
    return m_phase == WizardPhase::Idle && missing().isEmpty() && unreachable().isEmpty();
}

QString WizardEngine::problem() const
{
    // The setters clear all three forms first, so at most one is set. Errors and keys are
    // translated at each call and follow a change of language; a plain text stays as it was given.
    if (m_problemError)
        return m_services.i18n.error(*m_problemError);
    if (!m_problemKey.isEmpty())
        return m_services.i18n.t(m_problemKey);
    return m_problemText;
}

void WizardEngine::setProblem(const std::optional<QString> &text)
{
    clearProblem();
    m_problemText = text.value_or(QString());
    Q_EMIT changed();
}

void WizardEngine::clearProblem()
{
    m_problemKey.clear();
    m_problemError.reset();
    m_problemText.clear();
}

void WizardEngine::setProblemKey(const QString &key)
{
    // No signal is sent from here; submit emits changed once it is idle again.
    clearProblem();
    m_problemKey = key;
}

void WizardEngine::setProblemError(const ErrorInfo &error)
{
    clearProblem();
    // A transfer the user cancelled is no problem to report: the file says so.
    const bool cancelled = error.kind == ErrorInfo::Kind::Cancelled
                           || (error.kind == ErrorInfo::Kind::Api && error.code == "cancelled"_L1);
    if (!cancelled)
        m_problemError = error;
}

void WizardEngine::cancel()
{
    // Only the uploads take the abort signal; the price check and the creation of the job run to
    // their end.
    if (m_phase == WizardPhase::Uploading && m_abort)
        m_abort->abort();
}

QCoro::Task<void> WizardEngine::submit()
{
    // The phase is part of this test, so a second call during a submission does nothing.
    if (!canSubmit() || !m_me)
        co_return;
    const QPointer<WizardEngine> self(this);
    clearProblem();
    auto *abort = new AbortSignal(this);
    m_abort = abort;

    // What the submission works with, taken now: later edits only affect the next one.
    Submission submission;
    submission.operations = m_offer.selected;
    submission.vehicle = vehicle().toJson();
    submission.filter = m_ecuFilter;
    submission.immediate = m_immediate;
    // The price on screen at this moment is what the user agrees to; runSubmission compares it
    // with a new one.
    submission.shown = shownQuote();
    submission.priceKey = priceKey();
    submission.idempotencyKey = m_draft.key;
    submission.userKind = m_me->walletKind;
    // Keys are kept instead of pointers, because the list can change while the uploads run.
    for (const FileEntry &entry : m_files)
        submission.entryKeys.append(entry.key);
    submission.abort = abort;

    m_phase = WizardPhase::Uploading;
    Q_EMIT changed();
    // The steps run in a coroutine of their own and every failure is caught here, around a
    // single co_await. Every task is made outside its co_await expression: g++ 12 destroys
    // class-type temporaries of that expression twice.
    std::exception_ptr failure;
    QCoro::Task<void> steps = runSubmission(std::move(submission));
    try {
        co_await std::move(steps);
    } catch (...) {
        failure = std::current_exception();
    }
    // Past this point members are used again. If the engine is gone, its destructor has already
    // arranged the abort and deletion of the signal.
    if (!self)
        co_return;
    abort->deleteLater();
    if (failure) {
        const ErrorInfo error = ErrorInfo::from(failure);
        if (error.kind == ErrorInfo::Kind::Api && error.code == "price_changed"_L1) {
            // The price is read again so that the user sees the new total before sending once
            // more.
            setProblemKey(u"wiz.priceChanged"_s);
            (void)m_priceQuery->refetch();
        } else if (error.kind == ErrorInfo::Kind::Api && error.code == "ecu_unavailable"_L1) {
            setProblemError(error);
            (void)m_ecuQuery->refetch();
        } else {
            setProblemError(error);
        }
    }
    // Reached after success, failure and cancelling alike. Any other phase would keep the file
    // list and the next submission locked.
    m_phase = WizardPhase::Idle;
    m_uploadIndex = 0;
    Q_EMIT changed();
}

FileEntry *WizardEngine::entry(const QString &key)
{
    // The pointer holds only until the list changes, so callers look the entry up again after each
    // wait.
    for (FileEntry &entry : m_files) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

QCoro::Task<void> WizardEngine::runSubmission(Submission submission)
{
    const QPointer<WizardEngine> self(this);
    const std::shared_ptr<WizardBackend> backend = m_services.backend;

    QJsonArray fileIds;
    for (int i = 0; i < submission.entryKeys.size(); ++i) {
        const QString entryKey = submission.entryKeys[i];
        FileEntry *current = entry(entryKey);
        if (!current)
            continue;
        // Counts from 1; 0 means that no upload is running.
        m_uploadIndex = i + 1;
        Q_EMIT changed();
        // Files sent in an earlier attempt are not sent again: if the third of three failed, a
        // retry uploads only that one.
        if (current->uploaded) {
            fileIds.append(current->uploaded->id);
            continue;
        }
        // The failure is kept and thrown after the handler: rethrowing from inside a handler in
        // a coroutine is another of g++ 12's weak spots.
        std::exception_ptr uploadFailure;
        FileRef ref;
        // Progress may be reported after the engine or the entry is gone, hence the guarded
        // pointer and the lookup by key.
        ProgressListener listener = [self, entryKey](double fraction) {
            FileEntry *progressing = self ? self->entry(entryKey) : nullptr;
            if (!progressing)
                return;
            progressing->progress = fraction;
            progressing->error.clear();
            Q_EMIT self->changed();
        };
        QCoro::Task<FileRef> upload =
            backend->upload(current->file, std::move(listener), submission.abort);
        try {
            ref = co_await std::move(upload);
        } catch (...) {
            uploadFailure = std::current_exception();
        }
        if (!self)
            co_return;
        // The pointer taken before the wait may no longer be valid.
        FileEntry *done = entry(entryKey);
        if (uploadFailure) {
            if (done) {
                done->progress = 0;
                done->error = m_services.i18n.error(ErrorInfo::from(uploadFailure));
            }
            // Ends the submission: later files are not sent and no job is created. submit catches
            // this and reports it.
            std::rethrow_exception(uploadFailure);
        }
        if (done) {
            done->uploaded = ref;
            done->progress = 1;
            done->error.clear();
        }
        fileIds.append(ref.id);
    }

    m_phase = WizardPhase::Creating;
    Q_EMIT changed();
    // Both stay null, and are sent as null, when the request is not priced at once.
    QJsonValue acceptedUnits;
    QJsonValue fingerprint;
    WalletKind acceptedKind = submission.userKind;
    if (submission.immediate) {
        // Asked straight from the backend, since the cached price may be out of date.
        QCoro::Task<PriceQuote> read = backend->price(submission.operations, submission.filter);
        const PriceQuote fresh = co_await std::move(read);
        if (!self)
            co_return;
        // Nobody accepts a price they have not seen: a total that moved, or one that was never
        // shown because the price could not be read, is shown first.
        if (!submission.shown || submission.shown->price.units != fresh.price.units) {
            // With 100 shown and 120 now, the page gets 120 and no job is created; the next
            // submission compares 120 with 120 and goes on. Returning normally lets submit keep
            // the message set here.
            m_services.cache.setData(submission.priceKey, QVariant::fromValue(fresh));
            setProblemKey(u"wiz.priceChanged"_s);
            co_return;
        }
        acceptedUnits = fresh.price.units;
        fingerprint = fresh.fingerprint;
        acceptedKind = fresh.price.walletKind;
    }

    const QJsonObject body{
        {"vehicle"_L1, submission.vehicle},
        {"operations"_L1, operationIdsToJson(submission.operations)},
        {"files"_L1, fileIds},
        {"acceptedUnits"_L1, acceptedUnits},
        {"priceFingerprint"_L1, fingerprint},
        {"walletKind"_L1, walletKindCode(acceptedKind)},
        {"idempotencyKey"_L1, submission.idempotencyKey},
    };
    QCoro::Task<QJsonObject> create = backend->createJob(body);
    const QJsonObject job = co_await std::move(create);
    if (!self)
        co_return;
    const QJsonValue id = job.value("id"_L1);
    // A numeric id is converted as an integer: formatted as a double, 1234567 would read
    // "1.23457e+06".
    m_createdJobId = id.isDouble() ? QString::number(id.toInteger()) : id.toString();

    // The job exists: the draft is done. The flow opens with a new draft next time.
    if (m_me)
        m_services.drafts.clear(m_flow, m_me->id);
    // The next request needs a key of its own, or the server could take it for a repeat of this
    // one.
    WizardDraft next = WizardDraft::fresh();
    next.vehicle.type = m_draft.vehicle.type;
    m_draft = std::move(next);
    m_files.clear();
    clearProblem();
    derive();
    // Marks the job lists as out of date so that they pick up the new job.
    m_services.cache.invalidate(jobqueries::jobs());
    m_services.feedback.success(m_services.i18n.t(u"wiz.submittedShort"_s));
    // Comes last, since leaving the page may destroy the engine. Without an id the user only gets
    // the success message.
    if (!m_createdJobId.isEmpty())
        m_services.navigation.go(u"/jobs/"_s + m_createdJobId);
}

} // namespace orv
