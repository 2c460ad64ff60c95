/*
 * Shows a job's recorded events as rows of one list inside a card. The constructor builds the
 * widgets once; render() then refills the row model and resizes the view at each change of the
 * job.
 */
#include "jobs/detail/timelinetab.h"

#include "core/i18n/i18nprovider.h"
#include "jobs/detail/jobdetailmodel.h"
#include "shell/shellcontext.h"
#include "shell/ui/card.h"
#include "shell/ui/emptystate.h"
#include "shell/ui/listdelegate.h"
#include "shell/ui/listmodel.h"
#include "shell/ui/listview.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/theme.h"

#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace orv {

namespace {
constexpr int kMaxVisibleRows = 8;
}

TimelineTab::TimelineTab(ScreenContext &context, JobDetailModel &model, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_model(model)
    , m_texts(new ui::LiveTexts(context.i18n, this))
    , m_rows(new ui::ListModel(this))
    , m_view(new ui::ListView(this))
{
    setObjectName(u"job-timeline-tab"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new ui::Card(this);
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(ui::Card::kPadding, ui::Card::kPadding, ui::Card::kPadding,
                               ui::Card::kPadding);
    m_view->setParent(card);
    m_view->setObjectName(u"timeline-list"_s);
    m_view->setModel(m_rows);
    m_texts->accessibleName(m_view, u"job.tab.Timeline"_s);
    // Created without texts: render() sets the title, so it follows the language.
    m_empty = new ui::EmptyState({}, {}, u"clock"_s);
    m_empty->setObjectName(u"timeline-empty"_s);
    m_view->setEmptyState(m_empty);
    column->addWidget(m_view);
    connect(&m_model, &JobDetailModel::jobChanged, this, &TimelineTab::render);
    m_texts->bind(this, u"render"_s, [this] { render(); });
}

void TimelineTab::render()
{
    // Set before the early return, so the empty state has its title even while no job is held.
    m_empty->setTitle(m_context.i18n.t(u"job.timelineEmpty"_s));
    if (!m_model.job())
        return;
    const Language language = m_context.i18n.language();
    QList<ui::ListRow> rows;
    const QList<jobs::JobMessage> entries = jobs::timelineEntries(*m_model.job());
    rows.reserve(entries.size());
    for (const jobs::JobMessage &entry : entries) {
        ui::ListRow row;
        // An entry without an id takes its position instead, "0" for the first, since the row is
        // not appended yet.
        row.id = entry.id.isEmpty() ? QString::number(rows.size()) : entry.id;
        row.title = m_context.i18n.event(entry.body);
        row.subtitle = formatDateTime(entry.at, language);
        // The newest entry carries the lit marker, the others a plain one.
        row.unread = rows.isEmpty();
        // `rows` is still empty only for the first entry, because the append comes last in the
        // loop.
        row.iconName = rows.isEmpty() ? u"activity"_s : u"clock"_s;
        rows.append(std::move(row));
    }
    m_rows->setRows(std::move(rows));
    // The height follows the number of entries within bounds: none or one still gets the height of
    // 3 rows, 5 get 5, and 20 get that of 8.
    const int visible = std::clamp(static_cast<int>(entries.size()), 3, kMaxVisibleRows);
    m_view->setFixedHeight(visible * m_view->listDelegate()->rowHeight() + 4);
}

} // namespace orv
