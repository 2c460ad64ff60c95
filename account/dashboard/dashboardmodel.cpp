/*
 * Turns two cached queries, the session and the live unread set into the figures and choices a
 * dashboard shows. Job rows are copied into m_rows when their query changes, and the job counters
 * and the recent list read that copy; the menu, the account and the unread set are read afresh at
 * each call. A change in any of these sources ends in changed(), which carries no detail, so
 * listeners read again what they show. The chosen brand and ECU are held here and reach the stored
 * draft only through openImmo().
 */
#include "account/dashboard/dashboardmodel.h"

#include "core/api/apiclient.h"
#include "core/query/queryhandle.h"
#include "core/session/sessionprovider.h"
#include "core/storage/localstate.h"
#include "jobs/records/jobstatus.h"
#include "requests/vehicles/vehiclequeries.h"
#include "requests/wizard/wizardengine.h"
#include "shell/navigation.h"
#include "shell/services/liveupdates.h"
#include "shell/shellcontext.h"

#include <QtCore/QSet>

using namespace Qt::StringLiterals;

namespace orv::account {

namespace {

// [jobs, recent]: below [jobs], so every change of the jobs reads it again.
QueryKey recentJobsKey()
{
    return {u"jobs"_s, u"recent"_s};
}

} // namespace

DashboardModel::DashboardModel(ScreenContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
    // The fetch function captures the API client alone, so nothing in it refers to the model.
    ApiClient *api = &context.api;
    m_jobs = context.cache.observe(recentJobsKey(), [api]() -> QCoro::Task<QVariant> {
        QCoro::Task<std::optional<QJsonValue>> request =
            api->apiRequest(u"/jobs?take="_s + QString::number(kTake));
        // An answer without a value reaches the parser as JSON null.
        const std::optional<QJsonValue> answer = co_await std::move(request);
        co_return QVariant::fromValue(
            jobs::JobSummary::listFromJson(answer.value_or(QJsonValue())));
    });
    m_menu = vehiclequeries::observeImmoMenu(context.cache, context.api);
    // The rows are replaced before changed() goes out; in the reverse order listeners would count
    // the old ones.
    connect(m_jobs.get(), &QueryHandle::changed, this, [this] {
        readRows();
        Q_EMIT changed();
    });
    connect(m_menu.get(), &QueryHandle::changed, this, &DashboardModel::changed);
    connect(&context.live, &LiveUpdates::unreadJobsChanged, this, &DashboardModel::changed);
    connect(&context.session, &SessionProvider::changed, this, &DashboardModel::changed);
    // Takes rows the cache already holds, which the signal connected above need not report.
    readRows();
}

// Defined here because destroying the unique_ptr members needs the complete QueryHandle.
DashboardModel::~DashboardModel() = default;

void DashboardModel::readRows()
{
    m_rows =
        m_jobs->hasData() ? m_jobs->value<QList<jobs::JobSummary>>() : QList<jobs::JobSummary>();
}

QString DashboardModel::greetingName(const QString &name)
{
    // "Workshop North" gives "Workshop"; a leading space makes the first section empty, so the
    // name comes back whole.
    const QString first = name.section(u' ', 0, 0);
    return first.isEmpty() ? name : first;
}

QString DashboardModel::greetingName() const
{
    const std::optional<Me> me = m_context.session.me();
    return me ? greetingName(me->name) : QString();
}

bool DashboardModel::negativeBalance() const
{
    return balanceUnits() < 0;
}

WalletKind DashboardModel::walletKind() const
{
    const std::optional<Me> me = m_context.session.me();
    return me ? me->walletKind : WalletKind::Credits;
}

qint64 DashboardModel::balanceUnits() const
{
    const std::optional<Me> me = m_context.session.me();
    // Without an account the balance is 0, so negativeBalance() is false.
    return me ? me->balanceUnits : 0;
}

bool DashboardModel::jobsLoading() const
{
    return m_jobs->isLoading();
}

int DashboardModel::openCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const jobs::JobSummary &row) {
        return jobs::isOpenLabel(row.label);
    }));
}

int DashboardModel::awaitingPaymentCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const jobs::JobSummary &row) {
        return row.label == jobs::label::AwaitingPayment;
    }));
}

