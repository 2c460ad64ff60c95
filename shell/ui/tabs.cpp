/*
 * Shows a row of checkable buttons in a scroll area without bars, painted as underlined tabs or as
 * pills. Clicks and keys on a tab end in choose, which selects the tab or, when the owner decides,
 * moves the focus and reports the wish. Calls from code go through select, which emits
 * currentChanged but not activated. The current index is changed in select and clear; select also
 * sets check marks and Tab stops anew, so the buttons follow the index. At the end of the row sits
 * a stretch that new tabs are inserted before.
 */
#include "shell/ui/tabs.h"

#include "shell/ui/focusring.h"
#include "shell/ui/icon.h"
#include "shell/ui/mnemonic.h"
#include "shell/ui/shapedtext.h"
#include "shell/ui/theme.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QScrollArea>

using namespace Qt::StringLiterals;

namespace orv::ui {

namespace {

constexpr int kTabHeight = 42;
constexpr int kTabPadding = 14;
constexpr int kBubbleHeight = 18;
constexpr int kDotSize = 6;
constexpr int kUnderline = 2;
constexpr int kPillHeight = 40;
constexpr int kPillIcon = 18;
constexpr int kPillGap = 8;

} // namespace

// One tab of the strip. Arrow keys go to the strip, which moves the selection.
class TabButton final : public QAbstractButton {
    Q_OBJECT

public:
    TabButton(Tabs *owner, QWidget *parent)
        : QAbstractButton(parent)
        , m_owner(owner)
    {
        // Checked means selected. A click flips the mark before clicked is emitted, so the strip
        // sets the marks again after each choice.
        setCheckable(true);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setLabel(const QString &label)
    {
        m_label = label;
        // Shaped now: strips are usually built while their screen waits for its data.
        m_shapedLabel.set(label, labelFont());
        // The button text is escaped so that an ampersand in a label does not become a shortcut;
        // the accessible name gets the label as it is.
        setText(escapeMnemonic(label));
        setAccessibleName(label);
        updateGeometry();
        update();
    }
    [[nodiscard]] QString label() const { return m_label; }
    void setCount(int count)
    {
        // 0 means no bubble, and an empty description for screen readers.
        m_count = count;
        setAccessibleDescription(count ? QString::number(count) : QString());
        updateGeometry();
        update();
    }
    [[nodiscard]] int count() const { return m_count; }
    void setDot(bool dot)
    {
        m_dot = dot;
        updateGeometry();
        update();
    }
    [[nodiscard]] bool dot() const { return m_dot; }
    void setIconName(const QString &name)
    {
        m_icon = name;
        updateGeometry();
        update();
    }
    void setPill(bool pill)
    {
        m_pill = pill;
        // A pill may become narrower than its hint, and paintPill then shortens the label. An
        // underlined tab keeps its width and the strip scrolls instead.
        setSizePolicy(pill ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        if (m_pill)
            return pillSizeHint();
        // These terms follow the steps of x in paintEvent and have to change with them. A label 60
        // wide gives 28 + 60 + 2 = 90; a bubble of 20 adds 26 and the dot adds 12, which makes
        // 128.
        int w = 2 * kTabPadding + labelWidth() + 2;
        if (m_count)
            w += 6 + bubbleWidth();
        if (m_dot)
            w += 6 + kDotSize;
        return {w, kTabHeight};
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            // Straight to the strip: the scroller in between would take them for scrolling.
            QCoreApplication::sendEvent(m_owner, event);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // click() takes the same way as the mouse, through the clicked signal to Tabs::choose.
            click();
            return;
        default:
            QAbstractButton::keyPressEvent(event);
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_pill) {
            paintPill(painter);
            return;
        }
        const bool selected = isChecked();
        const bool hovered = underMouse();
        const QFont font = labelFont();

        // x moves from left to right past the label, the bubble and the dot; a part that is not
        // shown takes no room.
        qreal x = kTabPadding;
        painter.setFont(font);
        painter.setPen(theme::colour(selected  ? theme::kTextPrimary
                                     : hovered ? theme::kTextSecondary
                                               : theme::kTextMuted));
        const int textWidth = labelWidth();
        // The underline's height is left out here and for the bubble and the dot, so the contents
        // are centred in the space above it.
        m_shapedLabel.draw(painter, QRectF(x, 0, textWidth + 1, height() - kUnderline));
        x += textWidth;

        if (m_count) {
            x += 6;
            const QRectF bubble(x, (height() - kUnderline - kBubbleHeight) / 2.0, bubbleWidth(),
                                kBubbleHeight);
            painter.setPen(Qt::NoPen);
            painter.setBrush(selected ? theme::withAlpha(theme::kAccent, 40)
                                      : theme::colour(theme::kSurfaceHover));
            painter.drawRoundedRect(bubble, kBubbleHeight / 2.0, kBubbleHeight / 2.0);
            painter.setFont(bubbleFont());
            painter.setPen(theme::colour(selected ? theme::kAccent : theme::kTextSecondary));
            painter.drawText(bubble, Qt::AlignCenter, QString::number(m_count));
            x += bubble.width();
        }
        if (m_dot) {
            x += 6;
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme::colour(theme::kAccent));
            // The dot sits 4 px above the middle, like a raised mark beside the label.
            painter.drawEllipse(
                QRectF(x, (height() - kUnderline - kDotSize) / 2.0 - 4, kDotSize, kDotSize));
        }

        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme::primaryGradient(0, width()));
            painter.drawRoundedRect(QRectF(4, height() - kUnderline, width() - 8, kUnderline), 1,
                                    1);
        }
        // Comes last so that neither the label nor the underline covers the ring.
        if (showsFocusRing(this))
            paintFocusRing(painter, QRectF(rect()).adjusted(0, 4, 0, -4), theme::kRadiusSmall);
    }

