/*
 * Paints one navigation item in one of three shapes: header link, drawer row or bottom cell. The
 * owner feeds it the label, the current path and the unread state; the setters store them and
 * schedule a repaint, which the on/off states skip when nothing changes. paintEvent() combines
 * this state with hovering, and describe() passes the label and the current-page text on to screen
 * readers.
 */
#include "shell/layout/navbutton.h"

#include "shell/routes.h"
#include "shell/ui/focusring.h"
#include "shell/ui/icon.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/theme.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr int kIconPx = 18;
constexpr int kMarkerPx = 7;

QFont labelFont(NavButton::Kind kind, bool active)
{
    const QFont::Weight weight = active ? QFont::DemiBold : QFont::Medium;
    return theme::font(kind == NavButton::Kind::Cell ? 11 : theme::kFontBody, weight);
}

} // namespace

NavButton::NavButton(Kind kind, const NavItem &item, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_item(item)
{
    // Repaints the button when the pointer enters or leaves, which the hover colours in
    // paintEvent() depend on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(kind == Kind::Header ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                  QSizePolicy::Fixed);
}

void NavButton::setLabel(const QString &label)
{
    m_label = label;
    describe();
    updateGeometry();
    update();
}

void NavButton::setCurrentText(const QString &text)
{
    m_currentText = text;
    describe();
}

void NavButton::keyPressEvent(QKeyEvent *event)
{
    if (ui::clickOnEnter(*this, event))
        return;
    QAbstractButton::keyPressEvent(event);
}

void NavButton::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    describe();
    update();
}

// An item without a path, such as the bottom bar's menu cell, is never made active here.
void NavButton::followPath(const QString &currentPath)
{
    setActive(!m_item.path.isEmpty() && isActivePath(m_item.path, currentPath));
}

void NavButton::followUnreadJobs(bool unread)
{
    setMarker(m_item.marksUnreadJobs && unread);
}

void NavButton::setMarker(bool marker)
{
    if (m_marker == marker)
        return;
    m_marker = marker;
    update();
}

// Must run after each change of the label, the current-page text or the active state. Cells also
// get the label as a tooltip, because their narrow box may elide it.
void NavButton::describe()
{
    setAccessibleName(m_label);
    // Screen readers hear which item is the current page.
    setAccessibleDescription(m_active ? m_currentText : QString());
    if (m_kind == Kind::Cell)
        setToolTip(m_label);
}

QSize NavButton::sizeHint() const
{
    // Measured in the heavier active font, so a link keeps its width when it becomes the current
    // one.
    const QFontMetrics metrics(labelFont(m_kind, true));
    switch (m_kind) {
    case Kind::Header:
        return {theme::kSpace3 * 2 + kIconPx + theme::kSpace2 + metrics.horizontalAdvance(m_label),
                36};
    case Kind::Row:
        // The last 16 px make room for the marker, which starts 8 px after the text and is 7 px
        // wide.
        return {kIconPx + theme::kSpace3 * 3 + metrics.horizontalAdvance(m_label) + 16, 40};
    case Kind::Cell:
        break;
    }
    return {48, 56};
}

// A header link may not shrink below its text; rows and cells go down to 40 px and elide the
// label.
QSize NavButton::minimumSizeHint() const
{
    return m_kind == Kind::Header ? sizeHint() : QSize(40, sizeHint().height());
}

void NavButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool hovered = underMouse() || isDown();

    QColor fill = Qt::transparent;
    // The active state wins over hovering. An active cell gets alpha 0, so the test below skips
    // the fill and only the bar and the ink mark it.
    if (m_active)
        fill = theme::withAlpha(theme::kAccent, m_kind == Kind::Cell ? 0 : 26);
    else if (hovered)
        fill = theme::colour(theme::kSurfaceHover);
    if (fill.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(box, theme::kRadiusMedium, theme::kRadiusMedium);
        p.fillPath(path, fill);
    }

    const QColor ink = m_active
                           ? theme::colour(theme::kAccent)
                           : theme::colour(hovered ? theme::kTextPrimary : theme::kTextSecondary);
    const QPixmap icon = ui::Icon::pixmap(m_item.iconName, kIconPx, ink, devicePixelRatioF());
    p.setFont(labelFont(m_kind, m_active));
    p.setPen(ink);
    const QFontMetrics metrics(p.font());

    QPointF markerAt;
    if (m_kind == Kind::Cell) {
        // In a cell 80 px wide the icon spans x = 31 to 49, the label begins at y = 9 + 18 + 4 =
        // 31, and the marker sits at x = 50, y = 10.
        const qreal iconLeft = (width() - kIconPx) / 2.0;
        p.drawPixmap(QPointF(iconLeft, 9), icon);
        const QRect textBox(2, 9 + kIconPx + 4, width() - 4, metrics.height());
        p.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop,
                   metrics.elidedText(m_label, Qt::ElideRight, textBox.width()));
        markerAt = QPointF(iconLeft + kIconPx + 1, 10);
        if (m_active) {
            // A short bar above the active cell, the way tab bars mark the current tab.
            p.fillRect(QRectF(width() / 2.0 - 12, 0, 24, 2), theme::colour(theme::kAccent));
        }
    } else {
        const qreal left = m_kind == Kind::Header ? theme::kSpace3 : theme::kSpace3 + 2;
        const qreal iconTop = (height() - kIconPx) / 2.0;
        p.drawPixmap(QPointF(left, iconTop), icon);
        const qreal textLeft =
            left + kIconPx + (m_kind == Kind::Header ? theme::kSpace2 : theme::kSpace3);
        const QRectF textBox(textLeft, 0, width() - textLeft - theme::kSpace2, height());
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(m_label, Qt::ElideRight, int(textBox.width())));
        // On a header link the marker overlaps the icon's upper right corner; in a row it follows
        // the text, centred in height: 40 / 2 - 3.5 = 16.5.
        markerAt = m_kind == Kind::Header
                       ? QPointF(left + kIconPx - 2, iconTop - 2)
                       : QPointF(textLeft + metrics.horizontalAdvance(m_label) + 8,
                                 height() / 2.0 - kMarkerPx / 2.0);
    }
    if (m_marker) {
        // The outline in the background colour sets the dot off from the icon beneath it.
        p.setPen(QPen(theme::colour(theme::kBackground), 1.5));
        p.setBrush(theme::colour(theme::kAccent));
        p.drawEllipse(QRectF(markerAt, QSizeF(kMarkerPx, kMarkerPx)));
    }
    if (ui::showsFocusRing(this))
        ui::paintFocusRing(p, QRectF(rect()), theme::kRadiusMedium);
}

} // namespace orv
