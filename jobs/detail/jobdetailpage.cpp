/*
 * Builds the screen for one job and keeps it in step with its model. The model's status picks one
 * of three stacked panels (loading, not found, content), and its signals lead to the render
 * functions and to showTab, which swaps the content under the tab bar. A click on a tab goes to
 * the model first and comes back as a signal, so the bar, the content and the address follow the
 * model's choice. While the record is loading, a tab may be built ahead and then taken over by
 * showTab. Window events are watched as well, so that the model knows whether the user can see the
 * page.
 */
#include "jobs/detail/jobdetailpage.h"

#include "core/i18n/i18nprovider.h"
#include "core/session/sessionprovider.h"
#include "jobs/detail/chattab.h"
#include "jobs/detail/deliverytab.h"
#include "jobs/detail/detailstab.h"
#include "jobs/detail/filedownloads.h"
#include "jobs/detail/jobdetailbackend.h"
#include "jobs/detail/jobdetailmodel.h"
#include "jobs/detail/jobheader.h"
#include "jobs/detail/originalssender.h"
#include "jobs/detail/quoteactions.h"
#include "jobs/detail/quotetab.h"
#include "jobs/detail/requeststab.h"
#include "jobs/detail/shortfallpayer.h"
#include "jobs/detail/timelinetab.h"
#include "shell/navigation.h"
#include "shell/routes.h"
#include "shell/shellcontext.h"
#include "shell/ui/button.h"
#include "shell/ui/card.h"
#include "shell/ui/emptystate.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/loadingpanel.h"
#include "shell/ui/tabs.h"
#include "shell/ui/theme.h"

#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtGui/QWindow>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace orv {

using jobs::JobTab;

namespace {

QString tabParameter(const Address &address)
{
    return address.queryValue(u"tab"_s);
}

} // namespace

