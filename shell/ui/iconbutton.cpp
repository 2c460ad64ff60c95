/*
 * Draws a square, icon-only button and keeps the state of its badge. Setters store a value and,
 * where it is painted, ask for a repaint; the three badge setters meet in describeBadge(), which
 * refreshes the accessible description before that. paintEvent() reads the stored state afresh and
 * works in layers: background, icon, badge, focus ring. Enter goes through clickOnEnter() before
 * the base class sees the key.
 */
#include "shell/ui/iconbutton.h"

#include "shell/ui/focusring.h"
#include "shell/ui/icon.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/theme.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

using namespace Qt::StringLiterals;

namespace orv::ui {

IconButton::IconButton(const QString &iconName, const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_iconName(iconName)
{
    setLabel(label);
    // Qt then repaints on mouse enter and leave; paintEvent() needs that, as it reads underMouse()
    // only while painting.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconButton::setIconName(const QString &name)
{
    m_iconName = name;
    update();
}

void IconButton::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    setToolTip(label);
}

void IconButton::setButtonSize(Size size)
{
    m_size = size;
    // The size policy is Fixed, so layouts go by sizeHint(); without this call they would keep the
    // old side.
    updateGeometry();
    update();
}

void IconButton::setBadgeCount(int count)
{
    m_badge = count == 0 ? Badge::None : Badge::Count;
    m_count = count;
    describeBadge();
}

void IconButton::setBadgeDot()
{
    // m_count keeps its old value here and in clearBadge(). badgeText() checks the kind of badge
    // first, so a stale count does not show.
    m_badge = Badge::Dot;
    describeBadge();
}

void IconButton::clearBadge()
{
    m_badge = Badge::None;
    describeBadge();
}

QString IconButton::badgeTextFor(int count)
{
    if (count == 0)
        return {};
    // The cap itself is still exact: 99 reads "99", 100 reads "99+".
    return count > kBadgeCap ? QString::number(kBadgeCap) + u'+' : QString::number(count);
}

QString IconButton::badgeText() const
{
    return m_badge == Badge::Count ? badgeTextFor(m_count) : QString();
}

bool IconButton::isBadgeVisible() const
{
    return m_badge != Badge::None;
}

void IconButton::describeBadge()
{
    // Screen readers get the count with the name; the dot has no words of its own.
    setAccessibleDescription(badgeText());
    update();
}

int IconButton::side() const
{
    switch (m_size) {
    case Size::Small:
        return 30;
    case Size::Medium:
        return 38;
    case Size::Large:
        return 44;
    }
    return 38;
}

QSize IconButton::sizeHint() const
{
    return {side(), side()};
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect());
    const qreal radius = theme::kRadiusMedium;
    const bool hovered = underMouse() && isEnabled();
    QPainterPath shape;
    shape.addRoundedRect(body, radius, radius);
    // Down or checked wins over hover. In the plain state no background is filled and the parent
    // shows through.
    if (isDown() || isChecked())
        painter.fillPath(shape, theme::colour(theme::kSurfacePressed));
    else if (hovered)
        painter.fillPath(shape, theme::colour(theme::kSurfaceHover));

    const int iconPx = m_size == Size::Small ? 16 : (m_size == Size::Large ? 22 : 20);
    const QColor fg = theme::colour(!isEnabled()             ? theme::kTextSubtle
                                    : hovered || isChecked() ? theme::kTextPrimary
                                                             : theme::kTextSecondary);
    const QPointF iconAt((width() - iconPx) / 2.0, (height() - iconPx) / 2.0);
    painter.drawPixmap(iconAt, Icon::pixmap(m_iconName, iconPx, fg, devicePixelRatioF()));

    if (m_badge == Badge::Dot) {
        // A ring of the page colour separates the dot from the icon under it.
        const QPointF centre(iconAt.x() + iconPx - 1, iconAt.y() + 2);
        painter.setPen(QPen(theme::colour(theme::kBackground), 2));
        painter.setBrush(theme::colour(theme::kDanger));
        painter.drawEllipse(centre, 4.5, 4.5);
    } else if (m_badge == Badge::Count) {
        const QString text = badgeText();
        QFont font = theme::font(9, QFont::Bold);
        const QFontMetricsF fm(font);
        const qreal h = 14;
        // At least as wide as it is high, so a single digit sits in a circle. In a 38 px button
        // the icon starts at x 9: a 14 px pill starts at min(24, 22) = 22, while a 24 px one is
        // pushed left to 14 and ends at the button's edge.
        const qreal w = qMax(h, fm.horizontalAdvance(text) + 8);
        // Against the top-right corner, so the icon stays readable under a wide "99+".
        const QRectF pill(qMin(width() - w, iconAt.x() + iconPx - h / 2), 0, w, h);
        painter.setPen(QPen(theme::colour(theme::kBackground), 2));
        painter.setBrush(theme::colour(theme::kDangerFill));
        painter.drawRoundedRect(pill, h / 2, h / 2);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(pill, Qt::AlignCenter, text);
    }

    // Last, so that neither the fill nor the badge covers the ring.
    if (showsFocusRing(this))
        paintFocusRing(painter, body, radius);
}

void IconButton::keyPressEvent(QKeyEvent *event)
{
    if (clickOnEnter(*this, event))
        return;
    QAbstractButton::keyPressEvent(event);
}

} // namespace orv::ui