int DashboardModel::deliveredCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const jobs::JobSummary &row) {
        return row.label == jobs::label::Delivered;
    }));
}

int DashboardModel::unreadCount() const
{
    return int(m_context.live.unreadJobs().size());
}

QList<jobs::JobSummary> DashboardModel::recent() const
{
    return m_rows.mid(0, kRecentRows);
}

bool DashboardModel::isUnread(const jobs::JobSummary &row) const
{
    // The row's flag dates from the last read, while the live set can change in between, so either
    // one is enough.
    return row.unread || m_context.live.unreadJobs().contains(row.id);
}

std::optional<ImmoMenu> DashboardModel::menu() const
{
    if (!m_menu->hasData())
        return std::nullopt;
    return m_menu->value<ImmoMenu>();
}

DashboardModel::MenuState DashboardModel::menuState() const
{
    const std::optional<ImmoMenu> loaded = menu();
    if (loaded)
        return loaded->allBrands().isEmpty() ? MenuState::Empty : MenuState::Ready;
    // A failed query that is fetching again counts as Loading, so a retry hides the error; a
    // loaded menu never gets this far.
    return m_menu->isError() && !m_menu->isFetching() ? MenuState::Failed : MenuState::Loading;
}

void DashboardModel::retryMenu()
{
    (void)m_menu->refetch();
}

int DashboardModel::brandCount() const
{
    const std::optional<ImmoMenu> loaded = menu();
    return loaded ? int(loaded->allBrands().size()) : 0;
}

int DashboardModel::ecuCount() const
{
    const std::optional<ImmoMenu> loaded = menu();
    if (!loaded)
        return 0;
    // An ECU under several brands counts once: {A, B} and {B, C} give 3.
    QSet<QString> names;
    for (const QString &brand : loaded->allBrands()) {
        for (const QString &ecu : loaded->ecus(brand))
            names.insert(ecu);
    }
    return int(names.size());
}

QList<ListOption> DashboardModel::brandOptions() const
{
    QList<ListOption> options;
    const std::optional<ImmoMenu> loaded = menu();
    if (!loaded)
        return options;
    for (const QString &brand : loaded->allBrands())
        options.append(
            ListOption{brand, {}, QString::number(loaded->ecus(brand).size()) + u" ECU"_s});
    return options;
}

QList<ListOption> DashboardModel::ecuOptions() const
{
    const std::optional<ImmoMenu> loaded = menu();
    if (!loaded || !m_brand)
        return {};
    return loaded->options(*m_brand);
}

void DashboardModel::chooseBrand(const std::optional<QString> &brand)
{
    m_brand = brand;
    m_ecu.reset();
    m_openEcuList = false;
    if (brand) {
        const std::optional<ImmoMenu> loaded = menu();
        const QStringList ecus = loaded ? loaded->ecus(*brand) : QStringList();
        // One ECU is taken at once, three ask for the list to open, none does neither.
        if (ecus.size() == 1)
            m_ecu = ecus.constFirst();
        else
            m_openEcuList = ecus.size() > 1;
    }
    Q_EMIT changed();
}

void DashboardModel::chooseEcu(const std::optional<QString> &ecu)
{
    m_ecu = ecu;
    // Clearing the ECU ends the request too, so the list does not open again at the next change.
    m_openEcuList = false;
    Q_EMIT changed();
}

void DashboardModel::openImmo()
{
    const std::optional<ImmoMenu> loaded = menu();
    const std::optional<Me> me = m_context.session.me();
    // The draft needs the menu for the type and the account id for its owner; if one is missing,
    // the stored draft stays as it is.
    if (loaded && m_brand && me) {
        const std::optional<VehicleType> type = loaded->typeOf(*m_brand, VehicleType::Car);
        WizardEngine::seed(m_context.state.drafts(), DraftFlow::Immo, me->id,
                           QJsonObject{
                               {u"type"_s, type ? QJsonValue(vehicleTypeKey(*type)) : QJsonValue()},
                               {u"brand"_s, *m_brand},
                               {u"ecu"_s, m_ecu ? QJsonValue(*m_ecu) : QJsonValue()},
                               {u"operations"_s, QJsonArray()},
                           });
    }
    m_context.navigation.go(u"/immo"_s);
}

} // namespace orv::account