// A given backend is moved into m_backend, so the body must use the member: the parameter is empty
// by then.
JobDetailPage::JobDetailPage(ScreenContext &context, const QString &jobId,
                             std::shared_ptr<JobDetailBackend> backend, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_backend(backend ? std::move(backend)
                        : std::make_shared<ServerJobDetailBackend>(context.api, context.transfer))
    , m_texts(new ui::LiveTexts(context.i18n, this))
{
    setObjectName(u"job-detail"_s);
    // The session is held by reference and asked on every call, so a later change of user is
    // picked up. With nobody signed in the id is an empty string.
    m_userId = [&session = context.session] {
        const std::optional<Me> me = session.me();
        return me ? me->id : QString();
    };
    const Address &address = context.navigation.current();
    // An address without `tab` gives the model nullopt, while one that has it passes the value on,
    // even an empty one.
    const std::optional<QString> tab = address.hasQueryValue(u"tab"_s)
                                           ? std::optional<QString>(address.queryValue(u"tab"_s))
                                           : std::nullopt;
    m_model = new JobDetailModel(context.cache, context.live, m_backend, jobId, tab, this);
    // The senders, downloads and actions are made before any tab, because makeTab hands them out
    // by reference. Their parent is the page and not the tab, so work in progress survives showTab
    // dropping the tab's content.
    m_originals =
        new OriginalsSender(m_backend, context.cache, context.feedback, context.i18n, jobId, this);
    m_detailsDownloads = new FileDownloads(m_backend, context.feedback, context.i18n, this);
    m_chatDownloads = new FileDownloads(m_backend, context.feedback, context.i18n, this);
    m_deliveryDownloads = new FileDownloads(m_backend, context.feedback, context.i18n, this);
    m_quoteActions =
        new QuoteActions(m_backend, context.cache, context.feedback, context.i18n, jobId, this);
    m_payer = new ShortfallPayer(m_backend, context.feedback, context.i18n, context.navigation,
                                 jobId, this);

    m_stack = new QStackedLayout(this);
    m_loading = new ui::LoadingPanel(QString(), this);
    m_loading->setObjectName(u"job-loading"_s);
    // The panel is held as a plain QWidget, hence the cast. It is made with an empty text and gets
    // its words from this binding.
    m_texts->bind(m_loading, u"text"_s, [this] {
        static_cast<ui::LoadingPanel *>(m_loading)->setText(m_context.i18n.t(u"common.loading"_s));
    });

    // Not found.
    m_notFound = new QWidget(this);
    m_notFound->setObjectName(u"job-not-found"_s);
    {
        auto *outer = new QVBoxLayout(m_notFound);
        outer->setContentsMargins(0, theme::kSpace6, 0, 0);
        auto *card = new ui::Card(m_notFound);
        outer->addWidget(card);
        outer->addStretch(1);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(theme::kSpace8, theme::kSpace8, theme::kSpace8, theme::kSpace8);
        auto *empty = new ui::EmptyState({}, {}, u"inbox"_s, card);
        auto *back = new ui::Button(QString(), ui::Button::Variant::Ghost);
        back->setObjectName(u"job-not-found-back"_s);
        empty->setAction(back);
        // Both texts are set in one binding because the arrow is put before the translated word,
        // which a plain key lookup could not do.
        m_texts->bind(empty, u"texts"_s, [this, empty, back] {
            empty->setTitle(m_context.i18n.t(u"job.notFound"_s));
            back->setText(u"← "_s + m_context.i18n.t(u"job.back"_s));
        });
        connect(back, &QAbstractButton::clicked, this,
                [this] { m_context.navigation.go(u"/jobs"_s); });
        column->addWidget(empty);
    }

    // The content.
    m_content = new QWidget(this);
    m_content->setObjectName(u"job-content"_s);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace4);
    auto *back = new ui::Button(QString(), ui::Button::Variant::Ghost, m_content);
    back->setObjectName(u"job-back"_s);
    back->setIconName(u"arrow-left"_s);
    back->setButtonSize(ui::Button::Size::Small);
    m_texts->text(back, u"job.back"_s);
    connect(back, &QAbstractButton::clicked, this, [this] { m_context.navigation.go(u"/jobs"_s); });
    column->addWidget(back, 0, Qt::AlignLeft);

    auto *headerCard = new ui::Card(m_content);
    headerCard->setObjectName(u"job-header-card"_s);
    auto *headerColumn = new QVBoxLayout(headerCard);
    headerColumn->setContentsMargins(ui::Card::kPadding, ui::Card::kPadding, ui::Card::kPadding,
                                     theme::kSpace2);
    headerColumn->setSpacing(theme::kSpace4);
    m_header = new JobHeader(headerCard);
    headerColumn->addWidget(m_header);
    m_tabs = new ui::Tabs(headerCard);
    m_tabs->setObjectName(u"job-tabs"_s);
    // The bar must not move on its own when clicked: the click goes to pickTab, and showTab sets
    // the index once the model reports the change.
    m_tabs->setSelectionFollowsUser(false);
    // Tabs are added in the order of the enum, so a tab's index equals its JobTab value. The casts
    // in both directions, here and in the handlers below, depend on that. Labels stay empty until
    // the "render" binding fills them.
    for (int index = 0; index < jobs::kJobTabCount; ++index) {
        const QString name = jobs::tabName(static_cast<JobTab>(index));
        m_tabs->addTab(QString(), name);
    }
    headerColumn->addWidget(m_tabs);
    column->addWidget(headerCard);

    // Holds the current tab's widget. The stretch added after it takes the spare height, so short
    // content stays at the top.
    m_tabHolder = new QVBoxLayout;
    m_tabHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_tabHolder);
    column->addStretch(1);

    // QStackedLayout makes the first widget added the current one, so the loading panel is in
    // front until renderStatus decides.
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_notFound);
    m_stack->addWidget(m_content);

    connect(m_tabs, &ui::Tabs::activated, this,
            [this](int index) { m_model->pickTab(static_cast<JobTab>(index)); });
    // The status goes first: when the record has just arrived, it brings the content forward and
    // shows the first tab before the header and the dots are filled in.
    connect(m_model, &JobDetailModel::jobChanged, this, [this] {
        renderStatus();
        renderHeader();
        renderTabs();
    });
    connect(m_model, &JobDetailModel::unreadChanged, this, &JobDetailPage::renderTabs);
    connect(m_model, &JobDetailModel::tabChanged, this, &JobDetailPage::showTab);
    connect(m_model, &JobDetailModel::addressTabChanged, this, &JobDetailPage::writeAddressTab);
    // Follows an address that changes while the page is open, for example from `?tab=chat` to
    // `?tab=quote` on the same path. A change of path is not passed on, as it does not concern
    // this job's tabs.
    connect(&context.navigation, &Navigation::changed, this, [this](const Address &previous) {
        const Address &current = m_context.navigation.current();
        if (current.path == previous.path && tabParameter(current) != tabParameter(previous))
            m_model->followAddressTab(tabParameter(current));
    });
    // The header formats its price, state and time in the current language, so it is rendered
    // again together with the tab labels.
    m_texts->bind(this, u"render"_s, [this] {
        for (int index = 0; index < jobs::kJobTabCount; ++index)
            m_tabs->setTabLabel(
                index, m_context.i18n.t(u"job.tab."_s + jobs::tabName(static_cast<JobTab>(index))));
        renderHeader();
    });

    // The model existed before the signals were connected, so anything it settled in its
    // constructor was not heard here. Its state is therefore read once by hand; a record already
    // held goes straight to the content.
    renderStatus();
    renderHeader();
    renderTabs();
    // Building ahead pays off only if the tab will not change, so it waits for a settled one. The
    // zero timer runs it from the event loop, after this constructor has returned, and is dropped
    // if the page is destroyed first.
    if (m_model->status() == JobDetailModel::Status::Loading && m_model->tabSettled())
        QTimer::singleShot(0, this, &JobDetailPage::prepareTab);
}

