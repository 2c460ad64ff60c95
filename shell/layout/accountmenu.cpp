/*
 * Builds the round header button and the popup panel it toggles, and turns clicks inside the panel
 * into signals. The panel is filled once in the constructor, apart from the account items, which
 * `setItems` puts into their own layout between the two rules. A click on an entry closes the
 * panel first and then emits `navigate` or `signOutRequested`, so receivers act with the menu
 * already told to close. The button paints itself, and its look depends on hover, focus and
 * whether the panel is open.
 */
#include "shell/layout/accountmenu.h"

#include "shell/layout/navbutton.h"
#include "shell/layout/popuppanel.h"
#include "shell/ui/button.h"
#include "shell/ui/focusring.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/rule.h"
#include "shell/ui/theme.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// At the hinted size of 36 by 36 this leaves a disc 28 across. The 4 pixels on each side are used
// up by the focus ring (0 to 2 from the edge) and the dark gap (2 to 4), so changing this value
// means changing the insets in `paintEvent`.
constexpr qreal kRingRoom = 4;

} // namespace

// The panel is the parent of the labels and of Sign out, so `m_panel` must stay declared before
// them: members are initialised in the order of declaration. The items layout starts without a
// parent and gets its owner when it is added to the panel's layout.
AccountMenu::AccountMenu(QWidget *parent)
    : QAbstractButton(parent)
    , m_panel(new PopupPanel(this, 260))
    , m_name(new QLabel(m_panel))
    , m_email(new QLabel(m_panel))
    , m_balance(new QLabel(m_panel))
    , m_itemsLayout(new QVBoxLayout)
    , m_signOut(new ui::Button({}, ui::Button::Variant::Ghost, m_panel))
{
    setObjectName(u"account-menu"_s);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_panel->setObjectName(u"account-panel"_s);
    connect(this, &QAbstractButton::clicked, m_panel, &PopupPanel::toggle);
    // The disc is painted at full strength while the panel is open, so opening and closing must
    // each cause a repaint.
    connect(m_panel, &PopupPanel::opened, this, qOverload<>(&QWidget::update));
    connect(m_panel, &PopupPanel::closed, this, qOverload<>(&QWidget::update));

    QVBoxLayout *layout = m_panel->contentLayout();
    auto *who = new QVBoxLayout;
    who->setContentsMargins(theme::kSpace3, theme::kSpace2, theme::kSpace3, theme::kSpace2);
    who->setSpacing(2);
    for (QLabel *label : {m_name, m_email, m_balance}) {
        // Plain text shows a name containing markup characters as it was typed instead of
        // rendering it.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        who->addWidget(label);
    }
    m_name->setObjectName(u"account-name"_s);
    m_email->setObjectName(u"account-email"_s);
    m_balance->setObjectName(u"account-balance"_s);
    m_name->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
    theme::setTextColour(m_name, theme::kTextPrimary);
    theme::applyTextStyle(m_email, theme::TextStyle::Caption);
    theme::applyTextStyle(m_balance, theme::TextStyle::Secondary);
    // Stays hidden until `setBalanceLine` receives a text.
    m_balance->hide();
    layout->addLayout(who);
    layout->addWidget(ui::makeRule(m_panel));
    m_itemsLayout->setSpacing(2);
    layout->addLayout(m_itemsLayout);
    layout->addWidget(ui::makeRule(m_panel));
    m_signOut->setObjectName(u"sign-out"_s);
    m_signOut->setIconName(u"logout"_s);
    m_signOut->setFullWidth(true);
    connect(m_signOut, &QAbstractButton::clicked, this, [this] {
        m_panel->close();
        Q_EMIT signOutRequested();
    });
    layout->addWidget(m_signOut);
}

void AccountMenu::setInitials(const QString &initials)
{
    m_initials = initials;
    update();
}

void AccountMenu::setUser(const QString &name, const QString &email)
{
    m_name->setText(name);
    m_email->setText(email);
}

void AccountMenu::setBalanceLine(const QString &line)
{
    m_balance->setText(line);
    m_balance->setVisible(!line.isEmpty());
}

void AccountMenu::setItems(const QList<NavItem> &items, const QStringList &labels)
{
    if (m_items.size() != items.size()) {
        // Deleting a button also removes it from its layout and ends its connections, so just the
        // list is left to empty.
        qDeleteAll(m_items);
        m_items.clear();
        for (const NavItem &item : items) {
            auto *button = new NavButton(NavButton::Kind::Row, item, m_panel);
            button->setObjectName(u"menu-"_s + item.name);
            // The click handler keeps its own copy of the path, since `item` refers into the
            // caller's list, which may be gone by the time of the click.
            const QString path = item.path;
            connect(button, &QAbstractButton::clicked, this, [this, path] {
                m_panel->close();
                Q_EMIT navigate(path);
            });
            m_itemsLayout->addWidget(button);
            m_items.append(button);
        }
    }
    // `value` gives an empty text when there are fewer labels than buttons, where `at` would read
    // out of range.
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setLabel(labels.value(i));
    // The items are made after Sign out: the tab order follows what the panel shows instead.
    QWidget *previous = nullptr;
    // Links neighbours in pairs: with items A and B the calls are A to B, then B to Sign out.
    // Without items there is no pair and nothing is called.
    for (QWidget *entry : entries()) {
        if (previous)
            QWidget::setTabOrder(previous, entry);
        previous = entry;
    }
}

// The order must match the layout built in the constructor, because `setItems` derives the tab
// order from it.
QList<QWidget *> AccountMenu::entries() const
{
    QList<QWidget *> all(m_items.cbegin(), m_items.cend());
    all.append(m_signOut);
    return all;
}

void AccountMenu::keyPressEvent(QKeyEvent *event)
{
    // A handled key must not reach the base class as well; other keys, Space among them, go on to
    // it.
    if (ui::clickOnEnter(*this, event))
        return;
    QAbstractButton::keyPressEvent(event);
}

void AccountMenu::setSignOutLabel(const QString &label)
{
    m_signOut->setText(label);
}

void AccountMenu::setActivePath(const QString &path)
{
    for (NavButton *button : std::as_const(m_items))
        button->followPath(path);
}

void AccountMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Room around the disc for the focus ring, with a dark gap so the ring never merges into the
    // gradient.
    const QRectF circle = QRectF(rect()).adjusted(kRingRoom, kRingRoom, -kRingRoom, -kRingRoom);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::primaryGradient(circle.left(), circle.width()));
    p.setOpacity(underMouse() || m_panel->isOpen() ? 1.0 : 0.9);
    p.drawEllipse(circle);
    // The reduced opacity is for the disc alone; the initials and the ring are drawn at full
    // strength.
    p.setOpacity(1.0);
    p.setPen(theme::colour(theme::kTextOnAccent));
    p.setFont(theme::font(theme::kFontSmall, QFont::Bold));
    p.drawText(circle, Qt::AlignCenter, m_initials);
    if (ui::showsFocusRing(this)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(theme::colour(theme::kBackground), 2));
        p.drawEllipse(circle.adjusted(-1, -1, 1, 1));
        p.setPen(QPen(theme::colour(theme::kFocusRing), 2));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

} // namespace orv
