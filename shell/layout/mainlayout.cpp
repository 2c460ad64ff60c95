/*
 * Assembles the frame around the screens and keeps it in step with the language, the session, the
 * address and the width. The constructor builds header, content area, bottom bar and drawer,
 * connects the signals and then runs the refreshes. refreshTexts() sets the fixed labels,
 * refreshUser() what depends on the user, refreshActive() the current item and applyWidth() what
 * fits. refreshUser() ends by calling the later steps itself, because new user data can replace
 * buttons and change widths.
 */
#include "shell/layout/mainlayout.h"

#include "core/async/detached.h"
#include "core/i18n/i18nprovider.h"
#include "core/session/sessionprovider.h"
#include "shell/layout/accountmenu.h"
#include "shell/layout/balancelink.h"
#include "shell/layout/drawer.h"
#include "shell/layout/navbutton.h"
#include "shell/layout/popuppanel.h"
#include "shell/navigation.h"
#include "shell/shellcontext.h"
#include "shell/ui/button.h"
#include "shell/ui/focusring.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/livetexts.h"
#include "shell/ui/logo.h"
#include "shell/ui/theme.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr int kHeaderHeight = 64;
// NavButton cells keep a height of 56 px, so they sit with 2 px above and below, clear of the
// bar's hairline.
constexpr int kBottomBarHeight = 60;

// A bar of the layout: a flat surface with a hairline on the side facing the content.
class Bar final : public QWidget {
public:
    Bar(bool lineAtBottom, QWidget *parent)
        : QWidget(parent)
        , m_lineAtBottom(lineAtBottom)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), theme::colour(theme::kThemeColour));
        const int y = m_lineAtBottom ? height() - 1 : 0;
        p.fillRect(QRect(0, y, width(), 1), theme::colour(theme::kBorder));
    }

private:
    bool m_lineAtBottom;
};

// The brand in the header: logo mark and wordmark, a link to the dashboard.
class BrandLink final : public QAbstractButton {
public:
    explicit BrandLink(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // The hint comes from the row holding the mark and the wordmark, so hiding the wordmark in
    // applyWidth() narrows the link as well.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!ui::clickOnEnter(*this, event))
            QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        if (!ui::showsFocusRing(this))
            return;
        QPainter p(this);
        ui::paintFocusRing(p, QRectF(rect()), theme::kRadiusMedium);
    }
};

// Returns one label per item in the same order, so callers can pair labels with buttons by index.
// With preferShort, an item without a short key falls back to its full label.
QStringList labelsOf(const QList<NavItem> &items, const I18nProvider &i18n, bool preferShort)
{
    QStringList labels;
    for (const NavItem &item : items) {
        const QString key =
            preferShort && !item.shortLabelKey.isEmpty() ? item.shortLabelKey : item.labelKey;
        labels << i18n.t(key);
    }
    return labels;
}

} // namespace