JobDetailPage::~JobDetailPage()
{
    // The window can outlive the page, and the QPointer is null if the window went first.
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
}

void JobDetailPage::renderStatus()
{
    switch (m_model->status()) {
    case JobDetailModel::Status::Loading:
        m_stack->setCurrentWidget(m_loading);
        break;
    case JobDetailModel::Status::NotFound:
        m_stack->setCurrentWidget(m_notFound);
        break;
    case JobDetailModel::Status::Ready:
        m_stack->setCurrentWidget(m_content);
        // Needed for the first tab only, since showTab ignores calls made before the status was
        // Ready. Later changes of tab arrive through tabChanged.
        if (!m_shownTab)
            showTab(m_model->currentTab());
        break;
    }
}

void JobDetailPage::renderHeader()
{
    // Without a record the header keeps what it last showed; another panel covers it then.
    if (m_model->job())
        m_header->render(*m_model->job(), m_context.i18n);
}

void JobDetailPage::renderTabs()
{
    if (!m_model->job())
        return;
    for (int index = 0; index < jobs::kJobTabCount; ++index)
        m_tabs->setTabDot(index, m_model->hasDot(static_cast<JobTab>(index)));
    // Chat is the one tab with a count; the others carry at most a dot.
    m_tabs->setTabCount(int(JobTab::Chat), jobs::chatCount(*m_model->job()));
}

// Brings the bar and the content to `tab`. The content is taken over if prepareTab built this very
// tab, and otherwise replaced by a new widget.
void JobDetailPage::showTab(JobTab tab)
{
    if (m_model->status() != JobDetailModel::Status::Ready)
        return;
    // Set before the test below, so the bar is put right even when the content is already the
    // wanted one.
    m_tabs->setCurrentIndex(int(tab));
    if (m_shownTab == tab)
        return;
    m_shownTab = tab;
    if (m_tabContent && m_preparedTab == tab) {
        // Built while the record loaded; it renders the record as it arrives.
        m_preparedTab.reset();
        m_tabContent->show();
        return;
    }
    // A leftover value would mislead a later call. Say Chat was prepared but Quote is shown first:
    // if m_preparedTab still said Chat, picking Chat next would match above and leave Quote's
    // widget on screen.
    m_preparedTab.reset();
    if (m_tabContent) {
        // Deletion waits for the event loop, so code of the old tab that is still running can
        // finish. Until then the widget is out of the layout and hidden, and does not show beside
        // its successor.
        m_tabHolder->removeWidget(m_tabContent);
        m_tabContent->deleteLater();
        m_tabContent->hide();
    }
    m_tabContent = makeTab(tab);
    m_tabHolder->addWidget(m_tabContent);
    // A layout shows a widget added to a shown parent only on the next turn of the event loop:
    // shown now, the tab is in the same frame as the header instead of one frame later.
    m_tabContent->show();
}

