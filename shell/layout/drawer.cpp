/*
 * Shows a panel of navigation rows over the whole parent widget and reports choices through
 * signals. The constructor builds the fixed widgets once; user, texts and rows arrive later
 * through setters, whether the drawer is open or not. Choosing a row or signing out closes the
 * drawer first and emits the request second, so the handler finds it already gone. The drawer sets
 * its own geometry from the parent when it opens and follows the parent's resizes through an event
 * filter.
 */
#include "shell/layout/drawer.h"

#include "shell/layout/navbutton.h"
#include "shell/ui/button.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/logo.h"
#include "shell/ui/rule.h"
#include "shell/ui/theme.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// The drawer's panel: the raised surface with a border on its right edge.
class DrawerPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), theme::colour(theme::kSurface));
        p.fillRect(QRect(width() - 1, 0, 1, height()), theme::colour(theme::kBorderStrong));
    }
};

} // namespace

// The parent must not be null: it is dereferenced here and again in place(). m_panel is declared
// first among the members, so it exists when the others are constructed inside it.
Drawer::Drawer(QWidget *parent)
    : QWidget(parent)
    , m_panel(new DrawerPanel(this))
    , m_close(new ui::IconButton(u"close"_s, {}, m_panel))
    , m_name(new QLabel(m_panel))
    , m_balance(new QLabel(m_panel))
    , m_workLayout(new QVBoxLayout)
    , m_accountLayout(new QVBoxLayout)
    , m_signOut(new ui::Button({}, ui::Button::Variant::Ghost, m_panel))
{
    setObjectName(u"drawer"_s);
    m_panel->setObjectName(u"drawer-panel"_s);
    m_close->setObjectName(u"drawer-close"_s);
    // A child that is not hidden explicitly would appear together with its parent.
    hide();
    parent->installEventFilter(this);

    auto *outer = new QVBoxLayout(m_panel);
    outer->setContentsMargins(theme::kSpace4, theme::kSpace4, theme::kSpace4, theme::kSpace4);
    outer->setSpacing(theme::kSpace3);

    auto *brand = new QHBoxLayout;
    brand->setSpacing(theme::kSpace2);
    brand->addWidget(new ui::LogoMark(28, m_panel));
    brand->addWidget(new ui::Wordmark(15, m_panel));
    brand->addStretch(1);
    brand->addWidget(m_close);
    outer->addLayout(brand);

    auto *who = new QVBoxLayout;
    who->setSpacing(2);
    who->setContentsMargins(2, theme::kSpace2, 0, theme::kSpace2);
    m_name->setObjectName(u"drawer-name"_s);
    // Without this a name containing markup could be rendered as rich text.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
    theme::setTextColour(m_name, theme::kTextPrimary);
    m_balance->setObjectName(u"drawer-balance"_s);
    m_balance->setTextFormat(Qt::PlainText);
    m_balance->setFont(theme::font(theme::kFontSmall, QFont::Medium));
    who->addWidget(m_name);
    who->addWidget(m_balance);
    outer->addLayout(who);

    auto *scroll = new QScrollArea(m_panel);
    // The items are the Tab stops; the list scrolls to the focused one.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *items = new QWidget;
    items->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *itemsLayout = new QVBoxLayout(items);
    itemsLayout->setContentsMargins(0, 0, 0, 0);
    itemsLayout->setSpacing(2);
    m_workLayout->setSpacing(2);
    m_accountLayout->setSpacing(2);
    itemsLayout->addLayout(m_workLayout);
    itemsLayout->addSpacing(theme::kSpace2);
    itemsLayout->addWidget(ui::makeRule(items));
    itemsLayout->addSpacing(theme::kSpace2);
    itemsLayout->addLayout(m_accountLayout);
    itemsLayout->addStretch(1);
    scroll->setWidget(items);
    // The list takes the spare height and scrolls when short of it, which keeps the brand and the
    // sign-out button in view.
    outer->addWidget(scroll, 1);

    outer->addWidget(ui::makeRule(m_panel));
    m_signOut->setObjectName(u"drawer-sign-out"_s);
    m_signOut->setIconName(u"logout"_s);
    m_signOut->setFullWidth(true);
    outer->addWidget(m_signOut);

    connect(m_close, &QAbstractButton::clicked, this, &Drawer::close);
    connect(m_signOut, &QAbstractButton::clicked, this, [this] {
        close();
        Q_EMIT signOutRequested();
    });
}

