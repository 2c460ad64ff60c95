#include "realtime/menu/notificationmenu.h"

#include "core/text/displaytext.h"

#include "core/i18n/formatting.h"
#include "core/i18n/i18nprovider.h"
#include "realtime/feed/realtimeprovider.h"
#include "shell/layout/popuppanel.h"
#include "shell/navigation.h"
#include "shell/ui/focusring.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/theme.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr int kPanelWidth = 340;
constexpr int kMaxListHeight = 420;

// One row of the panel: a title line and a muted line below it; disabled rows cannot be chosen.
class MenuRow final : public QAbstractButton {
public:
    MenuRow(const QString &title, const QString &detail, QWidget *parent)
        : QAbstractButton(parent)
        , m_title(title)
        , m_detail(detail)
    {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(detail.isEmpty() ? title : title + u", "_s + detail);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {kPanelWidth - 16, m_detail.isEmpty() ? 40 : 52}; }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!ui::clickOnEnter(*this, event))
            QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isEnabled() && (underMouse() || hasFocus())) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), theme::kRadiusMedium,
                                theme::kRadiusMedium);
            p.fillPath(path, theme::colour(theme::kSurfaceHover));
        }
        const QRect inner = rect().adjusted(theme::kSpace3, 6, -theme::kSpace3, -6);
        const QFont titleFont = theme::font(theme::kFontBody, QFont::Medium);
        const QFontMetrics titleMetrics(titleFont);
        p.setFont(titleFont);
        p.setPen(theme::colour(isEnabled() ? theme::kTextPrimary : theme::kTextMuted));
        // A row of one line keeps it in the middle rather than on top of an empty second line.
        const QRect titleBox = m_detail.isEmpty() ? inner
                                                  : QRect(inner.left(), inner.top(), inner.width(),
                                                          titleMetrics.height());
        p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                   titleMetrics.elidedText(m_title, Qt::ElideRight, inner.width()));
        if (!m_detail.isEmpty()) {
            const QFont detailFont = theme::font(theme::kFontCaption);
            p.setFont(detailFont);
            p.setPen(theme::colour(theme::kTextMuted));
            p.drawText(QRect(inner.left(), titleBox.bottom() + 2, inner.width(),
                             QFontMetrics(detailFont).height()),
                       Qt::AlignLeft | Qt::AlignVCenter, m_detail);
        }
        if (ui::showsFocusRing(this))
            ui::paintFocusRing(p, QRectF(rect()), theme::kRadiusMedium);
    }

private:
    QString m_title;
    QString m_detail;
};

// The list of rows: as tall as the rows, up to a limit past which it scrolls. QScrollArea's own
// size hint keeps the first size of its content it saw (the empty list), so it cannot follow a
// list that is rebuilt.
class RowList final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        const int rows = widget() ? widget()->sizeHint().height() : 0;
        return {kPanelWidth - 2 * theme::kSpace2, qMin(rows, kMaxListHeight)};
    }
    // No room for the scroll bars is needed: they only appear past the limit.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
};

} // namespace

NotificationMenu::NotificationMenu(RealtimeProvider &realtime, I18nProvider &i18n,
                                   Navigation &navigation, QWidget *parent)
    : QWidget(parent)
    , m_realtime(realtime)
    , m_i18n(i18n)
    , m_navigation(navigation)
    , m_button(new ui::IconButton(u"bell"_s, {}, this))
    , m_panel(new PopupPanel(m_button, kPanelWidth))
    , m_title(new QLabel(m_panel))
    , m_status(new QLabel(m_panel))
    , m_rows(new QWidget)
    , m_rowsLayout(new QVBoxLayout(m_rows))
    , m_texts(new ui::LiveTexts(i18n, this))
{
    setObjectName(u"notification-menu"_s);
    setFocusProxy(m_button);
    m_button->setObjectName(u"notifications"_s);
    m_panel->setObjectName(u"notification-panel"_s);
    auto *own = new QHBoxLayout(this);
    own->setContentsMargins(0, 0, 0, 0);
    own->addWidget(m_button);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    QVBoxLayout *layout = m_panel->contentLayout();
    auto *header = new QHBoxLayout;
    header->setContentsMargins(theme::kSpace3, theme::kSpace2, theme::kSpace3, theme::kSpace2);
    m_title->setTextFormat(Qt::PlainText);
    theme::applyTextStyle(m_title, theme::TextStyle::Heading);
    m_status->setObjectName(u"hub-status"_s);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFont(theme::font(theme::kFontCaption, QFont::DemiBold));
    header->addWidget(m_title, 1);
    header->addWidget(m_status);
    layout->addLayout(header);

    auto *scroll = new RowList(m_panel);
    scroll->setObjectName(u"notification-list"_s);
    // The rows are the Tab stops; the list scrolls to the focused one.
    scroll->setFocusPolicy(Qt::NoFocus);
    m_texts->accessibleName(scroll, u"top.notifications"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    scroll->setWidget(m_rows);
    // The rows sit on the panel's surface: setWidget() turns on background filling, which would
    // paint the page colour under them.
    scroll->viewport()->setAutoFillBackground(false);
    m_rows->setAutoFillBackground(false);
    layout->addWidget(scroll);

    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (!m_panel->isOpen())
            rebuildPanel();
        m_panel->toggle();
    });
    connect(&m_realtime, &RealtimeProvider::unreadJobsChanged, this, [this] {
        refreshButton();
        if (m_panel->isOpen())
            rebuildPanel();
    });
    connect(&m_realtime, &RealtimeProvider::feedChanged, this, [this] {
        if (m_panel->isOpen())
            rebuildPanel();
    });
    connect(&m_realtime, &RealtimeProvider::connectedChanged, this,
            &NotificationMenu::refreshStatus);
    // Closed, the panel keeps its rows in the widget tree: they follow the language too.
    connect(&m_i18n, &I18nProvider::languageChanged, this, [this] {
        refreshButton();
        rebuildPanel();
    });
    m_texts->text(m_title, u"top.notifications"_s);
    refreshStatus();
    refreshButton();
}

