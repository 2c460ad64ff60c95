/*
 * Lays out a row of checkable buttons and keeps exactly one of them selected once there is a
 * segment. The buttons paint themselves and report clicks, but hand the arrow, Home and End keys
 * up to the control. Clicks, keys and setCurrentIndex all meet in select, the one place that moves
 * m_current, the check marks and the Tab stop together and then emits currentChanged. The segment
 * list and the layout share the same order, so one index serves both.
 */
#include "shell/ui/segmentedcontrol.h"

#include "shell/ui/focusring.h"
#include "shell/ui/icon.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/mnemonic.h"
#include "shell/ui/theme.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>

using namespace Qt::StringLiterals;

namespace orv::ui {

namespace {

constexpr int kInset = 3;
constexpr int kSegmentHeight = 30;
constexpr int kSegmentPadding = 14;
constexpr int kIconPx = 15;

} // namespace

// One segment. Checkable and exclusive, so Qt presents it as a radio button.
class SegmentButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit SegmentButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        // Exclusive among the buttons of the same parent: clicking the selected segment again
        // cannot uncheck it.
        setAutoExclusive(true);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }

    void setLabel(const QString &label)
    {
        // The label is kept twice. QAbstractButton takes an ampersand in its text for a shortcut,
        // so it gets the escaped form, while measuring and painting use the plain one.
        m_label = label;
        setText(escapeMnemonic(label));
        updateGeometry();
        update();
    }
    [[nodiscard]] QString label() const { return m_label; }
    void setIconName(const QString &name)
    {
        m_iconName = name;
        updateGeometry();
    }

    QSize sizeHint() const override
    {
        // Measured in the selected weight, so that selecting never shifts the row.
        const QFont widest = theme::font(theme::kFontSmall, QFont::DemiBold);
        // A 50 px label with an icon asks for 28 + 50 + 2 + 15 + 6 = 101 px. The terms match those
        // in paintEvent, which then has 52 px for the text; change them together, or labels get
        // elided at their own preferred size.
        int w = 2 * kSegmentPadding + QFontMetrics(widest).horizontalAdvance(m_label) + 2;
        if (!m_iconName.isEmpty())
            w += kIconPx + 6;
        return {w, kSegmentHeight};
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Handled by QAbstractButton, these keys would move between the exclusive buttons without
        // going through select. An ignored key event goes on to the parent widget, here the
        // control.
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            // The control moves the selection.
            event->ignore();
            return;
        default:
            if (!clickOnEnter(*this, event))
                QAbstractButton::keyPressEvent(event);
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        const QRectF body = QRectF(rect());
        const qreal r = theme::kRadiusSmall;
        if (selected) {
            painter.setPen(QPen(theme::colour(theme::kBorderHover), 1));
            painter.setBrush(theme::colour(theme::kSurfacePressed));
            // Half a pixel in on each side, so that the 1 px outline falls on whole pixels and
            // inside the widget.
            painter.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        } else if (underMouse() && isEnabled()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme::colour(theme::kSurfaceHover));
            painter.drawRoundedRect(body, r, r);
        }
        const QColor fg = theme::colour(!isEnabled() ? theme::kTextSubtle
                                        : selected   ? theme::kTextPrimary
                                                     : theme::kTextMuted);
        const QFont font = labelFont();
        const QFontMetrics fm(font);
        const bool hasIcon = !m_iconName.isEmpty();
        // Shortens the label only when the layout gives less than sizeHint asked for.
        const QString shown = fm.elidedText(
            m_label, Qt::ElideRight, width() - 2 * kSegmentPadding - (hasIcon ? kIconPx + 6 : 0));
        const int textWidth = fm.horizontalAdvance(shown);
        const int group = textWidth + (hasIcon ? kIconPx + 6 : 0);
        // Icon and text are centred as one group: 101 px wide with a group of 15 + 6 + 50 = 71
        // starts at 15.
        qreal x = (width() - group) / 2.0;
        if (hasIcon) {
            const QColor tint = selected ? theme::colour(theme::kAccent) : fg;
            painter.drawPixmap(QPointF(x, (height() - kIconPx) / 2.0),
                               Icon::pixmap(m_iconName, kIconPx, tint, devicePixelRatioF()));
            x += kIconPx + 6;
        }
        painter.setFont(font);
        painter.setPen(fg);
        // The extra pixel keeps an advance rounded to whole pixels from clipping the last letter.
        // Without the TextShowMnemonic flag an ampersand is drawn as it stands.
        painter.drawText(QRectF(x, 0, textWidth + 1, height()),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
        if (showsFocusRing(this))
            paintFocusRing(painter, body, r);
    }