MainLayout::MainLayout(ShellContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_texts(new ui::LiveTexts(context.i18n, this))
{
    setObjectName(u"main-layout"_s);
    auto *column = new QVBoxLayout(this);
    // The layout adapts to any width down to the window's minimum by hiding what does not fit,
    // so nothing in it may hold the window wider.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    buildHeader();
    column->addWidget(m_header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"content-scroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The screens' own controls are the Tab stops; the area scrolls to whichever has the focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto *page = new QWidget;
    page->setObjectName(u"content-page"_s);
    auto *centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->setSpacing(0);
    auto *contentColumn = new QWidget(page);
    contentColumn->setObjectName(u"content-column"_s);
    contentColumn->setMaximumWidth(theme::kContentMaxWidth);
    m_page = new QVBoxLayout(contentColumn);
    m_page->setSpacing(0);
    // The column takes all the width up to its maximum; the rest is shared on both sides.
    centring->addStretch(1);
    // Against two stretches of 1, this factor leaves the sides next to nothing until the column
    // reaches its maximum: of 1000 px each side would get about 0.01 px.
    centring->addWidget(contentColumn, 100000);
    centring->addStretch(1);
    m_scroll->setWidget(page);
    column->addWidget(m_scroll, 1);

    buildBottomBar();
    column->addWidget(m_bottomBar);

    m_drawer = new Drawer(this);
    connect(m_drawer, &Drawer::navigate, this, &MainLayout::go);
    connect(m_drawer, &Drawer::signOutRequested, this, &MainLayout::signOut);

    // The amount and the account labels depend on the language too, so the user data is redone
    // with the texts.
    connect(&m_context.i18n, &I18nProvider::languageChanged, this, [this] {
        refreshTexts();
        refreshUser();
    });
    connect(&m_context.session, &SessionProvider::changed, this, &MainLayout::refreshUser);
    // The active item follows each change of address, but only a new path closes the menus and
    // returns to the top. A change in another part of the address keeps the scroll position.
    connect(&m_context.navigation, &Navigation::changed, this, [this](const Address &previous) {
        refreshActive();
        if (previous.path != m_context.navigation.current().path) {
            m_drawer->close();
            m_accountMenu->panel()->close();
            m_scroll->verticalScrollBar()->setValue(0);
        }
    });
    // The refreshes need all the parts built above. refreshUser() returns early while the session
    // has no user, so the three calls after it set up the frame in that case too.
    refreshTexts();
    refreshUser();
    describeCurrentItems();
    refreshActive();
    applyWidth();
}

MainLayout::~MainLayout() = default;

void MainLayout::buildHeader()
{
    m_header = new Bar(true, this);
    m_header->setObjectName(u"header"_s);
    m_header->setFixedHeight(kHeaderHeight);
    m_headerRow = new QHBoxLayout(m_header);
    // With the minimum of 0 and the ignored width policy below, this keeps the header's contents
    // from dictating the window's width; applyWidth() hides what does not fit.
    m_headerRow->setSizeConstraint(QLayout::SetNoConstraint);
    m_header->setMinimumWidth(0);
    m_header->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_headerRow->setContentsMargins(theme::kSpace4, 0, theme::kSpace4, 0);
    m_headerRow->setSpacing(theme::kSpace1);

    m_menuButton = new ui::IconButton(u"menu"_s, {}, m_header);
    m_menuButton->setObjectName(u"menu-button"_s);
    // m_drawer is still null at this point; the handler reads it at the click, after the
    // constructor has made it.
    connect(m_menuButton, &QAbstractButton::clicked, this, [this] { m_drawer->open(); });
    m_headerRow->addWidget(m_menuButton);

    // The brand is a link to the dashboard.
    auto *brand = new BrandLink(m_header);
    brand->setObjectName(u"brand"_s);
    brand->setAccessibleName(ui::Wordmark::text());
    auto *brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(theme::kSpace1, 0, theme::kSpace1, 0);
    brandRow->setSpacing(theme::kSpace2);
    auto *mark = new ui::LogoMark(30, brand);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_wordmark = new ui::Wordmark(15, brand);
    m_wordmark->setAttribute(Qt::WA_TransparentForMouseEvents);
    brandRow->addWidget(mark);
    brandRow->addWidget(m_wordmark);
    brandRow->setSizeConstraint(QLayout::SetMinimumSize);
    connect(brand, &QAbstractButton::clicked, this, [this] { go(u"/dashboard"_s); });
    m_brand = brand;
    m_headerRow->addWidget(brand);
    m_headerRow->addSpacing(theme::kSpace4);

    // The links keep the order of workItems(), which refreshTexts() relies on to match labels by
    // index.
    for (const NavItem &item : workItems()) {
        auto *link = new NavButton(NavButton::Kind::Header, item, m_header);
        link->setObjectName(u"nav-"_s + item.name);
        const QString path = item.path;
        connect(link, &QAbstractButton::clicked, this, [this, path] { go(path); });
        m_headerLinks.append(link);
        m_headerRow->addWidget(link);
    }
    m_headerRow->addStretch(1);

    m_balance = new BalanceLink(m_header);
    connect(m_balance, &QAbstractButton::clicked, this, [this] { go(u"/wallet"_s); });
    m_headerRow->addWidget(m_balance);
    m_headerRow->addSpacing(theme::kSpace2);

    m_walletButton = new ui::Button({}, ui::Button::Variant::Primary, m_header);
    m_walletButton->setObjectName(u"wallet-button"_s);
    m_walletButton->setButtonSize(ui::Button::Size::Small);
    m_walletButton->setIconName(u"plus"_s);
    connect(m_walletButton, &QAbstractButton::clicked, this, [this] { go(u"/wallet"_s); });
    m_headerRow->addWidget(m_walletButton);
    m_headerRow->addSpacing(theme::kSpace2);

    m_accountMenu = new AccountMenu(m_header);
    connect(m_accountMenu, &AccountMenu::navigate, this, &MainLayout::go);
    connect(m_accountMenu, &AccountMenu::signOutRequested, this, &MainLayout::signOut);
    m_headerRow->addWidget(m_accountMenu);
}

// The cells follow the order of workItems() and the menu cell comes last; refreshTexts() relies on
// both. Equal stretch factors share the width evenly.
void MainLayout::buildBottomBar()
{
    m_bottomBar = new Bar(false, this);
    m_bottomBar->setObjectName(u"bottom-bar"_s);
    m_bottomBar->setFixedHeight(kBottomBarHeight);
    auto *row = new QHBoxLayout(m_bottomBar);
    row->setContentsMargins(theme::kSpace1, 0, theme::kSpace1, 0);
    row->setSpacing(0);
    for (const NavItem &item : workItems()) {
        auto *cell = new NavButton(NavButton::Kind::Cell, item, m_bottomBar);
        cell->setObjectName(u"tab-"_s + item.name);
        const QString path = item.path;
        connect(cell, &QAbstractButton::clicked, this, [this, path] { go(path); });
        m_bottomCells.append(cell);
        row->addWidget(cell, 1);
    }
    // Without a path this cell never counts as the current page, see NavButton::followPath().
    NavItem menuItem;
    menuItem.iconName = u"menu"_s;
    menuItem.name = u"menu"_s;
    auto *menu = new NavButton(NavButton::Kind::Cell, menuItem, m_bottomBar);
    menu->setObjectName(u"tab-menu"_s);
    connect(menu, &QAbstractButton::clicked, this, [this] { m_drawer->open(); });
    m_bottomCells.append(menu);
    row->addWidget(menu, 1);
}

void MainLayout::setContent(QWidget *screen)
{
    // Setting the same screen again must do nothing, as the code below would delete it.
    if (m_content == screen)
        return;
    if (m_content) {
        // The old screen disappears at once but is deleted later from the event loop, so a call
        // coming from one of its own handlers does not destroy it midway.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = screen;
    if (screen) {
        // Screens bring their own spacing below the header.
        m_page->addWidget(screen);
        screen->show();
    }
    m_scroll->verticalScrollBar()->setValue(0);
}

void MainLayout::setJobsMarker(bool marker)
{
    // Kept because refreshUser() may rebuild the drawer's rows and has to give the marker to the
    // new ones.
    m_jobsMarker = marker;
    for (NavButton *link : m_headerLinks + m_bottomCells)
        link->followUnreadJobs(marker);
    m_drawer->setJobsMarker(marker);
}

void MainLayout::setNotificationMenu(QWidget *menu)
{
    if (m_notificationMenu)
        m_notificationMenu->deleteLater();
    m_notificationMenu = menu;
    if (menu) {
        // setParent() leaves the widget hidden, hence the show() below.
        menu->setParent(m_header);
        m_headerRow->insertWidget(m_headerRow->indexOf(m_accountMenu), menu);
        // The index is looked up again because the insertion moved it: with the account menu at
        // 12, the new menu goes to 12 and the spacing to 13, between the two.
        m_headerRow->insertSpacing(m_headerRow->indexOf(m_accountMenu), theme::kSpace1);
        menu->show();
        // Made after the rest of the header: its place in the tab order is where it is shown.
        // (setTabOrder ignores a widget that only passes the focus on to its proxy.)
        QWidget *stop = menu->focusProxy() ? menu->focusProxy() : menu;
        QWidget::setTabOrder(m_walletButton, stop);
        QWidget::setTabOrder(stop, m_accountMenu);
    }
    applyWidth();
}

bool MainLayout::isNarrow() const
{
    return theme::isNarrow(width());
}

// Account labels are left to refreshUser(), because the account items depend on the wallet kind.
// The bottom bar has one cell more than there are work items: with four items, cells 0 to 3 take
// the short labels and cell 4 is the menu.
void MainLayout::refreshTexts()
{
    const I18nProvider &i18n = m_context.i18n;
    const QList<NavItem> work = workItems();
    const QStringList workLabels = labelsOf(work, i18n, false);
    const QStringList shortLabels = labelsOf(work, i18n, true);
    for (qsizetype i = 0; i < m_headerLinks.size(); ++i)
        m_headerLinks.at(i)->setLabel(workLabels.value(i));
    for (qsizetype i = 0; i < work.size(); ++i)
        m_bottomCells.at(i)->setLabel(shortLabels.value(i));
    m_bottomCells.constLast()->setLabel(i18n.t(u"nav.menu"_s));
    m_menuButton->setLabel(i18n.t(u"nav.menu"_s));
    m_accountMenu->setAccessibleName(i18n.t(u"nav.account"_s));
    m_accountMenu->setToolTip(i18n.t(u"nav.account"_s));
    m_accountMenu->setSignOutLabel(i18n.t(u"nav.signOut"_s));
    m_drawer->setTexts(i18n.t(u"common.close"_s), i18n.t(u"nav.signOut"_s));
}

// The order matters. setItems() may replace buttons in the drawer, so the marker, the current-page
// texts and the active path are applied after it. The balance line is stored before applyWidth(),
// which decides whether to show it. Without a user the frame keeps what it shows.
void MainLayout::refreshUser()
{
    const I18nProvider &i18n = m_context.i18n;
    const std::optional<Me> me = m_context.session.me();
    if (!me)
        return;
    const QString amount = formatAmount(me->balanceUnits, me->walletKind, i18n.language());
    const bool negative = me->balanceUnits < 0;
    const QString caption = i18n.t(u"top.balance"_s);
    m_balance->setBalance(caption, amount, negative);
    m_walletButton->setText(i18n.t(walletLabelKey(me->walletKind)));

    const QList<NavItem> work = workItems();
    const QList<NavItem> account = accountItems(me->walletKind);
    const QStringList accountLabels = labelsOf(account, i18n, false);
    m_accountMenu->setInitials(initials(me->name));
    m_accountMenu->setUser(me->name, me->email);
    m_accountMenu->setItems(account, accountLabels);
    m_balanceLine = caption + u": "_s + amount;
    m_drawer->setUser(me->name, amount, negative);
    m_drawer->setItems(work, labelsOf(work, i18n, false), account, accountLabels);
    m_drawer->setJobsMarker(m_jobsMarker);
    describeCurrentItems();
    refreshActive();
    applyWidth();
}

// Gathers the buttons afresh on each call, since the menus may have new ones. The bound function
// looks the text up whenever it runs, so it yields the language of that moment.
void MainLayout::describeCurrentItems()
{
    QList<NavButton *> buttons = m_headerLinks + m_bottomCells + m_accountMenu->itemButtons();
    buttons += m_drawer->itemButtons();
    const I18nProvider *i18n = &m_context.i18n;
    for (NavButton *button : std::as_const(buttons)) {
        m_texts->bind(button, u"current"_s,
                      [button, i18n] { button->setCurrentText(i18n->t(u"nav.current"_s)); });
    }
}

void MainLayout::refreshActive()
{
    const QString path = m_context.navigation.current().path;
    for (NavButton *link : m_headerLinks + m_bottomCells)
        link->followPath(path);
    m_accountMenu->setActivePath(path);
    m_drawer->setActivePath(path);
}

void MainLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

// Narrow windows swap the header links for the menu button and the bottom bar. Visibility is
// worked out anew on each call, so widening the window brings the parts back.
void MainLayout::applyWidth()
{
    const int w = width();
    const bool narrow = theme::isNarrow(w);
    // True from kWidthSmall upwards: it means there is room for the balance caption, not that the
    // window is small.
    const bool small = w >= theme::kWidthSmall;

    m_menuButton->setVisible(narrow);
    for (NavButton *link : std::as_const(m_headerLinks))
        link->setVisible(!narrow);
    m_bottomBar->setVisible(narrow);
    if (!narrow)
        m_drawer->close();
    m_balance->setCaptionVisible(small);
    // Below kWidthSmall the header drops the caption, and the account menu gets caption and amount
    // as one line instead.
    m_accountMenu->setBalanceLine(small ? QString() : m_balanceLine);
    const int padding = narrow ? theme::kSpace4 : theme::kSpace6;
    m_page->setContentsMargins(padding, padding, padding, padding + theme::kSpace4);

    // The wallet button goes first, then the wordmark, when the header runs out of room.
    m_walletButton->setVisible(true);
    // Both start out visible so that each run measures the full contents; otherwise a part once
    // hidden would never return. If the contents need 420 px of 400, the wallet button goes; if
    // the rest then needs 330 px, the wordmark stays.
    m_wordmark->setVisible(true);
    // Adds up margins, shown widgets with one spacing each, and fixed spacers. It asks isHidden()
    // because isVisible() is false for every widget until the window itself is shown.
    const auto needed = [this] {
        int total = m_headerRow->contentsMargins().left() + m_headerRow->contentsMargins().right();
        for (int i = 0; i < m_headerRow->count(); ++i) {
            QLayoutItem *item = m_headerRow->itemAt(i);
            if (QWidget *widget = item->widget()) {
                if (!widget->isHidden())
                    total += widget->sizeHint().width() + m_headerRow->spacing();
            } else if (!item->spacerItem() || item->expandingDirections() == Qt::Orientations()) {
                // The stretch expands horizontally and is left out, as it can shrink to nothing.
                total += item->sizeHint().width();
            }
        }
        return total;
    };
    if (needed() > w)
        m_walletButton->setVisible(false);
    if (needed() > w)
        m_wordmark->setVisible(false);
    // The link's size hint depends on the wordmark, so the header row is told to ask for it again.
    m_brand->updateGeometry();
}

void MainLayout::go(const QString &path)
{
    Navigation &navigation = m_context.navigation;
    // The whole address is compared, not just its path: choosing the page already shown does
    // nothing, while an address that carries more than the path still leads to the plain page.
    if (navigation.current().toString() == path)
        return;
    navigation.go(path);
}

void MainLayout::signOut()
{
    runDetached(m_context.session.signOut());
}

} // namespace orv