void NotificationMenu::refreshButton()
{
    const qsizetype unread = m_realtime.unreadJobs().size();
    m_button->setIconName(unread > 0 ? u"bell-ringing"_s : u"bell"_s);
    m_button->setLabel(m_i18n.t(u"top.notifications"_s));
    if (unread > 0)
        m_button->setBadgeCount(int(qMin<qsizetype>(unread, 100'000)));
    else
        m_button->clearBadge();
}

void NotificationMenu::rebuildPanel()
{
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const qsizetype unread = m_realtime.unreadJobs().size();
    if (unread > 0) {
        auto *row = new MenuRow(m_i18n.t(u"top.unreadJobs"_s, {{u"n"_s, unread}}), {}, m_rows);
        row->setObjectName(u"unread-jobs"_s);
        connect(row, &QAbstractButton::clicked, this, [this] { go(u"/jobs?unread=1"_s); });
        m_rowsLayout->addWidget(row);
    }
    const QList<FeedEntry> &feed = m_realtime.feed();
    for (const FeedEntry &entry : feed) {
        auto *row = new MenuRow(cutForDisplay(m_i18n.event(entry.kind)),
                                formatRelative(entry.at, m_i18n.language()), m_rows);
        row->setObjectName(u"event-"_s + entry.key);
        if (entry.jobId.isEmpty()) {
            row->setEnabled(false);
        } else {
            const QString target = u"/jobs/"_s + entry.jobId;
            connect(row, &QAbstractButton::clicked, this, [this, target] { go(target); });
        }
        m_rowsLayout->addWidget(row);
    }
    if (feed.isEmpty() && unread == 0) {
        auto *empty = new QLabel(m_i18n.t(u"top.noNotifications"_s), m_rows);
        empty->setObjectName(u"no-notifications"_s);
        empty->setTextFormat(Qt::PlainText);
        empty->setWordWrap(true);
        empty->setContentsMargins(theme::kSpace3, theme::kSpace3, theme::kSpace3, theme::kSpace4);
        theme::applyTextStyle(empty, theme::TextStyle::Muted);
        m_rowsLayout->addWidget(empty);
    }
    // Rows made while the panel is open would only appear on a later turn of the event loop,
    // after the panel had taken its size without them.
    for (int i = 0; i < m_rowsLayout->count(); ++i)
        m_rowsLayout->itemAt(i)->widget()->show();
    // The list's height follows its rows: let the panel's layout ask it again.
    m_rows->adjustSize();
    if (auto *list = m_panel->findChild<QScrollArea *>())
        list->updateGeometry();
    m_panel->adjustSize();
}

void NotificationMenu::refreshStatus()
{
    const bool live = m_realtime.connected();
    // The words stay the same in both languages; the tooltip and the description explain them.
    m_status->setText(live ? u"● Live"_s : u"● Sync"_s);
    theme::setTextColour(m_status, live ? theme::kSuccess : theme::kTextMuted);
    const QString key = live ? u"top.live"_s : u"top.polling"_s;
    m_texts->toolTip(m_status, key);
    m_texts->accessibleDescription(m_status, key);
}

void NotificationMenu::go(const QString &address)
{
    m_panel->close();
    m_navigation.go(address);
}

} // namespace orv
