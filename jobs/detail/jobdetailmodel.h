#pragma once

#include "core/query/querycache.h"
#include "jobs/records/jobrecord.h"
#include "requests/catalog/catalogrecords.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace orv {

class JobDetailBackend;
class LiveUpdates;
class QueryHandle;

// What the job detail screen shows, without widgets: the job record from the query cache (key
// [job, id]), the current tab with its once-per-visit automatic choice, the unread sections and
// the seen marking of the shown tab's section, and the modes of the requested functions.
//
// `jobChanged` fires when a new record arrived or the status changed, not for every read.
//
// The record: held once the first answer with an id arrived; a later failed read keeps it (the
// not-found state only shows while nothing is held). An empty route id reads nothing.
//
// The tab: the `tab` address parameter when it names a tab, else Details. The first time a
// record is held, and only when the address had no `tab`, the first unread of Delivery, Chat,
// Quote, Requests becomes current; once the user picked a tab nothing moves it again.
// `addressTabChanged` asks the screen to put the user's pick in the address (replacing the
// history entry); an automatic choice leaves the address alone.
//
// Seen marking: whenever the record, the tab or the seen markers change, and when the window
// becomes visible, the section of the current tab (Details for the Timeline) is marked seen up
// to the record's number for it, if it is unread and the window is visible. Failures are
// ignored; the next change tries again. UI thread only; the cache and `live` outlive it.
class JobDetailModel final : public QObject {
    Q_OBJECT

public:
    enum class Status { Loading, NotFound, Ready };

    JobDetailModel(QueryCache &cache, LiveUpdates &live, std::shared_ptr<JobDetailBackend> backend,
                   QString jobId, const std::optional<QString> &tabParameter,
                   QObject *parent = nullptr);
    ~JobDetailModel() override;

    [[nodiscard]] const QString &jobId() const { return m_jobId; }
    [[nodiscard]] const std::shared_ptr<JobDetailBackend> &backend() const { return m_backend; }
    [[nodiscard]] Status status() const;
    // The record shown; nothing before the first one arrived.
    [[nodiscard]] const std::optional<jobs::Job> &job() const { return m_job; }

    [[nodiscard]] jobs::JobTab currentTab() const { return m_tab; }
    // Whether the tab is settled (the address named one, or the automatic choice was made).
    [[nodiscard]] bool tabSettled() const { return m_choiceMade; }
    // The user's choice: becomes current, ends the automatic choice, asks for the address.
    void pickTab(jobs::JobTab tab);
    // The address changed by itself (history): follow its `tab` without writing it back.
    void followAddressTab(const QString &tabParameter);

    [[nodiscard]] const QStringList &unreadSections() const { return m_unread; }
    [[nodiscard]] bool hasDot(jobs::JobTab tab) const;

    void setWindowVisible(bool visible);
    [[nodiscard]] bool isWindowVisible() const { return m_windowVisible; }

    // The catalogue's modes of the job's operations; empty until it is loaded.
    [[nodiscard]] QHash<OperationId, WorkMode> modes() const;

    [[nodiscard]] QueryHandle *handle() const { return m_handle.get(); }

Q_SIGNALS:
    // The record or the status changed.
    void jobChanged();
    void tabChanged(orv::jobs::JobTab tab);
    void addressTabChanged(const QString &tabName);
    void unreadChanged();
    void modesChanged();

private:
    void onHandleChanged();
    void updateUnread();
    void chooseAutomatically();
    void markSeen();
    void observeCatalog();

    QueryCache &m_cache;
    LiveUpdates &m_live;
    std::shared_ptr<JobDetailBackend> m_backend;
    QString m_jobId;
    std::unique_ptr<QueryHandle> m_handle;
    std::unique_ptr<QueryHandle> m_catalog;
    std::optional<jobs::Job> m_job;
    // The cache's answer the record was read from.
    QVariant m_answer;
    Status m_status = Status::Loading;
    jobs::JobTab m_tab = jobs::JobTab::Details;
    bool m_choiceMade = false;
    bool m_windowVisible = false;
    QStringList m_unread;
    // "section:sequence" of the marks on their way, so one is not sent twice meanwhile.
    QSet<QString> m_marking;
};

} // namespace orv