private:
    // Shaped once: hovering and selecting repaint the strip often.
    ShapedText m_shapedLabel;
    [[nodiscard]] int labelWidth() const { return qRound(m_shapedLabel.width()); }

    [[nodiscard]] static QFont pillFont(bool selected)
    {
        return theme::font(theme::kFontSmall, selected ? QFont::DemiBold : QFont::Medium);
    }
    [[nodiscard]] int pillBadgeWidth() const
    {
        const QFontMetrics fm(theme::font(theme::kFontCaption, QFont::DemiBold));
        // At least as wide as it is high, so a short number never squeezes the rounded ends
        // together: a number 4 wide would need 16 and gets 18.
        return qMax(kBubbleHeight, fm.horizontalAdvance(QString::number(m_count)) + 12);
    }
    [[nodiscard]] QSize pillSizeHint() const
    {
        // Measured in the heavier font of the selected state whether or not the pill is selected,
        // so selecting it does not change its width or push its neighbours.
        int w = 2 * kTabPadding + QFontMetrics(pillFont(true)).horizontalAdvance(m_label) + 2;
        if (!m_icon.isEmpty())
            w += kPillIcon + kPillGap;
        if (m_count)
            w += kPillGap + pillBadgeWidth();
        return {w, kPillHeight};
    }

    // A rounded button: pictogram, label and count badge; the selected one in the accent.
    void paintPill(QPainter &painter)
    {
        const bool selected = isChecked();
        const bool hovered = underMouse();
        // Half a pixel inwards, for a sharp 1 px border that stays inside the button.
        const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal r = theme::kRadiusMedium;
        if (selected) {
            painter.setPen(QPen(theme::colour(theme::kAccent), 1));
            painter.setBrush(theme::withAlpha(theme::kAccent, 24));
        } else {
            painter.setPen(
                QPen(theme::colour(hovered ? theme::kBorderHover : theme::kBorderStrong), 1));
            painter.setBrush(theme::colour(hovered ? theme::kSurfaceHover : theme::kSurfaceRaised));
        }
        painter.drawRoundedRect(body, r, r);

        const QColor fg = theme::colour(selected ? theme::kTextPrimary : theme::kTextSecondary);
        qreal x = kTabPadding;
        if (!m_icon.isEmpty()) {
            painter.drawPixmap(QPointF(x, (height() - kPillIcon) / 2.0),
                               Icon::pixmap(m_icon, kPillIcon,
                                            selected ? theme::colour(theme::kAccent) : fg,
                                            devicePixelRatioF()));
            x += kPillIcon + kPillGap;
        }
        const QFont font = pillFont(selected);
        const QFontMetrics fm(font);
        // The badge's room is set aside before the label is shortened, so a long label loses
        // letters and the count stays visible. At 200 px with an icon and a badge of 20, x is 40
        // and the label may take 200 - 40 - 14 - 28 = 118.
        const int badgeRoom = m_count ? kPillGap + pillBadgeWidth() : 0;
        const QString shown =
            fm.elidedText(m_label, Qt::ElideRight, int(width() - x - kTabPadding - badgeRoom));
        painter.setFont(font);
        painter.setPen(fg);
        // Measures the text as shown, so the badge follows a shortened label directly.
        const int textWidth = fm.horizontalAdvance(shown);
        painter.drawText(QRectF(x, 0, textWidth + 1, height()),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
        x += textWidth + kPillGap;
        if (m_count) {
            const QRectF pill(x, (height() - kBubbleHeight) / 2.0, pillBadgeWidth(), kBubbleHeight);
            painter.setPen(Qt::NoPen);
            painter.setBrush(selected ? theme::colour(theme::kAccent)
                                      : theme::colour(theme::kSurfacePressed));
            painter.drawRoundedRect(pill, kBubbleHeight / 2.0, kBubbleHeight / 2.0);
            painter.setFont(theme::font(theme::kFontCaption, QFont::DemiBold));
            painter.setPen(selected ? theme::colour(theme::kTextOnAccent) : fg);
            painter.drawText(pill, Qt::AlignCenter | Qt::TextSingleLine, QString::number(m_count));
        }
        if (showsFocusRing(this))
            paintFocusRing(painter, body, r);
    }

    [[nodiscard]] QFont labelFont() const { return theme::font(theme::kFontBody, QFont::Medium); }
    [[nodiscard]] static QFont bubbleFont() { return theme::font(11, QFont::DemiBold); }
    [[nodiscard]] int bubbleWidth() const
    {
        const QFontMetrics fm(bubbleFont());
        // Same rule as for the pill's badge, in the smaller font of the bubble.
        return qMax(kBubbleHeight, fm.horizontalAdvance(QString::number(m_count)) + 12);
    }

    // Not the parent widget: the button sits in the strip inside the scroller. Keys are sent to
    // this one.
    Tabs *m_owner;
    QString m_label;
    int m_count = 0;
    bool m_dot = false;
    bool m_pill = false;
    // Drawn and measured in the pill form; the underlined form leaves it out.
    QString m_icon;
};