private:
    [[nodiscard]] QFont labelFont() const
    {
        return theme::font(theme::kFontSmall, isChecked() ? QFont::DemiBold : QFont::Medium);
    }

    QString m_label;
    QString m_iconName;
};

SegmentedControl::SegmentedControl(QWidget *parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
{
    setObjectName(u"segmented"_s);
    m_row->setContentsMargins(kInset, kInset, kInset, kInset);
    m_row->setSpacing(2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int SegmentedControl::addSegment(const QString &label, const QString &name, const QString &iconName)
{
    auto *segment = new SegmentButton(this);
    // Unnamed segments are numbered by their position, the first being "segment-0", as the list
    // has not grown yet.
    segment->setObjectName(name.isEmpty() ? u"segment-%1"_s.arg(m_segments.size())
                                          : u"segment-"_s + name);
    segment->setLabel(label);
    segment->setIconName(iconName);
    // Not a Tab stop until select makes it one.
    segment->setFocusPolicy(Qt::NoFocus);
    // Takes up the current width mode, so setFullWidth may be called before or after segments are
    // added.
    segment->setSizePolicy(m_fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                           QSizePolicy::Fixed);
    const int index = count();
    m_segments.append(segment);
    m_row->addWidget(segment, m_fullWidth ? 1 : 0);
    connect(segment, &QAbstractButton::clicked, this, [this, segment] {
        select(static_cast<int>(m_segments.indexOf(segment)), true, Qt::OtherFocusReason);
    });
    // This emits currentChanged(0), so a listener connected before the first segment is added
    // hears of it.
    if (m_current < 0)
        select(index, false);
    return index;
}

void SegmentedControl::setSegmentLabel(int index, const QString &label)
{
    if (index >= 0 && index < count())
        m_segments.at(index)->setLabel(label);
}

QString SegmentedControl::segmentLabel(int index) const
{
    return index >= 0 && index < count() ? m_segments.at(index)->label() : QString();
}

QAbstractButton *SegmentedControl::segmentButton(int index) const
{
    return index >= 0 && index < count() ? m_segments.at(index) : nullptr;
}

void SegmentedControl::setCurrentIndex(int index)
{
    select(index, false);
}

void SegmentedControl::setFullWidth(bool fullWidth)
{
    m_fullWidth = fullWidth;
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (int i = 0; i < count(); ++i) {
        m_segments.at(i)->setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                                        QSizePolicy::Fixed);
        m_row->setStretch(i, fullWidth ? 1 : 0);
    }
}

// Selects a segment and, if asked, focuses it; an index out of range is ignored. Choosing the
// current segment again may still move the focus but emits nothing.
void SegmentedControl::select(int index, bool focus, Qt::FocusReason reason)
{
    if (index < 0 || index >= count())
        return;
    const bool changed = index != m_current;
    m_current = index;
    for (int i = 0; i < count(); ++i) {
        SegmentButton *segment = m_segments.at(i);
        // Qt refuses to uncheck the checked button of an exclusive group. When the selection moves
        // to a later segment, the old one is thus unchecked only once the new one gets checked,
        // further on in this loop.
        segment->setChecked(i == index);
        // Only the selected segment accepts focus by Tab, which makes the whole control a single
        // stop.
        segment->setFocusPolicy(i == index ? Qt::StrongFocus : Qt::NoFocus);
        segment->updateGeometry();
    }
    if (focus)
        m_segments.at(index)->setFocus(reason);
    // Last, so that a listener finds currentIndex(), the check marks and the focus settled, and
    // may select again itself.
    if (changed)
        Q_EMIT currentChanged(index);
}

void SegmentedControl::keyPressEvent(QKeyEvent *event)
{
    // Past this check m_current is a valid index and the modulo below cannot divide by zero.
    if (count() == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Left and Right follow the screen, so they swap in a right-to-left layout; Up and Down follow
    // the segment order in both.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Left:
        target = m_current + (rtl ? 1 : -1);
        break;
    case Qt::Key_Up:
        target = m_current - 1;
        break;
    case Qt::Key_Right:
        target = m_current + (rtl ? -1 : 1);
        break;
    case Qt::Key_Down:
        target = m_current + 1;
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
    // Adding the count first keeps the remainder from going negative. With three segments,
    // stepping back from 0 gives (-1 + 3) % 3 = 2, and stepping on from 2 gives (3 + 3) % 3 = 0.
    select((target + count()) % count(), true, Qt::TabFocusReason);
    event->accept();
}

// Paints just the track; the segments are child widgets and draw themselves on top, kInset pixels
// in from its edge.
void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::colour(theme::kBorder), 1));
    painter.setBrush(theme::colour(theme::kThemeColour));
    const qreal r = theme::kRadiusMedium + 1;
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

} // namespace orv::ui

#include "segmentedcontrol.moc"