// The layouts in setItems() move the button from the panel into the scrolled list. The click
// handler copies the path, because the caller's item may be gone by then.
NavButton *Drawer::makeItem(const NavItem &item)
{
    auto *button = new NavButton(NavButton::Kind::Row, item, m_panel);
    button->setObjectName(u"drawer-"_s + item.name);
    const QString path = item.path;
    connect(button, &QAbstractButton::clicked, this, [this, path] {
        close();
        Q_EMIT navigate(path);
    });
    return button;
}

void Drawer::setUser(const QString &name, const QString &balance, bool negative)
{
    m_name->setText(name);
    m_balance->setText(balance);
    theme::setTextColour(m_balance, negative ? theme::kWarning : theme::kTextSecondary);
}

// Buttons are rebuilt only when the number of items changes; with an equal count the existing ones
// keep their item and just take the new labels. New buttons carry no active state and no marker,
// so setActivePath() and setJobsMarker() have to follow a call that may rebuild.
void Drawer::setItems(const QList<NavItem> &work, const QStringList &workLabels,
                      const QList<NavItem> &account, const QStringList &accountLabels)
{
    const auto fill = [this](QList<NavButton *> &buttons, QVBoxLayout *layout,
                             const QList<NavItem> &items, const QStringList &labels) {
        if (buttons.size() != items.size()) {
            qDeleteAll(buttons);
            buttons.clear();
            for (const NavItem &item : items) {
                NavButton *button = makeItem(item);
                layout->addWidget(button);
                buttons.append(button);
            }
        }
        // value() yields an empty label where the labels run out before the buttons.
        for (qsizetype i = 0; i < buttons.size(); ++i)
            buttons.at(i)->setLabel(labels.value(i));
    };
    fill(m_work, m_workLayout, work, workLabels);
    fill(m_account, m_accountLayout, account, accountLabels);
}

void Drawer::setTexts(const QString &closeLabel, const QString &signOutLabel)
{
    m_close->setLabel(closeLabel);
    m_signOut->setText(signOutLabel);
}

void Drawer::setActivePath(const QString &path)
{
    for (NavButton *button : itemButtons())
        button->followPath(path);
}

void Drawer::setJobsMarker(bool marker)
{
    for (NavButton *button : std::as_const(m_work))
        button->followUnreadJobs(marker);
}

// place() runs before show() because the parent's resizes are ignored while the drawer is hidden.
// Focusing the close button brings the keyboard inside, from where an unhandled Escape travels up
// to keyPressEvent().
void Drawer::open()
{
    if (isVisible())
        return;
    place();
    show();
    raise();
    m_close->setFocus(Qt::PopupFocusReason);
}

// closed() is emitted only when a visible drawer closes, so this may be called at any time, as
// MainLayout does on every wide resize.
void Drawer::close()
{
    if (!isVisible())
        return;
    hide();
    Q_EMIT closed();
}

// Keeps 48 px of backdrop uncovered: a parent 400 px wide gets min(300, 352) = 300, one 320 px
// wide gets min(300, 272) = 272.
void Drawer::place()
{
    setGeometry(parentWidget()->rect());
    const int panelWidth = qMin(kPanelWidth, width() - 48);
    m_panel->setGeometry(0, 0, panelWidth, height());
}

// The parent already has its new size when its resize event passes here, and the event is handed
// on for the parent to handle.
bool Drawer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void Drawer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Drawer::mousePressEvent(QMouseEvent *)
{
    // Only presses outside the panel reach the drawer itself: the backdrop.
    close();
}

void Drawer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme::colour(theme::kBackdrop));
}

} // namespace orv