void JobDetailPage::prepareTab()
{
    // The wait for the record is idle time: the tab the address names (and the content's
    // styling) is made then, so the record, once here, only fills it in. Every tab renders
    // nothing without a record and follows the record's changes.
    if (m_model->status() != JobDetailModel::Status::Loading || m_tabContent)
        return;
    const JobTab tab = m_model->currentTab();
    m_tabContent = makeTab(tab);
    // m_shownTab is left unset on purpose: renderStatus tests it, and must still call showTab to
    // set the bar's index and show this widget.
    m_preparedTab = tab;
    m_tabHolder->addWidget(m_tabContent);
    m_content->ensurePolished();
}

QWidget *JobDetailPage::makeTab(JobTab tab)
{
    // Every named tab returns from its case; the plain widget at the end covers a value outside
    // the enum, so callers never get null. The parent is m_content, which owns the widget until
    // showTab deletes it.
    switch (tab) {
    case JobTab::Details:
        return new DetailsTab(m_context, *m_model, *m_originals, *m_detailsDownloads, m_content);
    case JobTab::Chat:
        // Chat gets a function instead of an id, so it sees the source that setUserIdSource
        // installs later.
        return new ChatTab(
            m_context, *m_model, *m_chatDownloads, [this] { return userId(); }, m_content);
    case JobTab::Timeline:
        return new TimelineTab(m_context, *m_model, m_content);
    case JobTab::Quote:
        return new QuoteTab(m_context, *m_model, *m_quoteActions, m_content);
    case JobTab::Requests:
        return new RequestsTab(m_context, *m_model, m_content);
    case JobTab::Delivery:
        return new DeliveryTab(m_context, *m_model, *m_deliveryDownloads, *m_payer, m_content);
    }
    return new QWidget(m_content);
}

// Writes the tab into the query and keeps the other parameters. With `tab=chat&x=1` and "quote"
// the result is `x=1&tab=quote`; repeated `tab` items collapse into one. Writing "quote" again
// gives the same address, and nothing is replaced.
void JobDetailPage::writeAddressTab(const QString &tabName)
{
    const Address &current = m_context.navigation.current();
    QUrlQuery query(current.query);
    query.removeAllQueryItems(u"tab"_s);
    query.addQueryItem(u"tab"_s, tabName);
    Address next{current.path, query.toString(QUrl::FullyEncoded)};
    if (!(next == current))
        m_context.navigation.replace(next.toString());
}

void JobDetailPage::setUserIdSource(std::function<QString()> source)
{
    m_userId = std::move(source);
    // Messages already drawn were told apart with the old id, so they are rendered again. If
    // another tab is current there is nothing to redo.
    if (ChatTab *chat = chatTab())
        chat->renderMessages();
}

// Like the five accessors below, gives null when there is no content yet or it belongs to another
// tab. A tab built by prepareTab is returned too, even before it is shown.
DetailsTab *JobDetailPage::detailsTab() const
{
    return qobject_cast<DetailsTab *>(m_tabContent);
}

ChatTab *JobDetailPage::chatTab() const
{
    return qobject_cast<ChatTab *>(m_tabContent);
}

TimelineTab *JobDetailPage::timelineTab() const
{
    return qobject_cast<TimelineTab *>(m_tabContent);
}

QuoteTab *JobDetailPage::quoteTab() const
{
    return qobject_cast<QuoteTab *>(m_tabContent);
}

RequestsTab *JobDetailPage::requestsTab() const
{
    return qobject_cast<RequestsTab *>(m_tabContent);
}

DeliveryTab *JobDetailPage::deliveryTab() const
{
    return qobject_cast<DeliveryTab *>(m_tabContent);
}

void JobDetailPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The top-level window is looked up on each show, because the page may have been moved to
    // another window since. The filter then moves along, and the old window's events no longer
    // count.
    QWidget *top = window();
    if (top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    // The window's own show event may have passed before the filter was installed, so the state is
    // read directly as well.
    followWindow();
}

bool JobDetailPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        // Minimising and restoring are reported as a change of window state. The events are only
        // observed; the base class decides the result, so the window still handles them.
        case QEvent::WindowStateChange:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            followWindow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void JobDetailPage::followWindow()
{
    // Qt counts a minimised window as visible, so both tests are needed. With no window known the
    // page counts as hidden.
    const bool visible =
        m_watchedWindow && m_watchedWindow->isVisible() && !m_watchedWindow->isMinimized();
    m_model->setWindowVisible(visible);
}

} // namespace orv
