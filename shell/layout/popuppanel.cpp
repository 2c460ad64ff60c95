#include "shell/layout/popuppanel.h"

#include "shell/ui/theme.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>

namespace orv {

PopupPanel::PopupPanel(QWidget *anchor, int width)
    : QFrame(anchor->window())
    , m_anchor(anchor)
    , m_layout(new QVBoxLayout(this))
{
    setFixedWidth(width);
    m_layout->setContentsMargins(theme::kSpace2, theme::kSpace2, theme::kSpace2, theme::kSpace2);
    m_layout->setSpacing(2);
    hide();
}

PopupPanel::~PopupPanel()
{
    qApp->removeEventFilter(this);
}

void PopupPanel::open()
{
    if (isVisible())
        return;
    // The anchor may have moved to another window since the panel was made.
    if (m_anchor && parentWidget() != m_anchor->window())
        setParent(m_anchor->window());
    adjustSize();
    place();
    show();
    raise();
    qApp->installEventFilter(this);
    Q_EMIT opened();
}

void PopupPanel::close()
{
    if (!isVisible())
        return;
    qApp->removeEventFilter(this);
    const bool focusInside = isAncestorOf(QApplication::focusWidget());
    hide();
    if (focusInside && m_anchor)
        m_anchor->setFocus(Qt::PopupFocusReason);
    Q_EMIT closed();
}

void PopupPanel::toggle()
{
    if (isVisible())
        close();
    else
        open();
}

void PopupPanel::place()
{
    if (!m_anchor || !parentWidget())
        return;
    const QPoint anchorBottomRight =
        m_anchor->mapTo(parentWidget(), QPoint(m_anchor->width(), m_anchor->height()));
    int left = anchorBottomRight.x() - width();
    left = qBound(theme::kSpace2, left, qMax(theme::kSpace2, parentWidget()->width() - width() - theme::kSpace2));
    move(left, anchorBottomRight.y() + theme::kSpace2);
}

bool PopupPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (!isVisible())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Seen by the window and then by each widget it reaches; closing twice does nothing.
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        const bool inside = rect().contains(mapFromGlobal(global));
        const bool onAnchor = m_anchor && m_anchor->rect().contains(m_anchor->mapFromGlobal(global));
        if (!inside && !onAnchor)
            close();
        break;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == window()) {
            close();
            return true;
        }
        break;
    case QEvent::Resize:
        if (watched == parentWidget())
            place();
        break;
    default:
        break;
    }
    return false;
}

void PopupPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::kRadiusLarge,
                        theme::kRadiusLarge);
    p.fillPath(path, theme::colour(theme::kSurfaceRaised));
    p.setPen(QPen(theme::colour(theme::kBorderStrong), 1));
    p.drawPath(path);
}

} // namespace orv
