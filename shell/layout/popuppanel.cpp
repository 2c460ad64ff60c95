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
    // The panel lives in the window, not in the anchor, so it floats over everything; what it
    // shows belongs to the anchor, and goes with it.
    connect(anchor, &QObject::destroyed, this, &QObject::deleteLater);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { onFocusChanged(now); });
}

PopupPanel::~PopupPanel()
{
    qApp->removeEventFilter(this);
}

QList<QWidget *> PopupPanel::entries() const
{
    QList<QWidget *> found;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && !found.contains(w)) {
            found.append(w);
        }
    }
    return found;
}

void PopupPanel::onFocusChanged(QWidget *now)
{
    // No focus at all (another window became active) is no reason to close, and a press on the
    // anchor focuses it before the anchor toggles the panel itself.
    if (!isVisible() || !now || now == this || now == m_anchor || isAncestorOf(now))
        return;
    close();
}

bool PopupPanel::moveFocus(int key, Qt::KeyboardModifiers modifiers)
{
    const QList<QWidget *> all = entries();
    if (all.isEmpty())
        return false;
    const qsizetype at = all.indexOf(QApplication::focusWidget());
    qsizetype next = -1;
    switch (key) {
    case Qt::Key_Down:
        next = at < 0 ? 0 : (at + 1) % all.size();
        break;
    case Qt::Key_Up:
        next = at <= 0 ? all.size() - 1 : at - 1;
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = all.size() - 1;
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        const bool back = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
        if (at < 0)
            return false;
        if ((back && at == 0) || (!back && at == all.size() - 1)) {
            close();
            return true;
        }
        next = back ? at - 1 : at + 1;
        break;
    }
    default:
        return false;
    }
    all.at(next)->setFocus(key == Qt::Key_Backtab || key == Qt::Key_Tab ? Qt::TabFocusReason
                                                                        : Qt::OtherFocusReason);
    return true;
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
    // Like a menu, the panel takes the focus, so the keyboard is at its first entry.
    if (const QList<QWidget *> all = entries(); !all.isEmpty())
        all.constFirst()->setFocus(Qt::PopupFocusReason);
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
    left = qBound(theme::kSpace2, left,
                  qMax(theme::kSpace2, parentWidget()->width() - width() - theme::kSpace2));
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
        const bool onAnchor =
            m_anchor && m_anchor->rect().contains(m_anchor->mapFromGlobal(global));
        if (!inside && !onAnchor)
            close();
        break;
    }
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == window()) {
            close();
            return true;
        }
        // The window sees Tab before the focused widget does; the entries see the rest.
        if (watched == QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget())
            && (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier)
            return moveFocus(key->key(), key->modifiers());
        break;
    }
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
