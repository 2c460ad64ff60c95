#include "shell/ui/tabs.h"

#include "shell/ui/focusring.h"
#include "shell/ui/mnemonic.h"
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

} // namespace

// One tab of the strip. Arrow keys go to the strip, which moves the selection.
class TabButton final : public QAbstractButton {
    Q_OBJECT

public:
    TabButton(Tabs *owner, QWidget *parent)
        : QAbstractButton(parent)
        , m_owner(owner)
    {
        setCheckable(true);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setLabel(const QString &label)
    {
        m_label = label;
        setText(escapeMnemonic(label));
        setAccessibleName(label);
        updateGeometry();
        update();
    }
    [[nodiscard]] QString label() const { return m_label; }
    void setCount(int count)
    {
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

    QSize sizeHint() const override
    {
        const QFontMetrics fm(labelFont());
        int w = 2 * kTabPadding + fm.horizontalAdvance(m_label) + 2;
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
        const bool selected = isChecked();
        const bool hovered = underMouse();
        const QFont font = labelFont();
        const QFontMetrics fm(font);

        qreal x = kTabPadding;
        painter.setFont(font);
        painter.setPen(theme::colour(selected  ? theme::kTextPrimary
                                     : hovered ? theme::kTextSecondary
                                               : theme::kTextMuted));
        const int textWidth = fm.horizontalAdvance(m_label);
        painter.drawText(QRectF(x, 0, textWidth + 1, height() - kUnderline),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_label);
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
            painter.drawEllipse(QRectF(x, (height() - kUnderline - kDotSize) / 2.0 - 4, kDotSize,
                                       kDotSize));
        }

        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme::primaryGradient(0, width()));
            painter.drawRoundedRect(QRectF(4, height() - kUnderline, width() - 8, kUnderline), 1,
                                    1);
        }
        if (showsFocusRing(this))
            paintFocusRing(painter, QRectF(rect()).adjusted(0, 4, 0, -4), theme::kRadiusSmall);
    }

private:
    [[nodiscard]] QFont labelFont() const { return theme::font(theme::kFontBody, QFont::Medium); }
    [[nodiscard]] static QFont bubbleFont() { return theme::font(11, QFont::DemiBold); }
    [[nodiscard]] int bubbleWidth() const
    {
        const QFontMetrics fm(bubbleFont());
        return qMax(kBubbleHeight, fm.horizontalAdvance(QString::number(m_count)) + 12);
    }

    Tabs *m_owner;
    QString m_label;
    int m_count = 0;
    bool m_dot = false;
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
        if (action == QAccessibleActionInterface::pressAction())
            static_cast<TabButton *>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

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
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&tabsFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setObjectName(u"tabs"_s);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(theme::kSpace1);
    m_row->addStretch(1);

    // A sideways scroller without visible bars; the hairline under it is ours.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setWidgetResizable(true);
    m_scroller->setWidget(m_strip);
    m_strip->setAutoFillBackground(false);
    m_scroller->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroller);
    setFixedHeight(kTabHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize Tabs::sizeHint() const
{
    return {m_strip->sizeHint().width(), kTabHeight};
}

QSize Tabs::minimumSizeHint() const
{
    return {qMin(m_strip->sizeHint().width(), 120), kTabHeight};
}

int Tabs::addTab(const QString &label, const QString &name)
{
    auto *tab = new TabButton(this, m_strip);
    tab->setObjectName(name.isEmpty() ? u"tab-%1"_s.arg(m_tabs.size()) : u"tab-"_s + name);
    tab->setLabel(label);
    tab->setFocusPolicy(Qt::NoFocus);
    const int index = count();
    m_tabs.append(tab);
    m_row->insertWidget(index, tab);
    connect(tab, &QAbstractButton::clicked, this, [this, tab] {
        select(static_cast<int>(m_tabs.indexOf(tab)), true, Qt::OtherFocusReason);
    });
    if (m_current < 0)
        select(index, false);
    updateGeometry();
    return index;
}

void Tabs::setTabLabel(int index, const QString &label)
{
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

QAbstractButton *Tabs::tabButton(int index) const
{
    return index >= 0 && index < count() ? m_tabs.at(index) : nullptr;
}

void Tabs::setCurrentIndex(int index)
{
    select(index, false);
}

void Tabs::select(int index, bool focus, Qt::FocusReason reason)
{
    if (index < 0 || index >= count())
        return;
    const bool changed = index != m_current;
    m_current = index;
    // Only the selected tab is a Tab stop; the arrows reach the others.
    for (int i = 0; i < count(); ++i) {
        TabButton *tab = m_tabs.at(i);
        tab->setChecked(i == index);
        tab->setFocusPolicy(i == index ? Qt::StrongFocus : Qt::NoFocus);
    }
    if (focus)
        m_tabs.at(index)->setFocus(reason);
    m_scroller->ensureWidgetVisible(m_tabs.at(index), theme::kSpace6, 0);
    if (changed)
        Q_EMIT currentChanged(index);
}

void Tabs::keyPressEvent(QKeyEvent *event)
{
    if (count() == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Left:
        target = m_current + (rtl ? 1 : -1);
        break;
    case Qt::Key_Right:
        target = m_current + (rtl ? -1 : 1);
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count() - 1;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    select((target + count()) % count(), true, Qt::TabFocusReason);
    event->accept();
}

void Tabs::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme::colour(theme::kBorder));
}

} // namespace orv::ui

#include "tabs.moc"
