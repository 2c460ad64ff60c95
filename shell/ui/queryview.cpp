/*
 * Switches one stacked layout between four pages according to what a query handle holds.
 * Everything that can alter the answer (a new handle, its signals, the empty test, new content)
 * ends in refresh, which asks currentState, raises the matching page and reports a change of
 * state. The retry button only starts another read; its outcome comes back through the handle's
 * changed signal. Texts are set apart from this, in retranslate, so that a new language redraws
 * them without touching the state.
 */
#include "shell/ui/queryview.h"

#include "core/async/detached.h"
#include "core/i18n/i18nprovider.h"
#include "core/query/queryhandle.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/emptystate.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/loadingpanel.h"
#include "shell/ui/skeleton.h"
#include "shell/ui/theme.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QStackedLayout>

using namespace Qt::StringLiterals;

namespace orv::ui {

namespace {

constexpr int kAvatar = 36;

// Turns a read into a task without a result, as the view learns the answer from the handle. The
// read is taken by value, so the coroutine's own frame keeps it alive until it finishes.
QCoro::Task<void> awaitRead(QCoro::Task<QVariant> read)
{
    co_await std::move(read);
}

// A holder page whose one child fills it.
QWidget *page(QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return widget;
}

// One placeholder row as the list delegate draws them: a disc and two bars of varying length.
QWidget *skeletonRow(int index, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(theme::kSpace4, theme::kSpace3, theme::kSpace4, theme::kSpace3);
    layout->setSpacing(theme::kSpace3);
    auto *disc = new Skeleton(kAvatar, row);
    disc->setFixedWidth(kAvatar);
    disc->setRadius(kAvatar / 2);
    layout->addWidget(disc);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(theme::kSpace2);
    // Stretches are parts of ten: row 0 gets bars of 5 and 3, row 1 of 6 and 4, row 2 of 7 and 5,
    // and row 3 starts over.
    const int longer = 5 + index % 3;
    for (const auto &[height, stretch] : {std::pair{12, longer}, std::pair{10, longer - 2}}) {
        auto *line = new QHBoxLayout;
        line->addWidget(new Skeleton(height, row), stretch);
        line->addStretch(10 - stretch);
        lines->addLayout(line);
    }
    layout->addLayout(lines, 1);
    return row;
}

} // namespace

// Members are initialised in the header's order, which puts m_failedPage before the alert and the
// button that take it as their parent.
QueryView::QueryView(I18nProvider &i18n, QWidget *parent)
    : QWidget(parent)
    , m_i18n(i18n)
    , m_stack(new QStackedLayout(this))
    , m_failedPage(new QWidget(this))
    , m_alert(new AlertBox(AlertBox::Tone::Error, {}, m_failedPage))
    , m_retry(new Button({}, Button::Variant::Secondary, m_failedPage))
    , m_emptyPage(page(this))
    , m_contentPage(page(this))
{
    setObjectName(u"query-view"_s);
    m_alert->setObjectName(u"query-error"_s);
    m_retry->setObjectName(u"query-retry"_s);
    m_retry->setIconName(u"refresh"_s);
    m_retry->setButtonSize(Button::Size::Small);
    auto *failed = new QVBoxLayout(m_failedPage);
    failed->setContentsMargins(0, 0, 0, 0);
    failed->setSpacing(theme::kSpace3);
    failed->addWidget(m_alert);
    failed->addWidget(m_retry, 0, Qt::AlignLeft);
    failed->addStretch(1);
    connect(m_retry, &Button::clicked, this, &QueryView::retry);

    buildLoadingPage(5);
    m_stack->addWidget(m_failedPage);
    m_stack->addWidget(m_emptyPage);
    m_stack->addWidget(m_contentPage);
    // Drawn now and again in every new language.
    (new ui::LiveTexts(m_i18n, this))->bind(this, u"texts"_s, [this] { retranslate(); });
    refresh();
}

QueryView::~QueryView() = default;

void QueryView::setHandle(QueryHandle *handle)
{
    // Without this, a handle given up earlier would go on refreshing the view.
    for (const QMetaObject::Connection &c : std::as_const(m_handleConnections))
        disconnect(c);
    m_handleConnections.clear();
    m_handle = handle;
    if (handle) {
        // QPointers are cleared before destroyed is emitted, so that refresh already sees no
        // handle and falls back to Loading.
        m_handleConnections << connect(handle, &QueryHandle::changed, this, &QueryView::refresh)
                            << connect(handle, &QObject::destroyed, this, &QueryView::refresh);
    }
    refresh();
}

void QueryView::setLoadingStyle(LoadingStyle style, int rows)
{
    m_loadingStyle = style;
    buildLoadingPage(rows);
    refresh();
}

// Replaces the loading page, leaving the choice of the visible page to the caller: deleting the
// current page makes the stack pick another, so a refresh has to follow.
void QueryView::buildLoadingPage(int rows)
{
    QWidget *old = m_loadingPage;
    m_loadingPage = page(this);
    // The old spinner dies with the old page; cleared here, loadingPanel() and retranslate never
    // meet a dangling pointer.
    m_spinner = nullptr;
    auto *layout = static_cast<QVBoxLayout *>(m_loadingPage->layout());
    if (m_loadingStyle == LoadingStyle::Spinner) {
        m_spinner = new LoadingPanel(m_i18n.t(u"common.loading"_s), m_loadingPage);
        layout->addWidget(m_spinner);
    } else {
        // Zero or negative counts still give one row, so the page is never blank.
        for (int i = 0; i < qMax(1, rows); ++i)
            layout->addWidget(skeletonRow(i, m_loadingPage));
        layout->addStretch(1);
    }
    m_stack->insertWidget(0, m_loadingPage);
    delete old;
}

void QueryView::setContent(QWidget *content)
{
    // The view owns its content, so the previous widget is deleted, unless the same one is passed
    // again. Null just leaves the page empty.
    if (m_content && m_content != content)
        delete m_content.data();
    m_content = content;
    if (content)
        m_contentPage->layout()->addWidget(content);
    refresh();
}

void QueryView::setEmptyState(EmptyState *state)
{
    if (m_empty && m_empty != state)
        delete m_empty.data();
    m_empty = state;
    if (state)
        m_emptyPage->layout()->addWidget(state);
    refresh();
}

void QueryView::setEmptyTest(EmptyTest test)
{
    m_isEmpty = std::move(test);
    refresh();
}

QueryView::State QueryView::currentState() const
{
    if (!m_handle)
        return State::Loading;
    // Data is asked for before the error: a handle with both, after a failed refetch, stays on
    // Content or Empty. The empty test therefore runs only when there is data.
    if (m_handle->hasData())
        return m_isEmpty && m_isEmpty(m_handle->data()) ? State::Empty : State::Content;
    if (m_handle->isError())
        return State::Failed;
    return State::Loading;
}

void QueryView::refresh()
{
    const State state = currentState();
    // Done even when the state was Failed already, since a second failure may carry another error.
    if (state == State::Failed)
        showError();
    QWidget *shown = m_loadingPage;
    switch (state) {
    case State::Loading:
        shown = m_loadingPage;
        break;
    case State::Failed:
        shown = m_failedPage;
        break;
    case State::Empty:
        shown = m_emptyPage;
        break;
    case State::Content:
        shown = m_contentPage;
        break;
    }
    m_stack->setCurrentWidget(shown);
    if (state == m_state)
        return;
    // Stored before the signal, and after the page switch, so that a listener sees the new state()
    // and the new page. The first refresh in the constructor normally ends above, as m_state
    // starts at Loading.
    m_state = state;
    Q_EMIT stateChanged(state);
}

void QueryView::retranslate()
{
    m_retry->setText(m_i18n.t(u"common.retry"_s));
    if (m_spinner)
        m_spinner->setText(m_i18n.t(u"common.loading"_s));
    // In other states the text can stay stale: refresh sets it on the way into Failed.
    if (m_state == State::Failed)
        showError();
}

// The box is announced on every new text: only a different text is set.
void QueryView::showError()
{
    const QString text = m_handle ? m_i18n.error(m_handle->errorInfo()) : QString();
    if (m_alert->text() != text)
        m_alert->setText(text);
}

void QueryView::retry()
{
    if (m_handle)
        runDetached(awaitRead(m_handle->refetch()));
}

} // namespace orv::ui
