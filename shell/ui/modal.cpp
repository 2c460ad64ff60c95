/*
 * Implements an in-window dialog as a child widget that covers its top-level window and paints the
 * backdrop and shadow around a centred panel. open() records the focused widget, fits itself and
 * the panel to the window, shows, and moves the focus inside after a short delay. The dismissing
 * inputs and finish() meet in closeModal, which hides the dialog, returns the focus and emits the
 * signals. m_open guards the delayed and filtered work, while event filters on the window and the
 * body call placePanel again when either changes size needs.
 */
#include "shell/ui/modal.h"

#include "shell/ui/card.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/theme.h"

#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

using namespace Qt::StringLiterals;

namespace orv::ui {

namespace {

// Space kept between the panel and the window's edges.
constexpr int kEdgeWide = 24;
constexpr int kEdgeNarrow = 12;

// Screen readers see a dialog named by its title.
QAccessibleInterface *modalFactory(const QString &key, QObject *object)
{
    // Qt offers factories the class name of the object; returning null for other classes leaves
    // them to the remaining factories.
    if (key == u"orv::ui::Modal"_s && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Dialog);
    return nullptr;
}

} // namespace

// The parent is the host's top-level window rather than the host, so the backdrop covers
// everything in it; host must not be null. The initialisers rely on the member order, since
// m_panel has to exist before the widgets created inside it. m_body starts without a parent and is
// owned by the scroll area after setWidget.
Modal::Modal(QWidget *host, Width width)
    : QWidget(host->window())
    , m_width(width)
    , m_panel(new Card(this))
    , m_title(new QLabel(m_panel))
    , m_close(new IconButton(u"close"_s, u"Chiudi"_s, m_panel))
    , m_scroll(new QScrollArea(m_panel))
    , m_body(new QWidget)
    , m_bodyLayout(new QVBoxLayout(m_body))
    , m_footer(new QWidget(m_panel))
    , m_footerLayout(new QHBoxLayout(m_footer))
{
    // A function-local static runs its initialiser once, so creating more dialogs does not install
    // the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&modalFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setObjectName(u"modal"_s);
    hide();
    setFocusPolicy(Qt::NoFocus);
    m_panel->setObjectName(u"modal-panel"_s);
    m_panel->setSurface(Card::Surface::Base);
    m_panel->setRadius(theme::kRadiusXLarge);

    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(theme::kSpace6, theme::kSpace5, theme::kSpace4, theme::kSpace3);
    header->setSpacing(theme::kSpace3);
    m_title->setObjectName(u"modal-title"_s);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    theme::applyTextStyle(m_title, theme::TextStyle::Heading);
    m_title->setFont(theme::font(theme::kFontHeading, QFont::DemiBold));
    header->addWidget(m_title, 1);
    m_close->setObjectName(u"modal-close"_s);
    m_close->setButtonSize(IconButton::Size::Small);
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);
    connect(m_close, &QAbstractButton::clicked, this, &Modal::dismiss);

    m_bodyLayout->setContentsMargins(theme::kSpace6, theme::kSpace1, theme::kSpace6,
                                     theme::kSpace6);
    m_bodyLayout->setSpacing(theme::kSpace4);
    m_scroll->setObjectName(u"modal-scroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body follows the viewport's width, so text wraps there instead of running off sideways,
    // where no scroll bar would reach it.
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_body);
    // The panel's own fill shows through the scrolling part.
    m_body->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    m_footerLayout->setContentsMargins(theme::kSpace6, theme::kSpace1, theme::kSpace6,
                                       theme::kSpace5);
    m_footerLayout->setSpacing(theme::kSpace2);
    m_footerLayout->addStretch(1);
    m_footer->setObjectName(u"modal-footer"_s);
    m_footer->hide();
    column->addWidget(m_footer);

    // The window's resizes and the body's layout requests reach eventFilter through these two
    // filters.
    window()->installEventFilter(this);
    m_body->installEventFilter(this);
}