namespace {

// Qt has no class that describes a tab of a home-made strip; tell screen readers what it is.
class TabAccessible final : public QAccessibleWidget {
public:
    explicit TabAccessible(TabButton *tab)
        : QAccessibleWidget(tab, QAccessible::PageTab)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The cast holds because the constructor accepts nothing but a TabButton.
        const auto *tab = static_cast<const TabButton *>(widget());
        s.selectable = true;
        s.selected = tab->isChecked();
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{QAccessibleActionInterface::pressAction()}
               + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        // A press from assistive technology runs through click(), so it chooses the tab just as
        // the mouse does.
        if (action == QAccessibleActionInterface::pressAction())
            static_cast<TabButton *>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

// Qt calls this with a class name from the object's meta-object, namespaces included. The strings
// below have to match the real class names, or screen readers get the generic description. Null
// means "not mine" and lets Qt go on looking.
QAccessibleInterface *tabsFactory(const QString &key, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (key == u"orv::ui::TabButton"_s)
        return new TabAccessible(static_cast<TabButton *>(object));
    if (key == u"orv::ui::Tabs"_s)
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::PageTabList);
    return nullptr;
}

} // namespace

Tabs::Tabs(QWidget *parent)
    : QWidget(parent)
    , m_scroller(new QScrollArea(this))
    , m_strip(new QWidget)
    , m_row(new QHBoxLayout(m_strip))
{
    // A static local is initialised once, so the factory is installed with the first strip and not
    // again for later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&tabsFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setObjectName(u"tabs"_s);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(theme::kSpace1);
    // Takes up the spare width behind the tabs and so keeps them together at the start of the row.
    m_row->addStretch(1);

    // A sideways scroller without visible bars; the hairline under it is ours.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip is stretched to the viewport when there is room and keeps its minimum width when
    // there is not, which is when scrolling begins.
    m_scroller->setWidgetResizable(true);
    // The scroll area takes ownership of the strip, which was created without a parent.
    m_scroller->setWidget(m_strip);
    // Has to come after setWidget, which turns the fill on. A filled strip or viewport would hide
    // the hairline that paintEvent draws on the widget behind them.
    m_strip->setAutoFillBackground(false);
    m_scroller->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroller);
    setFixedHeight(kTabHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void Tabs::setTabStyle(Style style)
{
    m_style = style;
    applyStyle();
}

void Tabs::applyStyle()
{
    const bool pills = m_style == Style::Pills;
    m_row->setSpacing(pills ? theme::kSpace2 : theme::kSpace1);
    setFixedHeight(pills ? kPillHeight : kTabHeight);
    // Reaches the tabs that exist already; addTab gives later ones the current form.
    for (TabButton *tab : std::as_const(m_tabs))
        tab->setPill(pills);
    updateGeometry();
    update();
}

QSize Tabs::sizeHint() const
{
    // The width comes from the strip, not from the scroll area, whose own hint does not follow the
    // tabs. The height is the fixed one set by applyStyle or the constructor.
    return {m_strip->sizeHint().width(), height()};
}

QSize Tabs::minimumSizeHint() const
{
    // A long strip asks for no more than 120 px, because the rest can be scrolled to; a shorter
    // one asks for what it needs.
    return {qMin(m_strip->sizeHint().width(), 120), height()};
}

int Tabs::addTab(const QString &label, const QString &name)
{
    auto *tab = new TabButton(this, m_strip);
    // Without a name the position is used: the third tab becomes "tab-2".
    tab->setObjectName(name.isEmpty() ? u"tab-%1"_s.arg(m_tabs.size()) : u"tab-"_s + name);
    tab->setLabel(label);
    tab->setPill(m_style == Style::Pills);
    // Read before the tab is appended, so it is the new tab's index and also the place in the row
    // just before the stretch.
    const int index = count();
    // While nothing is selected the first tab is the Tab stop.
    tab->setFocusPolicy(index == 0 && m_current < 0 ? Qt::StrongFocus : Qt::NoFocus);
    m_tabs.append(tab);
    m_row->insertWidget(index, tab);
    // The handler holds the button and looks up its index at the time of the click. For a button
    // that clear has removed, indexOf gives -1 and choose ignores it.
    connect(tab, &QAbstractButton::clicked, this,
            [this, tab] { choose(static_cast<int>(m_tabs.indexOf(tab)), Qt::OtherFocusReason); });
    // A strip that follows the user selects its first tab here, so currentChanged(0) can arrive
    // before addTab returns. When the owner decides, nothing is current until setCurrentIndex is
    // called.
    if (m_current < 0 && m_followsUser)
        select(index, false);
    updateGeometry();
    return index;
}

void Tabs::setTabLabel(int index, const QString &label)
{
    // An index out of range changes nothing; the other setters do the same, and the getters answer
    // with an empty value.
    if (index >= 0 && index < count())
        m_tabs.at(index)->setLabel(label);
    updateGeometry();
}

QString Tabs::tabLabel(int index) const
{
    return index >= 0 && index < count() ? m_tabs.at(index)->label() : QString();
}

void Tabs::setTabCount(int index, int tabCount)
{
    if (index >= 0 && index < count())
        m_tabs.at(index)->setCount(tabCount);
    updateGeometry();
}

int Tabs::tabCount(int index) const
{
    return index >= 0 && index < count() ? m_tabs.at(index)->count() : 0;
}

void Tabs::setTabDot(int index, bool dot)
{
    if (index >= 0 && index < count())
        m_tabs.at(index)->setDot(dot);
    updateGeometry();
}

bool Tabs::tabDot(int index) const
{
    return index >= 0 && index < count() && m_tabs.at(index)->dot();
}

void Tabs::setTabIcon(int index, const QString &iconName)
{
    if (index >= 0 && index < count())
        m_tabs.at(index)->setIconName(iconName);
    updateGeometry();
}

void Tabs::clear()
{
    for (TabButton *tab : std::as_const(m_tabs)) {
        m_row->removeWidget(tab);
        tab->hide();
        // Deleted later rather than at once, because clear may be called from a slot that one of
        // these buttons is still running. Hidden first, so that it does not stay on screen until
        // then.
        tab->deleteLater();
    }
    m_tabs.clear();
    const bool changed = m_current != -1;
    m_current = -1;
    updateGeometry();
    // Sent last, when list and index are already reset, so a slot may add new tabs straight away.
    // A strip with nothing selected sends no signal.
    if (changed)
        Q_EMIT currentChanged(-1);
}

QAbstractButton *Tabs::tabButton(int index) const
{
    return index >= 0 && index < count() ? m_tabs.at(index) : nullptr;
}

void Tabs::setCurrentIndex(int index)
{
    select(index, false);
}

// -1 is allowed and clears the selection; anything else outside the range is ignored. Selecting
// the current tab again sends no signal but still restores the check marks and scrolls the tab
// into view.
void Tabs::select(int index, bool focus, Qt::FocusReason reason)
{
    if (index < -1 || index >= count())
        return;
    const bool changed = index != m_current;
    m_current = index;
    // Only the selected tab is a Tab stop (the first one while none is); the arrows reach the
    // others.
    const int stop = index < 0 ? 0 : index;
    for (int i = 0; i < count(); ++i) {
        TabButton *tab = m_tabs.at(i);
        // Also for tabs that did not change: a click on the selected tab has just unchecked it,
        // and this puts the mark back.
        tab->setChecked(i == index);
        tab->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::NoFocus);
    }
    if (index >= 0) {
        if (focus)
            m_tabs.at(index)->setFocus(reason);
        // Keeps a margin beside the tab, so that part of its neighbour shows that there is more to
        // scroll to.
        m_scroller->ensureWidgetVisible(m_tabs.at(index), theme::kSpace6, 0);
    }
    // Emitted after the index, the marks and the focus are in place, so a slot that asks the strip
    // sees the new state.
    if (changed)
        Q_EMIT currentChanged(index);
}

