#pragma once

#include "core/i18n/errorinfo.h"
#include "jobs/list/joblistfilter.h"

#include "shell/ui/listrow.h"

#include <QtCore/QHash>
#include <QtCore/QJsonValue>
#include <QtCore/QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace orv {

class I18nProvider;
class LiveUpdates;
class Navigation;
class QueryCache;
class QueryHandle;

namespace ui {
class ListModel;
}

namespace jobs {

// Reads one page of the jobs list from the server: the answer as sent.
using JobPageSource =
    std::function<QCoro::Task<QJsonValue>(QString plate, QString from, QString to, int skip)>;

// The jobs screen without its widgets: the filter of the address and the form that edits it,
// the pages loaded for the server-side filter (held by the query cache under
// jobqueries::jobList), and the rows shown, fed to two ui::ListModel (the table form and the list
// form; only the one in use is filled).
//
// The pages: the first is read when a filter is first shown; `loadMore` reads the next while the
// last page held exactly kPageSize entries; Refresh and any invalidation of the `jobs` key read
// again every page held so far. A failure keeps the rows already loaded.
//
// It follows the address (Navigation::changed while the path is /jobs), the live unread set and
// the interface language. `changed` fires after any of the getters may have changed;
// `formChanged` when the form's texts or the warning did. UI thread only; every service given
// outlives the model.
class JobListModel final : public QObject {
    Q_OBJECT

public:
    static constexpr int kPageSize = 500;
    static constexpr int kPlaceholderRows = 4;
    static constexpr int kMaxPlateLength = 200;

    enum class Form { Table, List };

    JobListModel(QueryCache &cache, Navigation &navigation, LiveUpdates &live, I18nProvider &i18n,
                 JobPageSource source, QObject *parent = nullptr);
    ~JobListModel() override;

    // The filter of the current address.
    [[nodiscard]] const JobListFilter &filter() const { return m_filter; }

    // The search form, filled from the address when the model is made.
    [[nodiscard]] QString plateText() const { return m_plate; }
    [[nodiscard]] QString fromText() const { return m_from; }
    [[nodiscard]] QString toText() const { return m_to; }
    void setPlateText(const QString &text);
    void setFromText(const QString &text);
    void setToText(const QString &text);
    // Empty, or the date-order message in the current language.
    [[nodiscard]] QString warning() const;
    [[nodiscard]] bool hasWarning() const { return m_dateOrder; }

    // Submits the form: a To date before the From date only raises the warning; otherwise the
    // address gets the plate, the dates and the open switch (never `unread`). False when the
    // warning stopped it.
    bool search();
    // The open switch: sets or removes `open`, keeping the other parameters.
    void setOpenOnly(bool open);
    // Empties the form and the warning and removes every parameter.
    void showAll();
    // Reads every page held so far again.
    void refresh();
    // Reads the next page, when there is one and nothing is being read.
    void loadMore();

    // The rows that pass the filter, in display order.
    [[nodiscard]] const QList<JobSummary> &rows() const { return m_shown; }
    // Every distinct job loaded, in display order.
    [[nodiscard]] const QList<JobSummary> &loaded() const { return m_merged; }
    [[nodiscard]] int pageCount() const;
    // The first page is being read and nothing is there to show.
    [[nodiscard]] bool isLoadingFirstPage() const;
    // Any page is being read (the Refresh icon turns).
    [[nodiscard]] bool isFetching() const;
    [[nodiscard]] bool isLoadingMore() const { return m_loadingMore; }
    // The last page was full: Show older jobs.
    [[nodiscard]] bool hasMore() const;
    // The last read of a page failed (rows already loaded stay).
    [[nodiscard]] bool hasError() const;
    // Loading is over and no row passes the filter.
    [[nodiscard]] bool isEmpty() const;
    // "{n} jobs found" while a parameter is set; empty otherwise.
    [[nodiscard]] QString countText() const;

    [[nodiscard]] ui::ListModel *tableModel() const { return m_table.get(); }
    [[nodiscard]] ui::ListModel *listModel() const { return m_list.get(); }
    // Which form the screen shows; only its model is kept filled.
    void setForm(Form form);
    [[nodiscard]] Form form() const { return m_form; }
    // The columns of the table form, in order: request (with the unread marker), vehicle,
    // plate, status, submitted, activity.
    enum Column {
        RequestColumn,
        VehicleColumn,
        PlateColumn,
        StatusColumn,
        SubmittedColumn,
        ActivityColumn
    };

    // The address of a job's detail screen.
    [[nodiscard]] static QString jobAddress(const QString &id);
    // Opens the job (a row was activated).
    void open(const QString &id);

Q_SIGNALS:
    void changed();
    void formChanged();

private:
    void followAddress();
    void observe();
    void onPages();
    void applyFilter();
    void fillRows();
    void retranslate();
    [[nodiscard]] JobListPages held() const;

    QueryCache &m_cache;
    Navigation &m_navigation;
    LiveUpdates &m_live;
    I18nProvider &m_i18n;
    JobPageSource m_source;
    std::unique_ptr<QueryHandle> m_handle;
    std::unique_ptr<ui::ListModel> m_table;
    std::unique_ptr<ui::ListModel> m_list;
    JobListFilter m_filter;
    QString m_plate;
    QString m_from;
    QString m_to;
    bool m_dateOrder = false;
    QList<JobSummary> m_merged;
    // The pages m_merged was made from (their shared data), to merge only new ones.
    const void *m_mergedFrom = nullptr;
    QList<QList<JobSummary>> m_mergedSource;
    qsizetype m_mergedPages = -1;
    // The ids of m_merged, so that a page of new jobs joins without a walk over all rows.
    QSet<QString> m_mergedIds;
    QList<JobSummary> m_shown;
    // The rows of the list kit made for the jobs shown, by job id.
    [[nodiscard]] ui::ListRow makeRow(const JobSummary &job, const QSet<QString> &unread,
                                      const ui::ListModel &model);

    struct MadeRow {
        qint64 version;
        QString lastActivity;
        QString label;
        ui::ListRow row;
    };
    QHash<QString, MadeRow> m_made;
    bool m_loadingMore = false;
    bool m_loadMoreFailed = false;
    Form m_form = Form::Table;
};

} // namespace jobs

} // namespace orv