void Modal::setTitle(const QString &title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

QString Modal::title() const
{
    return m_title->text();
}

void Modal::setDialogWidth(Width width)
{
    m_width = width;
    if (m_open)
        placePanel();
}

int Modal::pixelWidth(Width width)
{
    switch (width) {
    case Width::Small:
        return 420;
    case Width::Medium:
        return 560;
    case Width::Large:
        return 720;
    case Width::ExtraLarge:
        return 960;
    }
    // A value outside the enum gets the Medium width.
    return 560;
}

QWidget *Modal::panel() const
{
    return m_panel;
}

void Modal::addFooterWidget(QWidget *widget)
{
    m_footerLayout->addWidget(widget);
    // Showing the footer clears its hidden flag, which placePanel reads to decide whether its
    // height counts.
    m_footer->show();
}

void Modal::setInitialFocus(QWidget *widget)
{
    m_initialFocus = widget;
}

void Modal::open()
{
    if (m_open)
        return;
    m_open = true;
    // Numbers this opening for the timer below. If the dialog is closed and reopened within the
    // delay, the first timer carries 1 while the count is 2, so it leaves the focus alone.
    const quint64 opening = ++m_openCount;
    // Must be read before setFocus below, which would make the dialog itself the widget to return
    // to.
    m_returnFocus = QApplication::focusWidget();
    // placePanel works from this widget's width and height, so the geometry is set first.
    setGeometry(parentWidget()->rect());
    placePanel();
    show();
    raise();
    // Until the initial focus moves in, the dialog itself holds the focus, so Escape works at
    // once and nothing behind it keeps taking keys.
    setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(kInitialFocusDelayMs, this, [this, opening] {
        if (m_open && opening == m_openCount)
            moveInitialFocus();
    });
    Q_EMIT opened();
}

void Modal::dismiss()
{
    closeModal(true);
}

void Modal::finish()
{
    closeModal(false);
}

void Modal::closeModal(bool dismissedByUser)
{
    if (!m_open)
        return;
    // Cleared before anything else, so a second close from a slot connected to the signals returns
    // at once. The focus is restored before the signals, which lets those slots move it elsewhere.
    m_open = false;
    hide();
    // The QPointer is null if the widget was deleted meanwhile; one that is no longer visible is
    // passed over too.
    if (m_returnFocus && m_returnFocus->isVisible())
        m_returnFocus->setFocus(Qt::OtherFocusReason);
    m_returnFocus.clear();
    if (dismissedByUser)
        Q_EMIT dismissed();
    Q_EMIT closed();
}

void Modal::moveInitialFocus()
{
    if (m_initialFocus && m_initialFocus->isVisible() && m_initialFocus->isEnabled()) {
        m_initialFocus->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (QWidget *stop : tabStops()) {
        // The close button comes first in the list, so stops outside the body are skipped here.
        if (m_body->isAncestorOf(stop)) {
            stop->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

QList<QWidget *> Modal::tabStops() const
{
    // In reading order: the header (close button), the body, the footer; within each part in
    // the order the widgets were added.
    QList<QWidget *> header;
    QList<QWidget *> body;
    QList<QWidget *> footer;
    // The focus chain is a ring through the whole window, so the walk ends when it returns to the
    // panel. Widgets with a focus proxy are left out because setting the focus on them would land
    // on another widget.
    for (QWidget *w = m_panel->nextInFocusChain(); w && w != m_panel; w = w->nextInFocusChain()) {
        if (!m_panel->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisible()
            || !w->isEnabled() || w->focusProxy())
            continue;
        if (m_body->isAncestorOf(w))
            body.append(w);
        else if (m_footer->isAncestorOf(w))
            footer.append(w);
        else
            header.append(w);
    }
    return header + body + footer;
}

void Modal::placePanel()
{
    const int edge = theme::isNarrow(width()) ? kEdgeNarrow : kEdgeWide;
    // With the wide edge, a 600-pixel window leaves 552 pixels, so a Medium panel shrinks from 560
    // to 552. The outer qMax keeps a tiny window from giving a negative size.
    const int panelWidth = qMax(0, qMin(pixelWidth(m_width), width() - 2 * edge));

    // The natural height: header, the body laid out at the panel's width, footer; the body
    // scrolls when that is taller than the window allows.
    const QMargins bodyMargins = m_bodyLayout->contentsMargins();
    const int bodyWidth = panelWidth;
    const int bodyHeight = m_body->hasHeightForWidth() ? m_body->heightForWidth(bodyWidth)
                                                       : m_body->sizeHint().height();
    // Item 0 is the header because the constructor adds it to the column first; keep that order.
    const int headerHeight = m_panel->layout()->itemAt(0)->sizeHint().height();
    // isHidden rather than !isVisible: open() places the panel before show(), when no child is
    // visible yet.
    const int footerHeight = m_footer->isHidden() ? 0 : m_footer->sizeHint().height();
    const int natural = headerHeight + qMax(bodyHeight, bodyMargins.top() + bodyMargins.bottom())
                        + footerHeight + 2;
    const int panelHeight = qMax(0, qMin(natural, height() - 2 * edge));
    m_panel->setGeometry((width() - panelWidth) / 2, (height() - panelHeight) / 2, panelWidth,
                         panelHeight);
}

bool Modal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_open) {
        setGeometry(parentWidget()->rect());
        placePanel();
    } else if (watched == m_body && event->type() == QEvent::LayoutRequest && m_open) {
        // The content changed (an error appeared, a section opened): fit the panel to it once
        // the body has laid itself out again.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The call is queued, so the dialog may have closed before it runs.
                if (m_open)
                    placePanel();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

bool Modal::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab stay inside the panel, wrapping around.
    const QList<QWidget *> stops = tabStops();
    // True tells Qt the key was dealt with, so the focus does not leave for the page even when
    // there is nothing to stop at.
    if (stops.isEmpty())
        return true;
    // The result is -1 while the dialog itself holds the focus; Tab then enters at the first stop
    // and Shift+Tab at the last.
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    qsizetype target = 0;
    if (at < 0)
        target = next ? 0 : stops.size() - 1;
    else
        target = (at + (next ? 1 : -1) + stops.size()) % stops.size();
    stops.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Modal::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_open) {
        event->accept();
        dismiss();
        return;
    }
    // Keys nobody inside handled stop here instead of reaching the page.
    event->accept();
}

void Modal::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // A press inside the panel that no child handled can arrive here as well, so the position
    // decides.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        dismiss();
}

void Modal::wheelEvent(QWheelEvent *event)
{
    // The page behind does not scroll while the dialog is open.
    event->accept();
}

void Modal::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), theme::colour(theme::kBackdrop));
    // A soft shadow: a few widening rounded rectangles with falling alpha.
    const QRectF panel = QRectF(m_panel->geometry());
    painter.setPen(Qt::NoPen);
    for (int i = 1; i <= 6; ++i) {
        // Alpha falls from 19 to 4 while the rectangles grow from 3 to 18 pixels. They overlap, so
        // the shadow is darkest next to the panel, and the offset of 4 moves it downwards.
        painter.setBrush(QColor(0, 0, 0, 22 - 3 * i));
        const qreal grow = i * 3.0;
        painter.drawRoundedRect(panel.adjusted(-grow, -grow + 4, grow, grow + 4),
                                theme::kRadiusXLarge + grow, theme::kRadiusXLarge + grow);
    }
}

} // namespace orv::ui