// The way in for the user's choices. activated is sent in both modes, also for the tab that is
// already current; when the strip follows the user, it comes after currentChanged.
void Tabs::choose(int index, Qt::FocusReason reason)
{
    if (index < 0 || index >= count())
        return;
    if (m_followsUser) {
        select(index, true, reason);
    } else {
        // The owner decides; until then the tabs show what is current, and the focus moves.
        for (int i = 0; i < count(); ++i) {
            // Takes back the mark that the click has set, as the current tab has not changed yet.
            m_tabs.at(i)->setChecked(i == m_current);
            // The Tab stop goes with the focus, so leaving the strip and coming back leads to the
            // same tab. The next call of select ties it to the selected tab again.
            m_tabs.at(i)->setFocusPolicy(i == index ? Qt::StrongFocus : Qt::NoFocus);
        }
        m_tabs.at(index)->setFocus(reason);
        m_scroller->ensureWidgetVisible(m_tabs.at(index), theme::kSpace6, 0);
    }
    Q_EMIT activated(index);
}

void Tabs::keyPressEvent(QKeyEvent *event)
{
    // Also keeps the remainder below from dividing by zero.
    if (count() == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // In a right-to-left layout the next tab lies to the left, so the two arrows swap their steps.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Arrows move from the focused tab (it differs from the selected one while the owner decides).
    int from = m_current;
    for (int i = 0; i < count(); ++i) {
        if (m_tabs.at(i)->hasFocus())
            from = i;
    }
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Left:
        target = from + (rtl ? 1 : -1);
        break;
    case Qt::Key_Right:
        target = from + (rtl ? -1 : 1);
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count() - 1;
        break;
    // Up and Down arrive here as well, since the buttons forward them; they do not move the
    // selection.
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Wraps at both ends. With four tabs, Left from 0 gives (-1 + 4) % 4 = 3 and Right from 3
    // gives (4 + 4) % 4 = 0. Adding the count first matters because % keeps the sign of a negative
    // number in C++.
    choose((target + count()) % count(), Qt::TabFocusReason);
    event->accept();
}

void Tabs::paintEvent(QPaintEvent *)
{
    if (m_style == Style::Pills)
        return;
    QPainter painter(this);
    // The hairline fills the bottom pixel row of the whole widget, also beside the tabs. The
    // buttons are children and paint later, so the selected tab's underline covers it.
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme::colour(theme::kBorder));
}

} // namespace orv::ui

#include "tabs.moc"
